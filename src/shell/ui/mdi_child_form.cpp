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

void MdiChildForm::BringForward() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

void BringSubWindowForwardLater(QMdiSubWindow* sub) {
    if (!sub) return;
    QPointer<QMdiSubWindow> target = sub;
    QTimer::singleShot(0, sub, [target] {
        if (target && target->mdiArea() && target->isVisible()) target->mdiArea()->setActiveSubWindow(target);
    });
}

void MdiChildForm::BringForwardLater() { BringSubWindowForwardLater(qobject_cast<QMdiSubWindow*>(parentWidget())); }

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
