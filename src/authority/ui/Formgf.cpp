#include "authority/ui/Formgf.h"

#include "authority/authority_command_registry.h"
#include "authority/authority_files.h"
#include "authority/authority_window_commands.h"

#include "config/ui/config_help.h"
#include "editor/key_codes.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editor/ui/typed_editors.h"
#include "platform/command_registry.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "editorwindow/editor_window_layout.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

int Px(int twips) { return TwipsToPixels(twips); }
int Twips(int px) { return PixelsToTwips(px); }

QString Rgb(quint32 bgr) {
    if (bgr & 0x80000000u) return QStringLiteral("palette(window)");
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

Formgf::Formgf(QWidget* parent)
    : EditorFrame(AuthorityEditorCommands(), parent), editor(std::make_unique<AuthorityEditor>(this)) {
    setObjectName(QStringLiteral("Formgf"));
    setWindowTitle(QStringLiteral("规范窗体"));
    setStyleSheet(QStringLiteral("Formgf { background: #c0c0c0; }"));
    BuildRecordPanes(editor->grid(), tvwdb, fg3);
    BuildMenus();
    BuildToolbar();
    BuildPopupMenu();
    BuildControls();
    BuildCellEditors();
    BuildCommands();
    ConnectViews();
    ShowToolbarImages();
    // The frame's parts: the window list, the splitter's bounds, the Ctrl
    // keys from the tree and the strip's boxes.
    AttachWindowList(Menu(QStringLiteral("mnuWindow")));
    HoldSplitter(splitter);
    for (QWidget* w : std::initializer_list<QWidget*>{tvwdb, maskedbox1, maskedbox2, Combo2}) RouteCtrlKeys(w);
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    BuildUpload();
}

Formgf::~Formgf() {
    StopSettling();
    // Widgets going away with the window raise no editing handlers.
    m_busy = true;
    if (auto* grid = qobject_cast<RecordGridControl*>(fg3)) {
        grid->editable = false;
        disconnect(grid, nullptr, this, nullptr);
    }
    if (tvwdb) disconnect(tvwdb, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Controls and menus

void Formgf::BuildControls() {
    // BuildRecordPanes laid tree and grid side by side in a splitter; the
    // window puts the toolbar above it, the strip above the grid and the
    // status bar below.
    splitter = qobject_cast<QSplitter*>(fg3->parentWidget());
    delete layout();

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(Px(105));

    frame1 = new QWidget;
    frame1->setObjectName(QStringLiteral("frame1"));
    frame1->setAutoFillBackground(true);
    frame1->setStyleSheet(QStringLiteral("#frame1 { background: #c0c0c0; }"));
    auto* strip = new QVBoxLayout(frame1);
    strip->setContentsMargins(4, 4, 4, 4);
    auto* line = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("字段"));
    maskedbox1 = new QLineEdit;
    maskedbox1->setObjectName(QStringLiteral("maskedbox1"));
    maskedbox1->setMaxLength(3);
    maskedbox1->setFixedWidth(Px(600));
    Label3 = new QLabel(QStringLiteral("指示符"));
    Label3->setObjectName(QStringLiteral("Label3"));
    maskedbox2 = new QLineEdit;
    maskedbox2->setObjectName(QStringLiteral("maskedbox2"));
    maskedbox2->setMaxLength(2);
    // The tag and indicator boxes cut what comes to them at their room:
    // never between the two halves of a character.
    maskedbox1->setValidator(new WholeCharacterValidator(maskedbox1));
    maskedbox2->setValidator(new WholeCharacterValidator(maskedbox2));
    maskedbox2->setFixedWidth(Px(600));
    Combo2 = new QComboBox;
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->hide();
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    line->addWidget(Label2);
    line->addWidget(maskedbox1);
    line->addWidget(Label3);
    line->addWidget(maskedbox2);
    line->addWidget(Combo2);
    line->addWidget(Label1, 1);
    m_rtx1Changes = new TrackedTextBox<QTextEdit>;
    rtx1 = m_rtx1Changes;
    rtx1->setObjectName(QStringLiteral("rtx1"));
    rtx1->setFixedHeight(Px(600));
    // Tab leaves the content box for the next control, as in the other
    // boxes: a field's content never takes a tab character.
    rtx1->setTabChangesFocus(true);
    strip->addLayout(line);
    strip->addWidget(rtx1);
    for (QObject* o : {static_cast<QObject*>(Label1), static_cast<QObject*>(Label2), static_cast<QObject*>(Label3),
                       static_cast<QObject*>(maskedbox1), static_cast<QObject*>(maskedbox2), static_cast<QObject*>(rtx1)})
        if (auto* w = qobject_cast<QWidget*>(o)) w->setFont(QFont(QStringLiteral("宋体")));
    // The strip's two captions, "字段" and "指示符" / "子字段", stand out in
    // blue and a size larger than the boxes they name.
    // (A style sheet: the strip's own sheet would override a font given
    // otherwise.)
    for (QLabel* caption : {Label2, Label3})
        caption->setStyleSheet(QStringLiteral("QLabel { color: #0000ff; font-family: \"宋体\"; font-size: 12pt; }"));
    for (QLineEdit* box : {maskedbox1, maskedbox2}) {
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(10.5);
        box->setFont(f);
    }

    // The right side of the splitter: the strip over the grid.
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    splitter->replaceWidget(1, right);
    rightLayout->addWidget(frame1);
    rightLayout->addWidget(fg3, 1);
    // The splitter's bounds are the window's (SizeControls), not the strip's
    // natural width: the grid side may narrow to the last 1500 twips.
    right->setMinimumWidth(1);
    tvwdb->setMinimumWidth(1);
    splitter->setChildrenCollapsible(true);
    splitter->setObjectName(QStringLiteral("Image1"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusPanel1 = new QLabel;
    statusPanel2 = new QLabel;
    statusPanel2->setObjectName(QStringLiteral("statusPanel2"));
    StatusBar1->addWidget(statusPanel1, 1);
    StatusBar1->addWidget(statusPanel2, 2);

    // The logo at the right end of the toolbar.
    auto* spacer = new QWidget(Toolbar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Toolbar1->addWidget(spacer);
    pic2 = new QLabel(Toolbar1);
    pic2->setObjectName(QStringLiteral("pic2"));
    pic2->setFixedSize(Px(435), Px(345));
    const QPixmap logo(AppState().str_apppath + QStringLiteral("ravozo.ico"));
    if (!logo.isNull()) pic2->setPixmap(logo.scaled(pic2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Toolbar1->addWidget(pic2);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Toolbar1);
    v->addWidget(Picture1);
    v->addWidget(splitter, 1);
    v->addWidget(StatusBar1);
}

UserPrompts& Formgf::Prompts() { return ::Prompts(); }

bool Formgf::HasRegisteredCommand(const QString& id) const { return AuthorityCommandRegistry().Has(id); }

void Formgf::RunRegisteredCommand(const QString& id) {
    AuthorityCommandRegistry().Run(id, *static_cast<AuthorityWindowContext*>(this));
}

// ---------------------------------------------------------------------------
// Events of grid and tree

void Formgf::ConnectViews() {
    AuthorityEditor& e = *editor;
    auto* grid = qobject_cast<RecordGridControl*>(fg3);
    if (grid) {
        // The control raises its events only once the window handles them;
        // its own cell editor stays closed (the window's editors edit cells).
        grid->editable = true;
        // The grid closes the editor of a cell whose row goes, folds or is
        // drawn anew.
        connect(grid->adapter(), &RecordGridTableModel::gridEditCellClosed, this, [this] { CloseEditorsOfGoneCell(); });
        // The editors laid over the grid follow their cell as the grid's
        // own editor does.
        connect(grid, &RecordGridControl::CellsMoved, this, [this] {
            if (Pictext) PlaceOpenEditor();
        });
        connect(grid, &RecordGridControl::BeforeEdit, this, [](int, int, int& cancel) { cancel = 1; });
        connect(grid, &RecordGridControl::StartEdit, this, [](int, int, int& cancel) { cancel = 1; });
        connect(grid, &RecordGridControl::Click, this, [&e] { e.GridClick(true); });
        connect(grid, &RecordGridControl::DblClick, this, [&e] { e.events().DblClick(); });
        connect(grid, &RecordGridControl::EnterCell, this, [&e] { e.Fg3EnterCell(); });
        connect(grid, &RecordGridControl::LeaveCell, this, [this, &e] { RunHandler([&e] { e.Fg3LeaveCell(); }); });
        connect(grid, &RecordGridControl::Scroll, this, [this] { CloseEditorsOnScroll(); });
        connect(grid, &RecordGridControl::KeyDown, this, [this, &e](int& keyCode, int shift) {
            // The window's Ctrl keys run from the grid too (the table would
            // take Ctrl+A for selecting every cell).  Up and Down take the
            // strip to another row, as a click does: an add waiting in the
            // strip's boxes is left first -- unless something is typed in
            // them, which no question has asked about yet (a popup took the
            // focus from the box): the add and its typing stay, the rows
            // are not walked.
            if ((keyCode == vk::Up || keyCode == vk::Down) && e.flag_gridedit == 0 && e.flag_newrow == -1) {
                const QString typed = QStringLiteral("1");
                if (e.maskedbox1Tag == typed || e.maskedbox2Tag == typed || e.rtx1Tag == typed) {
                    keyCode = 0;
                    return;
                }
                e.LeaveAddWaitingInStrip();
            }
            e.events().KeyDown(keyCode, shift);
            ShowStrip();
        });
        // A release shows the popup for the current row as it stands: the
        // grid's Click (the strip's focus, the in-grid editor) is the left
        // button's alone.
        connect(grid, &RecordGridControl::MouseUp, this, [this, &e](int button, int, int, int) {
            ShowPopup(e.GridMouseUp(button), QCursor::pos());
        });
    }
    if (auto* tree = qobject_cast<RecordTreeView*>(tvwdb)) {
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels are never edited in place
        connect(tree, &QTreeView::clicked, this, [this, &e](const QModelIndex& i) {
            e.LeaveAddWaitingInStrip();
            e.editing().tvwdb_NodeClick(RecordTreeModel::nodeOf(i));
            ShowStrip();
        });
        connect(tree, &QTreeView::doubleClicked, this, [&e](const QModelIndex&) { e.events().DblClick(); });
        connect(tree, &QTreeView::expanded, this, [&e](const QModelIndex& i) { e.Expand(RecordTreeModel::nodeOf(i)); });
        connect(tree, &QTreeView::collapsed, this,
                [&e](const QModelIndex& i) { e.Collapse(RecordTreeModel::nodeOf(i)); });
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& p) {
            ShowPopup(editor->TreeMouseUp(2), tree->viewport()->mapToGlobal(p));
        });
    }
}

void Formgf::SettleAfterEvent() {
    if (!editor || m_busy) return;
    GiveFocusBackToEditor();
    editor->SettleEdits(editor->grid());
    SettleStripCodeList();
    // The strip shows what the record holds, but what is typed into it.
    editor->SettleStrip();
    const CurrentRowHolder& c = editor->grid().holder;
    const QScopedValueRollback showing(m_showing, true);
    if (maskedbox1->text() != c.maskedbox1) maskedbox1->setText(c.maskedbox1);
    if (maskedbox2->text() != c.maskedbox2) maskedbox2->setText(c.maskedbox2);
    if (m_rtx1Changes->Text() != c.rtx1) m_rtx1Changes->Fill(c.rtx1);
}

void Formgf::GiveFocusBackToEditor() {
    if (!m_focusBackTo) return;
    QWidget* open = m_focusBackTo == txt1 ? static_cast<QWidget*>(Pictext) : Combo1;
    if (open->isHidden() || editor->flag_gridedit != -1) {
        m_focusBackTo.clear();
        return;
    }
    // Once the window shows the editor again and has the focus elsewhere
    // (its grid, as the window system's restore gives it).
    QWidget* focus = QApplication::focusWidget();
    if (!open->isVisible() || !focus || !isAncestorOf(focus) || !isActiveWindow()) return;
    QWidget* back = m_focusBackTo;
    m_focusBackTo.clear();
    // Given back, not arriving: the edit and its changed marker go on.
    back->setFocus(Qt::ActiveWindowFocusReason);
}

void Formgf::SettleStripCodeList() {
    // The strip's code list is the editor of a code being chosen, chosen in
    // while it is dropped down or holds its window's focus.  Once the focus
    // is elsewhere the choice has ended, as when the list loses the focus,
    // even where no focus event said so (a list that dropped down and closed
    // again before the platform made its own window active leaves that
    // hidden window active, and the next click moves the focus in the
    // editor's window without telling the list): the list goes, no code is
    // taken, and the code box shows the row's code.
    if (!Combo2->isVisible() || Combo2->view()->isVisible()) return;
    const QWidget* focus = window()->focusWidget();
    if (focus == Combo2 || focus == Combo2->view()) return;
    RunHandler([this] { editor->Combo2LostFocus(); });
    ShowStrip();
}

void Formgf::ShowPopup(const PopupRequest& request, const QPoint& globalPos) {
    if (request.addFieldEnabled) MenuItem(QStringLiteral("pop_addzd"))->setEnabled(*request.addFieldEnabled);
    if (request.addSubfieldEnabled) MenuItem(QStringLiteral("pop_addsubzd"))->setEnabled(*request.addSubfieldEnabled);
    if (request.editVisible) MenuItem(QStringLiteral("pop_edit"))->setVisible(*request.editVisible);
    if (!request.show || m_inPopup) return;
    m_inPopup = true;
    pop_modify->exec(globalPos);
    m_inPopup = false;
}

void Formgf::ShowStrip() {
    const CurrentRowHolder& c = editor->grid().holder;
    m_showing = true;
    if (maskedbox1->text() != c.maskedbox1) maskedbox1->setText(c.maskedbox1);
    maskedbox1->setEnabled(c.maskedbox1Enabled);
    // The leader's tag is not typed over, in the strip as in the grid.
    maskedbox1->setReadOnly(editor->StripShowsLeaderTag());
    if (maskedbox2->text() != c.maskedbox2) maskedbox2->setText(c.maskedbox2);
    maskedbox2->setEnabled(c.maskedbox2Enabled);
    if (m_rtx1Changes->Text() != c.rtx1) m_rtx1Changes->Fill(c.rtx1);
    // The content box grows with its text; the grid below gives way.
    editor->FitContentBox();
    if (editor->flag_gridedit != -1) rtx1->setFixedHeight(Px(editor->rtx1Height));
    m_showing = false;
    rtx1->setEnabled(c.rtx1Enabled);
    rtx1->setStyleSheet(QStringLiteral("QTextEdit { background: %1; }").arg(Rgb(c.rtx1BackColor)));
    Label1->setText(c.Label1);
    Label3->setText(c.Label3.isEmpty() ? QStringLiteral("指示符") : c.Label3);
    statusPanel2->setText(editor->grid().statusText);
    // The tree selects the current node with the grid's row.
    SelectTreeNode(editor->grid().node_current);
}

// ---------------------------------------------------------------------------
// Layout

void Formgf::SetupWindow() {
    move(0, 0);
    resize(Px(11600), Px(7600));
    setMinimumSize(Px(6000), Px(4000));
    // Captions from the resource strings, where the table has them.
    ApplyResourceCaptions();
    MenuItem(QStringLiteral("mnumodulesave"))->setVisible(false);
    MenuItem(QStringLiteral("mnumodulesaveas"))->setVisible(false);
    MenuItem(QStringLiteral("mnuSubmit"))->setVisible(true);
    MenuItem(QStringLiteral("mnumoduleChg"))->setVisible(true);
    if (QAction* line = SeparatorBefore(QStringLiteral("mnuSubmit"))) line->setVisible(true);
}

void Formgf::SizeControls(int xTwips) {
    xTwips = SplitTreeWidth(xTwips, Twips(this->width()));
    m_splitTwips = xTwips;
    const int left = Px(xTwips);
    splitter->setSizes({left, std::max(0, splitter->width() - left - splitter->handleWidth())});
}

void Formgf::mnufullscreen_Click() {
    AuthorityEditor& e = *editor;
    QAction* item = MenuItem(QStringLiteral("mnufullscreen"));
    // Leaving full-screen editing settles an edit in txt1 (typed: its
    // question; untyped: a field row waiting for its tag goes), and leaves an
    // open code list as a lost focus does: no code is taken and a subfield
    // row still waiting for its code goes.  (Only hidden, the editors kept
    // the focus, and the strip layout showed the waiting row with no node.)
    if (e.flag_gridedit == -1 && (e.txt1Tag == QLatin1String("1") || Pictext->isVisible()))
        RunHandler([&e] { e.Txt1LostFocus(); });
    if (e.flag_gridedit == -1 && Combo1->isVisible()) RunHandler([&e] { e.Combo1LostFocus(); });
    // A field row an add command inserted that still waits for its tag (its
    // editor given up, nothing typed) goes too: the strip layout has no
    // editor for it, and it would stand in the grid with no node.
    if (e.flag_gridedit == -1 && e.flag_newrow == -1) RunHandler([&e] { e.editing().DropWaitingRow(); });
    if (e.flag_gridedit == -1) {
        // The editors over the grid belong to full-screen editing: the
        // strip layout edits in its boxes.  A cancelled question above put
        // the cell's editor back on its cell (as a cancelled click does);
        // hidden, it would keep the focus and take the keys that follow,
        // laying itself over a grid row again at Enter.
        const bool hadFocus = Pictext->isAncestorOf(focusWidget()) || Combo1->isAncestorOf(focusWidget()) ||
                              focusWidget() == Combo1;
        Pictext->hide();
        Combo1->hide();
        if (e.grid().EditorOpen()) e.grid().CloseEditor();
        e.txt1Tag = QStringLiteral("0");
        if (hadFocus) fg3->setFocus(Qt::OtherFocusReason);
    }
    // Entering it settles the strip's typing first: hidden, a box would ask
    // its question only in the grid layout, whose commit reads the grid's
    // edit cell, not the box (确定 showed the typed data in the row while
    // the record's subfield was emptied).
    if (e.flag_gridedit == 0) SettleStripEdits();
    if (e.flag_gridedit == 0) {
        e.flag_gridedit = -1;
        tvwdb->hide();
        frame1->hide();
        tvwdb->setFocusPolicy(Qt::NoFocus);
        statusPanel2->show();
        fg3->setSelectionBehavior(QAbstractItemView::SelectItems);
        item->setText(QStringLiteral("恢复原状"));
        e.grid().SetColWidth(2, 600);
    } else {
        e.flag_gridedit = 0;
        tvwdb->show();
        frame1->show();
        tvwdb->setFocusPolicy(Qt::StrongFocus);
        statusPanel2->hide();
        fg3->setSelectionBehavior(QAbstractItemView::SelectRows);
        item->setText(QStringLiteral("全屏编辑"));
        e.grid().n_rowkind = 0;
        e.str_template.clear();
        e.grid().SetColWidth(2, 500);
        SizeControls(m_splitTwips);
        SelectTreeNode(e.grid().node_current);
    }
}

QString* Formgf::LeaveFocusedStripBox() {
    AuthorityEditor& e = *editor;
    if (e.flag_gridedit != 0) return nullptr;
    const struct {
        QWidget* widget;
        QString& marker;
        void (AuthorityEditor::*leave)();
    } boxes[] = {{maskedbox1, e.maskedbox1Tag, &AuthorityEditor::Maskedbox1LostFocus},
                 {maskedbox2, e.maskedbox2Tag, &AuthorityEditor::Maskedbox2LostFocus},
                 {rtx1, e.rtx1Tag, &AuthorityEditor::Rtx1LostFocus}};
    // Only the box being typed in, which still has the window's focus: a
    // menu, the box's own Ctrl key or hiding the strip ends its edit before
    // any lost focus has asked.  (A marker another box kept from a refusal
    // is its own again when that box next gets the focus.)
    QWidget* focused = focusWidget();
    for (const auto& box : boxes) {
        if (box.widget != focused || box.marker != QLatin1String("1")) continue;
        RunHandler([&e, &box] { (e.*box.leave)(); });
        ShowStrip();
        return &box.marker;
    }
    return nullptr;
}

void Formgf::SettleStripEdits() {
    // Typing its commit refused is given up, as when the strip is left for
    // another row: the box asks nothing more once hidden.
    if (QString* marker = LeaveFocusedStripBox()) *marker = QStringLiteral("0");
    // So is a box's refused typing that the focus has since left: hidden,
    // the strip follows the record again (kept, its marker held the box's
    // text while the grid changed the record, and the strip came back
    // showing a row as it was before).
    editor->ForgetStripTyping();
    // An add waiting in the strip's emptied boxes has no row to stand in
    // once they are hidden: it is left (kept waiting, the grid took a click
    // on a field's code cell for the add's code).
    editor->LeaveAddWaitingInStrip();
}

bool Formgf::LeaveStripEdit() {
    QWidget* box = focusWidget();
    const QString* marker = LeaveFocusedStripBox();
    if (!marker || *marker != QLatin1String("1")) return true;
    // Refused: the box has the focus again for its correction, its typing
    // still counted as typed (the focus given back, not arriving).
    if (box && box->isVisible() && !box->hasFocus()) box->setFocus(Qt::ActiveWindowFocusReason);
    return false;
}

void Formgf::resizeEvent(QResizeEvent* event) {
    MdiChildForm::resizeEvent(event);
    // The layout changes nothing of the record: an in-grid editor that is
    // open stays open over its cell with what was typed, and a row inserted
    // by an add command still waits.  (Closing it here, as a lost focus,
    // asked about the typing and committed it, refusals said, whenever the
    // window changed size.)
    if (Pictext) PlaceOpenEditor();
}

// ---------------------------------------------------------------------------
// Load, reset, closing

void Formgf::Form_Load() {
    ProcessState& s = AppState();
    AuthorityEditor& e = *editor;
    try {
        if (m_request.newAuthorityRecord || m_request.templateEditing) {
            // A new record from the default authority template; a template
            // window asks for its template.
            QString chosen = m_request.templateEditing
                                 ? QString()
                                 : GetSetting(s.str_appname, QStringLiteral("defaultmodule\\gfdefaultmodule"),
                                              QStringLiteral("filename"));
            if (chosen.size() <= 4) {
                const QString t = Message(28);
                auto file = Prompts().OpenFileName(
                    Message(27),
                    QStringLiteral("usmarc%1(*.uml);;cnmarc%1(*.cml);;usmarc unicode %1 (*.umu);;cnmarc unicode%1(*.cmu)")
                        .arg(t),
                    s.str_apppath + QStringLiteral("module"));
                if (!file) {
                    // Cancelled: the window goes at once, without the question.
                    UnloadSelf();
                    return;
                }
                chosen = *file;
            }
            SetupWindow();
            e.LoadTemplate(chosen);
        } else {
            SetupWindow();
            RememberHandedOverAuthorityRecord(m_request.record, m_request.marcType);
            e.LoadRecord(m_request.record.get(), m_request.marcType);
        }
        // Every window starts in full-screen editing.
        e.flag_gridedit = 0;
        mnufullscreen_Click();
        ShowStrip();
    } catch (const std::exception& ex) {
        ShowErrorMessage(ex);
    }
    m_request.record.reset();
}

void Formgf::mnuEditReset_Click() {
    if (MsgBox(Message(35), vbOKCancel, ProductTitle()) != vbOK) return;
    editor->ResetRecord();
    ShowStrip();
}

void Formgf::mnuExit_Click() {
    // This window closes without its question; closing the frame asks every
    // other window, and a Cancel there keeps the program.
    UnloadSelf();
    if (MDIMainForm* f = MainFrame()) f->close();
}

bool Formgf::Form_QueryUnload() {
    // Closing the frame asks every window in turn: each asks over itself.
    BringForward();
    return MsgBox(Message(32), vbOKCancel, ProductTitle()) == vbOK;
}

void Formgf::Form_Unload() { FreeAuthorityEditorSlot(Tag().toInt()); }

// ---------------------------------------------------------------------------
// Typing: the in-grid editors and the strip's boxes

void Formgf::BuildCellEditors() {
    QWidget* over = fg3->viewport();
    Pictext = new QWidget(over);
    Pictext->setObjectName(QStringLiteral("Pictext"));
    Pictext->setAutoFillBackground(true);
    Pictext->hide();
    // Plain text: lines laid out one by one, so placing the editor on a
    // long cell stays quick.
    m_txt1Changes = new TrackedTextBox<QPlainTextEdit>(Pictext);
    txt1 = m_txt1Changes;
    txt1->setObjectName(QStringLiteral("txt1"));
    txt1->setFrameShape(QFrame::NoFrame);
    txt1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txt1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txt1->setTabChangesFocus(false);
    txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txt1->document()->setDocumentMargin(1);
    txt1->move(0, 0);
    Combo1 = new QComboBox(over);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSizeF(11.25);
    Combo1->setFont(listFont);
    Combo1->hide();

    // The editors' own undo would give back text that only looks as it
    // did: theirs is the edit's (UndoTxt1, UndoRtx1).
    txt1->setUndoRedoEnabled(false);
    rtx1->setUndoRedoEnabled(false);
    // The window fills the editor through Fill: a change heard here is the
    // cataloguer's, the editor's own menu's (cut, paste, delete) as a
    // key's, and its commit asks and stores.  Each is taken where it was
    // made.
    m_txt1Changes->SetChangeHandler([this](const LineChange& change, const QString& before,
                                                                 const QString& now) {
        editor->grid().EditorChanged(change, before, now);
        editor->txt1Tag = QStringLiteral("1");
    });
    // A text longer than the cell takes is cut to it once the editor is
    // done with the change; a character outside the basic plane that the
    // cut would split goes whole.
    connect(txt1, &QPlainTextEdit::textChanged, this, [this] {
        RecordGrid& g = editor->grid();
        if (m_txt1MaxLength <= 0 || g.EditText.size() <= m_txt1MaxLength) return;
        int keep = m_txt1MaxLength;
        if (g.EditText.at(keep - 1).isHighSurrogate() && g.EditText.at(keep).isLowSurrogate()) --keep;
        const int over = int(g.EditText.size()) - keep;
        g.EditTyped(keep, over, QString());
        m_txt1Changes->Fill(g.EditText);
        txt1->moveCursor(QTextCursor::End);
    });
    // The code list over the grid edits the cell's letter, as the grid's own
    // code editor does ("|a" gives "a").
    connect(Combo1, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { editor->grid().EditText = t.mid(1); });
    connect(Combo2, &QComboBox::currentTextChanged, this, [this](const QString& t) { editor->grid().holder.Combo2 = t; });
    // A box counts as changed when the cataloguer edits it, not when the
    // window fills it.
    connect(maskedbox1, &QLineEdit::textEdited, this, [this](const QString& t) {
        editor->grid().holder.maskedbox1 = t;
        editor->maskedbox1Tag = QStringLiteral("1");
    });
    connect(maskedbox2, &QLineEdit::textEdited, this, [this](const QString& t) {
        editor->grid().holder.maskedbox2 = t;
        editor->maskedbox2Tag = QStringLiteral("1");
    });
    m_rtx1Changes->SetChangeHandler([this](const LineChange& change, const QString& before,
                                                                 const QString& now) {
        if (m_showing) return;
        CurrentRowHolder& h = editor->grid().holder;
        if (change.IsNull() || h.rtx1 != before) {
            h.rtx1 = now;
        } else {
            editor->grid().StripTyped(change.position, change.removed, change.inserted);
        }
        editor->rtx1Tag = QStringLiteral("1");
    });
    for (QObject* o : std::initializer_list<QObject*>{txt1, Combo1, Combo1->view(), maskedbox1, maskedbox2, Combo2,
                                                      Combo2->view(), rtx1, Pictext, txt1->viewport(), rtx1->viewport()})
        o->installEventFilter(this);
}

void Formgf::RunHandler(const std::function<void()>& handler) {
    const bool was = m_busy;
    m_busy = true;
    try {
        // The controls already hold what was typed (each box's edit signal
        // copies it): a handler may change them before the window shows them
        // again, so they are never read back from the widgets here.
        handler();
    } catch (const std::exception& ex) {
        ShowErrorMessage(ex);
    }
    m_busy = was;
}

void Formgf::CloseEditorsOnScroll() {
    // Scrolling closes the open in-grid editor as if it had lost the focus.
    if (editor->flag_gridedit != -1 || m_busy) return;
    if (Pictext->isVisible()) RunHandler([this] { editor->Txt1LostFocus(); });
    else if (Combo1->isVisible()) RunHandler([this] { editor->Combo1LostFocus(); });
}

namespace {

// The table index of a grid cell; invalid when the row is folded.
QModelIndex GridCellIndex(QTableView* grid, int row, int col) {
    const auto* view = qobject_cast<RecordGridView*>(grid);
    return view ? view->GridIndex(row, col) : QModelIndex();
}

}  // namespace

void Formgf::ShowTextEditor(int row, int col, int maxLength, const QString& text) {
    // Bringing the cell into view scrolls the grid: that closes no editor.
    const QScopedValueRollback busy(m_busy, true);
    const QModelIndex index = GridCellIndex(fg3, row, col);
    fg3->scrollTo(index);
    const QRect cell = fg3->visualRect(index);
    Combo1->hide();
    PlaceTextEditorOver(cell);
    // The editor belongs to this cell: it closes with its row.
    editor->grid().OpenEditorOn(row, col);
    m_txt1MaxLength = maxLength;
    m_txt1Changes->SetMaxLength(maxLength);
    // Over the leader's tag the editor is read-only: keys are discarded
    // before they reach it, and so are text dropped or pasted there (the
    // X selection, its own menu) and an input method's commit, which would
    // otherwise stand in the editor and be given up on Enter unsaid.
    txt1->setReadOnly(editor->CellIsLeaderTag(row, col));
    {
        const QSignalBlocker block(txt1);
        m_txt1Changes->Fill(text);
    }
    editor->grid().EditText = text;
    // The typing starts from what the cell shows, each character standing
    // for what the cell's does.
    editor->grid().StartTyping();
    // A tag or indicator cell is overtyped; content is continued.
    if (col == 5) {
        txt1->moveCursor(QTextCursor::End);
    } else {
        txt1->selectAll();
    }
    Pictext->raise();
    Pictext->show();
    txt1->setFocus(Qt::OtherFocusReason);
}

void Formgf::PlaceTextEditorOver(const QRect& cell) {
    Pictext->setGeometry(cell.left(), cell.top(), std::max(1, cell.width() - Px(20)), std::max(1, cell.height() - Px(20)));
    txt1->setGeometry(0, 0, std::max(1, Pictext->width() - Px(40)), std::max(1, Pictext->height() - Px(40)));
}

void Formgf::PlaceCodeListOver(const QRect& cell) {
    Combo1->setGeometry(cell.left(), cell.top(), std::max(Px(600), cell.width() - Px(20)), Combo1->sizeHint().height());
}

void Formgf::PlaceOpenEditor() {
    if (editor->flag_gridedit != -1) return;
    const bool text = Pictext->isVisible();
    if (!text && !Combo1->isVisible()) return;
    const RecordGrid& g = editor->grid();
    // Over the cell it belongs to, wherever that row now stands.
    const bool own = g.EditorRow() >= 1;
    const int row = own ? g.EditorRow() : g.n_editrow;
    const int col = own ? g.EditorCol() : (text ? g.n_editcol : 4);
    const QRect cell = fg3->visualRect(GridCellIndex(fg3, row, col));
    if (text) PlaceTextEditorOver(cell);
    else PlaceCodeListOver(cell);
}

void Formgf::FocusTextEditor() {
    // Shown again for its correction: it belongs to the edit cell.
    RecordGrid& g = editor->grid();
    if (!g.EditorOpen() && g.n_editrow >= 1 && g.n_editrow < g.Rows()) g.OpenEditorOn(g.n_editrow, g.n_editcol);
    Pictext->show();
    txt1->setFocus(Qt::OtherFocusReason);
}

void Formgf::HideTextEditor() {
    if (!Pictext->isVisible()) return;
    const bool had = txt1->hasFocus();
    Pictext->hide();
    if (editor->grid().EditorOpen()) editor->grid().CloseEditor();
    if (had) fg3->setFocus(Qt::OtherFocusReason);
}

void Formgf::CloseEditorsOfGoneCell() {
    if (!Pictext->isVisible() && !Combo1->isVisible()) return;
    // The cell the editor belonged to is gone, folded or drawn anew: the
    // edit ends there, given up, and no handler of a lost focus commits it
    // into another row.
    const QScopedValueRollback busy(m_busy, true);
    const bool had = txt1->hasFocus() || Combo1->hasFocus() || (Combo1->view() && Combo1->view()->hasFocus());
    if (Combo1->view()->isVisible()) Combo1->hidePopup();
    Combo1->hide();
    Pictext->hide();
    editor->txt1Tag = QStringLiteral("0");
    if (had) fg3->setFocus(Qt::OtherFocusReason);
}

bool Formgf::TextEditorVisible() const { return Pictext->isVisible(); }

void Formgf::ShowCodeList(int row) {
    const QScopedValueRollback busy(m_busy, true);
    const QModelIndex index = GridCellIndex(fg3, row, 4);
    fg3->scrollTo(index);
    const QRect cell = fg3->visualRect(index);
    HideTextEditor();
    PlaceCodeListOver(cell);
    editor->grid().OpenEditorOn(row, 4);
    // The list over this cell never shows the choice of the list shown
    // before it (the last code of an added row's list): until its codes
    // are filled in as it takes the focus, it shows none.
    {
        const QSignalBlocker block(Combo1);
        Combo1->setCurrentIndex(-1);
    }
    editor->grid().EditText.clear();
    Combo1->raise();
    Combo1->show();
    if (Combo1->hasFocus()) editor->Combo1GotFocus();
    else Combo1->setFocus(Qt::OtherFocusReason);
}

void Formgf::FillCodeList(const QStringList& codes) {
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    Combo1->addItems(codes);
    Combo1->setCurrentIndex(-1);
    editor->grid().EditText.clear();
    Combo1->showPopup();
}

void Formgf::HideCodeList() {
    if (Combo1->view()->isVisible()) Combo1->hidePopup();
    const bool had = Combo1->hasFocus();
    Combo1->hide();
    if (editor->grid().EditorOpen()) editor->grid().CloseEditor();
    if (had) fg3->setFocus(Qt::OtherFocusReason);
}

bool Formgf::CodeListVisible() const { return Combo1->isVisible(); }

void Formgf::FocusStrip(StripBox box) {
    switch (box) {
    case StripBox::Tag: maskedbox1->setFocus(Qt::OtherFocusReason); break;
    case StripBox::Indicators:
        // A subfield add from the box itself (its Ctrl+S) makes it the new
        // subfield's code box while it keeps the focus: no focus-in comes to
        // put the code list in its place, so it is put there now, and no key
        // is typed into the box.
        if (maskedbox2->hasFocus() && editor->StripShowsCodeBox()) {
            RunHandler([this] { editor->Maskedbox2GotFocus(); });
            break;
        }
        maskedbox2->setFocus(Qt::OtherFocusReason);
        break;
    case StripBox::CodeList: Combo2->setFocus(Qt::OtherFocusReason); break;
    case StripBox::Content:
        // The box is enabled by the row just selected: shown first.
        ShowStrip();
        if (rtx1->isVisible()) rtx1->setFocus(Qt::OtherFocusReason);
        break;
    case StripBox::Tree: tvwdb->setFocus(Qt::OtherFocusReason); break;
    }
}

void Formgf::ShowStripCodeList(bool shown) {
    if (!shown && Combo2->view()->isVisible()) Combo2->hidePopup();
    Combo2->setVisible(shown);
    maskedbox2->setVisible(!shown);
}

void Formgf::FillStripCodeList(const QStringList& codes) {
    const QSignalBlocker block(Combo2);
    Combo2->clear();
    Combo2->addItems(codes);
    Combo2->setCurrentIndex(-1);
    editor->grid().holder.Combo2.clear();
    Combo2->showPopup();
}

// ---------------------------------------------------------------------------
// The grid and the tree as the editing logic sees them

void Formgf::MoveCursor(int row, int col) {
    if (auto* gc = qobject_cast<RecordGridControl*>(fg3)) gc->MoveCursorTo(row, col);
    else editor->grid().SetCursor(row, col);
}

// The window's cell editors are its own, laid over the grid: placing them
// sizes the edited row and opens the one of the edited column.
void Formgf::ReopenCellEditor() { editor->PlaceCellEditor(); }
void Formgf::AdjustCurrentRowHeight() { editor->PlaceCellEditor(); }

void Formgf::ScrollRowToTop(int row) {
    if (auto* view = qobject_cast<RecordGridView*>(fg3))
        view->scrollTo(view->GridIndex(row, 0), QAbstractItemView::PositionAtTop);
}

void Formgf::FocusGrid() { fg3->setFocus(); }

void Formgf::ProcessEvents() { QApplication::processEvents(); }

void Formgf::SelectTreeNode(GridNode* node) {
    if (auto* tree = qobject_cast<RecordTreeView*>(tvwdb)) tree->ShowNode(node);
}

// The grid's own cell editor stays closed: nothing is pending in the grid.
int Formgf::CommitCellEdit(int /*source*/, int /*show*/) { return -1; }
void Formgf::LeaveCell() {}

void Formgf::FinishCellEdit() {
    // The open text editor is left (its question and commit); the open code
    // list is closed (leaving it commits no code).  Left open, the list
    // stood where its row had been once the command moved the rows.
    if (TextEditorVisible()) RunHandler([this] { editor->Txt1LostFocus(); });
    else if (CodeListVisible()) RunHandler([this] { editor->Combo1LostFocus(); });
}

void Formgf::ClickNode(GridNode* node) { editor->editing().tvwdb_NodeClick(node); }

void Formgf::EnableAddField(bool on) {
    if (QAction* a = MenuItem(QStringLiteral("mnuEditInsertWord"))) a->setEnabled(on);
}

bool Formgf::TakeListChoice(QComboBox* box, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) return false;
    const QModelIndex chosen = box->view()->currentIndex();
    if (chosen.isValid()) box->setCurrentIndex(chosen.row());
    box->hidePopup();
    int ascii = vk::Return;
    if (box == Combo1) RunHandler([this, &ascii] { editor->Combo1KeyPress(ascii); });
    else RunHandler([this, &ascii] { editor->Combo2KeyPress(ascii); });
    ShowStrip();
    return true;
}

bool Formgf::eventFilter(QObject* watched, QEvent* event) {
    // The window's Ctrl keys from the tree and the strip's boxes come first.
    if (EditorFrame::eventFilter(watched, event)) return true;
    if (watched == Combo1->view()) return TakeListChoice(Combo1, event);
    if (watched == Combo2->view()) return TakeListChoice(Combo2, event);
    if (watched == Pictext) return KeepPressOnTextEditor(event);
    if ((watched == txt1->viewport() || watched == rtx1->viewport()) && event->type() == QEvent::ContextMenu)
        return ShowBoxMenu(watched, event);
    // A drop goes into a box as typing does: the box takes the focus first,
    // so the text it brings counts as an edit of the box.  Taken without the
    // focus, the next click into the box began its edit anew and the dropped
    // text was given up when the row was left.
    if (event->type() == QEvent::Drop) {
        QWidget* box = nullptr;
        if (watched == rtx1 || watched == rtx1->viewport()) box = rtx1;
        else if (watched == txt1 || watched == txt1->viewport()) box = txt1;
        if (box && box->isEnabled() && !box->hasFocus()) {
            box->setFocus(Qt::MouseFocusReason);
            // The box the focus left refused what was typed into it and
            // keeps the focus for its correction: the drop is refused as
            // a click into the box would be, and nothing goes in unheard.
            if (!box->hasFocus()) {
                static_cast<QDropEvent*>(event)->ignore();
                return true;
            }
        }
    }
    if (watched == txt1 || watched == Combo1) return FilterCellEditors(watched, event);
    if (watched == maskedbox1 || watched == maskedbox2 || watched == Combo2 || watched == rtx1)
        return FilterStrip(watched, event);
    return false;
}

namespace {

// A focus change the handlers do not see: a popup list, a message box or a
// menu borrowing the focus and giving it back.
bool IsBorrowedFocus(QEvent* event) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
           QApplication::activeModalWidget() != nullptr;
}

}  // namespace

bool Formgf::KeepPressOnTextEditor(QEvent* event) {
    // The text editor takes the left button alone; the other buttons' press,
    // release and double click it leaves pass to its panel, which keeps
    // them: passed on to the grid under it, the press gave the grid the
    // focus, the edit neither left nor going on (the keys typed next went
    // to the grid, whose Enter drew the cell anew over the typing, nothing
    // stored and nothing said).  The right button still opens the editor's
    // own menu.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) return false;
    event->accept();
    return true;
}

bool Formgf::FilterCellEditors(QObject* watched, QEvent* event) {
    AuthorityEditor& e = *editor;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // In the text editor its own Ctrl bindings win over the window's.
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == txt1 && (ke->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
        return false;
    }
    if (type == QEvent::FocusIn) {
        // Back in an editor its window hid (the window system's restore
        // gives it back, or the window does): its edit goes on, typed.
        const bool back = m_focusBackTo == watched;
        m_focusBackTo.clear();
        if (back) return false;
        // The editor opened by a handler arrives at its cell.  The focus a
        // box or a menu hands back while a handler still runs does not: a
        // question about the typing ("是否保存已修改内容") gives the editor
        // the focus back as it closes, under a window manager before its
        // answer reaches the handler, and an arrival there counted the
        // typing as untyped, so 确定 stored nothing.
        if (m_busy && watched == txt1) {
            if (!IsBorrowedFocus(event)) e.Txt1GotFocus();
            return false;
        }
        if (IsBorrowedFocus(event)) return false;
        if (watched == txt1) RunHandler([&e] { e.Txt1GotFocus(); });
        else RunHandler([&e] { e.Combo1GotFocus(); });
        return false;
    }
    if (type == QEvent::FocusOut) {
        // An editor whose window is hidden under it (a window-state change,
        // another window opened over a maximised one) keeps its edit; it
        // takes the focus back once its window shows it again.
        auto* open = static_cast<QWidget*>(watched == txt1 ? static_cast<QWidget*>(Pictext) : Combo1);
        if (!open->isHidden() && !open->isVisible()) {
            m_focusBackTo = static_cast<QWidget*>(watched);
            return false;
        }
        if (m_busy || IsBorrowedFocus(event)) return false;
        // A right click on the grid opens the popup for the edit as it
        // stands: the focus its press gives the grid comes back to the
        // editor (RecordGridControl), the edit is not left.
        if (QApplication::focusWidget() == fg3 && RecordGridControl::PopupPressDown()) return false;
        if (watched == txt1 && Pictext->isVisible()) RunHandler([&e] { e.Txt1LostFocus(); });
        else if (watched == Combo1 && Combo1->isVisible()) RunHandler([&e] { e.Combo1LostFocus(); });
        ShowStrip();
        return false;
    }
    if (type == QEvent::InputMethod && watched == txt1) {
        // Text an input method commits is typed text like a key's.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty()) return false;
        int code = vk::ProcessKey;
        RunHandler([&e, &code] { e.events().KeyDownEdit(e.grid().n_editrow, e.grid().n_editcol, code, 0); });
        return code == 0;
    }
    if (type != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // Enter in the code list takes the chosen code; so does Tab, which
    // leaves the list for the same row's content, once a code is chosen
    // (moving on, it gave the chosen code up unasked).
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    const bool tab = (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
                     !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e.grid().EditText.isEmpty();
    if (watched == Combo1 && (enter || tab)) {
        int ascii = vk::Return;
        RunHandler([&e, &ascii] { e.Combo1KeyPress(ascii); });
        ShowStrip();
        return true;
    }
    // A key that moves off the code list takes the chosen code first, as
    // Enter and Tab do (moving on, it gave the code up unasked); the move
    // goes on from the row the code went to.
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool movesOff = ((ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && !(mods & Qt::ControlModifier)) ||
                          (ke->key() == Qt::Key_Right && mods == Qt::AltModifier);
    if (watched == Combo1 && movesOff) RunHandler([&e] { e.Combo1TakeChoiceBeforeMove(); });
    // The other keys of both editors are the grid's cell-editor keys.
    const VirtualKey v = VirtualKeyOf(ke->key(), ke->modifiers(), false, ke->text());
    int code = v.keyCode;
    RunHandler([&e, &code, &v] { e.events().KeyDownEdit(e.grid().n_editrow, e.grid().n_editcol, code, v.shift); });
    if (code != 0 && watched == txt1 && (ke->matches(QKeySequence::Undo) || ke->matches(QKeySequence::Redo))) {
        UndoTxt1(ke->matches(QKeySequence::Redo));
        code = 0;
    }
    ShowStrip();
    return code == 0;
}

bool Formgf::FilterStrip(QObject* watched, QEvent* event) {
    AuthorityEditor& e = *editor;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == rtx1 && (ke->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
        return false;
    }
    if (type == QEvent::FocusIn) {
        // In full-screen editing the strip is hidden: a box of it given the
        // focus (the window activated again after its editor closed, which
        // hands the focus to the first box in the chain) would take keys no
        // one sees, so the focus goes to the grid, and the box's handlers
        // do not run.
        if (e.flag_gridedit == -1 && frame1->isHidden()) {
            const QScopedValueRollback busy(m_busy, true);
            fg3->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The code box of a subfield row is never typed into: its code list
        // takes its place, also when the box gets the focus back from a
        // question that came up as it was clicked.
        const bool codeBox = watched == maskedbox2 && e.StripShowsCodeBox() &&
                             !QApplication::activeModalWidget();
        if (IsBorrowedFocus(event) && !codeBox) return false;
        if (watched == maskedbox1) RunHandler([&e] { e.Maskedbox1GotFocus(); });
        else if (watched == maskedbox2) RunHandler([&e] { e.Maskedbox2GotFocus(); });
        else if (watched == Combo2) RunHandler([&e] { e.Combo2GotFocus(); });
        else RunHandler([&e] { e.Rtx1GotFocus(); });
        return false;
    }
    if (type == QEvent::FocusOut) {
        if (m_busy || IsBorrowedFocus(event)) return false;
        if (watched == maskedbox1) RunHandler([&e] { e.Maskedbox1LostFocus(); });
        else if (watched == maskedbox2) RunHandler([&e] { e.Maskedbox2LostFocus(); });
        else if (watched == Combo2) RunHandler([&e] { e.Combo2LostFocus(); });
        else RunHandler([&e] { e.Rtx1LostFocus(); });
        ShowStrip();
        return false;
    }
    if (type == QEvent::InputMethod && watched == maskedbox1) {
        // The tag box takes digits alone, from the input method as from the
        // keys: other characters committed are discarded.
        // The leader's tag box (read-only) takes none.
        if (e.StripShowsLeaderTag()) return true;
        const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        QString digits;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
        if (digits.size() == text.size()) return false;
        // The digits alone are committed, and what the input method showed
        // meanwhile goes.
        QInputMethodEvent kept;
        kept.setCommitString(digits);
        QCoreApplication::sendEvent(maskedbox1, &kept);
        return true;
    }
    if (type == QEvent::InputMethod && watched == rtx1) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty()) return false;
        int code = vk::ProcessKey;
        RunHandler([&e, &code] { e.Rtx1KeyDown(code, 0); });
        return code == 0;
    }
    if (type != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (watched == rtx1) {
        const VirtualKey v = VirtualKeyOf(ke->key(), ke->modifiers(), false, ke->text());
        int code = v.keyCode;
        RunHandler([&e, &code, &v] { e.Rtx1KeyDown(code, v.shift); });
        if (code != 0 && (ke->matches(QKeySequence::Undo) || ke->matches(QKeySequence::Redo))) {
            UndoRtx1(ke->matches(QKeySequence::Redo));
            code = 0;
        }
        ShowStrip();
        return code == 0;
    }
    int ascii = KeyAsciiOf(ke->key(), ke->text());
    if (ke->key() == Qt::Key_Enter) ascii = vk::Return;
    if (ascii == 0) return false;
    if (watched == maskedbox1) RunHandler([&e, &ascii] { e.Maskedbox1KeyPress(ascii); });
    else if (watched == maskedbox2) RunHandler([&e, &ascii] { e.Maskedbox2KeyPress(ascii); });
    else RunHandler([&e, &ascii] { e.Combo2KeyPress(ascii); });
    if (ascii == vk::Return || ascii == 0) ShowStrip();
    return ascii == 0;
}

// ---------------------------------------------------------------------------
// The text boxes' undo and redo, and their own menu

void Formgf::UndoTxt1(bool redo) {
    RecordGrid& g = editor->grid();
    TypedText& typed = g.Edit().typed;
    if (typed.IsNull() || typed.Shown() != g.EditText || !(redo ? typed.Redo() : typed.Undo())) return;
    g.EditText = typed.Shown();
    m_txt1Changes->Fill(g.EditText);
    QTextCursor cursor = txt1->textCursor();
    cursor.setPosition(std::min(typed.Caret(), int(txt1->document()->characterCount()) - 1));
    txt1->setTextCursor(cursor);
    // Given back by the cataloguer: an edit of the cell as a key's.
    editor->txt1Tag = QStringLiteral("1");
}

void Formgf::UndoRtx1(bool redo) {
    CurrentRowHolder& h = editor->grid().holder;
    TypedText& typed = h.rtx1Typed;
    if (typed.IsNull() || typed.Shown() != h.rtx1 || !(redo ? typed.Redo() : typed.Undo())) return;
    h.rtx1 = typed.Shown();
    {
        const QScopedValueRollback showing(m_showing, true);
        m_rtx1Changes->Fill(h.rtx1);
    }
    QTextCursor cursor = rtx1->textCursor();
    cursor.setPosition(std::min(typed.Caret(), int(rtx1->document()->characterCount()) - 1));
    rtx1->setTextCursor(cursor);
    editor->rtx1Tag = QStringLiteral("1");
}

bool Formgf::ShowBoxMenu(QObject* watched, QEvent* event) {
    const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
    const bool content = watched == rtx1->viewport();
    const QPoint local = content ? rtx1->viewport()->mapFromGlobal(at) : txt1->viewport()->mapFromGlobal(at);
    const QPointer<QMenu> menu = content ? rtx1->createStandardContextMenu(local) : txt1->createStandardContextMenu(local);
    RecordGrid& g = editor->grid();
    const TypedText& typed = content ? g.holder.rtx1Typed : g.Edit().typed;
    const bool follows = !typed.IsNull() && typed.Shown() == (content ? g.holder.rtx1 : g.EditText);
    RouteMenuUndo(MenuUndoAction(menu, false), MenuRedoAction(menu, false), follows && typed.CanUndo(),
                  follows && typed.CanRedo(), [this, content] { content ? UndoRtx1(false) : UndoTxt1(false); },
                  [this, content] { content ? UndoRtx1(true) : UndoTxt1(true); });
    DropKeysKeptFromEditor(menu, WindowKeepsKey);
    menu->exec(at);
    delete menu;
    return true;
}
