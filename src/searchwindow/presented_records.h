#pragma once
// The records a connection delivers with a present (or search) response, as
// the search window reads them: their bytes in the reading form of the
// connection's character set, their MARC type, and the parsed record.
#include "records/record_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ZClient;

// One delivered record as the component hands it out.
struct PresentedRecord {
    QByteArray bytes;     // as delivered (a UCS-2 connection: FE FF, then UTF-16 big-endian)
    QString database;     // RecordDatabase
    int recordClass = 0;  // RecordClass
};

// The connection a response came on.
struct PresentingConnection {
    int index = 0;                    // connection index (zindex)
    QString charset;                  // str_conncharset of the connection
    bool unionCatalogServer = false;  // UnionCatalogServer of its component
};

// The bytes of the component's current delivered record (empty when there is none).
QByteArray CurrentRecordBytes(const ZClient& client);

// The delivered records of one response, read from the component: count 1
// takes the current record only, any other count the current record and
// every further one NextRecord moves to.  A current record of length below 1
// gives no records at all; a later empty record is skipped.
QList<PresentedRecord> ReadPresentedRecords(ZClient& client, int count);

// The record's bytes in the reading form of the connection's character set:
// on "ucs-2"/"unicode" the byte-order mark goes and big-endian UTF-16 becomes
// little-endian (an odd last byte, which forms no character, is dropped);
// any other character set's bytes stay as they are.
QByteArray PresentedRecordBytes(const QByteArray& delivered, const QString& charset);

// The MARC type of a record's bytes: "cnmarc" when a USMARC reading finds no
// field 245, else "usmarc".
QString DecidePresentedMarcType(const QByteArray& bytes, const QString& charset);

// The character set a record of `marctype` is parsed in: "unicode(utf-8)" for
// a USMARC record from a "utf-8" union-catalogue connection, else the
// connection's character set.
QString PresentedReadingCharset(const PresentingConnection& connection, const QString& marctype);

// The parsed record of one delivered record read as `marctype`, whatever
// fields it holds (an authority lookup reads every record as the lookup's
// type).  A damaged record is announced with the reader's message.
colfield ParsePresentedRecordAs(const PresentedRecord& record, const PresentingConnection& connection,
                                const QString& marctype);

// The parsed record of one delivered record, for listing or for a fetch for
// editing; `marctype` receives its type.  A damaged record is announced with
// the reader's message and comes back with the fields read.
colfield ParsePresentedRecord(const PresentedRecord& record, const PresentingConnection& connection,
                              QString* marctype);
