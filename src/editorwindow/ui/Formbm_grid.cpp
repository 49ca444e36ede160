// The record grid's event handlers of the editor window: each forwards to
// the grid logic (CellEvents) and shows what it decided.
#include "editorwindow/ui/Formbm.h"

#include "editor/field_edits.h"
#include "editor/ui/record_grid_control.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QRegularExpression>
#include <QToolTip>
#include <QTreeView>

RecordGridControl* Formbm::GridControl() const { return qobject_cast<RecordGridControl*>(fg3); }

void Formbm::NotYetAvailable(const QString& caption) {
    QString name = caption;
    name.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    name.remove(QLatin1Char('&'));
    MsgBox(name + QStringLiteral("尚不可用。"), vbOKOnly);
}

void Formbm::SetupGridEvents() {
    RecordGridControl* grid = GridControl();
    EditorFormState& s = state;
    cellEvents = std::make_unique<CellEvents>(
        s.grid, s,
        CellEditVars{s.str_celltext, s.flag_editing, s.flag_gridedit, s.flag_spansubfields, s.n_authoritykind,
                     s.n_authorityocc, s.str_authoritytag, s.n_newrow},
        [this] { return state.RuleState(); });
    BuildPopupMenu();
    if (!grid) return;
    grid->editable = true;

    CellCommands& c = cellEvents->commands;
    c.MoveCursor = [grid](int row, int col) { grid->MoveCursorTo(row, col); };
    c.ReopenEditor = [grid] { grid->EditCell(); };
    c.ProcessEvents = [] { QApplication::processEvents(); };
    c.ShowNode = [this](GridNode* node) {
        auto* tree = qobject_cast<RecordTreeView*>(tvwdb);
        if (!tree) return;
        const QModelIndex i = tree->adapter()->indexOf(node);
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        tree->setCurrentIndex(i);
        tree->scrollTo(i);
    };
    c.pop_edit = [this] { NotYetAvailable(pop_edit->text()); };
    c.ResubmitAsUpdate = [] { MsgBox(QStringLiteral("Ctrl+F尚不可用。"), vbOKOnly); };
    c.mnupy = [] { MsgBox(QStringLiteral("Ctrl+P尚不可用。"), vbOKOnly); };
    c.mnuSubmit = [] { MsgBox(QStringLiteral("Ctrl+T尚不可用。"), vbOKOnly); };

    connect(grid, &RecordGridControl::EnterCell, this, &Formbm::fg3_EnterCell);
    connect(grid, &RecordGridControl::BeforeEdit, this, &Formbm::fg3_BeforeEdit);
    connect(grid, &RecordGridControl::StartEdit, this, &Formbm::fg3_StartEdit);
    connect(grid, &RecordGridControl::ChangeEdit, this, &Formbm::fg3_ChangeEdit);
    connect(grid, &RecordGridControl::KeyDownEdit, this, &Formbm::fg3_KeyDownEdit);
    connect(grid, &RecordGridControl::KeyPressEdit, this, &Formbm::fg3_KeyPressEdit);
    connect(grid, &RecordGridControl::AfterEdit, this, &Formbm::fg3_AfterEdit);
    connect(grid, &RecordGridControl::BeforeRowColChange, this, &Formbm::fg3_BeforeRowColChange);
    connect(grid, &RecordGridControl::LeaveCell, this, &Formbm::fg3_LeaveCell);
    connect(grid, &RecordGridControl::Click, this, &Formbm::fg3_Click);
    connect(grid, &RecordGridControl::DblClick, this, &Formbm::fg3_DblClick);
    connect(grid, &RecordGridControl::KeyDown, this, &Formbm::fg3_KeyDown);
    connect(grid, &RecordGridControl::MouseMove, this, &Formbm::fg3_MouseMove);
    connect(grid, &RecordGridControl::MouseUp, this, &Formbm::fg3_MouseUp);
    connect(grid, &RecordGridControl::LostFocus, this, &Formbm::fg3_LostFocus);
}

void Formbm::BuildPopupMenu() {
    pop_modify = new QMenu(this);
    pop_modify->setObjectName(QStringLiteral("pop_modify"));
    auto add = [this](QAction*& item, const char* name, const QString& caption) {
        item = pop_modify->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
    };
    auto separator = [this](QAction*& item, const char* name) {
        item = pop_modify->addSeparator();
        item->setObjectName(QString::fromLatin1(name));
    };
    add(pop_addzd, "pop_addzd", QStringLiteral("增加字段(&A)"));
    add(pop_addsubzd, "pop_addsubzd", QStringLiteral("增加子字段(&S)"));
    add(pop_delete, "pop_delete", QStringLiteral("删除(&D)"));
    add(pop_edit, "pop_edit", QStringLiteral("编辑(&E)"));
    add(pop_controlledvol, "pop_controlledvol", QStringLiteral("受控词表(&V)"));
    add(pop_ReportRecord, "pop_ReportRecord", QStringLiteral("著录问题(&R)"));
    add(pop_HelpMarc, "pop_HelpMarc", QStringLiteral("MARC21官方网站"));
    add(pop_RDAtoolkit, "pop_RDAtoolkit", QStringLiteral("RDA TOOLkit"));
    separator(pop_line, "pop_line");
    add(pop_cut, "pop_cut", QStringLiteral("剪切(&T)"));
    add(pop_copy, "pop_copy", QStringLiteral("复制(&C)"));
    add(pop_paste, "pop_paste", QStringLiteral("粘贴(&P)"));
    separator(pop_line24, "pop_line24");
    add(pop_restore, "pop_restore", QStringLiteral("恢复原记录"));
    // Commands of later parts say their caption until they are installed.
    for (QAction* later : {pop_edit, pop_controlledvol, pop_ReportRecord, pop_HelpMarc, pop_RDAtoolkit})
        connect(later, &QAction::triggered, this, [this, later] { NotYetAvailable(later->text()); });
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
    fg3->setToolTip(cellEvents->TooltipText(AppState().str_apppath));
}

void Formbm::fg3_MouseUp(int button, int /*shift*/, int /*x*/, int /*y*/) {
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

void Formbm::fg3_LostFocus() { cellEvents->LeaveCell(); }
