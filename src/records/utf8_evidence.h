#pragma once
// Whether a record's bytes read as UTF-8 rather than as GBK (or MARC-8), for
// the record file rule (records/record_file_charset.h): a MARC 21 record
// whose leader says Unicode in a file whose name says GBK, a CNMARC or
// UNIMARC record in a file whose name says nothing.  The bytes decide only
// where they can: well-formed UTF-8 that holds
// something beyond ASCII, and that GBK either cannot decode or decodes to
// another number of characters, is UTF-8; bytes that both read as text of
// the same length (Latin or Cyrillic letters take two bytes in either) say
// nothing, and the user is asked.
#include <QByteArray>
#include <QString>

#include <optional>

enum class Utf8Evidence {
    None,     // not well-formed UTF-8, or plain ASCII (both read it alike)
    Utf8,     // UTF-8, and GBK is no reading of the bytes
    Either,   // well-formed in both, as the same number of characters
};

Utf8Evidence Utf8EvidenceAgainstGbk(const char* data, qsizetype size);

// Whether a MARC 21 record whose leader/09 is blank (MARC-8) holds UTF-8
// instead: its first `size` bytes are well-formed UTF-8 with no escape byte
// (which only MARC-8 writes), and its data (from byte `base`) holds
// something beyond ASCII (plain ASCII reads alike in both).  MARC-8 text
// beyond ASCII is next to never well-formed UTF-8 (a diacritic, E0-FE, comes
// before its letter, an ASCII byte), while many UTF-8 sequences are also
// MARC-8 characters ("é", C3 A9, is "©♭" in MARC-8): the bytes decide for
// UTF-8 first.  The reader decides so for every record it reads as "utf-8".
bool Marc21BlankLeaderBytesAreUtf8(const char* record, qsizetype size, qsizetype base);

// Whether such UTF-8 bytes read as GBK's Chinese text as well: GBK reads
// them whole, its reading holds Chinese text, and the UTF-8 reading is no
// words of European languages (records/text_evidence.h).  GB2312's Chinese
// characters are often well-formed UTF-8 ("鲁迅" C2 B3 D1 B8 is "³Ѹ"),
// while the UTF-8 of Latin, Greek and Cyrillic letters reads in GBK as rare
// characters, or as lone common ones inside Latin words ("café" is "caf茅"),
// or as words UTF-8's reading shows to be Cyrillic ("Война").
bool Marc21BlankLeaderUtf8ReadsAsGbkToo(const char* record, qsizetype size);

// The character set of a MARC 21 record in a file whose name says GBK:
// "GBK" unless its leader/09 does not say so ("a" Unicode, blank MARC-8) and
// its bytes are UTF-8 that GBK cannot be a reading of ("utf-8", which the
// reader reads as UTF-8).  Bytes that read alike in both under a
// leader/09 "a" take `utf8WhenBoth`, the user's answer for the file; an
// empty name when there is none yet (ask Utf8OrGbkQuestion first).
QString Marc21CharsetUnderGbkName(const QByteArray& record, std::optional<bool> utf8WhenBoth);

// The question asked once for such a file (`number`: its first such
// record, from 1); Yes reads those records as UTF-8.
QString Utf8OrGbkQuestion(const QString& fileName, int number);
