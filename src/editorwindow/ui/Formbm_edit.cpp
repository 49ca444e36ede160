// The editor window's editing commands: each forwards to the editing core
// (EditorEditing) and shows what it decided.
#include "editorwindow/ui/Formbm.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/ui/editor_hooks.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QTableView>
#include <QTreeView>

namespace {
// Every new window gets its editing commands.
const bool kEditingRegistered = [] {
    AddEditorWindowSetup([](Formbm& w) { w.SetupEditingCommands(); });
    return true;
}();
}  // namespace

Formbm::EditingLink::EditingLink() { (void)kEditingRegistered; }

Formbm::EditingLink::~EditingLink() {
    if (!window) return;
    window->state.nodeClick = {};
    window->gridSlots = EditorGridSlots();
    if (window->cellEvents) {
        CellCommands& c = window->cellEvents->commands;
        c.CommitCellEdit = {};
        c.pop_addzd = {};
        c.pop_addsubzd = {};
        c.pop_delete = {};
        c.NodeClick = {};
        c.EnableSpecialChars = {};
    }
    if (window->tvwdb) QObject::disconnect(window->tvwdb, nullptr, window, nullptr);
}

void Formbm::SetupEditingCommands() {
    EditorEditHooks h;
    h.focusGrid = [this] {
        if (fg3) fg3->setFocus();
    };
    h.doEvents = [] { QApplication::processEvents(); };
    h.leaveCell = [this] {
        if (cellEvents) cellEvents->LeaveCell();
        else state.grid.CloseEditor();
    };
    h.moveCursor = [this](int row, int col) {
        if (RecordGridControl* gc = GridControl()) gc->MoveCursorTo(row, col);
        else state.grid.SetCursor(row, col);
    };
    h.enableSpecialChars = [this](bool on) { EnableSpecialChars(on); };
    h.enableInsertWord = [this](bool on) {
        if (QAction* a = MenuItem(QStringLiteral("mnuEditInsertWord"))) a->setEnabled(on);
    };
    h.scrollRowToTop = [this](int row) {
        auto* model = fg3 ? qobject_cast<RecordGridTableModel*>(fg3->model()) : nullptr;
        if (model) fg3->scrollTo(model->index(RecordGridTableModel::TableRowOf(row), 0), QAbstractItemView::PositionAtTop);
    };
    h.selectTreeNode = [this](GridNode* node) {
        auto* tree = qobject_cast<RecordTreeView*>(tvwdb);
        if (!tree || !node) return;
        const QModelIndex i = tree->adapter()->indexOf(node);
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        tree->setCurrentIndex(i);
        tree->scrollTo(i);
    };
    h.spanSwitchChecked = [this](bool on) {
        if (QAction* a = MenuItem(QStringLiteral("mnuspansubfields"))) a->setChecked(on);
    };
    h.pickSpecialChar = [this](SpecialCharRequest& r) {
        const auto& pick = EditorHooks().PickSpecialChar;
        if (!pick.Installed()) return false;
        // The open editor's own text and caret.
        if (RecordGridControl* gc = GridControl(); gc && gc->EditorVisible()) {
            r.sourceText = gc->EditText();
            r.sourceSelStart = gc->EditSelStart();
        }
        const std::optional<SpecialCharChoice> c = pick(this, r.Ranges, r.sourceText, r.sourceSelStart);
        if (!c) return false;
        r.FormType = c->FormType;
        r.ReturnString = c->ReturnString;
        r.ReturnPos = c->ReturnPos;
        return true;
    };
    h.addPinyinSubfield = [this](const QString& tag, const QString& code, int mode) {
        IfReady(EditorHooks().AddPinyinSubfield, *this, tag, code, mode);
    };
    h.createDependentFields = [this](int row, const QString& flag) {
        IfReady(EditorHooks().CreateDependentFields, *this, row, flag);
    };
    editing = std::make_unique<EditorEditing>(EditorEditVars::Of(state), std::move(h));
    editingLink.window = this;
    state.nodeClick = [this](GridNode* node) { tvwdb_NodeClick(node); };

    if (cellEvents) {
        CellCommands& c = cellEvents->commands;
        c.CommitCellEdit = [this](int mode, int show) { return CommitCellEdit(mode, show); };
        c.pop_addzd = [this] { pop_addzd_Click(); };
        c.pop_addsubzd = [this] { pop_addsubzd_Click(); };
        c.pop_delete = [this] { pop_delete_Click(); };
        c.NodeClick = [this](GridNode* node) { tvwdb_NodeClick(node); };
        c.EnableSpecialChars = [this](bool on) { EnableSpecialChars(on); };
    }
    gridSlots.FinishCellEdit = [this] { editing->FinishCellEdit(); };
    gridSlots.CommitCellEdit = [this](int mode, int show) { return CommitCellEdit(mode, show); };
    gridSlots.EditCut = [this] { pop_cut_Click(); };
    gridSlots.EditCopy = [this] { pop_copy_Click(); };
    gridSlots.EditPaste = [this] { pop_paste_Click(); };
    gridSlots.AddField = [this] { pop_addzd_Click(); };
    gridSlots.AddSubfield = [this] { pop_addsubzd_Click(); };
    gridSlots.DeleteRow = [this] { pop_delete_Click(); };
    gridSlots.InsertSymbol = [this] { mnuInsertS_Click(); };
    gridSlots.InsertSpecialChar = [this] { InsertSpecialChar(); };
    gridSlots.SpanSubfields = [this] { mnuspansubfields_Click(); };

    // The grid's popup items.
    const auto on = [this](QAction* a, void (Formbm::*f)()) {
        if (a) connect(a, &QAction::triggered, this, f);
    };
    on(pop_addzd, &Formbm::pop_addzd_Click);
    on(pop_addsubzd, &Formbm::pop_addsubzd_Click);
    on(pop_delete, &Formbm::pop_delete_Click);
    on(pop_cut, &Formbm::pop_cut_Click);
    on(pop_copy, &Formbm::pop_copy_Click);
    on(pop_paste, &Formbm::pop_paste_Click);

    // The fold switch carries a check mark; it starts on.
    if (QAction* span = MenuItem(QStringLiteral("mnuspansubfields"))) {
        span->setCheckable(true);
        span->setChecked(true);
    }
    // The special-character commands act only while a content cell is
    // edited; with no registered sets, or no picker installed, they stay
    // hidden (once the load step has set them up).
    specialCharsOffered = HasSpecialCharSets() && EditorHooks().PickSpecialChar.Installed();
    QTimer::singleShot(0, this, [this] { HideSpecialCharsUnlessOffered(); });

    // The tree's events.
    if (auto* tree = qobject_cast<RecordTreeView*>(tvwdb)) {
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels are never edited in place
        connect(tree, &QTreeView::clicked, this,
                [this](const QModelIndex& i) { tvwdb_NodeClick(RecordTreeModel::nodeOf(i)); });
        connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { tvwdb_DblClick(); });
        connect(tree, &QTreeView::expanded, this,
                [this](const QModelIndex& i) { editing->tvwdb_Expand(RecordTreeModel::nodeOf(i)); });
        connect(tree, &QTreeView::collapsed, this,
                [this](const QModelIndex& i) { editing->tvwdb_Collapse(RecordTreeModel::nodeOf(i)); });
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint&) { tvwdb_MouseUp(2); });
    }
}

void Formbm::pop_addzd_Click() { editing->pop_addzd_Click(); }
void Formbm::pop_addsubzd_Click() { editing->pop_addsubzd_Click(); }
void Formbm::pop_copy_Click() { editing->pop_copy_Click(); }
void Formbm::pop_cut_Click() { editing->pop_cut_Click(); }
void Formbm::pop_delete_Click() { editing->pop_delete_Click(); }
void Formbm::pop_paste_Click() { editing->pop_paste_Click(); }

// After an insertion the editor is open again on the same cell; its caret
// goes where the picker said.
void Formbm::mnuInsertS_Click() {
    if (!specialCharsOffered) return;
    editing->mnuInsertS_Click();
    ResumeCaret();
}

void Formbm::InsertSpecialChar() {
    if (!specialCharsOffered) return;
    editing->InsertSpecialChar();
    ResumeCaret();
}

void Formbm::ResumeCaret() {
    RecordGridControl* gc = GridControl();
    if (gc && gc->EditorVisible()) gc->SetEditSelStart(state.grid.EditSelStart);
}

// The toolbar keys "special" and "specialall" and the menu item mnuInsertS.
static QList<QAction*> SpecialCharItems(const Formbm& w) {
    return {w.ToolButton(QStringLiteral("special")), w.ToolButton(QStringLiteral("specialall")), w.mnuInsertS};
}

void Formbm::EnableSpecialChars(bool on) {
    for (QAction* a : SpecialCharItems(*this))
        if (a) a->setEnabled(on && specialCharsOffered);
}

void Formbm::HideSpecialCharsUnlessOffered() {
    if (specialCharsOffered) return;
    for (QAction* a : SpecialCharItems(*this))
        if (a) {
            a->setEnabled(false);
            a->setVisible(false);
        }
}

void Formbm::mnuspansubfields_Click() { editing->mnuspansubfields_Click(); }

int Formbm::CommitCellEdit(int mode, int showMessages) { return editing->CommitCellEdit(mode, showMessages); }

void Formbm::tvwdb_NodeClick(GridNode* node) { editing->tvwdb_NodeClick(node); }

void Formbm::tvwdb_DblClick() { fg3_DblClick(); }

void Formbm::tvwdb_MouseUp(int button) {
    const TreePopupState p = editing->tvwdb_MouseUp(button);
    if (!p.show || !pop_modify) return;
    pop_addzd->setEnabled(p.addzdEnabled);
    if (p.addsubzdSet) pop_addsubzd->setEnabled(p.addsubzdEnabled);
    pop_edit->setVisible(p.editVisible);
    pop_modify->popup(QCursor::pos());
}
