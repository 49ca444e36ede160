// Runs the program's start routine with message boxes written to stdout
// (answered with their default button) instead of shown.
#include "platform/user_prompts.h"
#include "app/app_main.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {
class PrintingPrompts : public ScriptedPrompts {
public:
    MsgResult MsgBox(const QString& text, int style, const QString& title) override {
        const QString shown = title.isEmpty() ? ProductTitle() : title;
        std::printf("MSGBOX|%s|%s\n", shown.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
        return ScriptedPrompts::MsgBox(text, style, title);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelmio"));
    PrintingPrompts prompts;
    SetPrompts(&prompts);
    QTimer::singleShot(0, [] {
        std::printf("running\n");
        std::fflush(stdout);
    });
    const int code = RunMain();
    SetPrompts(nullptr);
    return code;
}
