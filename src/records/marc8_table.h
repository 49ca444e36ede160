#pragma once
// The MARC-8 table of the Extended Latin (ANSEL) set: a trie of byte
// sequences and the Unicode code points they decode to.  It holds the
// graphic characters 0xA1-0xC8 (0xC7 the sharp s, 0xC8 the euro sign), the
// combining marks 0xE0-0xFE, the precomposed letters for a mark (or two
// marks) followed by a letter, L and l followed by the middle dot, and the
// single characters of the Greek symbol, subscript and superscript sets
// written between their escape sequence and the return to ASCII (549
// sequences in all).
//
// Layout: the root `trie_marc8` is a directory of 256 slots; slot 0xE2 leads
// to a second directory, 24 other slots to flat lists; 30 flat lists in all.
// A lookup finds the longest sequence of the table that starts at a position.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class yaz_trie;

// One entry of a flat list: `flat_from` is the key as text, each byte
// written "\0x" and two upper-case hex digits ("\0xE2\0x41"); `flat_to` the
// code point.  `key` holds the same bytes, read from the text once.
struct yaz_flat {
    QString flat_from;
    qint32 flat_to = 0;
    QByteArray key;
};

class yaz_colflat {
public:
    const yaz_flat& Item(int index) const { return m_items.at(size_t(index - 1)); }  // 1-based
    int count() const { return int(m_items.size()); }
    yaz_flat& append(yaz_flat entry) {
        m_items.push_back(std::move(entry));
        return m_items.back();
    }

private:
    std::vector<yaz_flat> m_items;
};

// One slot of a directory: the sub-trie for the bytes after this one, and the
// code point of the byte on its own (0: none).
struct yaz_dir {
    std::shared_ptr<yaz_trie> dir_ptr;
    qint32 dir_to = 0;
};

class yaz_coldir {
public:
    const yaz_dir& Item(int index) const { return m_items.at(size_t(index - 1)); }  // 1-based
    int count() const { return int(m_items.size()); }
    yaz_dir& append(yaz_dir slot) {
        m_items.push_back(std::move(slot));
        return m_items.back();
    }

private:
    std::vector<yaz_dir> m_items;
};

// A node: a directory (256 slots, the slot of byte n is item n + 1) or a flat
// list; the list a node does not use is null.
class yaz_trie {
public:
    std::shared_ptr<yaz_colflat> trie_colflat;
    std::shared_ptr<yaz_coldir> trie_coldir;
    bool isDirectory() const { return trie_coldir != nullptr; }
};

// The table's root; null until the table is first built.
extern std::shared_ptr<yaz_trie> trie_marc8;

// Builds the whole table afresh and stores it in trie_marc8 (every build
// gives the same table).
void BuildMarc8Trie();
// The root, built on first use.  A decoder holds the shared root while it
// works, so a rebuild meanwhile leaves the table it is walking intact.
std::shared_ptr<const yaz_trie> Marc8TrieRoot();
const yaz_trie* Marc8Trie();

// A match of the table: the code point and the number of bytes it covers;
// length 0 means no match.
struct Marc8Match {
    qint32 codePoint = 0;
    int length = 0;
    explicit operator bool() const { return length > 0; }
};

// The longest sequence of the table that starts at `position` and ends before
// `end` in `bytes` (positions from 0).
Marc8Match LookupMarc8Trie(const yaz_trie* node, qsizetype position, qsizetype end, const unsigned char* bytes);
Marc8Match LookupMarc8Trie(const yaz_trie* node, qsizetype position, qsizetype end, const QByteArray& bytes);

// 16 * HexDigitValue(first character) + HexDigitValue(the rest): "E2" -> 226.
int HexPairToByte(const QString& text);

// Statistics of a built table, for its tests.
struct Marc8TableShape {
    int sequences = 0;           // entries with a code point (slots and list entries)
    int rootCodePoints = 0;
    int rootFlatNodes = 0;
    int secondDirCodePoints = 0;
    int secondDirFlatNodes = 0;
    int flatNodes = 0;
};
Marc8TableShape DescribeMarc8Trie(const yaz_trie* root);
