// The record grid's event handlers of the editor window: each forwards to
// the grid logic (CellEvents) and shows what it decided; the grid's popup
// menu; the window as the grid logic's view (EditorView).
#include "editorwindow/ui/Formbm.h"

#include "editor/field_edits.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/editor_window_commands.h"
#include "platform/process_state.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStatusBar>
#include <QToolTip>
#include <QTreeView>

RecordGridControl* Formbm::GridControl() const { return qobject_cast<RecordGridControl*>(fg3); }

void Formbm::SetupGridEvents() {
    RecordGridControl* grid = GridControl();
    cellEvents = std::make_unique<CellEvents>(state.grid, state, this);
    BuildPopupMenu();
    NamePopupItems();
    if (!grid) return;
    grid->editable = true;
    // Showing a record again (restore, reopen, a template) sets the column
    // widths from the settings: the content column is fitted to the window
    // at once, as a resize of the window fits it.
    connect(grid->adapter(), &RecordGridTableModel::gridWasReset, this, &Formbm::FitContentColumn);
    connect(grid, &RecordGridControl::EnterCell, this, &Formbm::fg3_EnterCell);
    connect(grid, &RecordGridControl::BeforeEdit, this, &Formbm::fg3_BeforeEdit);
    connect(grid, &RecordGridControl::StartEdit, this, &Formbm::fg3_StartEdit);
    connect(grid, &RecordGridControl::ChangeEdit, this, &Formbm::fg3_ChangeEdit);
    connect(grid, &RecordGridControl::KeyDownEdit, this, &Formbm::fg3_KeyDownEdit);
    connect(grid, &RecordGridControl::KeyPressEdit, this, &Formbm::fg3_KeyPressEdit);
    connect(grid, &RecordGridControl::AfterEdit, this, &Formbm::fg3_AfterEdit);
    connect(grid, &RecordGridControl::CancelEdit, this, &Formbm::fg3_CancelEdit);
    connect(grid, &RecordGridControl::BeforeRowColChange, this, &Formbm::fg3_BeforeRowColChange);
    connect(grid, &RecordGridControl::LeaveCell, this, &Formbm::fg3_LeaveCell);
    connect(grid, &RecordGridControl::Click, this, &Formbm::fg3_Click);
    connect(grid, &RecordGridControl::DblClick, this, &Formbm::fg3_DblClick);
    connect(grid, &RecordGridControl::KeyDown, this, &Formbm::fg3_KeyDown);
    connect(grid, &RecordGridControl::MouseMove, this, &Formbm::fg3_MouseMove);
    connect(grid, &RecordGridControl::MouseUp, this, &Formbm::fg3_MouseUp);
    connect(grid, &RecordGridControl::LostFocus, this, &Formbm::fg3_LostFocus);
    // The indicator help of the current field shows in the status bar.
    connect(grid->adapter(), &RecordGridTableModel::gridStatusTextChanged, this, [this] {
        if (StatusBar1) ShowStatusLine(StatusBar1, state.grid.statusText);
    });
}

void Formbm::NamePopupItems() {
    auto named = [this](const char* name) { return pop_modify->findChild<QAction*>(QString::fromLatin1(name)); };
    pop_addzd = named("pop_addzd");
    pop_addsubzd = named("pop_addsubzd");
    pop_delete = named("pop_delete");
    pop_edit = named("pop_edit");
    pop_controlledvol = named("pop_controlledvol");
    pop_ReportRecord = named("pop_ReportRecord");
    pop_HelpMarc = named("pop_HelpMarc");
    pop_RDAtoolkit = named("pop_RDAtoolkit");
    pop_line = named("pop_line");
    pop_cut = named("pop_cut");
    pop_copy = named("pop_copy");
    pop_paste = named("pop_paste");
    pop_line24 = named("pop_line24");
    pop_restore = named("pop_restore");
}

// ---- The grid logic's view of the window.

void Formbm::MoveCursor(int row, int col) {
    if (RecordGridControl* gc = GridControl()) gc->MoveCursorTo(row, col);
    else state.grid.SetCursor(row, col);
}

void Formbm::ReopenCellEditor() {
    if (RecordGridControl* gc = GridControl()) gc->EditCell();
    else state.grid.EditCell();
}

void Formbm::AdjustCurrentRowHeight() { state.grid.SizeEditRow(); }

void Formbm::ScrollRowToTop(int row) {
    if (auto* view = qobject_cast<RecordGridView*>(fg3)) view->scrollTo(view->GridIndex(row, 0), QAbstractItemView::PositionAtTop);
}

void Formbm::FocusGrid() {
    if (fg3) fg3->setFocus();
}

void Formbm::ProcessEvents() { QApplication::processEvents(); }

void Formbm::SelectTreeNode(GridNode* node) {
    if (auto* tree = qobject_cast<RecordTreeView*>(tvwdb)) tree->ShowNode(node);
}

void Formbm::LeaveCell() {
    // A command that finishes the cell edit closes the cell's editor too:
    // typing after it is never left untracked.
    if (RecordGridControl* gc = GridControl(); gc && gc->EditorVisible()) gc->CloseCellEditor(true);
    cellEvents->LeaveCell();
}

void Formbm::fg3_EnterCell() { cellEvents->EnterCell(); }

void Formbm::fg3_BeforeEdit(int row, int col, int& cancel) {
    cellEvents->BeforeEdit(row, col, cancel);
    if (RecordGridControl* g = GridControl()) {
        g->EditMask = cellEvents->editMask;
        g->ColComboList = cellEvents->codeList;
    }
}

void Formbm::fg3_StartEdit(int /*row*/, int /*col*/, int& /*cancel*/) {
    cellEvents->StartEdit();
    if (RecordGridControl* g = GridControl()) g->EditBackColor = cellEvents->editColour;
}

void Formbm::fg3_ChangeEdit() { cellEvents->ChangeEdit(); }

void Formbm::fg3_KeyDownEdit(int row, int col, int& keyCode, int shift) {
    cellEvents->KeyDownEdit(row, col, keyCode, shift);
}

void Formbm::fg3_KeyPressEdit(int row, int col, int& keyAscii) { CellEvents::KeyPressEdit(row, col, keyAscii); }

void Formbm::fg3_AfterEdit(int /*row*/, int /*col*/) { cellEvents->AfterEdit(); }

void Formbm::fg3_CancelEdit(int row, int col) { cellEvents->CancelEdit(row, col); }

void Formbm::fg3_BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, int& cancel) {
    cellEvents->BeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel);
}

void Formbm::fg3_LeaveCell() { cellEvents->LeaveCell(); }

void Formbm::fg3_Click() {
    const RecordGridControl* g = GridControl();
    cellEvents->Click(g && g->MouseRow() > 0 && g->MouseCol() > 0);
}

void Formbm::fg3_DblClick() { cellEvents->DblClick(); }

void Formbm::fg3_KeyDown(int& keyCode, int shift) { cellEvents->KeyDown(keyCode, shift); }

void Formbm::fg3_MouseMove(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {
    const QString tip = PlainToolTip(cellEvents->TooltipText(AppState().str_apppath));
    fg3->setToolTip(tip);
    fg3->viewport()->setToolTip(tip);
    if (RecordGridControl* g = GridControl(); g && g->EditorWidget()) g->EditorWidget()->setToolTip(tip);
}

void Formbm::fg3_MouseUp(int button, int /*shift*/, int /*x*/, int /*y*/) {
    // A right click on the caption of another row chooses that row first,
    // as a left click there does: the popup and its commands (著录问题,
    // 删除, ...) are then those of the row the cataloguer clicked.
    if (RecordGridControl* g = GridControl(); g && button == 2 && state.flag_gridedit == -1 && g->MouseCol() == 1 &&
                                              g->MouseRow() >= 1 &&
                                              (g->MouseRow() != state.grid.Row() || state.grid.Col() != 1)) {
        g->MoveCursorTo(g->MouseRow(), 1);
        fg3_Click();
    }
    QHash<QString, MenuItemState> items;
    for (QAction* a : pop_modify->actions()) items.insert(a->objectName(), MenuItemState{a->isVisible(), a->isEnabled()});
    if (!cellEvents->PreparePopup(button, items)) return;
    for (QAction* a : pop_modify->actions()) {
        const MenuItemState st = items.value(a->objectName(), MenuItemState{a->isVisible(), a->isEnabled()});
        a->setVisible(st.visible);
        a->setEnabled(st.enabled);
    }
    pop_modify->popup(QCursor::pos());
}

void Formbm::fg3_LostFocus() { cellEvents->LostFocus(); }
