// The notification window (FormNotify) over 20k and 200k notices, offscreen.
// One notice in a hundred has a name long enough to need a taller row.
// - NotifyWindowShown: from the window's load step (the list loaded and
//   recorded in table_Notify, the rows sized) until it is shown and painted.
// - CheckToWindowPainted: what the person waits for, from the check's answer
//   (the init answer's notification text) until the window is up with its
//   rows painted: new (no notice in table_Notify yet, each recorded) and
//   known (every notice recorded already, the list asked for again).
//   close_ms: the window closed at once after (it first records what the
//   list has left to record).
// The first window of a run also starts the browser engine: the world
// shows one window of one notice before the cases, so that every case
// measures its list.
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
#include <QTimer>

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
        NotifyCheckResult one;
        one.shown = true;
        one.entries = {{QStringLiteral("通知"), QStringLiteral("http://notify.example.org/")}};
        FormNotify window(one);
        window.Form_Load();
        window.show();
        QCoreApplication::processEvents();
    }
};

QList<NotifyEntry> NoticeList(int count) {
    QList<NotifyEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("本期通知第%1号：联合目录数据库维护安排").arg(i);
        if (i % 100 == 7) name += QStringLiteral("，请各成员馆在维护期间暂停提交与下载并留意后续通知").repeated(3);
        entries.append({name, QStringLiteral("http://notify.example.org/current/%1.html").arg(i)});
    }
    return entries;
}

NotifyCheckResult Notices(int count) {
    NotifyCheckResult result;
    result.shown = true;
    result.entries = NoticeList(count);
    return result;
}

// The notification text of an init answer listing `count` notices.
QString NoticeText(int count) {
    QStringList records;
    records.reserve(count);
    for (const NotifyEntry& e : NoticeList(count)) records << e.name + QChar(31) + e.url;
    return records.join(QChar(30));
}

// Writes what the set-up changed back to the database file, so that no
// case pays for the one before it.
void Settle() { AppState().db_local->Scalar(QStringLiteral("pragma wal_checkpoint(truncate)")); }

void BM_NotifyWindowShown(benchmark::State& state) {
    KeptUntilTearDown<NotifyWorld>();
    const int count = BenchScaled(int(state.range(0)), 50);
    for (auto _ : state) {
        AppState().db_local->Execute(QStringLiteral("delete from table_Notify"));
        Settle();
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

// What one showing took: until the list was painted, and the closing that
// came at once after it (it records what the list has not recorded yet).
struct Showing {
    qint64 shownNs = -1;
    qint64 closeNs = -1;
    int rows = 0;
};

// Once the notification window is up in its modal loop: paints its list,
// notes the time and closes it.
void PaintAndCloseWhenShown(QElapsedTimer& clock, Showing& showing) {
    QTimer::singleShot(0, [&clock, &showing] {
        FormNotify* window = FormNotify::Instance();
        if (!window || !window->isVisible()) {
            PaintAndCloseWhenShown(clock, showing);
            return;
        }
        window->Grid1->viewport()->repaint();
        QCoreApplication::processEvents();
        showing.shownNs = clock.nsecsElapsed();
        showing.rows = window->model().rowCount();
        window->reject();
        showing.closeNs = clock.nsecsElapsed() - showing.shownNs;
    });
}

enum class Recorded { New, Known };

void BM_CheckToWindowPainted(benchmark::State& state) {
    KeptUntilTearDown<NotifyWorld>();
    const int count = BenchScaled(int(state.range(0)), 50);
    const Recorded recorded = Recorded(state.range(1));
    const QString text = NoticeText(count);
    const NotifySource source{QStringLiteral("z.example.org"), 210, QString(), QString()};
    const NotifyWindowShower previous = SetNotifyWindowShower(&ShowNotifyWindow);
    for (auto _ : state) {
        AppState().db_local->Execute(QStringLiteral("delete from table_Notify"));
        NotificationChecker checker;
        if (recorded == Recorded::Known) {
            // Listed once before: every notice is recorded.
            QList<NotifyEntry> entries = NoticeList(count);
            NotifyListModel().Load(entries);
        }
        Settle();
        AppState().flag_notifyshown = 0;
        QElapsedTimer clock;
        Showing showing;
        PaintAndCloseWhenShown(clock, showing);
        clock.start();
        const NotifyCheckResult result = checker.Check(
            source, text, recorded == Recorded::New ? NotificationPurpose::Ordinary : NotificationPurpose::Requested);
        if (showing.shownNs < 0 || showing.rows != count || result.isNew != (recorded == Recorded::New)) {
            state.SkipWithError("the window did not show every notice");
            break;
        }
        state.SetIterationTime(double(showing.shownNs) / 1e9);
        state.counters["close_ms"] = double(showing.closeNs) / 1e6;
    }
    SetNotifyWindowShower(previous);
    state.counters["notices"] = count;
}
BENCHMARK(BM_CheckToWindowPainted)
    ->ArgNames({"notices", "known"})
    ->Args({20000, int(Recorded::New)})
    ->Args({200000, int(Recorded::New)})
    ->Args({200000, int(Recorded::Known)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The window holds a browser; as root its sandbox cannot start.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return RunOffscreenBenchmarks(argc, argv);
}
