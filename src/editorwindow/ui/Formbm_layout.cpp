// The editor window's geometry: placement at its saved or default size, the
// switch to in-grid editing, the resize minimum and the content column, the
// splitter that reveals the field tree, and the saving of the sizes.
#include "editorwindow/editor_window_commands.h"
#include "editorwindow/editor_window_layout.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int kPicJianWidth = 5355;   // the check-report panel, twips
constexpr int kPicJianHeight = 2475;
}  // namespace

int Formbm::DefaultTreeWidthTwips() { return 2400; }

void Formbm::BuildLayout() {
    splitter = findChild<QSplitter*>();
    delete layout();  // the panes' own layout; the splitter and views stay
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Toolbar1);
    v->addWidget(splitter, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    v->addWidget(StatusBar1);

    // The tree starts at its default width beside the grid, the splitter
    // between them wide enough to see and take; a drag may still collapse it.
    splitter->setObjectName(QStringLiteral("Image1"));
    splitter->setChildrenCollapsible(true);
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    splitter->setHandleWidth(std::max(splitter->handleWidth(), 5));
    m_treeTwips = DefaultTreeWidthTwips();
    splitter->setSizes({TwipsToPixels(m_treeTwips), std::max(1, width() - TwipsToPixels(m_treeTwips))});
    HoldSplitter(splitter);
    // Keys from the tree reach the window's Ctrl keys.
    RouteCtrlKeys(tvwdb);

    picJian = new QWidget(fg3);
    picJian->setObjectName(QStringLiteral("picJian"));
    picJian->resize(TwipsToPixels(kPicJianWidth), TwipsToPixels(kPicJianHeight));
    picJian->hide();
    // The panel keeps to the grid's top right corner: the window's resize
    // handler runs before the layout gives the grid its new width, so the
    // grid's own resizes place it again.
    fg3->installEventFilter(this);

    txtmemo = new QPlainTextEdit(this);
    txtmemo->setObjectName(QStringLiteral("txtmemo"));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPointSize(9);
    txtmemo->setFont(memoFont);
    txtmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtmemo->setGeometry(TwipsToPixels(50), TwipsToPixels(450), TwipsToPixels(3315), TwipsToPixels(3885));
    txtmemo->hide();
    txtmemo->installEventFilter(this);
}

bool Formbm::eventFilter(QObject* watched, QEvent* event) {
    // The memo hides itself as soon as another control takes the focus.
    if (watched == txtmemo && event->type() == QEvent::FocusOut) txtmemo->hide();
    if (watched == fg3 && event->type() == QEvent::Resize) PlacePicJian();
    // The window's Ctrl keys from the tree.
    return EditorFrame::eventFilter(watched, event);
}

int Formbm::WindowWidthTwips() const {
    const int px = FrameWidget()->width();
    return px == TwipsToPixels(m_sizeTwips.width) ? m_sizeTwips.width : PixelsToTwips(px);
}

int Formbm::WindowHeightTwips() const {
    const int px = FrameWidget()->height();
    return px == TwipsToPixels(m_sizeTwips.height) ? m_sizeTwips.height : PixelsToTwips(px);
}

int Formbm::TreeWidthTwips() const {
    const QList<int> sizes = splitter->sizes();
    const int px = sizes.value(0);
    return px == TwipsToPixels(m_treeTwips) ? m_treeTwips : PixelsToTwips(px);
}

void Formbm::SetFrameSizeTwips(int widthTwips, int heightTwips) {
    m_sizeTwips = {heightTwips, widthTwips};
    QWidget* frame = FrameWidget();
    if (frame == this) return;  // applied when the window gets its frame
    // A maximized (or minimized) window keeps filling the frame's client
    // area: the size is the one it restores to.
    if (frame->isMaximized() || frame->isMinimized()) return;
    frame->move(0, 0);
    frame->resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
}

void Formbm::showEvent(QShowEvent* event) {
    MdiChildForm::showEvent(event);
    if (m_placed.width == 0) return;
    // The frame places a new child itself: the placed size follows once it
    // has.
    QTimer::singleShot(0, this, [this] {
        if (m_placed.width == 0) return;
        const EditorWindowSize placed = m_placed;
        m_placed = {};
        SetFrameSizeTwips(placed.width, placed.height);
        Resize();
    });
}

void Formbm::PlaceWindow() {
    const ProcessState& s = AppState();
    const EditorWindowSize size = PlacedWindowSize(GetAllSettings(s.str_appname, QStringLiteral("defaultwindowsize")));
    if (FrameWidget() == this) {
        m_placed = size;
        m_sizeTwips = size;
    } else {
        SetFrameSizeTwips(size.width, size.height);
    }

    // The logo: a missing picture leaves the box empty and the placement
    // goes on.
    const QPixmap logo(s.str_apppath + QStringLiteral("ravozo.ico"));
    pic2->setPixmap(logo.isNull() ? QPixmap() : logo.scaled(TwipsToPixels(480), TwipsToPixels(480), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));

    ApplyResourceCaptions();

    ToolButton(QStringLiteral("submit"))->setVisible(true);
    mnuSubmit->setVisible(true);
    MenuItem(QStringLiteral("mnumoduleChg"))->setVisible(true);
    PlacePicJian();
}

void Formbm::mnufullscreen_Click() {
    // In-grid editing: the grid beside the tree at the tree's width (its
    // default until a drag set another); the splitter can move it.
    const int tree = TwipsToPixels(m_treeTwips > 0 ? m_treeTwips : DefaultTreeWidthTwips());
    splitter->setSizes({tree, std::max(1, splitter->width() - tree - splitter->handleWidth())});
    fg3->raise();
    state.flag_gridedit = -1;
    tvwdb->setFocusPolicy(Qt::ClickFocus);
    StatusBar1->show();
    mnufullscreen->setText(QStringLiteral("非全屏编辑"));
    state.grid.SetColWidth(2, 600);
    PlacePicJian();
}

void Formbm::PlacePicJian() {
    const int gridTwips = PixelsToTwips(fg3->width());
    picJian->move(TwipsToPixels(gridTwips - kPicJianWidth - 400), 0);
}

void Formbm::SizeControls(double split) {
    const int tree = SplitTreeWidth(static_cast<int>(split), WindowWidthTwips());
    m_treeTwips = tree;
    m_inResize = true;
    const int total = splitter->width();
    splitter->setSizes({TwipsToPixels(tree), std::max(1, total - TwipsToPixels(tree) - splitter->handleWidth())});
    m_inResize = false;
    PlacePicJian();
}

void Formbm::resizeEvent(QResizeEvent* event) {
    MdiChildForm::resizeEvent(event);
    Resize();
}

void Formbm::Resize() {
    QWidget* frame = FrameWidget();
    if (frame == this || frame->isMinimized() || m_inResize) return;
    // The layout changes nothing of the record: a cell being edited stays
    // open, its editor over the cell where the new widths put it, and a row
    // inserted by an add command still waits for its tag or code.  (Ending
    // the edit here would commit it, with its refusals said, whenever the
    // frame or the window changes size, even while a refusal's box shows.)
    try {
        const EditorWindowSize now{WindowHeightTwips(), WindowWidthTwips()};
        const EditorWindowSize kept = AtLeastMinimumSize(now);
        if (kept.height != now.height || kept.width != now.width) {
            m_inResize = true;
            SetFrameSizeTwips(kept.width, kept.height);
            m_inResize = false;
        }
        FitContentColumn();
        PlacePicJian();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Formbm::FitContentColumn() {
    if (FrameWidget() == this) return;
    QList<int> cols;
    for (int c = 0; c <= 4; ++c) cols << state.grid.ColWidth(c);
    const int width = ContentColumnWidth(WindowWidthTwips(), cols, state.grid.ColWidth(5));
    if (width != state.grid.ColWidth(5)) state.grid.SetColWidth(5, width);
}

void Formbm::mnusavecolwidth_Click() {
    FinishCellEdit();
    try {
        const QString app = AppState().str_appname;
        for (int c = 0; c <= 5; ++c)
            SaveSetting(app, QStringLiteral("defaultcolwidth"), QStringLiteral("col") + QString::number(c),
                        QString::number(state.grid.ColWidth(c)));
        SaveSetting(app, QStringLiteral("defaultwindowsize"), QStringLiteral("height"), QString::number(WindowHeightTwips()));
        SaveSetting(app, QStringLiteral("defaultwindowsize"), QStringLiteral("width"), QString::number(WindowWidthTwips()));
        MsgBox(QStringLiteral("保存完毕"), vbOKOnly, ProductTitle());
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    fg3->setFocus();
}
