#include "shell/ui/MDIMainForm.h"

#include "shell/resource_strings.h"
#include "shell/twips.h"
#include "shell/user_prompts.h"

#include <QMdiArea>
#include <QMenuBar>

QString MDIMainForm::FrameCaption() {
    return ProductTitle() + QStringLiteral(" V%1.%2.%3")
                                .arg(BRELMIO_VERSION_MAJOR)
                                .arg(BRELMIO_VERSION_MINOR)
                                .arg(BRELMIO_VERSION_PATCH);
}

MDIMainForm::MDIMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDIMainForm"));
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);
    setWindowTitle(FrameCaption());
    // Menu captions come from the resource strings.
    QMenu* session = menuBar()->addMenu(ResString(3086));
    session->setObjectName(QStringLiteral("mnuSession"));
    QMenu* option = menuBar()->addMenu(ResString(3093));
    option->setObjectName(QStringLiteral("mnuOption"));
    QMenu* window = menuBar()->addMenu(ResString(3100));
    window->setObjectName(QStringLiteral("mnuWindow"));
    QMenu* help = menuBar()->addMenu(ResString(3101));
    help->setObjectName(QStringLiteral("mnuhelp"));
    resize(TwipsToPixels(8500), TwipsToPixels(6500));
}
