#include "app/app_main.h"

#include "app/app_wiring.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/single_instance.h"
#include "platform/user_prompts.h"
#include "query/ui/frmQuery.h"
#include "seed/seed_defaults.h"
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

namespace {

QString DamagedSettingsMessage(const QString& aside) {
    return QStringLiteral("设置库已损坏，无法读取。原文件已改名保留为：\r\n") + IsolatedText(aside) +
           QStringLiteral("\r\n现在使用的是默认设置。");
}

QString ReadOnlySettingsMessage(const SettingsStore& store) {
    return QStringLiteral("设置库只能读取，不能写入：") + IsolatedText(store.fileName()) + QStringLiteral("（") +
           store.readOnlyCause() +
           QStringLiteral("）。\r\n这次运行中改动的设置只在这次运行中有效，程序结束后不保留；检索、下载、编目和上载照常可用。"
                          "要保存设置，请先消除上述原因（让当前用户能写入这个文件和它所在的文件夹），然后重新启动程序。");
}

// Opens the settings before anything reads them.  A damaged settings file
// is set aside and the defaults of a fresh installation are written in its
// place; the cataloguer is told once where the old file is.  A settings file
// that can only be read is said once, with why: what the run changes is
// kept for the run, and nothing asks again.
void OpenSettings() {
    const QString aside = SettingsStore::openInstanceSetAsideDamaged();
    if (!aside.isEmpty()) {
        SeedSettings({});
        MsgBox(DamagedSettingsMessage(aside), vbOKOnly + vbExclamation);
    }
    const SettingsStore& store = SettingsStore::instance();
    if (!store.readOnlyCause().isEmpty()) MsgBox(ReadOnlySettingsMessage(store), vbOKOnly + vbExclamation);
}

QString StartFailureMessage(const std::exception& error) {
    const auto* numbered = dynamic_cast<const RuntimeError*>(&error);
    return QStringLiteral("程序无法继续运行：") +
           (numbered ? numbered->description() : QString::fromLocal8Bit(error.what()));
}

}  // namespace

int RunMain() {
    SingleInstanceLock lock;
    if (!lock.TryAcquire()) {
        MsgBox(SecondInstanceMessage(), vbOKOnly + vbExclamation);
        return 1;
    }
    int code = 0;
    bool wired = false;
    // Errors of the event loop's handlers end in the application's guard;
    // one before or after the loop ends here, said, and ends the program.
    try {
        OpenSettings();
        // An update install that a crash or a kill cut short is rolled back
        // (or finished) before anything reads the program folder.
        if (const QString left = SettleUpdateStaging(ProgramFolder()); !left.isEmpty())
            MsgBox(QStringLiteral("上次的版本更新没有完成，原有文件尚未全部恢复：") + left, vbOKOnly + vbExclamation);

        WireApplication();
        wired = true;
        if (RunPendingUpdate()) {
            MDIMainForm frame;
            if (frame.Load() && !ProgramEndRequested()) {
                frame.showMaximized();
                code = QApplication::exec();
            }
        }
    } catch (const std::exception& e) {
        MsgBox(StartFailureMessage(e), vbOKOnly + vbCritical);
        code = 1;
    }
    frmLogin::ResetInstance();
    frmQuery::ResetInstance();
    // Whatever way the program ends, the local database is closed cleanly.
    EndProgram(ProgramEndRequested() ? ProgramEndCode() : code);
    if (wired) UnwireApplication();
    return ProgramEndCode();
}
