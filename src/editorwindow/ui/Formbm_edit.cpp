// The editor window's editing commands: each forwards to the editing core
// (EditorEditing) and shows what it decided.
#include "editorwindow/ui/Formbm.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/editor_command_registry.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QTableView>
#include <QTreeView>

void Formbm::SetupEditingCommands() {
    editing = std::make_unique<EditorEditing>(state.grid, state, this);

    // The fold switch carries a check mark; it starts on.
    if (QAction* span = MenuItem(QStringLiteral("mnuspansubfields"))) {
        span->setCheckable(true);
        span->setChecked(true);
    }
    // The special-character commands act only while a content cell is
    // edited; with no registered sets, or no picker registered, they stay
    // hidden (once the load step has set them up).
    specialCharsOffered = HasSpecialCharSets() && static_cast<bool>(EditorServices().pickSpecialChar);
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

// ---- The editing core's view of the window.

void Formbm::EnableAddField(bool on) {
    if (QAction* a = MenuItem(QStringLiteral("mnuEditInsertWord"))) a->setEnabled(on);
}

void Formbm::CheckSpanSwitch(bool on) {
    if (QAction* a = MenuItem(QStringLiteral("mnuspansubfields"))) a->setChecked(on);
}

bool Formbm::PickSpecialChar(SpecialCharRequest& r) {
    const auto& pick = EditorServices().pickSpecialChar;
    if (!pick) return false;
    // The open editor's own text and caret.
    if (RecordGridControl* gc = GridControl(); gc && gc->EditorVisible()) {
        r.sourceText = gc->EditText();
        r.sourceSelStart = gc->EditSelStart();
        r.sourceStands = state.grid.EditText == r.sourceText ? state.grid.EditFormOfEdit() : QString();
    }
    const std::optional<SpecialCharChoice> c = pick(this, r.Ranges, r.sourceText, r.sourceSelStart, r.sourceStands);
    if (!c) return false;
    r.FormType = c->FormType;
    r.ReturnString = c->ReturnString;
    r.ReturnPos = c->ReturnPos;
    r.ReturnStands = c->ReturnStands;
    return true;
}

void Formbm::AddPinyinSubfield(const QString& tag, const QString& code, int mode) {
    if (const auto& add = EditorServices().addPinyinSubfield) add(*this, tag, code, mode);
}

void Formbm::CreateDependentFields(int row, const QString& flag) {
    if (const auto& create = EditorServices().createDependentFields) create(*this, row, flag);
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
