#include "shell/ui/MDIMainForm.h"
#include "shell/ui/qt_prompts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelmio"));
    QtPrompts prompts;
    SetPrompts(&prompts);
    MDIMainForm frame;
    frame.showMaximized();
    return QApplication::exec();
}
