#include "platform/ui/qt_prompts.h"
#include "app/app_main.h"
#include "platform/heap_tuning.h"

#include <QApplication>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelmio"));
    InstallQtTranslations();
    QtPrompts prompts;
    SetPrompts(&prompts);
    const int code = RunMain();
    SetPrompts(nullptr);
    return code;
}
