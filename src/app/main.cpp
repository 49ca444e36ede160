#include "platform/ui/qt_prompts.h"
#include "app/app_main.h"
#include "platform/heap_tuning.h"
#include "platform/ui/guarded_application.h"

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    // Every event goes through the guard: no error a handler lets escape
    // ends the program.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelmio"));
    InstallQtTranslations();
    QtPrompts prompts;
    SetPrompts(&prompts);
    const int code = RunMain();
    SetPrompts(nullptr);
    return code;
}
