// The demo version server that scripts/run.sh starts
// (tools/demo_update_server.py serving tools/demo_update/): the version
// update of the default set-up installs its files.
#include "update/version_update.h"

#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "test_env.h"
#include "update/version_list.h"
#include "z_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kDemoRoot = QStringLiteral(BRELMIO_SOURCE_DIR "/tools/demo_update");

TEST(DemoVersionServer, TheDefaultSetUpInstallsItsVersion) {
    SeedOptions seed;
    seed.passwordIterations = 1000;
    SeedSettings(seed);
    const VersionServer server = ReadVersionServer();
    // scripts/run.sh starts it with the login the client uses by default.
    QFile script(QStringLiteral(BRELMIO_SOURCE_DIR "/scripts/run.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(script.readAll())
                    .contains("demo_update_server.py --host " + server.address + " --port " + QString::number(server.port) +
                              " --user " + server.userName + " --password " + server.password + " "));

    const QByteArray noProxy = qgetenv("no_proxy");
    if (!noProxy.contains("127.0.0.1")) qputenv("no_proxy", noProxy.isEmpty() ? "127.0.0.1" : noProxy + ",127.0.0.1");
    const QString log = TestTempDir() + "/demo-update.log";
    ztest::PeerProcess demo;
    ASSERT_TRUE(demo.start("/usr/bin/python3", {BRELMIO_SOURCE_DIR "/tools/demo_update_server.py", "--port", "0", "--user",
                                       server.userName, "--password", server.password, "--log", log}));

    VersionUpdateConfig config;
    config.programFolder = TestHome() + "/";
    config.server = server;
    config.server.port = demo.port();  // the one setting a test cannot share with a running demo
    config.pauseMs = 0;
    std::atomic<bool> cancel{false};
    const VersionUpdateOutcome outcome = RunVersionUpdate(config, cancel);
    ASSERT_TRUE(outcome.ok()) << outcome.reason.toStdString();

    const QList<VersionEntry> entries = ParseVersionList(ReadFileBytes(kDemoRoot + "/versionnum"));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(outcome.installed, entries.size());
    for (const VersionEntry& e : entries) {
        const QString path = EntryRelativePath(e.path);
        EXPECT_EQ(ReadFileBytes(TestHome() + "/" + path), ReadFileBytes(kDemoRoot + "/" + path)) << path.toStdString();
    }
    // Its log holds each request, the password masked.
    const QString commands = QString::fromUtf8(ReadFileBytes(log));
    EXPECT_TRUE(commands.contains("RETR " + kDemoRoot + "/versionnum")) << commands.toStdString();
    EXPECT_FALSE(commands.contains("PASS " + server.password)) << commands.toStdString();
}

}  // namespace
