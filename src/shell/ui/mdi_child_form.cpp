#include "shell/ui/mdi_child_form.h"

#include "editor/ui/record_grid_control.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTimer>

MdiChildForm::MdiChildForm(QWidget* parent) : QWidget(parent) {}
MdiChildForm::~MdiChildForm() = default;

bool MdiChildForm::SetTag(const QString& tag) {
    if (!m_loaded) {
        m_unloaded = false;
        m_loading = true;
        try {
            Form_Load();
        } catch (...) {
            m_loading = false;
            throw;
        }
        m_loading = false;
        if (m_unloaded) return false;
        m_loaded = true;
    }
    m_tag = tag;
    return true;
}

void MdiChildForm::RunUnload() {
    if (m_unloaded) return;
    Form_Unload();
    m_unloaded = true;
    m_loaded = false;
    emit unloaded();
}

void MdiChildForm::UnloadSelf() {
    if (m_loading) {
        // Not shown yet: the opener drops the window when SetTag returns.
        RunUnload();
        return;
    }
    m_closeWithoutQuestion = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
    m_closeWithoutQuestion = false;
}

namespace {
// Set on a sub-window while BringSubWindowForward makes it the front window.
constexpr const char* kOnPurpose = "broughtForwardOnPurpose";
quint64 g_broughtForward = 0;
}  // namespace

bool BroughtForwardOnPurpose(const QMdiSubWindow* sub) { return sub && sub->property(kOnPurpose).toBool(); }

quint64 BroughtForwardCount() { return g_broughtForward; }

void BringSubWindowForward(QMdiSubWindow* sub) {
    if (!sub || !sub->mdiArea()) return;
    // Counted also when `sub` is in front already: what was put off before
    // this call no longer takes the front from it.
    ++g_broughtForward;
    QPointer<QMdiSubWindow> guard = sub;
    sub->setProperty(kOnPurpose, true);
    sub->mdiArea()->setActiveSubWindow(sub);
    if (!guard) return;
    guard->setProperty(kOnPurpose, false);
    // The frame's focus goes into this window too.  A frame a message box
    // has just left inactive gives its focus, when it is active again, back
    // to the widget that had it, and that widget's window would come
    // forward over this one.
    if (QWidget* frame = guard->window(); frame && !guard->isAncestorOf(frame->focusWidget())) guard->setFocus();
}

void MdiChildForm::BringForward() { BringSubWindowForward(qobject_cast<QMdiSubWindow*>(parentWidget())); }

void BringSubWindowForwardLater(QMdiSubWindow* sub) {
    if (!sub) return;
    QPointer<QMdiSubWindow> target = sub;
    QTimer::singleShot(0, sub, [target, at = BroughtForwardCount()] {
        if (target && target->isVisible() && BroughtForwardCount() == at) BringSubWindowForward(target);
    });
}

void MdiChildForm::BringForwardLater() { BringSubWindowForwardLater(qobject_cast<QMdiSubWindow*>(parentWidget())); }

void MdiChildForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Disabled or enabled again: the frame shows the menus that now apply.
    if (event->type() == QEvent::EnabledChange) emit ownMenusChanged();
}

void MdiChildForm::closeEvent(QCloseEvent* event) {
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!m_closeWithoutQuestion && !Form_QueryUnload()) {
        event->ignore();
        return;
    }
    RunUnload();
    event->accept();
}

void MdiChildForm::BuildRecordPanes(RecordGrid& grid, QTreeView*& tvwdb, QTableView*& fg3) {
    tvwdb = new RecordTreeView(grid, this);
    tvwdb->setObjectName(QStringLiteral("tvwdb"));
    fg3 = new RecordGridControl(grid, this);
    fg3->setObjectName(QStringLiteral("fg3"));
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(tvwdb);
    split->addWidget(fg3);
    split->setStretchFactor(1, 4);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}
