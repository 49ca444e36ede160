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
#include <QToolTip>
#include <QTreeView>

RecordGridControl* Formbm::GridControl() const { return qobject_cast<RecordGridControl*>(fg3); }

void Formbm::SetupGridEvents() {
    RecordGridControl* grid = GridControl();
    cellEvents = std::make_unique<CellEvents>(state.grid, state, CellEditVars::Of(state),
                                              [this] { return state.RuleState(); });
    BuildPopupMenu();
    if (!grid) return;
    grid->editable = true;
    gridEventsDetach.grid = grid;
    gridEventsDetach.window = this;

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
    // The editing commands are the window's grid slots (filled by the
    // editing set-up); an empty one says so.
    c.CommitCellEdit = [this](int source, int show) {
        return gridSlots.CommitCellEdit ? gridSlots.CommitCellEdit(source, show) : -1;
    };
    auto slot = [this](std::function<void()> EditorGridSlots::*member, const QString& caption) {
        return [this, member, caption] {
            if (gridSlots.*member) (gridSlots.*member)();
            else SayNotAvailable(caption);
        };
    };
    c.pop_addzd = slot(&EditorGridSlots::AddField, QStringLiteral("增加字段"));
    c.pop_addsubzd = slot(&EditorGridSlots::AddSubfield, QStringLiteral("增加子字段"));
    c.pop_delete = slot(&EditorGridSlots::DeleteRow, QStringLiteral("删除"));
    c.NodeClick = [this](GridNode* node) {
        if (state.nodeClick) state.nodeClick(node);
        else MakeNodeCurrent(state.grid, node);
    };
    // Commands of other parts of the window and of later subsystems.
    c.pop_edit = [this] {
        if (EditorHooks().EditCodedField.Ready()) EditorHooks().EditCodedField(*this);
    };
    c.ResubmitAsUpdate = [this] {
        if (EditorHooks().ResubmitAsUpdate.Ready()) EditorHooks().ResubmitAsUpdate(*this);
    };
    c.mnupy = [this] {
        if (EditorHooks().CreateAllPinyin.Ready()) EditorHooks().CreateAllPinyin(*this);
    };
    c.mnuSubmit = [this] {
        if (EditorHooks().Submit.Ready()) EditorHooks().Submit(*this);
    };
    c.mnusaveas1 = [this] {
        if (auto* save = findChild<QAction*>(QStringLiteral("mnusaveas1"))) save->trigger();
    };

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

Formbm::GridEventsDetach::~GridEventsDetach() {
    if (!grid) return;
    if (auto* g = qobject_cast<RecordGridControl*>(grid.data())) g->editable = false;
    QObject::disconnect(grid, nullptr, window, nullptr);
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
    // Each item runs its command; those of later subsystems say their
    // caption until they are installed.
    auto run = [this](QAction* item, std::function<void()> command) {
        connect(item, &QAction::triggered, this, [command] { command(); });
    };
    auto hook = [this](auto member) {
        return [this, member] {
            const auto& h = EditorHooks().*member;
            if (h.Ready()) h(*this);
        };
    };
    run(pop_addzd, [this] { cellEvents->commands.pop_addzd(); });
    run(pop_addsubzd, [this] { cellEvents->commands.pop_addsubzd(); });
    run(pop_delete, [this] { cellEvents->commands.pop_delete(); });
    run(pop_edit, [this] { cellEvents->commands.pop_edit(); });
    run(pop_controlledvol, hook(&EditorHookTable::ControlledVocabulary));
    run(pop_ReportRecord, hook(&EditorHookTable::ReportRecordProblem));
    run(pop_HelpMarc, hook(&EditorHookTable::HelpMarc));
    run(pop_RDAtoolkit, hook(&EditorHookTable::RdaToolkit));
    auto clip = [this](std::function<void()> EditorGridSlots::*member, const QString& caption) {
        return [this, member, caption] {
            if (gridSlots.*member) (gridSlots.*member)();
            else SayNotAvailable(caption);
        };
    };
    run(pop_cut, clip(&EditorGridSlots::EditCut, QStringLiteral("剪切")));
    run(pop_copy, clip(&EditorGridSlots::EditCopy, QStringLiteral("复制")));
    run(pop_paste, clip(&EditorGridSlots::EditPaste, QStringLiteral("粘贴")));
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
    const QString tip = cellEvents->TooltipText(AppState().str_apppath);
    fg3->setToolTip(tip);
    fg3->viewport()->setToolTip(tip);
    if (RecordGridControl* g = GridControl(); g && g->EditorWidget()) g->EditorWidget()->setToolTip(tip);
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
