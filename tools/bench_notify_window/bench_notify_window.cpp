// The notification window (FormNotify) over 20k and 200k notices: the time
// from its load step (the list loaded and recorded in table_Notify, the rows
// sized) until the window is shown and painted, offscreen.  One notice in a
// hundred has a name long enough to need a taller row.
// `bench_notify_window --benchmark_repetitions=3 --benchmark_report_aggregates_only=true`.
#include "../bench_support/offscreen_bench.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "update/notifications.h"
#include "update/notify_list_model.h"
#include "update/ui/FormNotify.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct NotifyWorld {
    QTemporaryDir dir;
    NotifyWorld() {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("BRELMIO_HOME", dir.path().toUtf8());
        SettingsStore::resetInstance();
        auto db = Database::Create(dir.path() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
    }
};

NotifyCheckResult Notices(int count) {
    NotifyCheckResult result;
    result.shown = true;
    result.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("本期通知第%1号：联合目录数据库维护安排").arg(i);
        if (i % 100 == 7) name += QStringLiteral("，请各成员馆在维护期间暂停提交与下载并留意后续通知").repeated(3);
        result.entries.append({name, QStringLiteral("http://notify.example.org/current/%1.html").arg(i)});
    }
    return result;
}

void BM_NotifyWindowShown(benchmark::State& state) {
    KeptUntilTearDown<NotifyWorld>();
    const int count = BenchScaled(int(state.range(0)), 50);
    for (auto _ : state) {
        AppState().db_local->Execute(QStringLiteral("delete from table_Notify"));
        NotifyCheckResult result = Notices(count);
        QElapsedTimer clock;
        clock.start();
        FormNotify window(result);
        if (!window.Form_Load()) state.SkipWithError("the load step failed");
        window.show();
        window.Grid1->viewport()->repaint();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (window.model().rowCount() != count) state.SkipWithError("not every notice is listed");
    }
    state.counters["notices"] = count;
}
BENCHMARK(BM_NotifyWindowShown)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The window holds a browser; as root its sandbox cannot start.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return RunOffscreenBenchmarks(argc, argv);
}
