/*
 * Keeps the records and browse terms of a search window and the rows that list them, and decides
 * what a press or key on a row leads to. Records and terms stay in m_held and m_terms; a listed
 * row refers to one by its number from 1, and m_kind tells which of the two is meant.
 * StartRecordList or StartScanList sets the kind and columns before rows are added, and the
 * listing methods then fill the store and pass their rows to AppendListed. Observers are told of
 * changes to the rows, and Text and Paint answer from the current state. Press, Open and
 * CurrentMoved return a decision for the caller to carry out.
 */
#include "searchwindow/search_rows.h"

#include "query/term_encoding.h"
#include "query/term_quoting.h"
#include "records/holdings_filter.h"
#include "search/search_batches.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

const QString kCnFont = QStringLiteral("宋体");
const QString kUsFont = QStringLiteral("Times New Roman");

bool AllDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Two cells that both read as numbers compare as numbers, any others as texts.
int CompareCells(const QString& a, const QString& b) {
    // An empty cell does not read as a number, so it is compared as text. As numbers, "9" comes
    // before "10"; as texts it would come after.
    bool okA = false, okB = false;
    const double x = a.trimmed().toDouble(&okA);
    const double y = b.trimmed().toDouble(&okB);
    if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    return a.compare(b);
}

// Swaps the lowest and third bytes and keeps the middle one: 0x0000FF becomes 0xFF0000. Bits above
// the third byte are dropped.
unsigned BgrToRgb(unsigned bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

}  // namespace

ScanEntry SplitScanEntry(const QString& entry) {
    const QString text = entry.trimmed();
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    // The term is trimmed again because several blanks may stand before the count: "art  12" gives
    // "art" and "12". An entry of digits alone has no blank and stays a term.
    if (blank > 0 && AllDigits(text.mid(blank + 1))) return {text.left(blank).trimmed(), text.mid(blank + 1)};
    return {text, QString()};
}

// On a Unicode connection the unquoted term and its tail go to EncodeQueryTerms together;
// otherwise the term is quoted here. With numstr "4" the tail is /4////100/.
QString ScanPickQuery(const QString& term, const QString& numstr, const QString& charset) {
    const QString tail = QStringLiteral("/") + numstr + QStringLiteral("////100/");
    if (IsUnicodeConnectionCharset(charset)) return EncodeQueryTerms(term + tail, QStringLiteral("ucs-2"));
    return QuoteTerm(term) + tail;
}

// ---- observers ---------------------------------------------------------------------

SearchRows::SearchRows() = default;

SearchRows::~SearchRows() {
    // Last notice to the observers still registered; they must not use this object afterwards.
    for (SearchRowsObserver* o : std::as_const(m_observers)) o->rowsDestroyed();
}

void SearchRows::addObserver(SearchRowsObserver* observer) {
    // Null and repeated observers are ignored, so each registered one gets a notice once.
    if (observer && !m_observers.contains(observer)) m_observers.append(observer);
}

void SearchRows::removeObserver(SearchRowsObserver* observer) { m_observers.removeAll(observer); }

// Calls the observers directly, in the order they were added. They see the state as it is at that
// moment, which is why structural changes send one notice before and one after.
template <class F>
void SearchRows::Notify(F f) {
    for (SearchRowsObserver* o : std::as_const(m_observers)) f(*o);
}

void SearchRows::NotifyChanged(int first, int last) {
    // An empty list gives the range 1 to 0, which is dropped here, so callers such as MarkAll and
    // Sort need no check of their own.
    if (first < 1 || last < first) return;
    Notify([&](SearchRowsObserver& o) { o.rowsChanged(first, last); });
}

// ---- layout ------------------------------------------------------------------------

void SearchRows::ResetRows() {
    // Marks and shown numbers go with the rows, while held records and terms stay. Callers wrap
    // this in rowsAboutToReset and rowsReset.
    m_rows.clear();
    m_highlighted = 0;
    m_current = 0;
    m_popupRow = 0;
}

// With newResult false the held records survive the reset, so that ListHeld can list them again
// without another response.
void SearchRows::StartRecordList(const GridLayout& layout, bool localList, bool newResult) {
    Notify([](SearchRowsObserver& o) { o.rowsAboutToReset(); });
    ResetRows();
    if (newResult) {
        m_held.clear();
        // Each new result reads the column mapping again, so that a changed
        // display rule shows.
        mapping.SetDisplayColumns(mapping.str_dispcols, mapping.authorityWindow);
    }
    m_kind = RowsKind::Records;
    m_local = localList;
    m_layout = layout;
    // The view shows the number and display columns, the record class and
    // the marker column; the values the grid once kept in hidden columns are
    // held with each record.
    m_columns.clear();
    const int n = DisplayColumns();
    // Column 0 is the number, so n display columns take 0 to n, cut short where the layout has
    // fewer.
    for (int c = 0; c <= n && c < layout.cols(); ++c) m_columns << c;
    m_classColumn = -1;
    if (layout.classColumn >= 0) {
        // m_classColumn is an index into m_columns, not into the layout: with columns 0 to 5 taken
        // and the class in layout column 11, it becomes 6. The marker column works the same way.
        m_classColumn = int(m_columns.size());
        m_columns << layout.classColumn;
    }
    m_markerColumn = -1;
    if (layout.markerColumn >= 0) {
        m_markerColumn = int(m_columns.size());
        m_columns << layout.markerColumn;
    }
    Notify([](SearchRowsObserver& o) { o.rowsReset(); });
}

// Without forgetTerms the held terms outlive the reset and ListHeldTerms can list them again.
void SearchRows::StartScanList(const GridLayout& layout, bool forgetTerms) {
    Notify([](SearchRowsObserver& o) { o.rowsAboutToReset(); });
    ResetRows();
    if (forgetTerms) m_terms.clear();
    m_kind = RowsKind::Scan;
    m_local = false;
    m_layout = layout;
    // The term and its record count.
    m_columns = {0, 1};
    m_classColumn = -1;
    m_markerColumn = -1;
    Notify([](SearchRowsObserver& o) { o.rowsReset(); });
}

void SearchRows::Clear() {
    Notify([](SearchRowsObserver& o) { o.rowsAboutToReset(); });
    ResetRows();
    m_held.clear();
    m_terms.clear();
    // With no kind set, Record and Term both give null, whatever row is asked for.
    m_kind = RowsKind::None;
    m_local = false;
    m_layout = GridLayout();
    m_columns.clear();
    m_classColumn = -1;
    m_markerColumn = -1;
    Notify([](SearchRowsObserver& o) { o.rowsReset(); });
}

QString SearchRows::Header(int column) const {
    if (column < 0 || column >= m_columns.size()) return {};
    // The view's column is translated to the layout's through m_columns; a layout column out of
    // range gives a default entry.
    return m_layout.columns.value(m_columns.at(column)).header;
}

void SearchRows::SetHeader(int column, const QString& text) {
    if (column < 0 || column >= m_columns.size()) return;
    const int at = m_columns.at(column);
    // Unchanged text sends no notice. AuthorityCells sets the captions for each record it builds,
    // so repeated captions cost no header update.
    if (at < 0 || at >= m_layout.columns.size() || m_layout.columns.at(at).header == text) return;
    m_layout.columns[at].header = text;
    Notify([](SearchRowsObserver& o) { o.headerChanged(); });
}

int SearchRows::ColumnWidth(int column) const {
    if (column < 0 || column >= m_columns.size()) return 0;
    return m_layout.columns.value(m_columns.at(column)).width;
}

// ---- listed rows -------------------------------------------------------------------

int SearchRows::HeldIndexOf(int row) const {
    // Held numbers start at 1, which leaves 0 free to mean that the row is missing or refers to
    // nothing.
    return row >= 1 && row <= RowCount() ? m_rows[size_t(row - 1)].held : 0;
}

// The kind is checked first because the same held number would otherwise pick a record for a scan
// row. The pointer leads into m_held and must not be kept across a call that adds or drops
// records.
const HeldRecord* SearchRows::Record(int row) const {
    if (m_kind != RowsKind::Records) return nullptr;
    const int k = HeldIndexOf(row);
    return k >= 1 && k <= HeldCount() ? &m_held[size_t(k - 1)] : nullptr;
}

const HeldTerm* SearchRows::Term(int row) const {
    if (m_kind != RowsKind::Scan) return nullptr;
    const int k = HeldIndexOf(row);
    return k >= 1 && k <= HeldTermCount() ? &m_terms[size_t(k - 1)] : nullptr;
}

QString SearchRows::Shown(int row) const { return row >= 1 && row <= RowCount() ? m_rows[size_t(row - 1)].shown : QString(); }

QString SearchRows::Text(int row, int column) const {
    if (row < 1 || row > RowCount() || column < 0 || column >= ColumnCount()) return {};
    if (m_kind == RowsKind::Scan) {
        const HeldTerm* t = Term(row);
        if (!t) return {};
        return column == 0 ? t->term : t->count;
    }
    // An absent marker or class column is -1 and cannot match here, since negative columns were
    // turned away above.
    if (column == m_markerColumn) return Marked(row) ? QStringLiteral("*") : QString();
    if (column == 0) return Shown(row);
    const HeldRecord* r = Record(row);
    if (!r) return {};
    if (column == m_classColumn) return r->recordClass == 0 ? QString() : QString::number(r->recordClass);
    // The cells hold display columns without the number, so view column 1 is cell 0.
    return r->cells.value(column - 1);
}

// A row without a record gets the same font as one that is not CNMARC.
QString SearchRows::FontName(int row) const {
    const HeldRecord* r = Record(row);
    return r && r->marctype == QLatin1String("cnmarc") ? kCnFont : kUsFont;
}

// Selection takes precedence over status colour. On a selected local row the number column fails
// the column test and so still shows its status colour.
RowPaint SearchRows::Paint(int row, int column) const {
    RowPaint paint;
    if (row < 1 || row > RowCount()) return paint;
    const HeldRecord* r = Record(row);
    const bool local = m_local && r && r->status > 0;
    if (!local) {
        // The user's selection colour behind every column but the number.
        if (row == m_highlighted && column >= 1) {
            paint.hasBack = true;
            paint.rgb = BgrToRgb(selectionBgr);
        }
        return paint;
    }
    // A local row: its status colour behind the number and display columns,
    // the selection colour behind every column but the number on the
    // selected row.
    if (row == m_highlighted && column >= 1) {
        paint.hasBack = true;
        paint.rgb = BgrToRgb(selectionBgr);
        return paint;
    }
    // The class and marker columns lie beyond the display columns and get no status colour.
    if (column > DisplayColumns()) return paint;
    const LocalStatusColour c = LocalRecordStatusColour(r->status);
    paint.hasBack = true;
    paint.darkBack = c.buttonShadow;
    paint.rgb = (unsigned(c.red) << 16) | (unsigned(c.green) << 8) | unsigned(c.blue);
    return paint;
}

int SearchRows::RowConnection(int row) const {
    const HeldRecord* r = Record(row);
    return r ? r->conn : -1;
}

QString SearchRows::RowDatabase(int row) const {
    const HeldRecord* r = Record(row);
    return r ? r->database : QString();
}

QString SearchRows::RowPosition(int row) const {
    const HeldRecord* r = Record(row);
    return r && r->position > 0 ? QString::number(r->position) : QString();
}

// Sets two separate things: the shown text belongs to the listed row and goes with it, while the
// position is kept in the held record and survives a new listing. On a scan row the position is
// ignored.
void SearchRows::NumberRow(int row, int shown, int position) {
    if (row < 1 || row > RowCount()) return;
    ListedRow& listed = m_rows[size_t(row - 1)];
    listed.shown = QString::number(shown);
    if (m_kind == RowsKind::Records && listed.held >= 1 && listed.held <= HeldCount())
        m_held[size_t(listed.held - 1)].position = position;
    NotifyChanged(row, row);
}

// ---- held records ------------------------------------------------------------------

const HeldRecord& SearchRows::Held(int k) const {
    // One shared empty record stands in for numbers out of range, so the returned reference is
    // valid for them too.
    static const HeldRecord none;
    return k >= 1 && k <= HeldCount() ? m_held[size_t(k - 1)] : none;
}

void SearchRows::AppendListed(const std::vector<ListedRow>& rows) {
    // An empty batch would give a last row before the first. With 3 rows listed, a batch of 2 is
    // announced as rows 4 to 5.
    if (rows.empty()) return;
    const int first = RowCount() + 1;
    const int last = first + int(rows.size()) - 1;
    Notify([&](SearchRowsObserver& o) { o.rowsAboutToBeInserted(first, last); });
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    Notify([&](SearchRowsObserver& o) { o.rowsInserted(first, last); });
}

// Gives one cell per display column: the three authority texts first, empty cells after them.
// Captions that are not empty also become the headers of columns 1 to 3, so the latest record with
// a caption decides the header.
QStringList SearchRows::AuthorityCells(const colfield& record) {
    const AuthorityRowTexts t = BuildAuthorityRowText(record, authority->marctype, authority->groups);
    const QString texts[3] = {t.heading, t.seeFrom, t.seeAlso};
    const QString captions[3] = {t.headingCaption, t.seeFromCaption, t.seeAlsoCaption};
    QStringList cells;
    for (int i = 0; i < DisplayColumns(); ++i) {
        if (i >= 3) {
            cells << QString();
            continue;
        }
        QString cell = texts[i];
        // A tab inside a text becomes a blank, so no cell contains one.
        cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
        cells << cell.trimmed();
        if (!captions[i].isEmpty()) SetHeader(i + 1, captions[i]);
    }
    return cells;
}

// Parses the delivered records, holds them and lists them, returning how many rows were added.
// Later records without bytes are skipped and not counted. With authority set, its MARC type is
// imposed; otherwise the type is found from the record itself.
int SearchRows::ListPresentedRecords(int count, const QList<PresentedRecord>& records,
                                     const PresentingConnection& connection) {
    // No current record: nothing of the response is listed.
    if (records.isEmpty() || records.first().bytes.isEmpty()) return 0;
    const int take = count == 1 ? 1 : int(records.size());
    HoldingsFilter filter;
    filter.removeForeign = removeForeign920;
    filter.ownLibrary = ownLibrary;
    std::vector<ListedRow> listed;
    listed.reserve(size_t(take));
    for (int i = 0; i < take; ++i) {
        const PresentedRecord& delivered = records.at(i);
        if (delivered.bytes.isEmpty()) continue;
        HeldRecord held;
        if (authority) {
            held.marctype = authority->marctype;
            held.record = ParsePresentedRecordAs(delivered, connection, held.marctype);
            held.cells = AuthorityCells(held.record);
        } else {
            held.record = ParsePresentedRecord(delivered, connection, &held.marctype);
            // Records of one response may differ in type, so the mapping is loaded for each before
            // its cells are built.
            mapping.LoadColumnMapping(held.marctype);
            // The filter works on the held record itself and runs before BuildCells, so the cells
            // are built from the filtered fields.
            RemoveForeign920Fields(held.record, held.marctype, filter);
            held.cells = mapping.BuildCells(held.record);
        }
        held.conn = connection.index;
        held.database = delivered.database;
        held.recordClass = delivered.recordClass;
        m_held.push_back(std::move(held));
        // Until the session numbers it, a record's place is its slot.
        const int k = HeldCount();
        m_held.back().position = k;
        listed.push_back(ListedRow{k, QString(), false});
    }
    // The rows are added once all records are held, so observers get one insertion per response
    // and can already read the records behind it.
    AppendListed(listed);
    return int(listed.size());
}

// Drops a connection's records, or those of one database when a name is given, and returns how
// many are still held. Indexed by old number: dropping the second of three gives 0, 1, 0, 2, so
// old record 3 becomes 2.
int SearchRows::DropHeld(int conn, const QString& database) {
    // The held records' new numbers; 0 for those dropped.
    std::vector<int> renumbered(m_held.size() + 1, 0);
    std::vector<HeldRecord> kept;
    kept.reserve(m_held.size());
    for (size_t i = 0; i < m_held.size(); ++i) {
        HeldRecord& r = m_held[i];
        if (r.conn == conn && (database.isEmpty() || r.database == database)) continue;
        kept.push_back(std::move(r));
        renumbered[i + 1] = int(kept.size());
    }
    // Only the records kept are held: the dropped ones are freed.
    m_held = std::move(kept);
    if (m_kind == RowsKind::Records) {
        // Going from the last row up, a removal does not shift the rows still to be visited.
        for (int row = RowCount(); row >= 1; --row) {
            ListedRow& listed = m_rows[size_t(row - 1)];
            const int k = listed.held >= 0 && size_t(listed.held) < renumbered.size() ? renumbered[size_t(listed.held)] : 0;
            if (k > 0) {
                listed.held = k;
                continue;
            }
            RemoveRow(row);
        }
        if (RowCount() > 0) NotifyChanged(1, RowCount());
    }
    return HeldCount();
}

// Lists the held records of one connection, and of one database if named, numbering them as it
// goes. With several databases the number restarts at each change of database: for records of A,
// A, B with starts 1 and 21, the rows show 1, 2, 21. A database without a position above 0 lets
// the count run on.
int SearchRows::ListHeld(const HeldRowsSource& source) {
    const bool multi = source.dbs > 1;
    auto start = [&](int d) { return source.batchStart ? source.batchStart(d) : 0; };
    int number = start(0);
    if (multi) {
        const int d = FindDatabasePosition(source.databases, source.database);
        if (d > 0) number = start(d);
    }
    QString current;
    bool first = true;
    std::vector<ListedRow> listed;
    for (int k = 1; k <= HeldCount(); ++k) {
        const HeldRecord& r = m_held[size_t(k - 1)];
        if (r.conn != source.conn || (!source.database.isEmpty() && r.database != source.database)) continue;
        // The first flag is needed because current starts empty and would equal an empty database
        // name, which would skip the lookup for the first record.
        if (multi && (first || r.database != current)) {
            current = r.database;
            const int d = FindDatabasePosition(source.databases, r.database);
            if (d > 0) number = start(d);
        }
        first = false;
        listed.push_back(ListedRow{k, QString::number(number++), false});
    }
    AppendListed(listed);
    return int(listed.size());
}

// ---- browse lists ------------------------------------------------------------------

int SearchRows::ListScanEntries(const QStringList& entries, bool unicode, int conn) {
    // The first answer of a page starts the held terms again; the answers
    // of the other connections follow it.
    if (RowCount() == 0) m_terms.clear();
    std::vector<ListedRow> listed;
    for (const QString& raw : entries) {
        // An empty entry ends the response; entries after it are not read.
        if (raw.trimmed().isEmpty()) break;
        // Hex has to be decoded before the split, as the blank before the count is looked for in
        // the decoded text.
        const ScanEntry e = SplitScanEntry(unicode ? HexToText(raw.trimmed()) : raw);
        m_terms.push_back(HeldTerm{e.term, e.count, conn});
        listed.push_back(ListedRow{HeldTermCount(), QString(), false});
    }
    AppendListed(listed);
    return int(listed.size());
}

// Adds rows for the terms already held from one connection. It does not clear the list, so a reset
// such as StartScanList has to come first if the rows are to stand alone.
void SearchRows::ListHeldTerms(int conn) {
    std::vector<ListedRow> listed;
    for (int k = 1; k <= HeldTermCount(); ++k)
        if (m_terms[size_t(k - 1)].conn == conn) listed.push_back(ListedRow{k, QString(), false});
    AppendListed(listed);
}

// Searches the held terms, not the listed rows, so it also finds terms of connections that are not
// on show.
QString SearchRows::ScanTerm(int conn, bool last) const {
    const int rows = HeldTermCount();
    auto termAt = [this](int k) { return k >= 1 && k <= HeldTermCount() ? m_terms[size_t(k - 1)].term : QString(); };
    if (!last) {
        for (int k = 1; k <= rows; ++k)
            if (m_terms[size_t(k - 1)].conn == conn) return termAt(k);
        return {};
    }
    QString term;
    bool met = false;
    for (int k = 1; k <= rows; ++k) {
        if (m_terms[size_t(k - 1)].conn == conn) {
            met = true;
        } else if (met) {
            // The first run of the connection ended one term earlier. For connections 1, 1, 2 the
            // last term of 1 is term 2; the run of 2 reaches the end and falls to the last held
            // term below.
            term = termAt(k - 1);
            break;
        }
    }
    if (term.isEmpty()) term = termAt(rows);
    return term;
}

// ---- local rows --------------------------------------------------------------------

int SearchRows::AddLocalRow(const LocalListRow& row) {
    if (!row.hasRecord || m_kind != RowsKind::Records) return 0;
    // A row that would exceed the page limit is refused before anything is held. 0 means refused;
    // otherwise the new row's number is returned.
    if (RowCount() + 1 > kLocalPageRowLimit) return 0;
    mapping.LoadColumnMapping(row.marctype);
    HeldRecord held;
    held.record = row.record;
    held.cells = mapping.BuildCells(row.record);
    held.marctype = row.marctype;
    held.recordid = row.recordid;
    held.editid = row.editid;
    held.status = row.status;
    m_held.push_back(std::move(held));
    // A local row shows its record id as its number, not a running count.
    AppendListed({ListedRow{HeldCount(), QString::number(row.recordid), false}});
    return RowCount();
}

// Takes away the listing only; the record or term stays held, and DropHeld is what frees records.
void SearchRows::RemoveRow(int row) {
    if (row < 1 || row > RowCount()) return;
    Notify([&](SearchRowsObserver& o) { o.rowsAboutToBeRemoved(row, row); });
    m_rows.erase(m_rows.begin() + (row - 1));
    // Removing row 3 moves a highlight on row 5 to 4; removing row 5 itself clears it. The popup
    // row follows the same rule.
    if (m_highlighted == row)
        m_highlighted = 0;
    else if (m_highlighted > row)
        --m_highlighted;
    // The current row stays on its row as the rows below move up (the view
    // moves its own the same way).
    if (m_current > row) --m_current;
    // If the current row was the last and is removed, the new last row becomes current, or 0 once
    // the list is empty. No currentChanged is sent from here.
    if (m_current > RowCount()) m_current = RowCount();
    if (m_popupRow == row)
        m_popupRow = 0;
    else if (m_popupRow > row)
        --m_popupRow;
    Notify([&](SearchRowsObserver& o) { o.rowsRemoved(row, row); });
}

// ---- marks -------------------------------------------------------------------------

bool SearchRows::Marked(int row) const { return row >= 1 && row <= RowCount() && m_rows[size_t(row - 1)].marked; }

void SearchRows::SetMarked(int row, bool marked) {
    if (row < 1 || row > RowCount()) return;
    m_rows[size_t(row - 1)].marked = marked;
    NotifyChanged(row, row);
}

void SearchRows::MarkAll(bool marked) {
    for (ListedRow& r : m_rows) r.marked = marked;
    NotifyChanged(1, RowCount());
}

// The rows come in listed order, from the top down.
QList<int> SearchRows::MarkedRows() const {
    QList<int> rows;
    for (int r = 1; r <= RowCount(); ++r)
        if (m_rows[size_t(r - 1)].marked) rows << r;
    return rows;
}

// ---- highlight and current row -----------------------------------------------------

void SearchRows::Highlight(int row) {
    // Row 0 clears the highlight. The old and the new row are both announced because the paint of
    // each depends on it; the current row is not moved.
    if (row < 0 || row > RowCount()) return;
    const int before = m_highlighted;
    m_highlighted = row;
    if (before >= 1 && before != row) NotifyChanged(before, before);
    if (row >= 1) NotifyChanged(row, row);
}

void SearchRows::SetCurrent(int row) {
    if (row < 0 || row > RowCount()) return;
    // Setting the same row again does nothing. As m_current is stored before the notice, an
    // observer that sets the row back from currentChanged starts no loop.
    if (row == m_current) return;
    m_current = row;
    Notify([&](SearchRowsObserver& o) { o.currentChanged(row); });
}

// A row out of range clears the popup row instead of leaving the old one.
void SearchRows::SetPopupRow(int row) { m_popupRow = row >= 1 && row <= RowCount() ? row : 0; }

// Sorts by the chosen column, and settles ties by the display columns to its right: with n = 4,
// column 2 compares 2, 3, then 4. The class and marker columns are refused.
bool SearchRows::Sort(int column) {
    const int n = DisplayColumns();
    if (m_kind != RowsKind::Records || column < 0 || column > n) return false;
    QList<QStringList> texts;
    texts.reserve(RowCount());
    for (int r = 1; r <= RowCount(); ++r) {
        QStringList line;
        line.reserve(n + 1);
        for (int c = 0; c <= n; ++c) line << Text(r, c);
        texts << line;
    }
    std::vector<int> order(static_cast<size_t>(RowCount()));
    std::iota(order.begin(), order.end(), 0);
    // Rows equal in all compared columns keep their present order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        for (int c = column; c <= n; ++c) {
            const int d = CompareCells(texts.at(l).value(c), texts.at(r).value(c));
            if (d != 0) return d < 0;
        }
        return false;
    });
    std::vector<ListedRow> sorted;
    sorted.reserve(m_rows.size());
    int highlighted = 0;
    int popup = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(m_rows[size_t(order[i])]);
        // order[i] is the old index from 0, so the highlight and popup row are carried to the
        // place their record moved to. Marks and shown numbers move within the row itself.
        if (order[i] + 1 == m_highlighted) highlighted = int(i) + 1;
        if (order[i] + 1 == m_popupRow) popup = int(i) + 1;
    }
    m_rows = std::move(sorted);
    m_highlighted = highlighted;
    m_popupRow = popup;
    NotifyChanged(1, RowCount());
    // The current row follows the highlighted record.
    if (m_highlighted >= 1) SetCurrent(m_highlighted);
    return true;
}

// ---- the mouse and the keys --------------------------------------------------------

bool SearchRows::ShowsRecord(int row, const RowClickState& state) const {
    const HeldRecord* r = Record(row);
    if (!r) return false;
    if (state.mode == SearchWindowMode::LocalRecords) return true;
    // A remote row shows its record once it has its place in the result set,
    // while no request of the window is out.
    return !state.scanList && state.searchEnabled && r->position > 0;
}

// Row 0 is the header and asks for a sort. A press on a data row makes it current first, then is
// judged as a mark or as a request to show the record.
RowDecision SearchRows::Press(int row, int column, const RowClickState& state, Qt::MouseButton button) {
    if (column < 0 || column >= ColumnCount() || row < 0) return {};
    const bool local = state.mode == SearchWindowMode::LocalRecords;
    if (row == 0) {
        // A remote list sorts while it shows records and no request is out;
        // a local page once it holds a row.
        if (local ? !Record(1) : (state.scanList || !state.searchEnabled)) return {};
        return Sort(column) ? RowDecision{RowAction::Sorted, 0} : RowDecision{};
    }
    if (row > RowCount()) return {};
    // This comes before the checks on requests, so the current row follows the press even when
    // nothing else may happen.
    SetCurrent(row);
    if (!local && (state.scanList || !state.searchEnabled)) return {};
    if (column == m_markerColumn && button == Qt::LeftButton) {
        const HeldRecord* r = Record(row);
        // A remote record without a position cannot be marked; a local one needs only its record.
        if (!r || (!local && r->position <= 0)) return {};
        SetMarked(row, !Marked(row));
        // A mark never moves the selection.
        if (m_highlighted >= 1 && m_highlighted != row) SetCurrent(m_highlighted);
        return {RowAction::Marked, row};
    }
    if (!ShowsRecord(row, state)) return {};
    return {RowAction::ShowRecord, row};
}

// Acts on the current row, not on a clicked position. A local row needs only its record, while
// remote rows also wait until searching is enabled; a scan row yields its term and a record row
// needs a position.
RowDecision SearchRows::Open(const RowClickState& state) const {
    const int row = m_current;
    if (row < 1 || row > RowCount()) return {};
    switch (state.mode) {
    case SearchWindowMode::LocalRecords:
        return Record(row) ? RowDecision{RowAction::OpenLocalRecord, row} : RowDecision{};
    case SearchWindowMode::Remote:
    case SearchWindowMode::AuthorityLookup:
        break;
    }
    if (!state.searchEnabled) return {};
    if (state.scanList) {
        const HeldTerm* t = Term(row);
        if (!t || t->term.isEmpty()) return {};
        return {RowAction::PickTerm, row};
    }
    const HeldRecord* r = Record(row);
    if (!r || r->position <= 0) return {};
    return {state.mode == SearchWindowMode::AuthorityLookup ? RowAction::OpenAuthorityRecord
                                                             : RowAction::FetchForEditing,
            row};
}

RowDecision SearchRows::CurrentMoved(const RowClickState& state) const {
    const int row = m_current;
    // With no current row the number is 0, for which Record finds nothing, so no record is shown.
    if (!ShowsRecord(row, state)) return {};
    return {RowAction::ShowRecord, row};
}
