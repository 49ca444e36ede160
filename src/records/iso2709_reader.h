#pragma once
// ISO 2709 records (MARC 21, called USMARC here, and CNMARC) to `colfield`.
//
// The reader is lenient: it keeps the leader positions the program uses
// (05-09 and 17-18, and 19 in a MARC 21 record, as the content of the
// pseudo-field "000": records/leader_field.h), takes the directory at its
// word, keeps what it can of a field that runs past the data, and on any
// other fault returns what it has read so far.
//
// The unit width is 2 for "ucs-2" and "unicode" (every leader and directory
// character takes two bytes), 1 otherwise; the numbers in the leader and
// directory are byte counts in every character set.  A USMARC record read as
// "utf-8" whose leader/09 is blank is MARC-8 and its fields are decoded as
// such -- unless its bytes are UTF-8 (Marc21BlankLeaderBytesAreUtf8,
// records/utf8_evidence.h: well-formed, beyond ASCII, no escape sequence):
// it is then read as UTF-8, and the result says so.  "unicode(utf-8)"
// always reads UTF-8.
//
// A field is a control field when its tag begins "00" (USMARC) or its data
// does not start with two indicators and a delimiter; a field of any other
// tag whose data is two characters alone is a data field whose subfields
// were all deleted (its indicators and no subfield), as the writer writes
// one.
//
// Bytes a field's character set does not define are never taken for some
// other character: they show as U+FFFD, and the result names the field.
//
// Records are limited only by ISO 2709 itself (5-digit record length and
// positions, 4-digit field lengths); every length and position is checked
// against the bytes.  A record longer than its leader can state (over
// 99,999 bytes: other systems write such records with a length of "99999",
// "00000" or cut to five digits, and directory positions that cannot reach
// their data) is not read: the result says how long it is.
#include "records/record_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A record's fields may hold at most this many times the record's bytes in
// characters: directory entries that point at the same bytes again and again
// cannot make one record cost more than that.
constexpr int kIso2709ExpansionLimit = 4;

// How a read went.  The reader shows nothing: a caller that must tell the
// user calls AnnounceIso2709Result (records/iso2709_announce.h) with it.
struct Iso2709ReadResult {
    enum Status {
        Ok,        // every field read whole
        Damaged,   // read to the end, but fields were skipped or cut
        Failed,    // reading stopped at a fault; the record holds what came before
    };
    Status status = Ok;
    int errorNumber = 0;       // Failed: the error number shown to the user
    QString errorText;         // Failed: what was wrong; Damaged: the first field lost or cut, else the first illegal tag
    QStringList illegalTags;   // directory tags that are not three digits (skipped)
    // Subfield codes that no write can give back: the writer writes a code as
    // one byte, so a code beyond ASCII ("|á", "|\uFFFD") makes a record that
    // no save or export writes.  Each with its field's tag, in record order;
    // the code is its one character (a pair of surrogates for a character
    // beyond the BMP).  The field is read all the same.
    struct CodeFault {
        QString tag;
        QString code;
        bool operator==(const CodeFault&) const = default;
    };
    QList<CodeFault> unwritableCodes;
    int skippedFields = 0;     // fields starting outside the data (skipped)
    int cutFields = 0;         // fields running past the data (kept as far as they go)
    int unreadFields = 0;      // directory entries left once the fields reached the expansion limit
    // The fields (by tag, in record order; "000" the leader) holding bytes
    // their character set does not define (shown as U+FFFD), or, in MARC-8,
    // a damaged escape sequence.
    QStringList undecodedFields;
    QString charset;           // the character set the fields were decoded in
    // A MARC 21 record whose leader/09 says MARC-8 (blank), read as UTF-8
    // whole: its bytes are UTF-8.
    bool utf8UnderBlankLeader = false;
    // Failed: the record is longer than its leader can state (over
    // kIso2709MaxRecordBytes, the most its five digits hold): its bytes up
    // to and including its terminator, or all the bytes given when they hold
    // none (overlongAtLeast); what its leader says instead (its first five
    // characters: "99999", "00000", the length cut to five digits) in
    // leaderLength.  0 for any other record.
    qint64 overlongBytes = 0;
    bool overlongAtLeast = false;
    QString leaderLength;
    // Failed: the directory is empty, the record holds nothing besides its
    // leader (what a writer makes of a record whose every field was cut).
    bool nothingButLeader = false;
    bool ok() const { return status == Ok; }
    // Read to the end with every field whole and every byte decoded.
    bool whole() const { return status == Ok && undecodedFields.isEmpty(); }
    // Read to the end with no field skipped, cut or left unread (illegal
    // tags aside, which the user is told about as such).
    bool complete() const {
        return status != Failed && skippedFields == 0 && cutFields == 0 && unreadFields == 0;
    }
    // Every subfield code can be written back.
    bool writable() const { return unwritableCodes.isEmpty(); }
};

// Reads one record.  `charset` names the character set of the bytes,
// `recordType` is "usmarc", "cnmarc" or another type text, `constraintflag` is
// copied into the record.  A directory tag that is not a number skips its
// field and reading goes on; the fields stop where their text would pass
// kIso2709ExpansionLimit times the record's bytes (Damaged).  Never throws and
// never asks or tells the user anything.
colfield ParseIso2709Record(const QString& charset, const QString& recordType, int constraintflag,
                            const QByteArray& bytes, Iso2709ReadResult* result = nullptr);

// What ParseIso2709Record finds in the bytes, without making the record:
// the same result, and in `hasField` whether the record it makes would hold
// a field (its leader, at least).  For a caller that only needs to know how
// the record reads (the checks of a file being imported, say).
Iso2709ReadResult CheckIso2709Record(const QString& charset, const QString& recordType, const QByteArray& bytes,
                                     bool* hasField = nullptr);

// The notice naming the fields a read could not decode: `record` (the
// record as the caller names it: "记录", "第5记录") + "的字段 245、500 不能以
// MARC-8编码读出" (the character set the fields were read in; the first 20
// tags, each once), or empty when every field decoded.  Callers add what
// follows from it.
QString Iso2709UndecodedNotice(const Iso2709ReadResult& result, const QString& record);

// The notice that names the illegal tags of a read: `record` (the record
// as the caller names it: "该记录", "第5记录") + "存在非法字段，相应字段号为…"
// (the first 20), or empty when there were none.
QString Iso2709IllegalTagsNotice(const Iso2709ReadResult& result, const QString& record = QStringLiteral("该记录"));

// The subfield codes of a read that no write can give back, each with its
// field: "字段 245 的子字段代码“|á”（U+00E1）、字段 260 的子字段代码“|\uFFFD”
// （U+FFFD）" (the first five, then "…"), or empty when every code can be
// written.  Callers say what follows from it ("不是单字节的 ASCII 字符" is
// kIso2709UnwritableCodeReason).
QString Iso2709UnwritableCodesText(const Iso2709ReadResult& result);
inline const QString kIso2709UnwritableCodeReason = QStringLiteral("不是单字节的 ASCII 字符");

// The record without the fields of its illegal directory tags: `bytes` (a
// record as Iso2709RecordSize or a record file splitter cut it) with those
// directory entries taken out, the data bytes that only they pointed at
// taken out too, and the leader's record length, base address and the
// other entries' starts set to match; every other byte stays as it was.
// Empty when the record cannot be cut so: a leader that is not plain digits
// where it must be, a base address past the bytes, or, in a one-byte
// character set, a directory byte beyond ASCII.  A record with no illegal
// tag comes back as it is.
QByteArray Iso2709WithoutIllegalTags(const QString& charset, const QByteArray& bytes);

// Why a record longer than its leader can state was not read (the result's
// overlongBytes): `record` + "长 123375 字节，超过记录头标中五位数字的记录长度所能
// 表示的 99999 字节（记录头标中的记录长度为“23375”）"; empty for any other
// result.
QString Iso2709OverlongText(const Iso2709ReadResult& result, const QString& record);

// Assigns marctype, subseparator, submarclen and constraintflag, in that order.
void SetRecordFormat(colfield& record, const QString& recordType, int subseparator, int submarclen,
                     int constraintflag);

// Where the record that starts at `data` ends, for reading a file or stream
// of records one after the other: the record length of its leader when that
// is a number of at least the leader's size that ends at a record terminator
// (0x1D; in UTF-16 the unit 1D 00), or at a field terminator (a record
// written without its record terminator); otherwise everything up to and
// including the next record terminator when that lies past the most a
// leader can state (a record longer than its leader can state: the reader
// then says so), else the leader's length; with no usable length, up to and
// including the next record terminator.  A terminator is looked for within
// kIso2709RecordScanLimit bytes; with none, the leader's length, or all the
// bytes scanned when there is none.  Returns 0 when more bytes are needed to
// decide (`atEnd` false: the caller reads on) and never more than `size`.
qsizetype Iso2709RecordSize(const char* data, qsizetype size, int unitWidth, bool atEnd);

// How far Iso2709RecordSize looks for a record's terminator: room for the
// longest records real files carry whose length their leader cannot state
// (over a megabyte).
constexpr qsizetype kIso2709RecordScanLimit = qsizetype(16) << 20;
