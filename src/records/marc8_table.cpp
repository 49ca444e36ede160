/*
 * Turns compact tables of Extended Latin characters, combining marks and escape sequences into one
 * search tree, and finds the longest sequence in it that starts at a given byte. The build
 * collects whole sequences in a map, then splits them by first byte: a directory slot holds the
 * code of that byte alone and a pointer to the sequences that go on from it. A lookup follows the
 * pointer first and falls back to the slot's own code. The finished tree is held by a global
 * shared pointer, which Marc8TrieRoot fills on first use if it is still empty.
 */
#include "records/marc8_table.h"

#include "platform/hex_digit.h"

#include <cstring>
#include <map>

std::shared_ptr<yaz_trie> trie_marc8;

namespace {

// Graphic characters of the Extended Latin set.
struct ByteCode {
    unsigned char byte;
    qint32 code;
};
// A byte absent here, such as 0xAF, gets no code in the root directory, so a lookup that starts at
// it matches nothing.
constexpr ByteCode kGraphics[] = {
    {0xA1, 0x0141}, {0xA2, 0x00D8}, {0xA3, 0x0110}, {0xA4, 0x00DE}, {0xA5, 0x00C6}, {0xA6, 0x0152},
    {0xA7, 0x02B9}, {0xA8, 0x00B7}, {0xA9, 0x266D}, {0xAA, 0x00AE}, {0xAB, 0x00B1}, {0xAC, 0x01A0},
    {0xAD, 0x01AF}, {0xAE, 0x02BE}, {0xB0, 0x02BF}, {0xB1, 0x0142}, {0xB2, 0x00F8}, {0xB3, 0x0111},
    {0xB4, 0x00FE}, {0xB5, 0x00E6}, {0xB6, 0x0153}, {0xB7, 0x02BA}, {0xB8, 0x0131}, {0xB9, 0x00A3},
    {0xBA, 0x00F0}, {0xBC, 0x01A1}, {0xBD, 0x01B0}, {0xC0, 0x00B0}, {0xC1, 0x2113}, {0xC2, 0x2117},
    {0xC3, 0x00A9}, {0xC4, 0x266F}, {0xC5, 0x00BF}, {0xC6, 0x00A1}, {0xC7, 0x00DF}, {0xC8, 0x20AC},
};

// Combining marks and the letters that form a precomposed character with
// them (the letter followed by the mark, canonically composed).  Bytes of
// the Extended Latin set among the letters stand for their graphic character.
struct MarkRow {
    unsigned char byte;
    // Compose casts this to one UTF-16 unit, so a mark must lie below 0x10000.
    qint32 mark;
    const char* letters;
};
// A row with no letters still enters the mark alone. The bytes above 0x7F stand last in the
// strings because a hex escape swallows every hex digit after it: an "e" right behind \xAC would
// become part of the escape.
constexpr MarkRow kMarks[] = {
    {0xE0, 0x0309, "AEIOUYaeiouy\xAC\xAD\xBC\xBD"},
    {0xE1, 0x0300, "AEINOUWYaeinouwy\xAC\xAD\xBC\xBD"},
    {0xE2, 0x0301, "ACEGIKLMNOPRSUWYZacegiklmnoprsuwyz\xA2\xA5\xAC\xAD\xB2\xB5\xBC\xBD"},
    {0xE3, 0x0302, "ACEGHIJOSUWYZaceghijosuwyz"},
    {0xE4, 0x0303, "AEINOUVYaeinouvy\xAC\xAD\xBC\xBD"},
    {0xE5, 0x0304, "AEGIOUYaegiouy\xA5\xB5"},
    {0xE6, 0x0306, "AEGIOUaegiou"},
    {0xE7, 0x0307, "ABCDEFGHIMNOPRSTWXYZabcdefghmnoprstwxyz"},
    {0xE8, 0x0308, "AEHIOUWXYaehiotuwxy"},
    {0xE9, 0x030C, "ACDEGHILNORSTUZacdeghijlnorstuz"},
    {0xEA, 0x030A, "AUauwy"},
    {0xEB, 0xFE20, ""},
    {0xEC, 0xFE21, ""},
    {0xED, 0x0315, "n"},
    {0xEE, 0x030B, "OUou"},
    {0xEF, 0x0310, ""},
    {0xF0, 0x0327, "CEGHKLNSTceghklnrst"},
    {0xF1, 0x0328, "AEIOUaeiou"},
    {0xF2, 0x0323, "ABDEHIKLMNORSTUVWYZabdehiklmnorstuvwyz\xAC\xAD\xBC\xBD"},
    {0xF3, 0x0324, "Uu"},
    {0xF4, 0x0325, ""},
    {0xF5, 0x0333, ""},
    {0xF6, 0x0332, ""},
    {0xF7, 0x0326, "STst"},
    {0xF8, 0x031C, ""},
    {0xF9, 0x032E, "Hh"},
    {0xFA, 0xFE22, ""},
    {0xFB, 0xFE23, ""},
    {0xFE, 0x0313, ""},
};

// Sequences with results of their own: a mark and a letter whose result is
// not the plain composition, two marks and a letter, and L/l with the middle
// dot.  `letters` and `codes` run in parallel.
struct SequenceRow {
    unsigned char first;
    unsigned char second;  // 0: the sequence is `first` then the letter
    const char* letters;
    std::initializer_list<qint32> codes;
};
const SequenceRow kSequences[] = {
    // a mark and a letter
    {0xE3, 0, "KkLl", {0x01E8, 0x01E9, 0x1E3C, 0x1E3D}},
    {0xF5, 0, "GgHh", {0x01E4, 0x01E5, 0x0126, 0x0127}},
    {0xF6, 0, "BbDdhKkLlNnRrTtZz",
     {0x1E06, 0x1E07, 0x1E0E, 0x1E0F, 0x1E96, 0x1E34, 0x1E35, 0x1E3A, 0x1E3B, 0x1E48, 0x1E49, 0x1E5E,
      0x1E5F, 0x1E6E, 0x1E6F, 0x1E94, 0x1E95}},
    {0xF7, 0, "Dd", {0x1E10, 0x1E11}},
    {0xF8, 0, "R", {0x0156}},
    {0x4C, 0, "\xA8", {0x013F}},
    {0x6C, 0, "\xA8", {0x0140}},
    // two marks and a letter
    {0xE0, 0xE6, "Aa", {0x1EB2, 0x1EB3}},
    {0xE1, 0xE6, "Aa", {0x1EB0, 0x1EB1}},
    {0xE1, 0xE3, "EeOo", {0x1EC0, 0x1EC1, 0x1ED2, 0x1ED3}},
    {0xE1, 0xE5, "EeOo", {0x1E14, 0x1E15, 0x1E50, 0x1E51}},
    {0xE1, 0xE8, "Uu", {0x01DB, 0x01DC}},
    {0xE2, 0xE4, "OoUu", {0x1E4C, 0x1E4D, 0x1E78, 0x1E79}},
    {0xE2, 0xE5, "EeOo", {0x1E16, 0x1E17, 0x1E52, 0x1E53}},
    {0xE2, 0xE6, "Aa", {0x1EAE, 0x1EAF}},
    {0xE2, 0xE8, "IiUu", {0x1E2E, 0x1E2F, 0x01D7, 0x01D8}},
    {0xE2, 0xEA, "Aa", {0x01FA, 0x01FB}},
    {0xE2, 0xF0, "Cc", {0x1E08, 0x1E09}},
    {0xE3, 0xE2, "AaEeOo", {0x1EA4, 0x1EA5, 0x1EBE, 0x1EBF, 0x1ED0, 0x1ED1}},
    {0xE3, 0xF2, "AaEeOo", {0x1EAC, 0x1EAD, 0x1EC6, 0x1EC7, 0x1ED8, 0x1ED9}},
    {0xE3, 0xE1, "Aa", {0x1EA6, 0x1EA7}},
    {0xE3, 0xE0, "AaEeOo", {0x1EA8, 0x1EA9, 0x1EC2, 0x1EC3, 0x1ED4, 0x1ED5}},
    {0xE4, 0xE6, "Aa", {0x1EB4, 0x1EB5}},
    {0xE4, 0xE3, "AaEeOo", {0x1EAA, 0x1EAB, 0x1EC4, 0x1EC5, 0x1ED6, 0x1ED7}},
    {0xE5, 0xE7, "AaOo", {0x01E0, 0x01E1, 0x0230, 0x0231}},
    {0xE5, 0xE8, "AaOoUu", {0x01DE, 0x01DF, 0x022A, 0x022B, 0x01D5, 0x01D6}},
    {0xE5, 0xF2, "Ll", {0x1E38, 0x1E39}},
    {0xE5, 0xF1, "Oo", {0x01EC, 0x01ED}},
    {0xE5, 0xE4, "Oo", {0x022C, 0x022D}},
    {0xE6, 0xF2, "Aa", {0x1EB6, 0x1EB7}},
    {0xE6, 0xF0, "Ee", {0x1E1C, 0x1E1D}},
    {0xE7, 0xE2, "Ss", {0x1E64, 0x1E65}},
    {0xE7, 0xE9, "Ss", {0x1E66, 0x1E67}},
    {0xE7, 0xF2, "Ss", {0x1E68, 0x1E69}},
    {0xE8, 0xE4, "Oo", {0x1E4E, 0x1E4F}},
    {0xE8, 0xE5, "Uu", {0x1E7A, 0x1E7B}},
    {0xE9, 0xE8, "Uu", {0x01D9, 0x01DA}},
};

// Single characters of the Greek symbol (g), subscript (b) and superscript
// (p) sets, each written as ESC, the set byte, the character, ESC s.
struct EscapeRow {
    unsigned char set;
    unsigned char byte;
    qint32 code;
};
// The whole five bytes must match, so a character not listed, or two characters between the
// escapes, finds no entry here.
constexpr EscapeRow kEscapes[] = {
    {0x67, 0x61, 0x03B1}, {0x67, 0x62, 0x03B2}, {0x67, 0x63, 0x03B3},
    {0x62, 0x30, 0x2080}, {0x62, 0x31, 0x2081}, {0x62, 0x32, 0x2082}, {0x62, 0x33, 0x2083},
    {0x62, 0x34, 0x2084}, {0x62, 0x35, 0x2085}, {0x62, 0x36, 0x2086}, {0x62, 0x37, 0x2087},
    {0x62, 0x38, 0x2088}, {0x62, 0x39, 0x2089}, {0x62, 0x28, 0x208D}, {0x62, 0x29, 0x208E},
    {0x62, 0x2B, 0x208A}, {0x62, 0x2D, 0x208B},
    {0x70, 0x30, 0x2070}, {0x70, 0x31, 0x00B9}, {0x70, 0x32, 0x00B2}, {0x70, 0x33, 0x00B3},
    {0x70, 0x34, 0x2074}, {0x70, 0x35, 0x2075}, {0x70, 0x36, 0x2076}, {0x70, 0x37, 0x2077},
    {0x70, 0x38, 0x2078}, {0x70, 0x39, 0x2079}, {0x70, 0x28, 0x207D}, {0x70, 0x29, 0x207E},
    {0x70, 0x2B, 0x207A}, {0x70, 0x2D, 0x207B},
};

qint32 GraphicCode(unsigned char byte) {
    for (const auto& g : kGraphics)
        if (g.byte == byte) return g.code;
    return 0;
}

// The letter a table row means: ASCII, or a graphic character of the set.
QString LetterText(unsigned char letter) {
    if (letter < 0x80) return QString(QChar(letter));
    // The upper-half letters used in kMarks all have a row in kGraphics; one without a row would
    // get code 0 and be composed as U+0000.
    const char32_t code = char32_t(GraphicCode(letter));
    return QString::fromUcs4(&code, 1);
}

// The canonical composition of a letter and a combining mark; 0 when Unicode
// has no single character for it (0xED followed by n).
qint32 Compose(unsigned char letter, qint32 mark) {
    // For 0xE2 0x65 this joins "e" and U+0301 and normalizes them to U+00E9. For 0xE1 0xAC the
    // letter is U+01A0, and with U+0300 it becomes U+1EDC. A result still two units long means
    // there is no single character.
    const QString composed = (LetterText(letter) + QChar(char16_t(mark))).normalized(QString::NormalizationForm_C);
    if (composed.size() != 1) return 0;
    return composed.front().unicode();
}

QString KeyText(const QByteArray& bytes) {
    QString text;
    // The loop variable is unsigned so that a byte such as 0xE5 does not turn negative and print
    // with extra digits. toUpper applies to the two digits only; the "x" of the marker must stay
    // lower case, as KeyBytes searches for it exactly.
    for (unsigned char b : bytes)
        text += QStringLiteral("\\0x") + QStringLiteral("%1").arg(int(b), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// The bytes a key text names: the text between one "\0x" and the next.
QByteArray KeyBytes(const QString& text) {
    QByteArray bytes;
    const QString marker = QStringLiteral("\\0x");
    qsizetype at = text.indexOf(marker);
    while (at >= 0) {
        const qsizetype from = at + marker.size();
        const qsizetype next = text.indexOf(marker, from);
        bytes.append(char(HexPairToByte(text.mid(from, next < 0 ? -1 : next - from))));
        at = next;
    }
    return bytes;
}

// Lookup takes the first entry that matches, and the map puts a shorter key before a longer one
// that begins with it. So no key in a list may be the beginning of another, or the longer sequence
// would never be found. The present tables keep to this: after a mark comes either a letter, or a
// second mark and a letter.
std::shared_ptr<yaz_trie> FlatNode(const std::map<QByteArray, qint32>& entries) {
    auto list = std::make_shared<yaz_colflat>();
    for (const auto& [key, code] : entries) {
        yaz_flat flat;
        flat.flat_from = KeyText(key);
        flat.flat_to = code;
        flat.key = KeyBytes(flat.flat_from);
        list->append(std::move(flat));
    }
    auto node = std::make_shared<yaz_trie>();
    node->trie_colflat = std::move(list);
    return node;
}

}  // namespace

// Expects exactly two hex digits: "4C" gives 16 * 4 + 12 = 76. The second part is everything after
// the first character, not just one digit.
int HexPairToByte(const QString& text) {
    return 16 * HexDigitValue(text.left(1)) + HexDigitValue(text.mid(1));
}

void BuildMarc8Trie() {
    // Every sequence of the table with its code point (0: no single
    // character, the sequence then decodes mark by mark).
    std::map<QByteArray, qint32> sequences;
    for (const auto& g : kGraphics) sequences[QByteArray(1, char(g.byte))] = g.code;
    for (const auto& m : kMarks) {
        sequences[QByteArray(1, char(m.byte))] = m.mark;
        for (const char* l = m.letters; *l; ++l) {
            const auto letter = static_cast<unsigned char>(*l);
            QByteArray key(1, char(m.byte));
            key.append(char(letter));
            // The 0 is kept as an entry. For 0xED 0x6E the lookup meets it, reports no match in
            // the list, and the root slot then answers U+0315 with length 1.
            sequences[key] = Compose(letter, m.mark);
        }
    }
    for (const auto& s : kSequences) {
        auto code = s.codes.begin();
        // The end is decided by `letters` alone, so a row needs at least as many codes as letters.
        // In the row 0xE1, 0xE3 the third letter "O" takes the third code, giving E1 E3 4F the
        // value 0x1ED2.
        for (const char* l = s.letters; *l; ++l, ++code) {
            QByteArray key(1, char(s.first));
            if (s.second) key.append(char(s.second));
            key.append(*l);
            sequences[key] = *code;
        }
    }
    for (const auto& e : kEscapes) {
        // The closing ESC s belongs to the key, so a match consumes the return to ASCII too: 1B 67
        // 61 1B 73 is U+03B1 with length 5.
        const char key[] = {0x1B, char(e.set), char(e.byte), 0x1B, 0x73};
        sequences[QByteArray(key, 5)] = e.code;
    }

    // Group by the first byte; the sequences of 0xE2 get a second directory.
    std::map<unsigned char, std::map<QByteArray, qint32>> tails;
    std::map<unsigned char, qint32> single;
    for (const auto& [key, code] : sequences) {
        const auto first = static_cast<unsigned char>(key[0]);
        if (key.size() == 1) single[first] = code;
        else tails[first][key.mid(1)] = code;
    }

    auto root = std::make_shared<yaz_trie>();
    root->trie_coldir = std::make_shared<yaz_coldir>();
    // Each byte value gets a slot, even an empty one, because lookup finds the slot by its place
    // in the list. A slot may have a pointer and no code: 0x4C leads to the middle dot sequence,
    // but a plain "L" matches nothing.
    for (int b = 0; b < 256; ++b) {
        yaz_dir slot;
        if (auto s = single.find(static_cast<unsigned char>(b)); s != single.end()) slot.dir_to = s->second;
        if (auto t = tails.find(static_cast<unsigned char>(b)); t != tails.end()) {
            if (b == 0xE2) {
                std::map<unsigned char, qint32> secondSingle;
                std::map<unsigned char, std::map<QByteArray, qint32>> secondTails;
                for (const auto& [key, code] : t->second) {
                    const auto second = static_cast<unsigned char>(key[0]);
                    if (key.size() == 1) secondSingle[second] = code;
                    else secondTails[second][key.mid(1)] = code;
                }
                auto dir = std::make_shared<yaz_trie>();
                dir->trie_coldir = std::make_shared<yaz_coldir>();
                for (int c = 0; c < 256; ++c) {
                    yaz_dir inner;
                    if (auto s = secondSingle.find(static_cast<unsigned char>(c)); s != secondSingle.end())
                        inner.dir_to = s->second;
                    if (auto u = secondTails.find(static_cast<unsigned char>(c)); u != secondTails.end())
                        inner.dir_ptr = FlatNode(u->second);
                    dir->trie_coldir->append(std::move(inner));
                }
                slot.dir_ptr = std::move(dir);
            } else {
                slot.dir_ptr = FlatNode(t->second);
            }
        }
        root->trie_coldir->append(std::move(slot));
    }
    // The global is set only once the tree is complete. Calling the build again replaces the tree,
    // and holders of the earlier shared pointer keep theirs.
    trie_marc8 = std::move(root);
}

std::shared_ptr<const yaz_trie> Marc8TrieRoot() {
    // The first build happens once, whichever thread asks first.
    static const bool built = [] {
        // A table that is already in place is kept, not rebuilt.
        if (!trie_marc8) BuildMarc8Trie();
        return true;
    }();
    (void)built;
    return trie_marc8;
}

// The pointer does not own the tree: the shared pointer it comes from is gone on return, so it
// stays valid only while trie_marc8 or another owner holds that root.
const yaz_trie* Marc8Trie() {
    return Marc8TrieRoot().get();
}

// `end` is exclusive, and a sequence that would run past it does not match. The caller must pass a
// position that is not negative, as this overload does not test for it.
Marc8Match LookupMarc8Trie(const yaz_trie* node, qsizetype position, qsizetype end, const unsigned char* bytes) {
    if (!node || position >= end) return {};
    if (node->isDirectory()) {
        // Items count from 1, so byte 0xE2 (226) is item 227.
        const yaz_dir& slot = node->trie_coldir->Item(bytes[position] + 1);
        // Going deeper before looking at the slot's own code is what makes the longest sequence
        // win. E2 E4 4F passes two directories and a list and returns 0x1E4C with length 1 + 1 + 1
        // = 3; E2 78 finds nothing below and falls back to U+0301 with length 1.
        if (const Marc8Match deeper = LookupMarc8Trie(slot.dir_ptr.get(), position + 1, end, bytes))
            return {deeper.codePoint, deeper.length + 1};
        if (slot.dir_to > 0) return {slot.dir_to, 1};
        return {};
    }
    const yaz_colflat& list = *node->trie_colflat;
    const int n = list.count();
    for (int i = 1; i <= n; ++i) {
        const yaz_flat& entry = list.Item(i);
        const qsizetype len = entry.key.size();
        // The length test has to precede memcmp, which would otherwise read beyond `end`. Reading
        // key[0] relies on keys not being empty; the build ensures this by putting sequences that
        // end at a directory byte into the slot itself.
        if (position + len > end || uchar(entry.key[0]) != bytes[position]) continue;
        if (memcmp(bytes + position, entry.key.constData(), size_t(len)) != 0) continue;
        // An entry without a single character of its own matches nothing.
        if (entry.flat_to <= 0) return {};
        return {entry.flat_to, int(len)};
    }
    return {};
}

Marc8Match LookupMarc8Trie(const yaz_trie* node, qsizetype position, qsizetype end, const QByteArray& bytes) {
    // An `end` below the size of the array is allowed and limits the match; one beyond it gives no
    // match instead of a read outside the bytes.
    if (position < 0 || end > bytes.size()) return {};
    return LookupMarc8Trie(node, position, end, reinterpret_cast<const unsigned char*>(bytes.constData()));
}

namespace {
void Describe(const yaz_trie* node, int depth, Marc8TableShape& shape) {
    if (!node) return;
    if (!node->isDirectory()) {
        ++shape.flatNodes;
        // List entries count even when their code is 0, whereas a directory slot counts only with
        // a code above 0.
        shape.sequences += node->trie_colflat->count();
        return;
    }
    for (int i = 1; i <= node->trie_coldir->count(); ++i) {
        const yaz_dir& slot = node->trie_coldir->Item(i);
        if (slot.dir_to > 0) {
            ++shape.sequences;
            (depth == 0 ? shape.rootCodePoints : shape.secondDirCodePoints)++;
        }
        // Depth 0 is the root; anything deeper is added to the second directory's counts.
        if (slot.dir_ptr && !slot.dir_ptr->isDirectory()) (depth == 0 ? shape.rootFlatNodes : shape.secondDirFlatNodes)++;
        Describe(slot.dir_ptr.get(), depth + 1, shape);
    }
}
}  // namespace

Marc8TableShape DescribeMarc8Trie(const yaz_trie* root) {
    Marc8TableShape shape;
    Describe(root, 0, shape);
    return shape;
}
