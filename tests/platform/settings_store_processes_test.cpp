// One settings file shared by several real processes, and a batch whose
// commit fails because the file may not grow (settings-store-child does the
// work in processes of its own).
#include "platform/error_reporter.h"
#include "platform/settings_store.h"
#include "test_env.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>

#include <memory>
#include <sqlite3.h>

namespace {

const QString kApp = QStringLiteral("D3950Urodir");

class SharedSettingsFile : public testing::Test {
protected:
    void SetUp() override { m_file = TestConfigHome() + QStringLiteral("/brelmio/settings.sqlite"); }

    std::unique_ptr<QProcess> Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(BuildPath("tests/platform/settings-store-child"), QStringList{args.front(), m_file} + args.mid(1));
        EXPECT_TRUE(p->waitForStarted(kWaitLimitMs)) << p->errorString().toStdString();
        return p;
    }

    // Waits (bounded) for the child and returns its output; the child must
    // have ended normally with exit code 0.
    static QString Finish(QProcess& p, int timeoutMs) {
        const bool ended = p.waitForFinished(timeoutMs);
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(ended) << "still running after " << timeoutMs << " ms\n" << out.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString() << err.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();
        return out;
    }

    QString m_file;
};

TEST_F(SharedSettingsFile, ThreeWritersKeepEveryValueAndTheirOrder) {
    { SettingsStore create(m_file); }
    constexpr int kEach = 2000;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* tag : {"p0", "p1", "p2"}) writers.push_back(Start({"write", tag, QString::number(kEach)}));
    for (auto& w : writers) EXPECT_EQ(Finish(*w, 240000).toStdString(), QStringLiteral("wrote %1\n").arg(kEach).toStdString());

    // Every value has its own place in the order of first writing.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT seq) FROM setting", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 3 * kEach);
    EXPECT_EQ(sqlite3_column_int(st, 1), 3 * kEach) << "values share a place in the order";
    sqlite3_finalize(st);
    sqlite3_close(db);

    // Read back through a store: each writer's values in the order it wrote them.
    SettingsStore store(m_file);
    const QList<SettingPair> values = store.getAll(kApp, QStringLiteral("shared"));
    ASSERT_EQ(values.size(), 3 * kEach);
    int next[3] = {0, 0, 0};
    for (const SettingPair& v : values) {
        const int writer = v.first.mid(1, 1).toInt();
        ASSERT_EQ(v.first.toStdString(), QStringLiteral("p%1_%2").arg(writer).arg(next[writer]).toStdString())
            << "out of order";
        EXPECT_EQ(v.second.toStdString(), QStringLiteral("p%1 wrote %2").arg(writer).arg(next[writer]).toStdString());
        ++next[writer];
    }
}

TEST_F(SharedSettingsFile, AWriteOfOneProcessIsReadByAnotherWhileBothWrite) {
    // "pong" writes without pause; each "ping" lands at some point of its
    // writing, sometimes while its commit is finishing.  Every ping must be
    // seen and answered; ping only reads while it waits, so an answer must
    // come through the timed re-check of the file as well.
    { SettingsStore create(m_file); }
    constexpr int kRounds = 40;
    auto pong = Start({"pong", QString::number(kRounds)});
    auto ping = Start({"ping", QString::number(kRounds)});
    const QString pingOut = Finish(*ping, 120000);
    EXPECT_TRUE(pingOut.startsWith(QStringLiteral("rounds %1 ").arg(kRounds))) << pingOut.toStdString();
    const QString pongOut = Finish(*pong, kWaitLimitMs);
    EXPECT_TRUE(pongOut.startsWith(QStringLiteral("answered %1 ").arg(kRounds))) << pongOut.toStdString();
}

// A batch that cannot be committed (the file may not grow) ends in a
// process that runs on; the batch is rolled back wholly, in the file and in
// the reads, and the store writes again once there is room.
TEST_F(SharedSettingsFile, AFailedBatchCommitIsRolledBackAndTheProgramRunsOn) {
    {
        SettingsStore create(m_file);
        create.save(kApp, QStringLiteral("s"), QStringLiteral("before"), QStringLiteral("kept"));
    }
    const QString message = ErrorMessageText(ErrNo::PathFileAccess);
    struct Case {
        const char* how;
        QString expected;
    } cases[] = {
        // At the end of its scope: reported to the user, not thrown.
        {"destructor", QStringLiteral("survived\nmessage %1\nbig 0\nbefore kept\nafter saved\n").arg(message)},
        // Committed by call: thrown to the caller, who reports it; the scope's
        // end does not report it a second time.
        {"commit", QStringLiteral("thrown %1\nsurvived\nbig 0\nbefore kept\nafter saved\n").arg(ErrNo::PathFileAccess)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto child = Start({"full", c.how});
        EXPECT_EQ(Finish(*child, kWaitLimitMs).toStdString(), c.expected.toStdString());
        SettingsStore reopened(m_file);
        EXPECT_TRUE(reopened.getAll(kApp, QStringLiteral("big")).isEmpty());
        EXPECT_EQ(reopened.get(kApp, QStringLiteral("s"), QStringLiteral("before")).toStdString(), "kept");
        EXPECT_EQ(reopened.get(kApp, QStringLiteral("s"), QStringLiteral("after")).toStdString(), "saved");
        reopened.remove(kApp, QStringLiteral("s"), QStringLiteral("after"));
    }
}

}  // namespace
