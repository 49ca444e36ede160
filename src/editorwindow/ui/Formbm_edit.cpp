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

void Formbm::SetupEditingCommands() {
    EditorEditHooks h;
    h.focusGrid = [this] {
        if (fg3) fg3->setFocus();
    };
    h.doEvents = [] { QApplication::processEvents(); };
    h.leaveCell = [this] {
        if (cellEvents) cellEvents->LeaveCell();
        else editing->LeaveCell();
    };
    h.moveCursor = [this](int row, int col) {
        if (RecordGridControl* gc = GridControl()) gc->MoveCursorTo(row, col);
        else state.grid.SetCursor(row, col);
    };
    h.enableSpecialChars = [this](bool on) {
        if (mnuInsertS) mnuInsertS->setEnabled(on);
    };
    h.enableInsertWord = [this](bool on) {
        if (mnuEditInsertWord) mnuEditInsertWord->setEnabled(on);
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
        if (mnuspansubfields) mnuspansubfields->setChecked(on);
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
    state.nodeClick = [this](GridNode* node) { tvwdb_NodeClick(node); };

    if (cellEvents) {
        CellCommands& c = cellEvents->commands;
        c.CommitCellEdit = [this](int mode, int show) { return CommitCellEdit(mode, show); };
        c.pop_addzd = [this] { pop_addzd_Click(); };
        c.pop_addsubzd = [this] { pop_addsubzd_Click(); };
        c.pop_delete = [this] { pop_delete_Click(); };
        c.NodeClick = [this](GridNode* node) { tvwdb_NodeClick(node); };
        c.EnableSpecialChars = [this](bool on) {
            if (mnuInsertS) mnuInsertS->setEnabled(on);
        };
    }
    gridSlots.FinishCellEdit = [this] { FinishCellEdit(); };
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

    // The Edit menu: its items only forward.
    mnuedit = new QMenu(QStringLiteral("编辑(&E)"), this);
    mnuedit->setObjectName(QStringLiteral("mnuedit"));
    const auto item = [this](QMenu* menu, QAction*& a, const char* name, const QString& caption) {
        a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
    };
    item(mnuedit, mnuEditCut, "mnuEditCut", QStringLiteral("剪切"));
    item(mnuedit, mnuEditCopy, "mnuEditCopy", QStringLiteral("拷贝"));
    item(mnuedit, mnuEditPaste, "mnuEditPaste", QStringLiteral("粘贴"));
    item(mnuedit, mnueditedit, "mnueditedit", QStringLiteral("修改"));
    item(mnuedit, mnuEditDelete, "mnuEditDelete", QStringLiteral("删除"));
    mnuEditInsert = mnuedit->addMenu(QStringLiteral("插入"));
    mnuEditInsert->setObjectName(QStringLiteral("mnuEditInsert"));
    item(mnuEditInsert, mnuEditInsertWord, "mnuEditInsertWord", QStringLiteral("字段"));
    item(mnuEditInsert, mnuEditInsertSubword, "mnuEditInsertSubword", QStringLiteral("子字段"));
    item(mnuedit, mnuEditReset, "mnuEditReset", QStringLiteral("重置"));
    mnuEditReset->setVisible(false);
    item(mnuedit, mnuInsertS, "mnuInsertS", QStringLiteral("插入符号"));
    item(mnuedit, mnuspansubfields, "mnuspansubfields", QStringLiteral("展开子字段开关"));
    mnuspansubfields->setCheckable(true);
    mnuspansubfields->setChecked(true);
    on(mnuEditCut, &Formbm::pop_cut_Click);
    on(mnuEditCopy, &Formbm::pop_copy_Click);
    on(mnuEditPaste, &Formbm::pop_paste_Click);
    on(mnuEditDelete, &Formbm::pop_delete_Click);
    on(mnuEditInsertWord, &Formbm::pop_addzd_Click);
    on(mnuEditInsertSubword, &Formbm::pop_addsubzd_Click);
    on(mnuInsertS, &Formbm::mnuInsertS_Click);
    on(mnuspansubfields, &Formbm::mnuspansubfields_Click);
    connect(mnueditedit, &QAction::triggered, this, [this] {
        if (EditorHooks().EditCodedField.Ready()) EditorHooks().EditCodedField(*this);
    });
    // The special-character commands act only while a content cell is
    // edited; with no registered sets, or no picker, they stay hidden.
    specialCharsOffered = HasSpecialCharSets() && EditorHooks().PickSpecialChar.Installed();
    mnuInsertS->setEnabled(false);
    mnuInsertS->setVisible(specialCharsOffered);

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

void Formbm::mnuspansubfields_Click() { editing->mnuspansubfields_Click(); }

int Formbm::CommitCellEdit(int mode, int showMessages) { return editing->CommitCellEdit(mode, showMessages); }

void Formbm::FinishCellEdit() { editing->FinishCellEdit(); }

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
