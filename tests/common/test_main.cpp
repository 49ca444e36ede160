// Test runner: a Qt application object (QApplication on the offscreen
// platform for window tests), and before every test case a fresh temporary
// BRELMIO_HOME and XDG_CONFIG_HOME, settings store, process state and
// prompts.
#include "test_env.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#ifdef BRELMIO_TEST_GUI
#include "app/window_openers.h"

#include <QApplication>
#endif

// Drawing Chinese text in a font without it makes Qt keep fontconfig's
// fallback patterns for the life of the process; the leak checker of the
// sanitizer build is told that they are no leak of ours.  Every other leak
// fails the test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace testenv {
extern QString g_home, g_config, g_temp;
}

namespace {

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
    }
    void OnTestEnd(const testing::TestInfo&) override {
        SetPrompts(nullptr);
        ResetAppState();
        SettingsStore::resetInstance();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef BRELMIO_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallAppWindowOpeners();
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("brelmio-test"));
    testing::UnitTest::GetInstance()->listeners().Append(new FreshEnvironment);
    return RUN_ALL_TESTS();
}
