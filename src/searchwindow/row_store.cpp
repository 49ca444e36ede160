/*
 * Takes delivered records from the client, decides whether each is USMARC or CNMARC, and turns it
 * into a stored record and a grid row. ShowPresentedRecords passes the non-empty records to
 * ListRecord, which parses one, loads the column mapping for its type, filters its fields, and
 * stores the record in col_records and its texts in str_rowcells. Records sit in slots from 0
 * while rows count from 1, so row k belongs to slot k - 1. StartNewList resets the counters before
 * a new list.
 */
#include "searchwindow/row_store.h"

#include "records/charsets.h"
#include "records/field_lookup.h"
#include "records/holdings_filter.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "search/zclient.h"

namespace {

const colfield& EmptyRecord() {
    // One shared record that outlives each call, so that RecordSlots::at can return a reference
    // even for a slot that does not exist.
    static const colfield empty;
    return empty;
}

// Copies what the client holds for its current record, so it must run before NextRecord moves on.
PresentedRecord CurrentRecord(const ZClient& client) {
    PresentedRecord r;
    r.bytes = CurrentRecordBytes(client);
    r.database = client.RecordDatabase();
    r.recordClass = client.RecordClass();
    return r;
}

}  // namespace

// --- tables --------------------------------------------------------------------

QString RowCellTable::cell(int row, int column) const {
    if (row < 0 || row >= m_rows.size()) return {};
    const QStringList& cells = m_rows.at(row);
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

void RowCellTable::setCell(int row, int column, const QString& text) {
    if (row < 0 || column < 0) return;
    // The table grows to reach the cell, and rows or cells skipped on the way stay empty. Since
    // the list counts rows from 1, row 0 is such a row.
    if (row >= m_rows.size()) m_rows.resize(row + 1);
    QStringList& cells = m_rows[row];
    if (column >= cells.size()) cells.resize(column + 1);
    cells[column] = text;
}

QStringList RowCellTable::row(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QStringList();
}

const colfield& RecordSlots::at(int slot) const {
    return slot >= 0 && slot < count() ? m_slots[static_cast<size_t>(slot)] : EmptyRecord();
}

void RecordSlots::set(int slot, colfield record) {
    if (slot < 0) return;
    // Writing past the end first fills the gap with empty records; a negative slot is ignored.
    if (slot >= count()) m_slots.resize(static_cast<size_t>(slot) + 1);
    m_slots[static_cast<size_t>(slot)] = std::move(record);
}

// --- reading delivered records ---------------------------------------------------

QByteArray CurrentRecordBytes(const ZClient& client) {
    const int length = client.RecordLength();
    // A length below 1 gives an empty array, which ShowPresentedRecords takes as no record.
    if (length < 1) return {};
    QByteArray bytes(length, '\0');
    char* out = bytes.data();
    for (int i = 0; i < length; ++i) out[i] = static_cast<char>(client.RecordByte(i));
    return bytes;
}

QList<PresentedRecord> ReadPresentedRecords(ZClient& client, int count) {
    QList<PresentedRecord> records;
    // No current record ends the reading at once, whereas a later record without a length is
    // skipped and the loop goes on.
    if (client.RecordLength() < 1) return records;
    records << CurrentRecord(client);
    // Returning here leaves the client on the record just read. For any other count the loop runs
    // until NextRecord reports no more; count itself sets no limit.
    if (count == 1) return records;
    while (client.NextRecord())
        if (client.RecordLength() >= 1) records << CurrentRecord(client);
    return records;
}

QByteArray PresentedRecordBytes(const QByteArray& delivered, const QString& charset) {
    if (!IsUtf16CharsetName(charset)) return delivered;
    // The component hands a UCS-2 record out as FE FF and big-endian UTF-16;
    // the readers take little-endian without the mark.
    return Utf16BeToLe(delivered);
}

QString DecidePresentedMarcType(const QByteArray& bytes, const QString& charset) {
    const colfield probe = ParseIso2709Record(charset, QStringLiteral("usmarc"), -1, bytes);
    const QString at = LocateField(probe, QStringLiteral("find"), QStringLiteral("245"), QStringLiteral("usmarc"), -1,
                                   kNothing, -1);
    // A record in which field 245 is found counts as USMARC, any other as CNMARC.
    // ParsePresentedRecord makes the same test on its own probe, so the two must change together.
    return at == QLatin1String("null") ? QStringLiteral("cnmarc") : QStringLiteral("usmarc");
}

QString PresentedReadingCharset(const PresentingConnection& connection, const QString& marctype) {
    // All three conditions must hold; a CNMARC record from the same server is read in the
    // connection's own character set.
    if (connection.charset == QLatin1String("utf-8") && connection.unionCatalogServer &&
        marctype == QLatin1String("usmarc"))
        return QStringLiteral("unicode(utf-8)");
    return connection.charset;
}

// --- the result list -------------------------------------------------------------

void ResultList::StartNewList() {
    // A non-zero flag makes ListRecord put the next record into row 1, the empty data row counted
    // in gridRows = 2. Stored records and cells are not cleared here; they are overwritten as the
    // numbering starts again from 1.
    flag_newlist = -1;
    n_rowsdone = 0;
    n_rows = 0;
    n_gridrow = 0;
    gridRows = 2;
}

// Builds the cells of a stored record under the mapping now loaded, which must suit its type. Only
// the first cells of the row are rewritten, so the five hidden values behind them survive. Mode -1
// just stores the cells; any other mode also returns them joined by tabs.
QString ResultList::BuildRowText(int mode, int row) {
    const QStringList cells = mapping.BuildCells(col_records.at(row - 1));
    for (int i = 0; i < cells.size(); ++i) str_rowcells.setCell(row, i, cells.at(i));
    return mode == -1 ? QString() : cells.join(QLatin1Char('\t'));
}

colfield ResultList::ParsePresentedRecord(const PresentedRecord& record, const PresentingConnection& connection,
                                          QString* marctype) {
    const QByteArray bytes = PresentedRecordBytes(record.bytes, connection.charset);
    // The type is decided on a USMARC reading; when that reading is the one
    // the record is listed in (a USMARC record read in the connection's own
    // character set) it is kept rather than read a second time.
    Iso2709ReadResult probeResult;
    colfield probe = ParseIso2709Record(connection.charset, QStringLiteral("usmarc"), -1, bytes, &probeResult);
    const bool has245 = LocateField(probe, QStringLiteral("find"), QStringLiteral("245"), QStringLiteral("usmarc"), -1,
                                    kNothing, -1) != QLatin1String("null");
    const QString type = has245 ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    if (marctype) *marctype = type;
    const QString reading = PresentedReadingCharset(connection, type);
    if (has245 && reading == connection.charset) {
        // Only the result of the reading that is kept gets announced, so a record parsed twice is
        // still announced once.
        AnnounceIso2709Result(probeResult);
        return probe;
    }
    Iso2709ReadResult result;
    colfield parsed = ParseIso2709Record(reading, type, -1, bytes, &result);
    AnnounceIso2709Result(result);
    return parsed;
}

ResultGridRow ResultList::ListRecord(const PresentedRecord& record, const PresentingConnection& connection) {
    QString marctype;
    colfield parsed = ParsePresentedRecord(record, connection, &marctype);
    // The mapping depends on the type found by the parse, and BuildRowText below uses it, so the
    // load has to stand between the two.
    mapping.LoadColumnMapping(marctype);
    HoldingsFilter filter;
    filter.removeForeign = removeForeign920;
    filter.ownLibrary = ownLibrary;
    // The filter runs before the record is stored, so the cells are built from the filtered
    // fields.
    RemoveForeign920Fields(parsed, marctype, filter);

    const int k = n_rowsdone + 1;
    n_rowsdone = k;
    // The record must be in its slot before BuildRowText(-1, k), which reads it back from there.
    // parsed has been moved from and must not be used after this.
    col_records.set(k - 1, std::move(parsed));

    ResultGridRow row;
    // The first record of a list fills the existing row 1 and leaves gridRows at 2; the second is
    // appended as row 2 and raises it to 3.
    if (flag_newlist != 0) {
        row.gridRow = 1;
        row.append = false;
        flag_newlist = 0;
    } else {
        row.gridRow = gridRows;
        row.append = true;
        ++gridRows;
    }
    n_gridrow = row.gridRow;

    const int n = mapping.n_dispcols;
    BuildRowText(-1, k);
    const QString number = QString::number(k);
    const QString classText = record.recordClass == 0 ? QString() : QString::number(record.recordClass);
    const QString hidden[] = {number, QString::number(connection.index), marctype, record.database, classText};
    // The hidden values take columns n to n + 4 of the stored row, right behind the display cells.
    for (int i = 0; i < 5; ++i) str_rowcells.setCell(k, n + i, hidden[i]);

    row.cells.reserve(n + 8);
    // The grid row has a leading cell that the stored row lacks, so display cell i moves to i + 1.
    // With the seven cells at the end that makes n + 8, the column count of a remote layout: the
    // class text lands at n + 6 and the empty marker at n + 7.
    row.cells << QString();
    for (int i = 0; i < n; ++i) row.cells << str_rowcells.cell(k, i);
    row.cells << number << QString::number(connection.index) << marctype << record.database << number << classText
              << QString();
    row.fontName = marctype == QLatin1String("cnmarc") ? QStringLiteral("宋体") : QStringLiteral("Times New Roman");
    return row;
}

QList<ResultGridRow> ResultList::ShowPresentedRecords(int count, const QList<PresentedRecord>& records,
                                                      const PresentingConnection& connection) {
    QList<ResultGridRow> rows;
    // No current record: nothing of the response is shown.
    if (records.isEmpty() || records.first().bytes.isEmpty()) return rows;
    rows.reserve(records.size());
    // With a count of 1 only the first record is listed, however many were passed in.
    if (count == 1) {
        rows << ListRecord(records.first(), connection);
        n_rows = n_rows + 1;
        return rows;
    }
    for (const PresentedRecord& r : records) {
        if (r.bytes.isEmpty()) continue;
        rows << ListRecord(r, connection);
    }
    // ListRecord raises n_rowsdone once per listed record, so the empty ones skipped above are not
    // counted.
    n_rows = n_rowsdone;
    return rows;
}

QList<ResultGridRow> ResultList::ShowPresentedRecords(int count, ZClient& client,
                                                      const PresentingConnection& connection) {
    return ShowPresentedRecords(count, ReadPresentedRecords(client, count), connection);
}
