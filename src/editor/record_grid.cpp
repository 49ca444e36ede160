#include "editor/record_grid.h"
#include "editor/subfield_text.h"

#include "editor/cell_edit_state.h"

#include "aids/entry_date.h"
#include "editor/field_rules.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include <algorithm>

namespace {
// The entry-date stamp reads and writes the grid's cells through this.
class StampGrid : public EntryDateGrid {
public:
    explicit StampGrid(RecordGrid& grid) : m_grid(grid) {}
    int FindTagRow(const QString& tag) const override {
        const int row = m_grid.FindTagRow(tag, 2);
        return row > 0 && row < m_grid.Rows() ? row : -1;
    }
    int Rows() const override { return m_grid.Rows(); }
    QString TextMatrix(int row, int col) const override { return m_grid.TextMatrix(row, col); }

private:
    RecordGrid& m_grid;
};
}  // namespace

RuleWindowState GridRuleState(const RecordGrid& grid, const QString& Ms_marcstring, int n_marcformat,
                              int n_language, int flag_newrow) {
    RuleWindowState r;
    r.Ms_marcstring = Ms_marcstring;
    r.n_marcformat = n_marcformat;
    r.n_language = n_language;
    r.flag_newrow = flag_newrow;
    r.n_editrow = grid.n_editrow;
    r.n_rowkind = grid.n_rowkind;
    r.indicatorsAsTyped = grid.context().profile.indicatorsAsTyped;
    if (const GridNode* node = grid.node_current) {
        r.hasCurrentNode = true;
        r.currentNodeTag = node->Tag;
        // The current field: the node itself on a field row, its parent on a
        // subfield row.
        const GridNode* fieldNode = node->Kind() == 3 ? node->parent : node;
        if (fieldNode) r.curfieldTag = fieldNode->Tag;
    }
    return r;
}

int StampEntryDateInGrid(RecordGrid& grid, colfield& record, const QString& marc, const QString& tag) {
    StampGrid cells(grid);
    return StampEntryDate(tag, record, marc, cells);
}

RecordGrid::Batch::Batch(RecordGrid& g) : grid(g) {
    if (grid.m_batch++ == 0) grid.Notify([](RecordGridObserver* o) { o->gridAboutToReset(); });
}

RecordGrid::Batch::~Batch() {
    if (--grid.m_batch == 0) grid.Notify([](RecordGridObserver* o) { o->gridReset(); });
}

int GridNode::Kind() const {
    if (Tag.startsWith(QLatin1Char(' '))) return 1;
    if (Tag.startsWith(QLatin1Char('|'))) return 3;
    return 2;
}

bool IsLeaderNode(const GridNode* node) {
    return node && node->Kind() == 2 && node->Tag == QLatin1String("000");
}

int GridNode::IndexInParent() const {
    if (!parent) return -1;
    const auto& siblings = parent->children;
    if (indexHint >= 0 && indexHint < static_cast<int>(siblings.size()) && siblings[static_cast<size_t>(indexHint)] == this)
        return indexHint;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    indexHint = it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
    return indexHint;
}

RecordGridColours RecordGridColours::FromAppState() {
    const ProcessState& s = AppState();
    RecordGridColours c;
    c.n_addcolor = s.n_addcolor;
    c.n_updatecolor = s.n_updatecolor;
    c.n_unmodifycolor = s.n_unmodifycolor;
    c.n_zdcolor = s.n_zdcolor;
    c.n_errorcolor = s.n_errorcolor;
    c.n_warncolor = s.n_warncolor;
    c.n_allbackcolor = s.n_allbackcolor;
    c.n_allforecolor = s.n_allforecolor;
    return c;
}

RecordGrid::RecordGrid(RecordGridContext context) : m_ctx(std::move(context)), m_colWidth(kDefaultColWidths) {
    m_gridBack = m_ctx.colours.n_allbackcolor;
    m_gridFore = m_ctx.colours.n_allforecolor;
    ClearAll();
    WriteHeaderAndRootRow();
    AddRootNode();
}

RecordGrid::~RecordGrid() {
    Notify([](RecordGridObserver* o) { o->gridDestroyed(); });
}

void RecordGrid::addObserver(RecordGridObserver* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void RecordGrid::removeObserver(RecordGridObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void RecordGrid::Notify(const std::function<void(RecordGridObserver*)>& f) {
    const auto observers = m_observers;  // an observer may leave while told
    for (RecordGridObserver* o : observers) f(o);
}

void RecordGrid::CellsChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    if (m_batch > 0) return;
    Notify([=](RecordGridObserver* o) { o->cellsChanged(firstRow, lastRow, firstCol, lastCol); });
}

// ---------------------------------------------------------------------------
// The grid control

GridRow& RecordGrid::RowRef(int row) {
    if (row < 0 || row >= Rows()) throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *m_rows[static_cast<size_t>(row)];
}

const GridRow& RecordGrid::RowAt(int row) const {
    if (row < 0 || row >= Rows()) throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *m_rows[static_cast<size_t>(row)];
}

static void CheckCol(int col) {
    if (col < 0 || col >= kGridCols) throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

QString RecordGrid::RecordedIn(const GridRow& r, int col) const {
    if (!IsRecordColumn(col) || r.rowData <= 0) return {};
    const GridNode* node = NodeByNumber(r.rowData);
    return node ? RecordCellText(*node, col) : QString();
}

QString RecordGrid::TextMatrix(int row, int col) const {
    CheckCol(col);
    const GridRow& r = RowAt(row);
    // The edit's cell shows what the edit holds there.
    if (m_edit.m_held && m_edit.IsCell(row, col)) return *m_edit.m_held;
    const QString recorded = RecordedIn(r, col);
    return recorded.isNull() ? r.cells[static_cast<size_t>(col)].text : recorded;
}

void RecordGrid::SetTextMatrix(int row, int col, const QString& text) {
    CheckCol(col);
    GridRow& r = RowRef(row);
    const bool editCell = m_edit.IsCell(row, col);
    const QString recorded = RecordedIn(r, col);
    if (recorded.isNull()) {
        // The grid's own cell, or a row bound to nothing: it keeps the text.
        r.cells[static_cast<size_t>(col)].text = text;
        if (editCell) m_edit.m_held.reset();
    } else if (text == recorded) {
        // The record's own text: an edit of the cell shows the record again.
        if (editCell) m_edit.m_held.reset();
    } else if (editCell) {
        // The text of the edit under way on this cell, its own until the
        // edit ends, each character standing for what the edit took it for.
        m_edit.m_heldStands = !m_edit.typed.IsNull() && m_edit.typed.Shown() == text ? m_edit.typed.Stands()
                              : m_edit.m_held && *m_edit.m_held == text                ? m_edit.m_heldStands
                                                                                       : text;
        m_edit.m_held = text;
    } else {
        // Nothing but the edit of a cell writes into a cell that shows the
        // record: the write is the fault of whoever made it.
        ReportGridEditFault({GridEditFault::RefusedWrite, row, col, text, recorded});
        return;
    }
    CellsChanged(row, row, col, col);
}

bool RecordGrid::HoldsOwnText(int row, int col) const {
    CheckCol(col);
    RowAt(row);
    return m_edit.m_held && m_edit.IsCell(row, col);
}

void RecordGrid::ForgetHeld() {
    m_edit.m_held.reset();
    m_edit.m_heldStands.clear();
    m_edit.m_mark = 0;
}

void RecordGrid::DropOwnText(int row, int col) {
    CheckCol(col);
    GridRow& r = RowRef(row);
    r.cells[static_cast<size_t>(col)].editMark = 0;
    if (!m_edit.IsCell(row, col)) return;
    const bool held = m_edit.m_held.has_value();
    ForgetHeld();
    if (held) CellsChanged(row, row, col, col);
}

bool RecordGrid::ShowsRecord(int row, int col) const {
    if (!IsRecordColumn(col) || row < 2 || row >= Rows()) return false;
    const GridNode* node = NodeOfRow(row);
    return node && !RecordCellText(*node, col).isNull();
}

QString RecordGrid::RecordedTextAt(int row, int col) const {
    if (IsRecordColumn(col) && row >= 2 && row < Rows())
        if (const GridNode* node = NodeOfRow(row)) {
            const QString recorded = RecordCellText(*node, col);
            if (!recorded.isNull()) return recorded;
        }
    return TextMatrix(row, col);
}

QString RecordGrid::RecordedStandsAt(int row, int col) const {
    if (IsRecordColumn(col) && row >= 2 && row < Rows())
        if (const GridNode* node = NodeOfRow(row)) {
            const ShownText recorded = ShownRecordText(*node, col);
            if (!recorded.stands.isNull()) return recorded.stands;
        }
    return TextMatrix(row, col);
}

TypedText RecordGrid::CellTypedText(int row, int col) const {
    CheckCol(col);
    if (m_edit.m_held && m_edit.IsCell(row, col)) return TypedText(ShownText{*m_edit.m_held, m_edit.m_heldStands});
    if (IsRecordColumn(col) && row >= 2 && row < Rows())
        if (const GridNode* node = NodeOfRow(row)) {
            const ShownText recorded = ShownRecordText(*node, col);
            if (!recorded.shown.isNull()) return TypedText(recorded);
        }
    return TypedText::AllTyped(TextMatrix(row, col));
}

QString RecordGrid::EditFormOfEdit() const {
    const GridEdit& e = m_edit;
    if (!e.typed.IsNull() && e.typed.Shown() == e.text) return e.typed.Stands();
    // A command put the text there (what its cell holds after a commit, a
    // row it filled): it stands for what the cell holds.
    if (e.m_row >= 0 && e.m_row < Rows() && e.m_col >= 0 && e.m_col < kGridCols) {
        const TypedText cell = CellTypedText(e.m_row, e.m_col);
        if (cell.Shown() == e.text) return cell.Stands();
    }
    return e.text;
}

void RecordGrid::StartTyping() {
    const GridEdit& e = m_edit;
    m_edit.typed = e.m_row >= 0 && e.m_row < Rows() && e.m_col >= 0 && e.m_col < kGridCols
                       ? CellTypedText(e.m_row, e.m_col)
                       : TypedText::AllTyped(e.text);
    // An editor opened on other text than its cell's (a text a command
    // handed it) starts from that text as it stands for now.
    if (m_edit.typed.Shown() != e.text) m_edit.typed = TypedText(ShownText{e.text, EditFormOfEdit()});
}

void RecordGrid::EditTyped(int position, int removed, const QString& inserted) {
    // Typing into a text the edit did not follow (a command put it there)
    // starts from that text as it stands for now.
    if (m_edit.typed.IsNull() || m_edit.typed.Shown() != m_edit.text)
        m_edit.typed = TypedText(ShownText{m_edit.text, EditFormOfEdit()});
    if (m_edit.typed.Replace(position, removed, inserted)) m_edit.text = m_edit.typed.Shown();
}

void RecordGrid::EditorChanged(const LineChange& change, const QString& before, const QString& now) {
    if (!change.IsNull() && m_edit.text != before && !m_edit.typed.IsNull() && m_edit.typed.Shown() == before)
        m_edit.text = before;
    if (change.IsNull() || m_edit.text != before) {
        m_edit.text = now;
        return;
    }
    EditTyped(change.position, change.removed, change.inserted);
}

QString RecordGrid::StripEditForm(const GridNode* node) const {
    const CurrentRowHolder& h = holder;
    if (node && h.rtx1Node == node->number && !h.rtx1Typed.IsNull() && h.rtx1Typed.Shown() == h.rtx1)
        return h.rtx1Typed.Stands();
    if (node) {
        const ShownText recorded = ShownRecordText(*node, 5);
        if (!recorded.shown.isNull() && recorded.shown == h.rtx1) return recorded.stands;
    }
    return h.rtx1;
}

void RecordGrid::HoldStripContent(const GridNode* node) {
    CurrentRowHolder& h = holder;
    const ShownText recorded = node ? ShownRecordText(*node, 5) : ShownText{};
    h.rtx1 = recorded.shown.isNull() ? QString() : recorded.shown;
    h.rtx1Typed = TypedText(recorded);
    h.rtx1Node = node ? node->number : 0;
}

void RecordGrid::StripTyped(int position, int removed, const QString& inserted) {
    CurrentRowHolder& h = holder;
    const GridNode* node = node_current;
    const int number = node ? node->number : 0;
    // The box's typing follows from what it showed: the current row's text
    // as the record holds it, or what was typed there before.
    if (h.rtx1Typed.IsNull() || h.rtx1Node != number || h.rtx1Typed.Shown() != h.rtx1) {
        h.rtx1Typed = TypedText(ShownText{h.rtx1, StripEditForm(node)});
        h.rtx1Node = number;
    }
    if (h.rtx1Typed.Replace(position, removed, inserted)) h.rtx1 = h.rtx1Typed.Shown();
}

void RecordGrid::GiveBackCell(int row, int col, const QString& began) {
    if (ShowsRecord(row, col)) {
        DropOwnText(row, col);
        return;
    }
    SetTextMatrix(row, col, began);
    SetCellEditMark(row, col, 0);
}

bool RecordGrid::SettleOwnTexts() {
    bool cursorGaveUp = false;
    // The open editor's text stays; text its edit left in the cell after
    // the editor closed is given up, and said: no edit left standing is
    // hidden by this step.
    if (m_edit.m_held && !m_edit.m_editorOpen) {
        const int row = m_edit.m_row, col = m_edit.m_col;
        const QString text = *m_edit.m_held;
        ForgetHeld();
        if (row >= 0 && row < Rows()) {
            ReportGridEditFault({GridEditFault::GivenUp, row, col, text, RecordedTextAt(row, col)});
            if (row == m_row && col == m_col) cursorGaveUp = true;
        }
    }
    Notify([](RecordGridObserver* o) { o->recordRedrawn(); });
    return cursorGaveUp;
}

void RecordGrid::SetEditCell(int row, int col) {
    if (m_edit.IsCell(row, col)) return;
    // The editor belongs to the cell it stands over: the edit going to
    // another cell closes it, its text not stored anywhere.
    if (m_edit.m_editorOpen) CloseEditor();
    if (m_edit.m_held) {
        const int r = m_edit.m_row, c = m_edit.m_col;
        const QString text = *m_edit.m_held;
        ForgetHeld();
        if (r >= 0 && r < Rows()) {
            ReportGridEditFault({GridEditFault::GivenUp, r, c, text, RecordedTextAt(r, c)});
            CellsChanged(r, r, c, c);
        }
    }
    m_edit.m_mark = 0;
    m_edit.m_row = row;
    m_edit.m_col = col;
}

EditCellCoordinate::operator int() const { return m_row ? m_grid->Edit().Row() : m_grid->Edit().Col(); }

EditCellCoordinate& EditCellCoordinate::operator=(int value) {
    const GridEdit& e = m_grid->Edit();
    if (m_row) m_grid->SetEditCell(value, e.Col());
    else m_grid->SetEditCell(e.Row(), value);
    return *this;
}

int RecordGrid::RowData(int row) const { return RowAt(row).rowData; }

void RecordGrid::SetRowData(int row, int n) { RowRef(row).rowData = n; }

int RecordGrid::RowHeight(int row) const { return RowAt(row).height; }

void RecordGrid::SetRowHeight(int row, int twips) {
    GridRow& r = RowRef(row);
    if (r.height == twips) return;
    // Folding the row an editor is open on closes it: it would show nothing
    // and take what is typed next.
    if (twips == 0) CloseEditorOnRows(row, row);
    r.height = twips;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowHeightChanged(row); });
}

int RecordGrid::ColWidth(int col) const {
    CheckCol(col);
    return m_colWidth[static_cast<size_t>(col)];
}

void RecordGrid::SetColWidth(int col, int twips) {
    CheckCol(col);
    m_colWidth[static_cast<size_t>(col)] = twips;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->columnWidthChanged(col); });
}

int RecordGrid::CellEditMark(int row, int col) const {
    CheckCol(col);
    const GridRow& r = RowAt(row);
    if (RecordedIn(r, col).isNull()) return r.cells[static_cast<size_t>(col)].editMark;
    // A cell that shows the record is marked only while it is the edit's.
    return m_edit.IsCell(row, col) ? m_edit.m_mark : 0;
}

void RecordGrid::SetCellEditMark(int row, int col, int mark) {
    CheckCol(col);
    GridRow& r = RowRef(row);
    const QString recorded = RecordedIn(r, col);
    if (recorded.isNull()) {
        r.cells[static_cast<size_t>(col)].editMark = mark;
    } else if (m_edit.IsCell(row, col)) {
        m_edit.m_mark = mark;
    } else if (mark != 0) {
        // A change pending in a cell that shows the record is the edit's:
        // any other cell has none to mark.
        ReportGridEditFault({GridEditFault::RefusedWrite, row, col, TextMatrix(row, col), recorded});
    }
}

std::optional<quint32> RecordGrid::CellBackColor(int row, int col) const {
    CheckCol(col);
    return RowAt(row).cells[static_cast<size_t>(col)].backColor;
}

void RecordGrid::SetCellBackColor(int row, int col, std::optional<quint32> colour) {
    CheckCol(col);
    RowRef(row).cells[static_cast<size_t>(col)].backColor = colour;
    CellsChanged(row, row, col, col);
}

double RecordGrid::CellFontSize(int row, int col) const {
    CheckCol(col);
    return RowAt(row).cells[static_cast<size_t>(col)].fontSize;
}

int RecordGrid::AddItem(GridRowKind kind, const QString& caption, int row) {
    if (row < 0 || row > Rows()) row = Rows();
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsAboutToBeInserted(row, row); });
    auto r = std::make_unique<GridRow>();
    r->cells[1].text = caption;
    r->waiting = kind == GridRowKind::Waiting;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    // The edited row is the row it was: rows put in above it move it down.
    if (m_edit.m_row >= row && row >= 2) ++m_edit.m_row;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsInserted(row, row); });
    return row;
}

void RecordGrid::RemoveItem(int row) { RemoveItems(row, 1); }

bool RecordGrid::RemoveWaitingRow(int row) {
    if (row < 2 || row >= Rows() || RowData(row) != 0 || !RowAt(row).waiting) return false;
    RemoveItem(row);
    return true;
}

void RecordGrid::RemoveItems(int first, int count) {
    if (count <= 0) return;
    const int last = first + count - 1;
    RowRef(first);
    RowRef(last);
    // The editor of a row taken out goes with it.
    CloseEditorOnRows(first, last);
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsAboutToBeRemoved(first, last); });
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    if (m_row >= Rows()) m_row = Rows() - 1;
    // The edited row is the row it was: rows taken out above it move it up;
    // what its edit held goes with a row taken out.
    // Nor is anything left changed: the cell that comes up into the row's
    // place (the field's tag after a refused tag took its inserted row
    // away) has nothing typed in it, and leaving it must store nothing.
    if (m_edit.m_row >= first && m_edit.m_row <= last) {
        ForgetHeld();
        m_edit.changed = 0;
    }
    if (m_edit.m_row > last) m_edit.m_row -= count;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsRemoved(first, last); });
}

void RecordGrid::InsertItems(int row, std::vector<GridRow> rows) {
    if (rows.empty()) return;
    if (row < 0 || row > Rows()) row = Rows();
    const int last = row + static_cast<int>(rows.size()) - 1;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsAboutToBeInserted(row, last); });
    std::vector<std::unique_ptr<GridRow>> made;
    made.reserve(rows.size());
    for (GridRow& r : rows) made.push_back(std::make_unique<GridRow>(std::move(r)));
    m_rows.insert(m_rows.begin() + row, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    if (m_edit.m_row >= row && row >= 2) m_edit.m_row += last - row + 1;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->rowsInserted(row, last); });
}

void RecordGrid::SetCursor(int row, int col) {
    const bool moves = row != m_row || col != m_col;
    // The editor belongs to the cell it opened on: the cursor leaving that
    // cell closes it, so it never stands over a cell the cursor left.
    // (An editor a window lays over the grid stands on the edit cell, which
    // the cursor need not be on: it closes with its row.)
    if (moves && m_edit.m_editorOpen && !m_ctx.profile.overlaidEditors && (EditorRow() != row || m_edit.m_col != col))
        CloseEditor();
    // A subfield's code cell the cursor leaves with nothing pending shows
    // the code the record holds (entering it showed the bare letter the
    // code list edits).
    if (moves && m_row >= 2 && m_row < Rows() && m_col == 4 && CellEditMark(m_row, 4) == 0) DropOwnText(m_row, 4);
    m_row = row;
    m_col = col;
    Notify([](RecordGridObserver* o) { o->cursorChanged(); });
}

const GridRow* RecordGrid::RowObject(int row) const {
    return row >= 0 && row < Rows() ? m_rows[static_cast<size_t>(row)].get() : nullptr;
}

int RecordGrid::EditorRow() const {
    if (!m_edit.m_editorOpen || m_edit.m_row < 0 || m_edit.m_row >= Rows()) return -1;
    return m_edit.m_row;
}

void RecordGrid::CloseEditorOnRows(int first, int last) {
    const int row = EditorRow();
    if (row >= first && row <= last) CloseEditor();
}

void RecordGrid::OpenEditorOn(int row, int col) {
    // The editor of another cell is moved here, not closed: a window
    // places its editor anew.
    m_edit.m_editorOpen = false;
    SetEditCell(row, col);
    m_edit.m_editorOpen = true;
}

void RecordGrid::EditCell() {
    // Asked again while its editor is open on this cell (the row sized anew
    // after a refused commit), the edit goes on: the editor keeps what it
    // shows, and so does the edit's text, which the next commit stores (the
    // cell's text put there made the edit the cell's text while the editor
    // still showed what was typed).
    const bool goesOn = m_edit.m_editorOpen && m_edit.IsCell(m_row, m_col);
    OpenEditorOn(m_row, m_col);
    if (!goesOn) {
        EditText = (m_row >= 0 && m_row < Rows() && m_col >= 0 && m_col < kGridCols) ? TextMatrix(m_row, m_col) : QString();
        m_edit.atOpen = EditText;
        StartTyping();
    }
    const int row = m_row, col = m_col;
    Notify([=](RecordGridObserver* o) { o->editCellRequested(row, col); });
}

void RecordGrid::SetStatusText(const QString& text) {
    statusText = text;
    Notify([](RecordGridObserver* o) { o->statusTextChanged(); });
}

void RecordGrid::CloseEditor() {
    m_edit.m_editorOpen = false;
    // The bare letter a subfield's code cell shows while its code list is
    // open is the list's, no edit: with nothing chosen, the list closing
    // (whatever closed it: a command, a reload, the focus gone) leaves the
    // cell showing the code the record holds.  So do indicators typed back
    // to what the record holds after a refusal (the refused text stood in
    // the cell for its correction).
    const int row = m_edit.m_row, col = m_edit.m_col;
    if ((col == 3 || col == 4) && m_edit.m_held && m_edit.m_mark == 0 && m_edit.changed == 0 && row >= 2 && row < Rows())
        DropOwnText(row, col);
    Notify([](RecordGridObserver* o) { o->editCellClosed(); });
}

// ---------------------------------------------------------------------------
// The tree control

GridNode* RecordGrid::NodeByKey(const QString& key) const {
    if (!key.startsWith(QLatin1Char('u'))) return nullptr;
    bool ok = false;
    const int n = key.mid(1).toInt(&ok);
    return ok ? NodeByNumber(n) : nullptr;
}

GridNode* RecordGrid::NodeOfRow(int row) const {
    if (row < 0 || row >= Rows()) return nullptr;
    const int n = m_rows[static_cast<size_t>(row)]->rowData;
    return n > 0 ? NodeByNumber(n) : nullptr;
}

int RecordGrid::NextNodeNumber() const {
    return m_nodes.empty() ? 1 : m_nodes.back()->number + 1;
}

GridNode* RecordGrid::AddNode(GridNode* parent, int index, const QString& text, const QString& tag,
                              const QString& image) {
    auto node = std::make_unique<GridNode>();
    node->number = NextNodeNumber();
    node->text = text;
    node->Tag = tag;
    node->image = image;
    node->parent = parent;
    GridNode* raw = node.get();
    if (parent) {
        const int count = static_cast<int>(parent->children.size());
        if (index < 0 || index > count) index = count;
        if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeAboutToBeInserted(parent, index); });
        parent->children.insert(parent->children.begin() + index, raw);
    }
    m_nodes.push_back(std::move(node));
    m_byNumber.insert(raw->number, raw);
    if (parent && m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeInserted(parent, index); });
    return raw;
}

void RecordGrid::RemoveNode(GridNode* node) {
    if (!node) return;
    while (!node->children.empty()) RemoveNode(node->children.back());
    GridNode* parent = node->parent;
    const int index = node->IndexInParent();
    if (parent && index >= 0) {
        if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeAboutToBeRemoved(parent, index); });
        parent->children.erase(parent->children.begin() + index);
    }
    if (node_current == node) node_current = nullptr;
    if (node_curfield == node) node_curfield = nullptr;
    if (node_lastsub == node) node_lastsub = nullptr;
    if (m_root == node) m_root = nullptr;
    m_byNumber.remove(node->number);
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [node](const auto& p) { return p.get() == node; });
    std::unique_ptr<GridNode> keep;
    if (it != m_nodes.end()) {
        keep = std::move(*it);
        m_nodes.erase(it);
    }
    if (parent && index >= 0 && m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeRemoved(parent, index); });
}

void RecordGrid::SetNodeImage(GridNode* node, const QString& image) {
    if (!node || node->image == image) return;
    node->image = image;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeChanged(node); });
}

void RecordGrid::SetNodeText(GridNode* node, const QString& text, const QString& tag) {
    if (!node) return;
    node->text = text;
    node->Tag = tag;
    if (m_batch == 0) Notify([=](RecordGridObserver* o) { o->nodeChanged(node); });
}

// ---------------------------------------------------------------------------
// Binding

void RecordGrid::BindNode(GridNode* node, field* f, subfield* s) {
    if (!node) return;
    // A row whose node loses its record object keeps what it showed until
    // it is bound again or taken out (the record object may be about to go).
    if (!f && !s && (node->boundField || node->boundSubfield)) {
        const int row = FindNodeRowOf(node);
        if (row > 0) {
            GridRow& r = RowRef(row);
            for (int c = 2; c <= 5; ++c) {
                const QString recorded = RecordCellText(*node, c);
                if (!recorded.isNull()) r.cells[static_cast<size_t>(c)].text = recorded;
            }
        }
    }
    node->boundField = f;
    node->boundSubfield = s;
    node->fieldHint = 0;
    node->subfieldHint = 0;
}

field* RecordGrid::FieldOfNode(const GridNode* node) {
    if (!node) return nullptr;
    if (node->boundField) return node->boundField;
    if (node->Kind() == 3 && node->parent) return node->parent->boundField;
    return nullptr;
}

subfield* RecordGrid::SubfieldOfRow(int row) const {
    const GridNode* node = NodeOfRow(row);
    return node ? node->boundSubfield : nullptr;
}

int RecordGrid::RecordIndexOf(const field* f) const {
    if (!f || !m_ctx.record) return 0;
    const colfield& rec = *m_ctx.record;
    for (int i = 1; i <= rec.count(); ++i)
        if (&rec.Item(i) == f) return i;
    return 0;
}

GridNode* RecordGrid::FieldNodeAfter(const field* f) const {
    const int at = RecordIndexOf(f);
    if (at <= 0 || !m_root) return nullptr;
    const colfield& rec = *m_ctx.record;
    for (int i = at + 1; i <= rec.count(); ++i)
        for (GridNode* n : m_root->children)
            if (n->boundField == &rec.Item(i)) return n;
    return nullptr;
}

int RecordGrid::SubfieldIndexOf(const field* f, const subfield* s) {
    if (!f || !s || !f->subfields) return 0;
    const colsubfield& subs = *f->subfields;
    for (int i = 1; i <= subs.count(); ++i)
        if (&subs.Item(i) == s) return i;
    return 0;
}

void CellEditState::DropEditsOfShownRecord(RecordGrid& grid) {
    // The text an edit holds in its cell goes with the record the user let
    // go (it is dropped, not given up behind the user's back).
    const GridEdit& edit = grid.Edit();
    if (edit.Held() && edit.Row() >= 0 && edit.Row() < grid.Rows() && edit.Col() >= 0 && edit.Col() < kGridCols)
        grid.DropOwnText(edit.Row(), edit.Col());
    grid.n_editcol = 0;
    grid.n_rowkind = 0;
    if (grid.Row() >= 0 && grid.Row() < grid.Rows()) grid.SetCellEditMark(grid.Row(), grid.Col(), 0);
    flag_newrow = 0;
    flag_newrowgrid = 0;
    n_newrow = 0;
    fieldAdded = nullptr;
    subfieldAdded = nullptr;
    grid.node_lastsub = nullptr;
}

QString RecordGrid::Caption(const QString& tag, const QString& code) const {
    const QString key = m_ctx.language == 3 ? QStringLiteral("cncaption") : QStringLiteral("caption");
    return GetRuleValue(m_ctx.marcType, tag, key, code);
}

void CellEditState::SettleEdits(RecordGrid& grid) {
    if (!grid.SettleOwnTexts()) return;
    GridEdit& edit = grid.Edit();
    edit.changed = 0;
    if (grid.Row() >= 0 && grid.Row() < grid.Rows()) edit.began = grid.TextMatrix(grid.Row(), grid.Col());
}

RuleWindowState CellEditState::RuleState(const RecordGrid& grid) const {
    return GridRuleState(grid, Ms_marcstring, n_marcformat, n_language, flag_newrow);
}

void CellEditState::EnterCell(RecordGrid& grid) {
    const int row = grid.Row(), col = grid.Col();
    if (col >= kGridCols || row >= grid.Rows()) return;
    grid.SetEditCell(row, col);
    if (grid.context().profile.overlaidEditors) return;
    grid.Edit().changed = 0;
    grid.SetCellEditMark(row, col, 0);
    grid.Edit().began = grid.TextMatrix(row, col);
    if (flag_editing == 0) flag_editing = -1;
}

void CellEditState::BeginEdit(RecordGrid& grid, int row, int col) {
    if (flag_editing != 0) return;
    flag_editing = -1;
    grid.Edit().began = grid.TextMatrix(row, col);
}

// An edit the window refused (a tag or indicators the rules refuse,
// content holding a separator or a bar without its code), in a cell of an
// existing field that is left (its editor closed by a click elsewhere, such
// as on the tree, the focus gone, or a command that took the cursor to
// another row after its commit was refused): nothing holds the cell open
// for its correction, so it shows what the record holds again, and nothing
// is left marked as changed.
void CellEditState::ShowRefusedEditAsRecorded(RecordGrid& grid, int row, int col) {
    if (row < 2 || row >= grid.Rows() || grid.CellEditMark(row, col) == 0) return;
    if (RecordedCellText(grid, row, col).isNull()) return;
    grid.DropOwnText(row, col);
    grid.Edit().began = grid.TextMatrix(row, col);
    grid.Edit().changed = 0;
}

// What the record holds for a cell, as the grid shows it: an existing
// field's tag (column 2), indicators (column 3, a field with subfields) or
// content (column 5), or a subfield's code (column 4) or data (column 5); a
// null text for any other cell.
QString CellEditState::RecordedCellText(const RecordGrid& grid, int row, int col) {
    const GridNode* n = row >= 2 && row < grid.Rows() ? grid.NodeOfRow(row) : nullptr;
    if (!n || !RecordGrid::IsRecordColumn(col)) return {};
    if (n->Kind() == 2 && (col == 4 || (col == 3 && !(grid.LiveField(n) && grid.LiveField(n)->subfields)))) return {};
    if (n->Kind() == 3 && col != 4 && col != 5) return {};
    return grid.RecordCellText(*n, col);
}
