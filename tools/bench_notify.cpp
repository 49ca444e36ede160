// The notification check with its list: NotificationChecker over 100
// notifications and a table_Notify of 10,000 rows, the list model loading
// as the notification window does.  Known: every notification is in the
// table already; new: none is (each is inserted).
// `bench_notify --benchmark_repetitions=5 --benchmark_report_aggregates_only=true`.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "update/notifications.h"
#include "update/notify_list_model.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Shared set-up of both benchmarks: a database in a temporary folder, filled with 10,000 old
// notices, and an answer text of 100 others. The checker hands its result to the shower installed
// here, which loads it into `model`, so a benchmark can count the listed rows once Check returns.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    NotifyListModel model;
    NotificationChecker checker;
    QString text;

    Fixture() {
        // The variables are set before the settings instance is reset and the database is made, so
        // both steps run with the temporary folder in place.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("BRELMIO_HOME", dir.path().toUtf8());
        SettingsStore::resetInstance();
        db = Database::Create(dir.path() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
        // One transaction around the 10,000 inserts spares a commit for each row.
        RunInTransaction(*db, [&] {
            for (int i = 0; i < 10000; ++i)
                db->Execute(QStringLiteral("insert into table_Notify values(?,?,?)"),
                            {QStringLiteral("往期通知第%1号：系统维护与服务调整").arg(i),
                             QStringLiteral("http://notify.example.org/news/%1.html").arg(i), i % 2});
        });
        QStringList records;
        // A record is name, character 31, URL; character 30 separates the records. These URLs lie
        // under /current/, the old ones under /news/, so the two sets never overlap.
        for (int i = 0; i < 100; ++i)
            records << QStringLiteral("本期通知第%1号：联合目录数据库维护安排").arg(i) + QChar(31) +
                           QStringLiteral("http://notify.example.org/current/%1.html").arg(i);
        text = records.join(QChar(30));
        SetNotifyWindowShower([this](NotifyCheckResult& result) { model.Load(result.entries); });
    }
    // Deletes by URL prefix, which leaves the 10,000 /news/ rows in place.
    void ForgetCurrent() {
        db->Execute(QStringLiteral("delete from table_Notify where URL like 'http://notify.example.org/current/%'"));
    }
};

const NotifySource kSource{QStringLiteral("z.example.org"), 210, QStringLiteral("reader"), QStringLiteral("pw")};

void BM_CheckKnownNotifications(benchmark::State& state) {
    Fixture f;
    // This untimed check records the 100 notices, so that even the first timed one finds them
    // known.
    f.checker.Check(kSource, f.text, NotificationPurpose::Requested);
    for (auto _ : state) {
        const NotifyCheckResult r = f.checker.Check(kSource, f.text, NotificationPurpose::Requested);
        if (!r.shown || f.model.rowCount() != 100) state.SkipWithError("not listed");
    }
}
BENCHMARK(BM_CheckKnownNotifications)->Unit(benchmark::kMillisecond);

void BM_CheckNewNotifications(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        // Each check records the notices, so they are deleted again before the next one, with the
        // clock stopped.
        state.PauseTiming();
        f.ForgetCurrent();
        state.ResumeTiming();
        const NotifyCheckResult r = f.checker.Check(kSource, f.text, NotificationPurpose::Ordinary);
        if (!r.isNew || f.model.rowCount() != 100) state.SkipWithError("not new");
    }
}
BENCHMARK(BM_CheckNewNotifications)->Unit(benchmark::kMillisecond);

}  // namespace

// No window is opened here, so a QCoreApplication is enough.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
