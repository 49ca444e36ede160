// Benchmarks that make files on disk make their work folder under the
// system's temporary folder: one stopped by a time limit (killed, so it
// cannot clean up) leaves nothing in the folder it was started from.
#include "test_env.h"
#include "wait_limits.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

TEST(Benchmarks, OneStoppedByATimeLimitLeavesNothingWhereItWasStarted) {
    const struct {
        const char* program;
        const char* filter;
        const char* folder;  // its work folder's name, up to the random part
    } cases[] = {
        {"tools/bench_localdb/bench_localdb", "BM_ImportGbk", "bench_import_"},
        {"tools/bench_record_files", "BM_SaveRecordAs", "brelmio-bench-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const QString base = TestTempDir() + QLatin1Char('/') + QFileInfo(QLatin1String(c.program)).fileName();
        const QDir started(base + QStringLiteral("/started")), temp(base + QStringLiteral("/temp"));
        ASSERT_TRUE(QDir().mkpath(started.path()) && QDir().mkpath(temp.path()) &&
                    QDir().mkpath(base + QStringLiteral("/home")) && QDir().mkpath(base + QStringLiteral("/config")));
        const QStringList pattern{QLatin1String(c.folder) + QLatin1Char('*')};
        QProcess bench;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRELMIO_BENCH_SMOKE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("BRELMIO_HOME"), base + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.remove(QStringLiteral("BENCH_DISK_DIR"));
        // Its RAM folder too, which a killed run leaves behind.
        env.insert(QStringLiteral("BENCH_RAM_DIR"), temp.path());
        bench.setProcessEnvironment(env);
        bench.setWorkingDirectory(started.path());
        bench.start(BuildPath(QLatin1String(c.program)),
                    {QStringLiteral("--benchmark_filter=") + QLatin1String(c.filter), QStringLiteral("--benchmark_min_time=0")});
        ASSERT_TRUE(bench.waitForStarted(kWaitLimitMs)) << bench.errorString().toStdString();
        // Stopped as a time limit stops it, once its work folder is there
        // (wherever it made it).
        const auto made = [&] {
            return !temp.entryList(pattern, QDir::Dirs).isEmpty() || !started.entryList(pattern, QDir::Dirs).isEmpty();
        };
        QTest::qWaitFor([&] { return made() || bench.state() == QProcess::NotRunning; }, kWaitLimitMs);
        const bool seen = made();
        bench.kill();
        bench.waitForFinished(kWaitLimitMs);
        ASSERT_TRUE(seen) << "it ended before its work folder was seen: " << bench.readAllStandardError().toStdString();
        EXPECT_FALSE(temp.entryList(pattern, QDir::Dirs).isEmpty());
        EXPECT_TRUE(started.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << started.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}
