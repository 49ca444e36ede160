#pragma once
// The one rule that decides the character set of the records of a record
// file, for every path that reads one: the editor's 打开记录, reopening and
// templates, the import, brelmio-marcdump, brelmio-checkrecords and
// brelmio-roundtrip.
//
// - A file whose first bytes are FF FE is UCS-2 (records from byte 2).
// - The program's own record-file names (a three-letter extension whose last
//   letter names the encoding, any case: ".usl", ".csf", ".umu", ".col" ...)
//   are read by the name: "u" UCS-2, "f" UTF-8, "l" and "g" GBK.  Under a
//   GBK name a MARC 21 record whose leader/09 does not say GBK goes by
//   Marc21CharsetUnderGbkName (records/utf8_evidence.h).
// - Any other name (".mrc", ".dat", ".iso", none) says nothing about the
//   encoding, and each record decides by what it declares and its bytes:
//   - MARC 21 by leader/09: "a" UTF-8; blank MARC-8 -- or UTF-8 where the
//     record's bytes are UTF-8 (both handed to the reader as "utf-8", which
//     decides between them by Marc21BlankLeaderBytesAreUtf8), or GBK where
//     they are neither and read as GBK, as Chinese systems write MARC 21
//     (records/marc8_evidence.h).  Where they read whole both as GBK with
//     Chinese text and as UTF-8 or MARC-8 that is no words of European
//     languages (records/text_evidence.h: GB2312's Chinese characters are
//     often well-formed UTF-8, its full-width symbols MARC-8), the user's
//     answer for the file, asked once (RecordFileQuestion::Utf8OrGbkUnder-
//     BlankLeader or ::Marc8OrGbk, whichever its first such record raises;
//     the one answer decides both);
//   - CNMARC and UNIMARC, and a MARC 21 record whose leader/09 is neither:
//     UTF-8 where the bytes can only be UTF-8, GBK where they can only be
//     GBK (or are neither), and where they read both ways the user's answer
//     for the file (asked once: RecordFileQuestion::Utf8OrGbk).
#include <QByteArray>
#include <QString>

#include <optional>

// How a record file's records are read: the character set its name or its
// first bytes give ("ucs-2", "utf-8", "GBK"), the width of its units (2 for
// UCS-2), the byte where records start (after FF FE, or after EF BB BF in a
// file named for UTF-8), and whether the name or the first bytes state the
// encoding at all (when not, each record decides: RecordFileRecordCharset).
struct RecordFileEncoding {
    QString charset;
    int unitWidth = 1;
    int start = 0;
    bool named = true;
};

// Whether `path` is one of the program's own record-file names: its file
// name's extension has three characters, the last of them "u", "f", "l" or
// "g" (any case).
bool IsOwnRecordFileName(const QString& path);

// The encoding of the file at `path` whose first bytes are `head` (at least
// three when the file has them).
RecordFileEncoding DetectRecordFileEncoding(const QString& path, const QByteArray& head);

// The questions the rule asks of a file, each once, at the first record
// that needs its answer; the answer holds for the rest of the file.
enum class RecordFileQuestion {
    None,
    // The bytes read both as UTF-8 and as GBK; Yes reads such records as UTF-8.
    Utf8OrGbk,
    // A MARC 21 record under a blank leader/09 in a file whose name says
    // nothing, its bytes read both as MARC-8 and as GBK; Yes reads such
    // records as MARC-8, as the leader says.
    Marc8OrGbk,
    // The same, its bytes read both as UTF-8 and as GBK; Yes reads such
    // records as UTF-8.
    Utf8OrGbkUnderBlankLeader,
};

// The user's answers for a file, as they are given.
struct RecordFileAnswers {
    std::optional<bool> utf8WhenBoth;  // RecordFileQuestion::Utf8OrGbk
    // RecordFileQuestion::Marc8OrGbk and ::Utf8OrGbkUnderBlankLeader: one
    // answer for the file, whichever was asked; No reads such records as
    // GBK, Yes as the leader says or as UTF-8 where the bytes are.
    std::optional<bool> leaderWhenBoth;
    // Keeps `yes` as the answer to `question` (None keeps nothing).
    void set(RecordFileQuestion question, bool yes);
};

// The character set one record of the file is read in (the name the reader
// takes and the local database keeps: "ucs-2", "utf-8" or "GBK"; a MARC 21
// record read as MARC-8 is "utf-8", which the reader reads as MARC-8 under
// a blank leader/09), for the MARC format `marctype` ("usmarc"; anything
// else reads as CNMARC).  Empty when the record's bytes read two ways and
// the question is not answered yet: ask RecordFileRecordQuestion's question
// (RecordFileCharsetQuestion) first.
QString RecordFileRecordCharset(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                                const RecordFileAnswers& answers);
// The same with the answer to the UTF-8 or GBK question alone (a record
// that waits for the MARC-8 or GBK answer gives none).
QString RecordFileRecordCharset(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                                std::optional<bool> utf8WhenBoth = std::nullopt);

// The question whose answer the record waits for, given the answers so
// far: None when RecordFileRecordCharset gives its character set.
RecordFileQuestion RecordFileRecordQuestion(const RecordFileEncoding& encoding, const QString& marctype,
                                            const QByteArray& record, const RecordFileAnswers& answers = {});

// The character set of a record and the question behind it: the question
// its bytes raise -- the one it waits for (`charset` empty), or the one
// whose answer decided `charset` -- or None when the rule reads it without
// one.
struct RecordFileReading {
    QString charset;
    RecordFileQuestion question = RecordFileQuestion::None;
    bool answered() const { return !charset.isEmpty() && question != RecordFileQuestion::None; }
};
RecordFileReading RecordFileRecordReading(const RecordFileEncoding& encoding, const QString& marctype,
                                          const QByteArray& record, const RecordFileAnswers& answers);

// The question asked once for a file at its first record (`number`, from 1)
// that needs it; Yes answers it as RecordFileQuestion says.  The UTF-8 or
// GBK question says what the name and the record state: a GBK name against
// a MARC 21 leader/09 "a", or nothing at all.
QString RecordFileCharsetQuestion(const RecordFileEncoding& encoding, RecordFileQuestion question,
                                  const QString& fileName, int number);
// The UTF-8 or GBK question.
QString RecordFileCharsetQuestion(const RecordFileEncoding& encoding, const QString& fileName, int number);

// Whether the bytes are no record but the padding some files carry after
// their last one: only blanks, zero bytes and line breaks (in UCS-2 those
// units), and at least one of them.  No path reads padding as a record.
bool IsRecordFilePadding(const char* data, qsizetype size, int unitWidth);
