#include "shell/ui/MDIMainForm.h"

#include "config/ui/Formset.h"
#include "config/ui/frmDbhost.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "shell/ui/mdi_child_form.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace {
MDIMainForm* g_frame = nullptr;

QAction* AddItem(QMenu* menu, const char* name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QMenu* NewMenu(QWidget* owner, const char* name) {
    auto* m = new QMenu(owner);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}
}  // namespace

MDIMainForm* MainFrame() { return g_frame; }

QString MDIMainForm::FrameCaption() { return FrameCaptionText(); }

MDIMainForm::MDIMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDIMainForm"));
    g_frame = this;
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    // The application-workspace colour behind the child windows.
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    // A closed window gives the front to the window active before it (the
    // lookup an authority record came from), not to the first window made.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MDIMainForm::OnSubWindowActivated);
    BuildMenus();
    SetMenuCaptions();
    SetFrameCaption(FrameCaption());
    SetFrameSize(8500, 6500);
    // The end of the desktop session asks about unsaved edits like the exit
    // command; Cancel keeps the program (and the session).
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!manager.allowsInteraction()) return;
            const bool ok = ConfirmProgramEnd();
            manager.release();
            if (!ok) manager.cancel();
        });
}

MDIMainForm::~MDIMainForm() {
    if (g_frame == this) g_frame = nullptr;
    // Child windows go with the frame without their unload steps (the
    // program is ending); their menus must not outlive them in the bar.
    disconnect(m_mdi, nullptr, this, nullptr);
}

void MDIMainForm::BuildMenus() {
    mnuSession = NewMenu(this, "mnuSession");
    mnuNew = AddItem(mnuSession, "mnuNew");
    mnumodule = NewMenu(this, "mnumodule");
    mnuSession->addMenu(mnumodule);
    mnuOriginEdit = AddItem(mnumodule, "mnuOriginEdit");
    mnuFileLoad = AddItem(mnumodule, "mnuFileLoad");
    mnuPrintSetup = AddItem(mnuSession, "mnuPrintSetup");
    mnuPrintSetup->setVisible(false);
    mnuExit = AddItem(mnuSession, "mnuExit");

    mnuOption = NewMenu(this, "mnuOption");
    mnuOptionTool = AddItem(mnuOption, "mnuOptionTool");
    mnuOptionStatus = AddItem(mnuOption, "mnuOptionStatus");
    mnuLine11 = mnuOption->addSeparator();
    mnuLine11->setObjectName(QStringLiteral("mnuLine11"));
    mnuOptionSetting = NewMenu(this, "mnuOptionSetting");
    mnuOption->addMenu(mnuOptionSetting);
    mnuSettingHost = AddItem(mnuOptionSetting, "mnuSettingHost");
    mnuSettingAttribute = AddItem(mnuOptionSetting, "mnuSettingAttribute");
    mnuSettingAttribute->setVisible(false);
    mnuSettingMarc = AddItem(mnuOptionSetting, "mnuSettingMarc");

    mnuWindow = NewMenu(this, "mnuWindow");
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] { FillWindowList(mnuWindow); });
    mnuhelp = NewMenu(this, "mnuhelp");

    connect(mnuNew, &QAction::triggered, this, &MDIMainForm::mnuNew_Click);
    connect(mnuOriginEdit, &QAction::triggered, this, &MDIMainForm::mnuOriginEdit_Click);
    connect(mnuFileLoad, &QAction::triggered, this, &MDIMainForm::mnuFileLoad_Click);
    connect(mnuExit, &QAction::triggered, this, &MDIMainForm::mnuExit_Click);
    connect(mnuSettingHost, &QAction::triggered, this, &MDIMainForm::mnuSettingHost_Click);
    connect(mnuSettingMarc, &QAction::triggered, this, &MDIMainForm::mnuSettingMarc_Click);

    m_frameMenus = {mnuSession, mnuOption, mnuWindow, mnuhelp};
    ApplyMenus(m_frameMenus);
}

void MDIMainForm::SetMenuCaptions() {
    mnuSession->setTitle(ResString(3086));
    mnuNew->setText(ResString(3087));
    mnumodule->setTitle(ResString(3088));
    mnuOriginEdit->setText(ResString(3089));
    mnuFileLoad->setText(ResString(3090));
    mnuPrintSetup->setText(ResString(3091));
    mnuExit->setText(ResString(3092));
    mnuOption->setTitle(ResString(3093));
    mnuOptionTool->setText(ResString(3094));
    mnuOptionStatus->setText(ResString(3095));
    // mnuLine11 is a plain separator line: it takes no caption (the style
    // would draw one as a text item).
    mnuOptionSetting->setTitle(ResString(3096));
    mnuSettingHost->setText(ResString(3097));
    mnuSettingAttribute->setText(ResString(3098));
    mnuSettingMarc->setText(ResString(3099));
    mnuWindow->setTitle(ResString(3100));
    mnuhelp->setTitle(ResString(3101));
}

void MDIMainForm::SetFrameCaption(const QString& caption) { ShowCaption(this, caption); }

void MDIMainForm::SetFrameSize(int widthTwips, int heightTwips) {
    resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(screen->availableGeometry().center());
        setGeometry(r);
    }
}

void MDIMainForm::OpenSearchWindow1() {
    if (WindowOpeners* openers = InstalledWindowOpeners()) m_searchWindow1 = openers->OpenFirstSearchWindow();
}

void MDIMainForm::ActivateSearchWindow1() { activeChild = m_searchWindow1; }

bool MDIMainForm::Load(const QDateTime& now) {
    return RunFrameLoadStep(*this, now) == FrameLoadResult::Loaded;
}

QMdiSubWindow* MDIMainForm::ShowChild(MdiChildForm* child) {
    const bool sized = child->testAttribute(Qt::WA_Resized);
    const QSize size = child->size();
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (child->windowIcon().cacheKey() == QApplication::windowIcon().cacheKey()) {
        // No toolkit logo in the child's title bar.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        sub->setWindowIcon(QIcon(blank));
    }
    connect(child, &MdiChildForm::ownMenusChanged, this, [this] { UpdateMenusForActiveChild(); });
    // Placed before it shows: a window that opens maximized (the active one
    // is) keeps this place as the one it restores to.
    if (sized) sub->setGeometry(QRect(QPoint(0, 0), SubWindowSizeFor(sub, size)));
    child->show();
    sub->show();
    BringSubWindowForward(sub);
    return sub;
}

QSize MDIMainForm::SubWindowSizeFor(const QMdiSubWindow* sub, QSize inner) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    const int frameWidth = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    return {inner.width() + 2 * frameWidth, inner.height() + titleHeight + frameWidth};
}

void MDIMainForm::PlaceSubWindow(QMdiSubWindow* sub, const QRect& outer) {
    if (sub->isMinimized()) return;
    if (!sub->isMaximized()) {
        sub->setGeometry(outer);
        return;
    }
    // The sub-window keeps its restore place to itself: it is set by
    // restoring the window unseen, placing it and maximizing it again.
    const bool updates = sub->updatesEnabled();
    sub->setUpdatesEnabled(false);
    sub->showNormal();
    sub->setGeometry(outer);
    sub->showMaximized();
    sub->setUpdatesEnabled(updates);
}

void MDIMainForm::CascadeChildWindows() {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows << w;
    if (windows.isEmpty()) return;
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    const QRect area = m_mdi->viewport()->rect();
    QStyleOptionTitleBar option;
    option.initFrom(windows.first());
    const int step = std::max(8, windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.first()));
    // At most half the client area goes to the offsets; a longer stack
    // starts again at the top left.
    const int places = std::max(1, std::min(int(windows.size()), std::min(area.width(), area.height()) / 2 / step + 1));
    const QSize size(area.width() - (places - 1) * step, area.height() - (places - 1) * step);
    int k = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isMaximized()) w->showNormal();
        const int offset = (k++ % places) * step;
        w->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size));
    }
    if (active) m_mdi->setActiveSubWindow(active);
}

void MDIMainForm::ApplyMenus(const QList<QMenu*>& menus) {
    bool same = menus.size() == m_inView.size();
    for (int i = 0; same && i < menus.size(); ++i) same = m_inView[i] && m_inView[i] == menus[i];
    if (same) return;
    menuBar()->clear();
    m_inView.clear();
    for (QMenu* m : menus) {
        menuBar()->addMenu(m);
        m_inView << QPointer<QMenu>(m);
    }
}

QList<QMenu*> MDIMainForm::MenusInView() const {
    QList<QMenu*> out;
    for (QAction* a : menuBar()->actions())
        if (a->menu()) out << a->menu();
    return out;
}

void MDIMainForm::UpdateMenusForActiveChild() {
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    auto* child = sub ? qobject_cast<MdiChildForm*>(sub->widget()) : nullptr;
    // A window that waits on another has its menus disabled with it: the
    // frame's own menus stand in meanwhile, so that 窗口 still reaches every
    // window.
    const QList<QMenu*> own = child && child->isEnabled() ? child->OwnMenus() : QList<QMenu*>{};
    ApplyMenus(own.isEmpty() ? m_frameMenus : own);
}

void MDIMainForm::OnSubWindowActivated(QMdiSubWindow* window) {
    // The area reports no active window while the frame itself is inactive;
    // that is no activation of another child.
    if (window && window != m_lastActivated) {
        m_lastActivated = window;
        auto* child = qobject_cast<MdiChildForm*>(window->widget());
        if (child) child->Activate();
        // A window that waits on another (disabled, its menus too) hands the
        // activation on to that one, once this activation has run, unless
        // it was brought forward on purpose (窗口, a question about it),
        // then or before the hand-over runs: a window that closed and left
        // the waiting one active, right before that one asks about itself
        // at the program's end, hands nothing over from under the question.
        if (child && !child->isEnabled() && child->waitingOn && child->waitingOn->IsLoaded() &&
            !BroughtForwardOnPurpose(window))
            if (auto* other = qobject_cast<QMdiSubWindow*>(child->waitingOn->parentWidget()))
                QMetaObject::invokeMethod(
                    this,
                    [this, other = QPointer<QMdiSubWindow>(other), at = BroughtForwardCount()] {
                        if (other && BroughtForwardCount() == at) m_mdi->setActiveSubWindow(other);
                    },
                    Qt::QueuedConnection);
    }
    if (!window && m_mdi->subWindowList().isEmpty()) m_lastActivated = nullptr;
    UpdateMenusForActiveChild();
}

void MDIMainForm::FillWindowList(QMenu* menu) {
    menu->clear();
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        // A closed window goes later; it is no longer listed.
        auto* child = qobject_cast<MdiChildForm*>(w->widget());
        if (child && child->Unloaded()) continue;
        ++n;
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == active);
        connect(a, &QAction::triggered, this, [w = QPointer<QMdiSubWindow>(w)] {
            if (w) BringSubWindowForward(w);
        });
    }
}

void MDIMainForm::closeEvent(QCloseEvent* event) {
    // Every child window is asked first, as its close box asks; one that
    // refuses keeps the program running and every window as it was.  Only
    // when all agreed do they close, without a second question.
    QList<QPointer<MdiChildForm>> agreed;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* child = qobject_cast<MdiChildForm*>(sub->widget());
        if (!child || child->Unloaded()) continue;
        if (!child->QueryClose()) {
            for (const QPointer<MdiChildForm>& w : agreed)
                if (w) w->CloseCalledOff();
            event->ignore();
            return;
        }
        agreed << child;
    }
    for (const QPointer<MdiChildForm>& w : agreed)
        if (w && !w->Unloaded()) w->UnloadSelf();
    event->accept();
    EndProgram();
}

void MDIMainForm::mnuNew_Click() { OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc")); }

void MDIMainForm::mnuOriginEdit_Click() {
    try {
        OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void MDIMainForm::mnuFileLoad_Click() {
    try {
        OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void MDIMainForm::mnuExit_Click() { ExitProgram(); }

bool MDIMainForm::ConfirmProgramEnd() {
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* child = qobject_cast<MdiChildForm*>(sub->widget());
        if (child && !child->Unloaded() && !child->ConfirmProgramEnd()) return false;
    }
    return true;
}

void MDIMainForm::ExitProgram() {
    if (!ConfirmProgramEnd()) return;
    EndProgram();
}

void MDIMainForm::mnuSettingHost_Click() {
    frmDbhost dlg(this);
    dlg.exec();
}

void MDIMainForm::mnuSettingMarc_Click() {
    Formset dlg(this);
    dlg.exec();
}
