#include "app/app_main.h"

#include "app/app_wiring.h"
#include "platform/process_state.h"
#include "platform/single_instance.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "shell/startup.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmLogin.h"
#include "update/staged_install.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations() {
    static const QString kName = QStringLiteral("qtbase_zh_CN");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (app->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(kName);
    if (!translator->load(kName, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

int RunMain() {
    SingleInstanceLock lock;
    if (!lock.TryAcquire()) {
        MsgBox(SecondInstanceMessage(), vbOKOnly + vbExclamation);
        return 1;
    }
    // An update install that a crash or a kill cut short is rolled back (or
    // finished) before anything reads the program folder.
    if (const QString left = SettleUpdateStaging(ProgramFolder()); !left.isEmpty())
        MsgBox(QStringLiteral("上次的版本更新没有完成，原有文件尚未全部恢复：") + left, vbOKOnly + vbExclamation);

    WireApplication();
    int code = 0;
    if (RunPendingUpdate()) {
        MDIMainForm frame;
        if (frame.Load() && !ProgramEndRequested()) {
            frame.showMaximized();
            code = QApplication::exec();
        }
    }
    frmLogin::ResetInstance();
    // Whatever way the program ends, the local database is closed cleanly.
    EndProgram(ProgramEndRequested() ? ProgramEndCode() : code);
    UnwireApplication();
    return ProgramEndCode();
}
