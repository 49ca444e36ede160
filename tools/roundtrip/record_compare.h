#pragma once
// What differs between a record as it came in and the record a path wrote
// out, for brelmio-roundtrip: every byte, named by where it stands in the
// record.
//
// A record is read as ISO 2709 structure without the program's reader (which
// keeps only some leader positions and would hide a lost one): its 24 leader
// characters, its directory entries and each entry's field bytes, the field
// terminator included, and its record terminator.  Fields are paired by tag
// and by occurrence of the tag.
//
// When both records are in one character set every byte is compared: each
// leader position that differs, each directory entry, and in each field the
// run from its first differing byte to its last (the bytes before and after
// it are the same).  When the character sets differ (a MARC-8 record
// exported in UTF-8, a UTF-8 record in GBK) bytes cannot agree: the leader
// positions other than the lengths and the base address (00-04, 12-16) are
// compared, the directory's tags, and each field's text decoded from its
// own character set and composed (NFC) on both sides.
#include <QByteArray>
#include <QString>
#include <QStringList>

// One record's bytes (from its first byte to its record terminator, without
// a byte-order mark) and the character set its fields are in: "MARC-8",
// "utf-8", "ucs-2", "GBK" or a locale id; the leader and directory are read
// a unit (2 bytes in UCS-2) per character.
struct ComparedRecord {
    QByteArray bytes;
    QString charset;
};

// The differences, one line each, each beginning with `name` ("第3记录");
// empty when the records are the same (byte for byte in one character set,
// in text in two).
QStringList CompareRecords(const QString& name, const ComparedRecord& in, const ComparedRecord& out);

// The records of a record file's bytes (its byte-order mark taken off), in
// order: line breaks, zero bytes and bare terminators between records are no
// part of any record and are passed over, and padding after the last record
// (IsRecordFilePadding) is none, as the program's readers pass them over.
QList<QByteArray> SplitRecordFile(const QByteArray& file, int unitWidth);
