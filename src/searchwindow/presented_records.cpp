/*
 * Turns what the client holds after a response into parsed MARC records. ReadPresentedRecords
 * copies the records out of the client; the parsing functions then convert the bytes, settle type
 * and character set, and announce the reader's result. The type rests on one test, whether a
 * USMARC reading finds field 245.
 */
#include "searchwindow/presented_records.h"

#include "records/charsets.h"
#include "records/field_lookup.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "search/zclient.h"

namespace {

// Takes bytes, database and class while the record is still the client's current one, since
// NextRecord moves on.
PresentedRecord CurrentRecord(const ZClient& client) {
    PresentedRecord r;
    r.bytes = CurrentRecordBytes(client);
    r.database = client.RecordDatabase();
    r.recordClass = client.RecordClass();
    return r;
}

// LocateField reports a missing field as the text "null", so any other answer counts as found.
bool Has245(const colfield& usmarcReading) {
    return LocateField(usmarcReading, QStringLiteral("find"), QStringLiteral("245"), QStringLiteral("usmarc"), -1,
                       QStringLiteral("nothing"), -1) != QLatin1String("null");
}

}  // namespace

QByteArray CurrentRecordBytes(const ZClient& client) { return client.RecordBytes(); }

QList<PresentedRecord> ReadPresentedRecords(ZClient& client, int count) {
    QList<PresentedRecord> records;
    if (client.RecordLength() < 1) return records;
    records << CurrentRecord(client);
    // Returns without calling NextRecord, so the client stays on this record.
    if (count == 1) return records;
    // The walk ends when NextRecord fails, not after count records.
    while (client.NextRecord())
        if (client.RecordLength() >= 1) records << CurrentRecord(client);
    return records;
}

// For example, FE FF 00 41 on a UCS-2 connection becomes 41 00.
QByteArray PresentedRecordBytes(const QByteArray& delivered, const QString& charset) {
    if (!IsUtf16CharsetName(charset)) return delivered;
    // The component hands a UCS-2 record out as FE FF and big-endian UTF-16;
    // the readers take little-endian without the mark.
    return Utf16BeToLe(delivered);
}

// Expects bytes already passed through PresentedRecordBytes, as nothing is converted here. The
// reading is a mere probe and announces nothing.
QString DecidePresentedMarcType(const QByteArray& bytes, const QString& charset) {
    const colfield probe = ParseIso2709Record(charset, QStringLiteral("usmarc"), -1, bytes);
    return Has245(probe) ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
}

// The names are compared exactly, in lower case.
QString PresentedReadingCharset(const PresentingConnection& connection, const QString& marctype) {
    if (connection.charset == QLatin1String("utf-8") && connection.unionCatalogServer &&
        marctype == QLatin1String("usmarc"))
        return QStringLiteral("unicode(utf-8)");
    return connection.charset;
}

colfield ParsePresentedRecordAs(const PresentedRecord& record, const PresentingConnection& connection,
                                const QString& marctype) {
    // The conversion goes by the connection's character set, which describes the bytes as
    // delivered, not by the one chosen for parsing.
    const QByteArray bytes = PresentedRecordBytes(record.bytes, connection.charset);
    Iso2709ReadResult result;
    colfield parsed =
        ParseIso2709Record(PresentedReadingCharset(connection, marctype), marctype, -1, bytes, &result);
    AnnounceIso2709Result(result);
    return parsed;
}

colfield ParsePresentedRecord(const PresentedRecord& record, const PresentingConnection& connection,
                              QString* marctype) {
    const QByteArray bytes = PresentedRecordBytes(record.bytes, connection.charset);
    // The type is decided on a USMARC reading; when that reading is the one
    // the record is listed in (a USMARC record read in the connection's own
    // character set) it is kept rather than read a second time.
    Iso2709ReadResult probeResult;
    colfield probe = ParseIso2709Record(connection.charset, QStringLiteral("usmarc"), -1, bytes, &probeResult);
    const bool has245 = Has245(probe);
    const QString type = has245 ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    // The caller may pass null when it does not need the type.
    if (marctype) *marctype = type;
    const QString reading = PresentedReadingCharset(connection, type);
    // A USMARC record on a "utf-8" union-catalogue connection fails this test, because its reading
    // is "unicode(utf-8)", and is parsed again below. So is every record without a 245. Only the
    // reading that is returned gets announced, so the probe's complaints about a record of another
    // type are not shown.
    if (has245 && reading == connection.charset) {
        AnnounceIso2709Result(probeResult);
        return probe;
    }
    Iso2709ReadResult result;
    colfield parsed = ParseIso2709Record(reading, type, -1, bytes, &result);
    AnnounceIso2709Result(result);
    return parsed;
}
