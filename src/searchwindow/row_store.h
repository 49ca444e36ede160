#pragma once
// The result list of a search window: the records shown in it (col_records),
// their cells (str_rowcells), the cells of a scan list (str_scancells), and
// the listing of presented records as grid rows (ShowPresentedRecords).
//
// Rows and record numbers count from 1: the record of result row k (record
// number k) is col_records slot k - 1, its cells str_rowcells row k.  The
// tables grow with the list: a list is not limited to 200 records.
//
// The window owns one ResultList; the session's present handlers hand it the
// records a connection delivered and the window writes the rows it returns
// into Grid1.
#include "records/record_model.h"
#include "searchwindow/result_grid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class ZClient;

// A text table addressed by (row, column) that grows on every write; reading
// outside what was written gives "".
class RowCellTable {
public:
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The cells of one row (up to its last written column).
    QStringList row(int row) const;
    // The highest row written (0 when empty).
    int rowCount() const { return static_cast<int>(m_rows.size()) - 1; }
    void clear() { m_rows.clear(); }

private:
    QList<QStringList> m_rows;  // index = row number
};

// Record slots 0, 1, 2 ...; a slot never written holds an empty record.
class RecordSlots {
public:
    const colfield& at(int slot) const;
    void set(int slot, colfield record);
    int count() const { return static_cast<int>(m_slots.size()); }
    void clear() { m_slots.clear(); }

private:
    std::vector<colfield> m_slots;
};

// One delivered record as the component hands it out.
struct PresentedRecord {
    QByteArray bytes;   // as delivered (a UCS-2 connection: FE FF, then UTF-16 big-endian)
    QString database;   // RecordDatabase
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

// One grid row of a record list, all columns 0 .. Cols - 1.
struct ResultGridRow {
    int gridRow = 0;      // the grid row it goes into (1 = the first data row)
    bool append = false;  // false: written into the existing row gridRow; true: added at the end
    QStringList cells;    // column 0 empty, display cells, hidden values, class, marker
    QString fontName;     // font of the display columns: "宋体" (CNMARC) or "Times New Roman"
};

class ResultList {
public:
    // The display columns and their mapping (str_dispcols, str_colmap,
    // str_marctype).
    ColumnMapping mapping;
    RecordSlots col_records;      // record of row k at slot k - 1
    RowCellTable str_rowcells;    // row k: display cells 0 .. n-1, then n .. n+4 the hidden values
    RowCellTable str_scancells;   // scan row r: term, count, grid row, connection index

    int flag_newlist = 0;  // -1 from the command that starts a new list until its first row is written
    int n_rowsdone = 0;    // records listed so far; the next one gets record number n_rowsdone + 1
    int n_rows = 0;        // records in the list after the last response
    int n_gridrow = 0;     // grid row of the last record listed
    int gridRows = 2;      // Grid1.Rows: the header row plus the data rows
    // Whether foreign 920 holdings are removed from received records (read
    // from the settings by the caller before each response).
    bool removeForeign920 = false;
    QString ownLibrary;    // the own library's code for that filter

    // Starts a new list on a freshly laid out grid: flag_newlist -1,
    // n_rowsdone 0, one empty data row.
    void StartNewList();

    // The display cells of result row `row` from its record slot, stored in
    // str_rowcells (row, 0 .. n-1).  mode -1 (in place) returns ""; any other
    // mode returns the cells joined by TABs.
    QString BuildRowText(int mode, int row);

    // Lists the records of one response (see ReadPresentedRecords): each gets
    // the next record number, is parsed into its slot (the type decided from
    // field 245, the mapping loaded for it, foreign holdings removed as set),
    // and becomes a grid row: the first record of a new list goes into row 1,
    // the others are appended.  Afterwards n_rows is n_rows + 1 for a count
    // of 1, else n_rowsdone.  A damaged record is announced with the reader's
    // message and listed with the fields read.
    QList<ResultGridRow> ShowPresentedRecords(int count, const QList<PresentedRecord>& records,
                                              const PresentingConnection& connection);

    // The same, reading the records of the response from the component
    // (ReadPresentedRecords).
    QList<ResultGridRow> ShowPresentedRecords(int count, ZClient& client, const PresentingConnection& connection);

    // The parsed record of one delivered record, for listing or for a fetch
    // for editing; `marctype` receives its type.  Announces a damaged record.
    colfield ParsePresentedRecord(const PresentedRecord& record, const PresentingConnection& connection,
                                  QString* marctype);

private:
    ResultGridRow ListRecord(const PresentedRecord& record, const PresentingConnection& connection);
};
