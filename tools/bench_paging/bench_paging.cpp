// bench_paging: the search window pages through a result of 10,000 records
// of yaz-ztest (term "10000"), 1,000 next-batch commands of 10 records each,
// and for every batch measures
//   - the round trip: from the command (which sends the Present) to the
//     moment the answer is handed to the window;
//   - the listing: reading, parsing and row texts of the 10 records and
//     their rows added to the window's rows, inside the present response
//     (the grid shows them when it next paints);
//   - the whole handling of the answer: listing, grid, numbering, highlight
//     and record view;
// and the heap in use after the first and after the last batch (the window
// holds only its current batch).  Beside the total stands YAZ's zoomsh
// showing the same 10,000 records 10 at a time (presentChunk 10).
// Targets: listing median < 25 % of that batch's round trip; handling median
// < 1 ms; heap after the last batch within 2 MB of that after the first.
//
//   bench_paging [--benchmark_...]
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kBatches = BenchScaled(1000, 5);
const QString kTerm = QStringLiteral("10000");

int FreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The window with clocks on the steps of a present response.
class TimedWindow : public frmqueryresult {
public:
    QElapsedTimer clock;
    qint64 arrived = 0;     // the answer's event starts
    qint64 handledAt = 0;   // the window has handled it
    double listingMs = 0;   // records read, parsed, row texts built and rows added
    // The window's listing: the records read, parsed, their row texts built
    // and their rows added to the window's rows (the grid's model is told).
    int ShowPresentedRecords(int count, ZClient& client, int conn) override {
        if (session().flag_download != 0) return frmqueryresult::ShowPresentedRecords(count, client, conn);
        PresentingConnection connection;
        connection.index = conn;
        connection.charset = session().Connection(conn).Charset();
        connection.unionCatalogServer = client.UnionCatalogServer();
        const qint64 t0 = clock.nsecsElapsed();
        const int added = rows().ListPresentedRecords(count, ReadPresentedRecords(client, count), connection);
        listingMs = (clock.nsecsElapsed() - t0) / 1e6;
        return added;
    }
    double viewMs = 0;      // the record view filled (and pending events run once)
    void ShowCurrentRecord() override {
        const qint64 t0 = clock.nsecsElapsed();
        frmqueryresult::ShowCurrentRecord();
        viewMs = (clock.nsecsElapsed() - t0) / 1e6;
    }
};

// Stamps the start of every event the component delivers.
class ArrivalStamp : public QObject {
public:
    explicit ArrivalStamp(TimedWindow& w) : m_w(w) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall) m_w.arrived = m_w.clock.nsecsElapsed();
        return false;
    }

private:
    TimedWindow& m_w;
};

struct World {
    QTemporaryDir dir;
    QProcess ztest;
    int port = 0;
    std::unique_ptr<TimedWindow> window;
    std::unique_ptr<ArrivalStamp> stamp;
    QString error;

    bool start() {
        SeedFreshHome(dir.path());
        port = FreePort();
        ztest.start("yaz-ztest", {"-l", dir.path() + "/ztest.log", QStringLiteral("tcp:127.0.0.1:%1").arg(port)});
        if (!ztest.waitForStarted(kBenchWaitLimitMs)) return fail("yaz-ztest did not start");
        if (!WaitFor([&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(port));
                return s.waitForConnected(100);
            }))
            return fail("yaz-ztest does not listen");

        // The default host UnionCN on yaz-ztest's database "Default".
        SaveSetting(kAppMain, "Hosts\\UnionCN", "port", QString::number(port));
        SaveSetting(kAppMain, "Hosts\\UnionCN", "database", "Default");
        DeleteSetting(kAppMain, "searchhost\\UnionCN");
        SaveSetting(kAppMain, "searchhost\\UnionCN", "Default", "Default");
        DeleteSetting(kAppMain, "searchhost\\member", "UnionUS");
        DeleteSetting(kAppMain, "searchhost\\UnionUS");
        window = std::make_unique<TimedWindow>();
        window->clock.start();
        if (!window->SetTag("1")) return fail("window did not load");
        window->resize(1180, 720);
        window->show();
        window->mnucondefault->trigger();
        if (!WaitFor([&] { return window->mnuQueryBuilder->isEnabled(); }))
            return fail("no connection: " + Status());
        ZClient* z = window->session().Client(0);
        stamp = std::make_unique<ArrivalStamp>(*window);
        z->installEventFilter(stamp.get());
        // Connected after the session's own handler, so it runs right after it.
        TimedWindow* w = window.get();
        QObject::connect(z, &ZClient::PresentResponse, w, [w] { w->handledAt = w->clock.nsecsElapsed(); });
        // The window's query as the query dialog confirms a title search.
        const QString rpn = "\"" + kTerm + "\"/4////1/";
        window->session().ConfirmQuery({.search = true, .rpn = rpn, .display = "题名=" + kTerm, .unicodeRpn = rpn});
        window->SetCommandEnabled(SessionCommand::Search, true);
        window->mnuSearch->trigger();
        if (!WaitFor([&] { return window->rows().Text(1, 0) == "1"; }))
            return fail("no first batch: " + Status());
        return true;
    }
    QString Status() const { return window->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text(); }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    ~World() {
        window.reset();
        StopProcess(ztest);
    }
};

World* g_world = nullptr;

void BM_NextBatch1000(benchmark::State& state) {
    TimedWindow& w = *g_world->window;
    std::vector<double> roundTrip, listing, handling, share, view;
    QTableWidget* recordView = w.findChild<QTableWidget*>(QStringLiteral("ListBox1"));
    QLineEdit* status = w.findChild<QLineEdit*>(QStringLiteral("Textbox2"));
    size_t heapFirst = 0, heapLast = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer all;
        all.start();
        // The search listed 1-10; the next batches run to the end of the
        // 10,000 records.
        for (int b = 1; b <= kBatches && b * 10 < 10000; ++b) {
            const QString first = QString::number(b * 10 + 1);
            w.mnuNextBatch->trigger();
            const qint64 commandEnd = w.clock.nsecsElapsed();
            const bool ok = WaitFor([&] {
                return w.rows().Text(1, 0) == first && recordView->rowCount() > 0 && w.handledAt > commandEnd;
            });
            if (!ok) {
                state.SkipWithError(qPrintable("batch " + first + " not listed: " + status->text()));
                return;
            }
            const double rt = (w.arrived - commandEnd) / 1e6;
            roundTrip.push_back(rt);
            listing.push_back(w.listingMs);
            view.push_back(w.viewMs);
            handling.push_back((w.handledAt - w.arrived) / 1e6);
            share.push_back(rt > 0 ? 100.0 * w.listingMs / rt : 0);
            if (b == 1) heapFirst = HeapInUse();
        }
        totalMs = all.nsecsElapsed() / 1e6;
        heapLast = HeapInUse();
    }
    state.counters["batches"] = double(roundTrip.size());
    state.counters["total_ms"] = totalMs;
    state.counters["roundtrip_median_ms"] = Median(roundTrip);
    state.counters["listing_median_ms"] = Median(listing);
    state.counters["listing_share_median_pct"] = Median(share);
    state.counters["handling_median_ms"] = Median(handling);
    state.counters["view_median_ms"] = Median(view);
    state.counters["heap_growth_kb"] = (double(heapLast) - double(heapFirst)) / 1024.0;
}
BENCHMARK(BM_NextBatch1000)->Iterations(BenchScaled(1, 1))->Unit(benchmark::kMillisecond);

// zoomsh showing the same 10,000 records ten at a time (a whole run).
void BM_ZoomshShow10000Chunk10(benchmark::State& state) {
    const QString target = QStringLiteral("tcp:127.0.0.1:%1/Default").arg(g_world->port);
    for (auto _ : state) {
        if (TimePeerTool(state, QStringLiteral("zoomsh"),
                         {"set presentChunk 10", "connect " + target, "search " + kTerm, "show 0 10000", "quit"},
                         "10000 hits", {}, 120000) < 0)
            break;
    }
}
BENCHMARK(BM_ZoomshShow10000Chunk10)->Iterations(BenchScaled(3, 1))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWorldBenchmarks(argc, argv, "bench_paging", g_world); }
