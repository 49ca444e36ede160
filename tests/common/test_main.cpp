// Test runner: a Qt application object (for window tests the program's own
// GuardedApplication, on the offscreen platform or on a desktop of the
// program's own for the tests that need one: see test_desktop.h), and
// before every test case a
// fresh temporary BRELMIO_HOME and XDG_CONFIG_HOME, settings store, process
// state and prompts; after it the window kinds' commands and services are
// put back as they were and the process-wide dialogs go.
#include "grid_edit_support.h"
#include "hang_report.h"
#include "test_env.h"

#include "authority/authority_command_registry.h"
#include "editorwindow/editor_command_registry.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "searchwindow/search_window_context.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#ifdef BRELMIO_TEST_GUI
#include "app/install_commands.h"
#include "app/window_openers.h"
#include "platform/ui/guarded_application.h"
#include "query/ui/frmQuery.h"
#include "searchwindow/ui/search_window_services.h"
#include "shell/ui/frmLogin.h"
#include "submission/ui/frmuploadstatus.h"
#include "test_desktop.h"

#include <QApplication>

#include <cstdio>
#endif

// Drawing Chinese text in a font without it makes Qt keep fontconfig's
// fallback patterns for the life of the process; the X platform's D-Bus
// library keeps a buffer to the end of the process likewise.  The leak
// checker of the sanitizer build is told that they are no leak of ours.
// Every other leak fails the test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace testenv {
extern QString g_home, g_config, g_temp;
}

namespace {

// The commands and services registered for each window kind.  A test that
// registers its own, or the program's (RegisterWindowCommands), leaves
// them behind for the next test unless it takes them away: the runner puts
// back what stood before the test.
struct WindowRegistries {
    EditorCommands editorCommands = EditorCommandRegistry();
    EditorWindowServices editorServices = EditorServices();
    CommandRegistry<SearchWindowContext> searchCommands = SearchWindowCommandRegistry();
    AuthorityCommands authorityCommands = AuthorityCommandRegistry();
#ifdef BRELMIO_TEST_GUI
    SearchWindowServices searchServices = SearchWindowServicesRegistry();
#endif

    void Restore() const {
#ifdef BRELMIO_TEST_GUI
        UnregisterWindowCommands();
        SearchWindowServicesRegistry() = searchServices;
#endif
        EditorCommandRegistry() = editorCommands;
        EditorServices() = editorServices;
        SearchWindowCommandRegistry() = searchCommands;
        AuthorityCommandRegistry() = authorityCommands;
    }
};

class FreshEnvironment : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brelmio-test-XXXXXX"));
        const QString root = m_dir->path();
        testenv::g_home = root + QStringLiteral("/home");
        testenv::g_config = root + QStringLiteral("/config");
        testenv::g_temp = root + QStringLiteral("/tmp");
        QDir().mkpath(testenv::g_home);
        QDir().mkpath(testenv::g_config);
        QDir().mkpath(testenv::g_temp);
        qputenv("BRELMIO_HOME", testenv::g_home.toUtf8());
        qputenv("XDG_CONFIG_HOME", testenv::g_config.toUtf8());
        SettingsStore::resetInstance();
        ResetAppState();
        SetPrompts(nullptr);
        ArmGridEditRefusal();
        m_registries = std::make_unique<WindowRegistries>();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        if (m_registries) m_registries->Restore();
        m_registries.reset();
#ifdef BRELMIO_TEST_GUI
        // The program's process-wide dialogs keep what was last confirmed in
        // them (the query dialog its query and browse point): the next test
        // meets them new, as the program does at its start.
        frmQuery::ResetInstance();
        frmLogin::ResetInstance();
        frmuploadstatus::ResetInstance();
#endif
        SetPrompts(nullptr);
        ResetAppState();
        SettingsStore::resetInstance();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WindowRegistries> m_registries;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Every test case is a process of its own: the pinyin database the seed
    // builds is kept in the build tree for the next one.
    if (qEnvironmentVariableIsEmpty("BRELMIO_PINYIN_CACHE"))
        qputenv("BRELMIO_PINYIN_CACHE", QByteArrayLiteral(BRELMIO_BINARY_DIR "/pinyin-cache"));
#ifdef BRELMIO_TEST_GUI
    // The desktop comes before the application object, which connects to
    // it.  Its tests fail without it: Xvfb and openbox are dependencies
    // like any other (scripts/deps.sh).
    TestDesktop desktop;
    if (DesktopWanted()) {
        QString why;
        if (!desktop.Start(&why)) {
            std::fprintf(stderr, "no desktop for the tests: %s\n", qPrintable(why));
            return 1;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        // The program's own application object: window tests meet the same
        // guard on every event as the program.
        GuardedApplication app(argc, argv);
        InstallAppWindowOpeners();
        QCoreApplication::setApplicationName(QStringLiteral("brelmio-test"));
        testing::UnitTest::GetInstance()->listeners().Append(new FreshEnvironment);
        InstallHangReport();
        result = RUN_ALL_TESTS();
    }
    // The window manager and the X server go after the application object.
    desktop.Stop();
    return result;
#else
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brelmio-test"));
    testing::UnitTest::GetInstance()->listeners().Append(new FreshEnvironment);
    InstallHangReport();
    return RUN_ALL_TESTS();
#endif
}
