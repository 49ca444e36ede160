#pragma once
// SearchRows: the rows of one search window, without widgets.  The window's
// grid is a view over it (SearchRowsTableModel); the session reaches it
// through the window's SearchWindowHost row methods; add-ons reach it through
// SearchWindowContext::rows().
//
// Two layers:
//   held   the records (or browse terms) the window keeps between batches,
//          with everything known of each: the parsed record, its display
//          cells, its place in the result set, connection, MARC type,
//          database and record class (a local row: its record number, owner
//          and status).  Held record k (1-based) is the record's slot.
//   listed the rows the view shows, in their order: each refers to one held
//          record (or term) and carries its number column and its mark.
// The session lists records as they arrive, drops the held records of a
// connection before it pages, and lists the held ones of a connection again
// after a tree click; a sort reorders the listed rows only.
//
// Listed rows count from 1; 0 stands for "no row" (no current row, nothing
// highlighted).  Columns are the view's columns: a record list shows the
// number column 0, the display columns 1..n, in a remote window the record
// class ("记录级别"), and last the marker column ("*" on marked rows); a
// browse list shows the term and its record count.
#include "localdb/local_record_list.h"
#include "records/record_model.h"
#include "searchwindow/authority_lookup.h"
#include "searchwindow/presented_records.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/search_window_mode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the rows hold.
enum class RowsKind {
    None,     // nothing laid out yet
    Records,  // a record list (remote results or a local-records page)
    Scan,     // a browse list: terms and their record counts
};

// One held record.
struct HeldRecord {
    colfield record;
    QStringList cells;     // the display cells, one per display column
    int position = 0;      // its place in the result set (0: none)
    int conn = -1;         // the connection it came on (-1: none)
    QString marctype;      // "usmarc" or "cnmarc"
    QString database;      // the database it came from ("" in a local list)
    int recordClass = 0;   // the record class (0: none)
    // A row of a local-records list:
    int recordid = 0;      // its table_marc row
    QString editid;        // its owner
    int status = 0;        // its record status S (1 .. 6; 0: not a local row)
};

// One held browse term.
struct HeldTerm {
    QString term;
    QString count;  // "" when the entry gave none
    int conn = -1;  // the connection it came on
};

// An entry "term count": the count is the digits after the entry's last
// blank; without a blank followed only by digits the whole trimmed entry is
// the term and the count is empty.
struct ScanEntry {
    QString term;
    QString count;
    bool operator==(const ScanEntry& o) const = default;
};
ScanEntry SplitScanEntry(const QString& entry);

// The query that searches a picked browse-list term, with truncation 100 on
// the browsed access point's use attribute `numstr`: on a Unicode connection
// ("ucs-2", "unicode", "utf-8") the plain term in its Unicode form; on any
// other the term in double quotes, as the search command takes it (the
// command converts a locale charset's terms once, for the connection it
// searches).
QString ScanPickQuery(const QString& term, const QString& numstr, const QString& charset);

// What listing the held records of one connection again needs to know of it.
struct HeldRowsSource {
    int conn = 0;
    QString database;   // "" every database of the connection
    int dbs = 1;        // databases searched on the connection
    QString databases;  // its database list, comma-separated
    // The batch start of entry d (0: the connection; d >= 1: database d).
    std::function<int(int d)> batchStart;
};

// How a cell is painted: a back colour (0xRRGGBB) or the palette's dark
// colour (a local row of status 6), white text on the highlighted row of a
// remote list.
struct RowPaint {
    bool hasBack = false;
    bool darkBack = false;  // the system's button-shadow colour
    unsigned rgb = 0;
    bool whiteText = false;
    bool operator==(const RowPaint&) const = default;
};

// What the window's state adds to the decision of a click.
struct RowClickState {
    SearchWindowMode mode = SearchWindowMode::Remote;
    bool searchEnabled = true;  // the search command is enabled: no request of the window is out
    bool scanList = false;      // the session shows a browse list (scan mode, no term picked)
};

// What a click, a double-click or a key on the rows asks the window to do
// once the rows did their own part (a sort, a mark).
enum class RowAction {
    Nothing,
    Sorted,                // the rows were sorted
    Marked,                // a row's mark was toggled
    ShowRecord,            // highlight `row` and show its record
    FetchForEditing,       // "是否下载记录？", then fetch the remote record again for a new editor
    OpenAuthorityRecord,   // "是否下载记录？", then open the listed authority record in an authority editor
    OpenLocalRecord,       // "是否编辑记录？", then open the local row in a new editor
    PickTerm,              // "是否查看记录？", then search the browse term
};

struct RowDecision {
    RowAction action = RowAction::Nothing;
    int row = 0;
    bool operator==(const RowDecision&) const = default;
};

// Told of every change, so a view can follow.  Rows are listed rows (1-based).
class SearchRowsObserver {
public:
    virtual ~SearchRowsObserver() = default;
    virtual void rowsAboutToReset() {}
    virtual void rowsReset() {}  // the layout or every row changed
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted(int /*first*/, int /*last*/) {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsChanged(int /*first*/, int /*last*/) {}  // texts, marks or paint
    virtual void currentChanged(int /*row*/) {}
    virtual void headerChanged() {}  // a column's header text
    // The rows are going away; the observer must forget them.
    virtual void rowsDestroyed() {}
};

class SearchRows {
public:
    SearchRows();
    ~SearchRows();
    SearchRows(const SearchRows&) = delete;
    SearchRows& operator=(const SearchRows&) = delete;

    void addObserver(SearchRowsObserver* observer);
    void removeObserver(SearchRowsObserver* observer);

    // ---- display columns
    // The display columns and their mapping (str_dispcols, str_colmap,
    // str_marctype).
    ColumnMapping mapping;
    int DisplayColumns() const { return mapping.n_dispcols; }
    // Whether foreign 920 holdings are removed from listed records (read
    // from the settings by the caller before each response), and the own
    // library's code for that filter.
    bool removeForeign920 = false;
    QString ownLibrary;
    // The selection colour of the highlighted row (0x00BBGGRR, as the
    // colour settings hold it).
    unsigned selectionBgr = 0xFFFF00;

    // In an authority lookup window: the lookup whose records are listed
    // (null in any other window).  Its records are read under the lookup's
    // MARC type and every row shows the heading, see-from and see-also texts
    // in display columns 1 to 3, which take the captions of the tags they
    // come from.
    const AuthorityLookup* authority = nullptr;

    // ---- layout
    RowsKind kind() const { return m_kind; }
    bool localList() const { return m_local; }
    // Lays the rows out as a record list of `layout` (SetupRecordGrid): the
    // listed rows go, the highlight and the current row with them; the held
    // records stay (new records go after them) unless `newResult`.
    void StartRecordList(const GridLayout& layout, bool localList, bool newResult);
    // Lays the rows out as a browse list; the held terms stay readable
    // (ScanTerm) unless `forgetTerms`.
    void StartScanList(const GridLayout& layout, bool forgetTerms);
    // Empties everything (the window's load step).
    void Clear();

    int ColumnCount() const { return int(m_columns.size()); }
    QString Header(int column) const;
    // Sets the header text of a view column (nothing for a column not shown).
    void SetHeader(int column, const QString& text);
    // The column's width in twips from the layout (0: the view decides).
    int ColumnWidth(int column) const;
    int MarkerColumn() const { return m_markerColumn; }
    int ClassColumn() const { return m_classColumn; }

    // ---- listed rows
    int RowCount() const { return int(m_rows.size()); }
    QString Text(int row, int column) const;
    QString Shown(int row) const;
    // The held record of a listed row; null for no row and for a term.
    const HeldRecord* Record(int row) const;
    const HeldTerm* Term(int row) const;
    // The held record (or term) number of a listed row; 0 for none.
    int HeldIndexOf(int row) const;
    RowPaint Paint(int row, int column) const;
    // The font family of a row's display cells: "宋体" for CNMARC, else
    // "Times New Roman".
    QString FontName(int row) const;

    // What the session reads and writes of a remote row.
    int RowConnection(int row) const;   // -1 when the row has none
    QString RowDatabase(int row) const;
    QString RowPosition(int row) const;  // "" when the row has none
    // `shown` in the number column and `position` as the row's (and its held
    // record's) place in the result set.
    void NumberRow(int row, int shown, int position);

    // ---- held records
    int HeldCount() const { return int(m_held.size()); }
    const HeldRecord& Held(int k) const;  // k from 1; an empty record past the end

    // Lists the records of one response (a count of 1 takes the first
    // record only; an empty first record lists nothing): each is parsed (its type decided by
    // field 245, the mapping loaded for it, foreign holdings removed as set),
    // held after the records held, and listed after the rows listed.
    // Returns the rows added.  A damaged record is announced and listed with
    // the fields read.
    int ListPresentedRecords(int count, const QList<PresentedRecord>& records, const PresentingConnection& connection);

    // Drops the held records of connection `conn` (only those of `database`
    // when it is not "", compared exactly); those kept keep their order.
    // Listed rows of dropped records go too.  Returns the records kept.
    int DropHeld(int conn, const QString& database);

    // Lists the held records of one connection again after the rows listed
    // (showdatabase): running numbers from the batch start of each record's
    // database, restarting at every change of database.  Returns the rows
    // added.
    int ListHeld(const HeldRowsSource& source);

    // ---- browse lists
    // Lists the entries of one scan response on connection `conn`
    // (showscanresult).  When no term is listed yet the held terms start
    // again; else the entries are held and listed after the others.  On a
    // Unicode connection the entries come as hex of their UTF-8 bytes.  An
    // empty entry ends the list.  Returns the rows added.
    int ListScanEntries(const QStringList& entries, bool unicode, int conn);
    // Lists the held terms of connection `conn` again after the rows listed.
    void ListHeldTerms(int conn);
    // The term the next page of `conn` starts at (last) or the previous page
    // ends at (first): the term of its last held row (the last held row when
    // its rows run to the end, it has none, or that term is empty), or of
    // its first ("" when it has none).
    QString ScanTerm(int conn, bool last) const;
    int HeldTermCount() const { return int(m_terms.size()); }

    // ---- local rows
    // Holds and lists one row of a local-records page; 0 (nothing listed)
    // for a row without a record text and past kLocalPageRowLimit rows.
    // Returns the row.
    int AddLocalRow(const LocalListRow& row);
    // Removes a listed row; the held record stays.
    void RemoveRow(int row);

    // ---- marks
    bool Marked(int row) const;
    void SetMarked(int row, bool marked);
    void MarkAll(bool marked);
    QList<int> MarkedRows() const;

    // ---- the highlighted row and the current row
    int highlighted() const { return m_highlighted; }
    // Highlights a row (0: none).
    void Highlight(int row);
    int current() const { return m_current; }
    void SetCurrent(int row);
    // The row the grid's popup was opened over (0: none, as when it opened
    // below the rows): the popup's commands act on it.  It stays on its
    // record as rows above it go or the rows are sorted, and is none once
    // its row goes or the rows are laid out again.
    int popupRow() const { return m_popupRow; }
    void SetPopupRow(int row);

    // Sorts the listed rows ascending by the number and display columns from
    // `column` to the last display column (two cells that both read as
    // numbers compare as numbers, others as texts; equal rows keep their
    // order).  Marks, paint and the highlight move with their rows; the
    // current row follows the highlight.  False (nothing changes) for a
    // column that is no number or display column.
    bool Sort(int column);

    // ---- what the mouse and the keys do
    // A button pressed on `row` (0: the header) in `column`: the header
    // sorts, the left button in the marker column toggles a record row's
    // mark (the current row goes back to the highlighted one), any other
    // press on a record row asks to show its record: the right button, which
    // opens the row's popup, marks nothing and takes the row it is over in
    // every column.  The current row moves to the row pressed first.
    RowDecision Press(int row, int column, const RowClickState& state, Qt::MouseButton button = Qt::LeftButton);
    // A double-click or Enter on the current row.
    RowDecision Open(const RowClickState& state) const;
    // The Up or Down key moved the current row.
    RowDecision CurrentMoved(const RowClickState& state) const;

private:
    struct ListedRow {
        int held = 0;  // 1-based held record or term
        QString shown;
        bool marked = false;
    };

    bool ShowsRecord(int row, const RowClickState& state) const;
    // The display cells of an authority record (see `authority`).
    QStringList AuthorityCells(const colfield& record);
    void ResetRows();
    void AppendListed(const std::vector<ListedRow>& rows);
    void NotifyChanged(int first, int last);
    template <class F>
    void Notify(F f);

    RowsKind m_kind = RowsKind::None;
    bool m_local = false;
    GridLayout m_layout;
    QList<int> m_columns;  // the layout column of each view column
    int m_markerColumn = -1;
    int m_classColumn = -1;
    std::vector<HeldRecord> m_held;
    std::vector<HeldTerm> m_terms;
    std::vector<ListedRow> m_rows;
    int m_highlighted = 0;
    int m_current = 0;
    int m_popupRow = 0;
    QList<SearchRowsObserver*> m_observers;
};
