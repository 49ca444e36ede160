// The local-records side of a search window: reading the list, showing its
// pages coloured by status, selecting a row, the grid's mouse and keys, and
// opening a row in a new editor.  The commands (the two lists, export,
// print) and the set-up are in local_records_commands.cpp.
#include "searchwindow/ui/local_records_window.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "search/search_batches.h"
#include "search/search_session.h"
#include "searchwindow/result_grid_events.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/result_grid_rows.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>

namespace {

// Takes the colour apart with red in the lowest byte, the reverse of the usual RRGGBB order:
// 0xFF8000 gives red 0, green 128, blue 255.
QColor FromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// A cell that was never painted has an empty brush whose colour reads as black, so the grid's base
// colour is answered for it. ShowRow can then put the answer back as a real background.
QColor CellBackColour(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    if (!item || item->background().style() == Qt::NoBrush) return grid->palette().base().color();
    return item->background().color();
}

}  // namespace

LocalRecordsWindow::LocalRecordsWindow(frmqueryresult& window) : QObject(&window), m_window(window) {
    // LocalRecordsOf finds the object again by this name; with a different one, each call would
    // build another object and install its event filters again.
    setObjectName(QStringLiteral("LocalRecordsWindow"));
    // Two filters are needed: Qt delivers mouse events to the grid's viewport, but key events to
    // the grid itself. eventFilter tells them apart by the watched object.
    window.Grid1->viewport()->installEventFilter(this);
    window.Grid1->installEventFilter(this);

    mnupop = new QMenu(&window);
    mnupop->setObjectName(QStringLiteral("mnupop"));
    popdelete = mnupop->addAction(QStringLiteral("删除"));
    popdelete->setObjectName(QStringLiteral("popdelete"));
    popshow = mnupop->addAction(QStringLiteral("查看"));
    popshow->setObjectName(QStringLiteral("popshow"));
    popdownload = mnupop->addAction(QStringLiteral("下载"));
    popdownload->setObjectName(QStringLiteral("popdownload"));
    // Deleting and comparing belong to their own commands; until those are
    // connected the items stay disabled.
    popdelete->setEnabled(false);
    popshow->setEnabled(false);
    connect(popdownload, &QAction::triggered, this, &LocalRecordsWindow::mnuExport_Click);
}

LocalRecordsWindow::~LocalRecordsWindow() = default;

// Answers the window's one LocalRecordsWindow and makes it on the first call. The new object is a
// child of the window, so Qt deletes it with the window and callers must not.
LocalRecordsWindow& LocalRecordsOf(frmqueryresult& window) {
    if (auto* side = window.findChild<LocalRecordsWindow*>(QStringLiteral("LocalRecordsWindow"),
                                                           Qt::FindDirectChildrenOnly))
        return *side;
    return *new LocalRecordsWindow(window);
}

// Flags of this window hold -1 for true and 0 for false; any value but -1 therefore means the
// proof-reading list.
LocalListKind LocalRecordsWindow::kind() const {
    return m_window.flag_ownrecords == -1 ? LocalListKind::Own : LocalListKind::Proof;
}

// ---- the list and its pages

void LocalRecordsWindow::ClearGrid() {
    // Lays out the grid afresh and forgets the selection in all its copies: the row and slot kept
    // here and the row kept by the window. A row number left over would point into the next page.
    m_window.SetupRecordGrid(true);
    n_selrow = 0;
    n_selslot = 0;
    m_window.n_selrow = 0;
}

void LocalRecordsWindow::ListLocalRecords(int mode, int recordid) {
    Q_UNUSED(mode);
    Q_UNUSED(recordid);
    ProcessState& s = AppState();
    // The column mapping is loaded again by the first row.
    m_window.results().mapping.SetDisplayColumns(m_window.str_dispcols(), false);
    // The parsed records and cell texts belong to the old rows, so they go before the new list is
    // read. An empty result then leaves nothing of the former list behind.
    m_window.results().col_records.clear();
    m_window.results().str_rowcells.clear();
    m_list.reset();
    // The list is built aside and moved to m_list only when it has a first page. With no rows
    // m_list stays null, which is what NextPage, PreviousPage, Jump and Refresh test before they
    // do anything.
    auto list = std::make_unique<LocalRecordList>(RequireLocalDatabase(), kind(), QString::number(s.n_userid),
                                                  LocalBatchSetting());
    if (!list->FirstPage()) {
        MsgBox(QStringLiteral("没有记录"), vbOKOnly, ProductTitle());
        ClearGrid();
        m_window.txtbatch->clear();
        return;
    }
    m_list = std::move(list);
    ShowLocalPage();
}

// The common last step of listing, paging, jumping and refreshing: the caller moves m_list to the
// wanted page, and this method redraws the grid from it.
void LocalRecordsWindow::ShowLocalPage() {
    ClearGrid();
    if (!m_list || m_list->pageRows() == 0) {
        m_window.txtbatch->clear();
        return;
    }
    // Tells AddLocalGridRow that row 1 is still free. It must be set after each ClearGrid, or the
    // first record would be appended below an empty row.
    flag_firstrow = -1;
    const QVector<int> ids = m_list->PageRecordIds();
    try {
        for (int i = 0; i < ids.size(); ++i) ShowLocalRow(m_list->ReadRow(ids.at(i)), i);
    } catch (const RuntimeError& e) {
        // The page ends at the first failure of the database; the rows read
        // so far stay.
        ShowErrorMessage(e);
    }
    m_window.txtbatch->setText(m_list->RangeText());
    SelectFirstRow();
}

void LocalRecordsWindow::ShowLocalRow(const LocalListRow& row, int index) {
    Q_UNUSED(index);  // the row's place comes from the grid
    // A row deleted since the list was made is announced and takes no place in the grid, so later
    // rows move up: of three ids with the second deleted, the first and third fill rows 1 and 2.
    if (row.vanished) {
        MsgBox(QStringLiteral("记录被删除"), vbOKOnly, ProductTitle());
        return;
    }
    const int r = AddLocalGridRow(row);
    if (r < 1) return;
    const QColor colour = StatusColour(row.status);
    // Only the number column and the display columns carry the status colour; the bookkeeping
    // columns after them stay unpainted, and ShowRow relies on that split when it takes the
    // highlight off.
    for (int c = 0; c <= m_window.n_dispcols(); ++c) CellItem(m_window.Grid1, r, c)->setBackground(colour);
}

// Adds one record below the rows already there and answers its grid row, or 0 when nothing was
// added, in which case the caller must not colour anything.
int LocalRecordsWindow::AddLocalGridRow(const LocalListRow& row) {
    if (!row.hasRecord) return 0;
    // The record is read twice, as stored and as its own type: the illegal
    // tags are told at both readings, a failure at the second only.
    const QString notice = Iso2709IllegalTagsNotice(row.typeRead);
    if (!notice.isEmpty()) MsgBox(notice);
    AnnounceIso2709Result(row.read);

    ResultList& results = m_window.results();
    results.mapping.LoadColumnMapping(row.marctype);
    QTableWidget* grid = m_window.Grid1;
    // The first record goes into row 1 under the heading; each later one is appended. With the
    // heading and one record rowCount is 2, so the next record takes row 2 and the grid grows to 3
    // rows.
    int r = 1;
    if (flag_firstrow != -1) {
        r = grid->rowCount();
        if (r > kLocalPageRowLimit) return 0;
        grid->setRowCount(r + 1);
    }
    // Records are stored from 0 while grid rows count from 1, so row 1 is kept in slot 0. Column n
    // + 1 below remembers the 1-based number, which still leads to the record after a sort.
    results.col_records.set(r - 1, row.record);
    const int n = m_window.n_dispcols();
    const QStringList cells = results.mapping.BuildCells(row.record);
    const QFont font(row.marctype == QLatin1String("usmarc") ? QStringLiteral("Times New Roman")
                                                             : QStringLiteral("宋体"),
                     9);
    const QString number = QString::number(row.recordid);
    CellItem(grid, r, 0)->setText(number);
    for (int c = 1; c <= n; ++c) {
        QTableWidgetItem* item = CellItem(grid, r, c);
        item->setText(cells.value(c - 1));
        item->setFont(font);
        results.str_rowcells.setCell(r, c - 1, cells.value(c - 1));
    }
    // Bookkeeping columns follow the n display columns: slot, owner, MARC type, an empty one and
    // the record number. With n = 6 these are columns 7 to 11. Selecting, sorting, opening and the
    // Row... methods read them by these offsets, so all must change together.
    CellItem(grid, r, n + 1)->setText(QString::number(r));
    CellItem(grid, r, n + 2)->setText(row.editid);
    CellItem(grid, r, n + 3)->setText(row.marctype);
    CellItem(grid, r, n + 4)->setText(QString());
    CellItem(grid, r, n + 5)->setText(number);
    results.str_rowcells.setCell(r, n, QString::number(r));
    results.str_rowcells.setCell(r, n + 1, row.editid);
    // NoUpdate moves the current cell without touching Qt's own selection; the highlight is
    // painted by ShowRow instead.
    grid->setCurrentCell(r, n, QItemSelectionModel::NoUpdate);
    flag_firstrow = 0;
    return r;
}

QColor LocalRecordsWindow::StatusColour(int status) const {
    const LocalStatusColour c = LocalRecordStatusColour(status);
    // Some statuses have no fixed colour and take the dark shade of the window's palette, so they
    // follow the desktop's colours.
    if (c.buttonShadow) return m_window.palette().color(QPalette::Dark);
    return QColor(c.red, c.green, c.blue);
}

// ---- selection

void LocalRecordsWindow::SelectFirstRow() {
    // The slot column is filled for every record added, so an empty text means that row 1 holds
    // none, for example when all rows of the page were deleted meanwhile.
    if (GridText(m_window.Grid1, 1, m_window.n_dispcols() + 1).isEmpty()) return;
    n_selrow = 0;  // nothing painted on the new page yet
    ShowRow(1);
}

// Moves the highlight to a row and shows its record. Rows outside the grid, the heading and rows
// without a slot number are ignored, so callers may pass a position unchecked, such as the grid's
// current row of -1.
void LocalRecordsWindow::ShowRow(int row) {
    QTableWidget* grid = m_window.Grid1;
    const int n = m_window.n_dispcols();
    if (GridText(grid, 0, 0).isEmpty()) return;  // no list laid out
    if (row < 1 || row >= grid->rowCount() || GridText(grid, row, n + 1).isEmpty()) return;
    // The row painted before gets its own colour back.
    if (n_selrow >= 1 && n_selrow < grid->rowCount() && n_selrow != row)
        for (int c = 1; c < grid->columnCount(); ++c) {
            // Display columns get back the colour remembered when the row was selected. The
            // columns after them had no background of their own, so theirs is removed.
            QTableWidgetItem* item = CellItem(grid, n_selrow, c);
            if (c <= n)
                item->setBackground(n_selrowcolor);
            else
                item->setData(Qt::BackgroundRole, QVariant());
        }
    // Remembered only when the selection changes. Selecting the same row again would read the
    // highlight colour itself, and the status colour would be lost.
    if (n_selrow != row) n_selrowcolor = CellBackColour(grid, row, 1);
    const QColor selected = FromBgr(AppState().n_selbackcolor);
    // Column 0 is left out, so the status colour stays visible there on the selected row.
    for (int c = 1; c < grid->columnCount(); ++c) CellItem(grid, row, c)->setBackground(selected);
    n_selrow = row;
    n_selslot = GridText(grid, row, n + 1).toInt();
    m_window.n_selrow = row;
    grid->setCurrentCell(row, 1, QItemSelectionModel::NoUpdate);
    m_window.marcshow(row);
}

void LocalRecordsWindow::MarkRow(int row) {
    QTableWidget* grid = m_window.Grid1;
    if (row < 1 || GridText(grid, row, m_window.n_dispcols() + 1).isEmpty()) return;
    QTableWidgetItem* cell = CellItem(grid, row, grid->columnCount() - 1);
    // The mark lives only as text in the last column; MarkedRows finds the rows again by its "*".
    cell->setText(ToggledMark(cell->text()));
    // A mark never moves the selection.
    if (n_selrow >= 1 && n_selrow != row) {
        grid->setCurrentCell(n_selrow, grid->columnCount() - 1, QItemSelectionModel::NoUpdate);
        m_window.n_selrow = n_selrow;
    }
}

void LocalRecordsWindow::SortRows(int column) {
    QTableWidget* grid = m_window.Grid1;
    const int n = m_window.n_dispcols();
    // Only the number column and the display columns sort, and only when row 1 holds a record.
    if (column < 0 || column > n || GridText(grid, 1, n + 1).isEmpty()) return;
    // The highlighted row is found again by its slot, database and owner.
    const int found = SortGridRows(grid, column, n, {n + 1, n + 4, n + 2}, n_selrow);
    if (n_selrow >= 1) {
        // The selection follows its record to the new row. If the sort cannot find it, 0 is kept,
        // so that no other row passes for the selected one.
        n_selrow = found >= 1 ? found : 0;
        m_window.n_selrow = n_selrow;
        if (n_selrow >= 1) grid->setCurrentCell(n_selrow, column, QItemSelectionModel::NoUpdate);
    }
}

QList<int> LocalRecordsWindow::MarkedRows() const {
    QList<int> rows;
    const QTableWidget* grid = m_window.Grid1;
    // The last column holds the marks. In a grid without columns this is -1, which the test in the
    // loop turns away.
    const int marker = grid->columnCount() - 1;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (marker > 0 && GridText(grid, r, marker) == QLatin1String("*")) rows << r;
    return rows;
}

QString LocalRecordsWindow::RowEditid(int row) const {
    return GridText(m_window.Grid1, row, m_window.n_dispcols() + 2);
}

int LocalRecordsWindow::RowRecordid(int row) const {
    // An empty or missing number becomes 0.
    return GridText(m_window.Grid1, row, m_window.n_dispcols() + 5).toInt();
}

// ---- paging

void LocalRecordsWindow::NextPage() {
    // When there is no list or no further page, the page on screen stays as it is, with its
    // selection and marks.
    if (!m_list || !m_list->NextPage()) return;
    ShowLocalPage();
}

void LocalRecordsWindow::PreviousPage() {
    if (!m_list || !m_list->PreviousPage()) return;
    ShowLocalPage();
}

void LocalRecordsWindow::Jump() {
    // A blank field ends the jump silently and text that is no number with a message, both before
    // the session's flags are touched. Past that point the flags are set even when the record is
    // not found.
    const JumpNumber jn = ParseJumpNumber(m_window.txtjump->text());
    if (jn.kind == JumpNumber::Blank) return;
    if (jn.kind == JumpNumber::NotNumber) {
        MsgBox(QStringLiteral("输入的序号不是数字"), vbOKOnly, ProductTitle());
        return;
    }
    SearchSession& s = m_window.session();
    s.flag_download = 0;
    s.flag_jump = -1;
    // A number no row can have (below 1, past the largest) is not found.
    if (jn.kind != JumpNumber::Ok || !m_list || !m_list->JumpTo(jn.n)) {
        MsgBox(QStringLiteral("没找到该记录"), vbOKOnly, ProductTitle());
        return;
    }
    ShowLocalPage();
}

void LocalRecordsWindow::Refresh() {
    SearchSession& s = m_window.session();
    s.flag_download = 0;
    s.flag_jump = 0;
    if (GridText(m_window.Grid1, 0, 0).isEmpty()) return;
    if (!m_list || !m_list->CanRefresh()) return;
    // The rows are read from the database again, so changes made since show up and deleted rows
    // are announced. Marks are lost, as the grid is laid out anew.
    ShowLocalPage();
}

// ---- opening a row

void LocalRecordsWindow::OpenCurrentRow() {
    QTableWidget* grid = m_window.Grid1;
    const int r = grid->currentRow();
    const int n = m_window.n_dispcols();
    if (r < 1 || GridText(grid, r, n + 1).isEmpty()) return;
    if (MsgBox(QStringLiteral("是否编辑记录？"), vbYesNo) != vbYes) return;
    try {
        bool ok = false;
        // The slot and not the grid row leads to the record, since the rows may have been sorted:
        // if slot 5 now stands in row 1, record 4 of the zero-based store is opened.
        const int k = GridText(grid, r, n + 1).toInt(&ok);
        if (!ok || k < 1) return;
        EditorOpenRequest request = EditorOpenRequest::HandedOver(
            std::make_shared<colfield>(m_window.results().col_records.at(k - 1)), GridText(grid, r, n + 3));
        request.recordId = GridText(grid, r, n + 5).toInt();
        request.editId = GridText(grid, r, n + 2);
        // A row of the own-records list is opened for editing, one of the proof-reading list is
        // not.
        request.forEditing = m_window.flag_ownrecords == -1;
        OpenEditorWindow(request);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// ---- grid events of a local-records window

bool LocalRecordsWindow::eventFilter(QObject* watched, QEvent* event) {
    // While the window is being destroyed it is no search window any more.
    const auto* window = qobject_cast<const frmqueryresult*>(parent());
    // In a window that shows no local records the events pass on untouched, so this object may
    // exist there without changing the grid.
    if (!window || window->flag_localwin != -1) return false;
    QTableWidget* grid = window->Grid1;
    if (watched == grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int row = grid->rowAt(pos.y());
            const int column = grid->columnAt(pos.x());
            // Answering true keeps the press from the table widget, which would otherwise start
            // its own selection. Presses beside the columns or below the last row, where rowAt and
            // columnAt give -1, are dropped in the same way.
            if (column < 0) return true;
            // Row 0 is an ordinary grid row used as the heading, so a press there sorts by that
            // column.
            if (row == 0) {
                SortRows(column);
                return true;
            }
            if (row < 1) return true;
            grid->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
            // The last column toggles the mark, every other one selects. The button is not asked,
            // so a right press also selects its row before the release opens the popup menu.
            if (column == grid->columnCount() - 1)
                MarkRow(row);
            else
                ShowRow(row);
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // Qt sends a press before the double click, so the clicked row is already the current
            // one when it is opened.
            OpenCurrentRow();
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) mnupop->popup(mouse->globalPosition().toPoint());
            return true;
        }
        default: return false;
        }
    }
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is used up here, so the table does not act on it as well; the arrow keys below
        // pass on to the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenCurrentRow();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The grid moves its current row first; the record follows it.
            QTimer::singleShot(0, this, [this] { ShowRow(m_window.Grid1->currentRow()); });
        }
    }
    return false;
}
