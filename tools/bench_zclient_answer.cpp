// A 64 MB search answer (63,000 records of 1 KB) taken by ZClient from a
// peer on loopback that writes it as fast as the socket takes it: the
// longest turn of the event loop while the answer comes and is read (the
// longest gap between two ticks of a zero timer, from the search request
// until the records are handed over), in wall-clock time and in processor
// time of the loop's thread (on a loaded machine the wall-clock gaps also
// hold time the thread was not running), and the whole receipt.  Eight
// runs; the median is the figure:
// `bench_zclient_answer --benchmark_repetitions=8 --benchmark_report_aggregates_only=true`
// (a release build; the peer runs on a thread of its own).
//
// BENCH_ANSWER_TRAILING_MB=N has the peer follow the answer at once with N
// megabytes of two-byte messages ("B5 00"), as a hostile server does; those
// that come while the answer is sliced wait behind it, and the first of
// them ends the association once the records are handed over.  The
// process's peak resident memory is reported (peak_rss_MB) with the bytes
// held behind the answer and the memory holding them took.
#include "../tests/search/large_answer_peer.h"
#include "bench_support/bench_scale.h"
#include "search/zclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include <sys/resource.h>

namespace {

qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs the event loop until `done` holds; false when `ms` pass first.
bool RunUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

void BM_LargeAnswerLongestTurn(benchmark::State& state) {
    const int records = BenchScaled(63000, 600);
    const qint64 trailing = qint64(qEnvironmentVariableIntValue("BENCH_ANSWER_TRAILING_MB")) * 1024 * 1024;
    LargeAnswerPeer peer(records, 1024, false, trailing);
    for (auto _ : state) {
        ZClient z;
        bool connected = false, initialised = false;
        int delivered = -1;
        QObject::connect(&z, &ZClient::ConnectDone, [&](int code, const QString&) { connected = code == 0; });
        QObject::connect(&z, &ZClient::InitResponse,
                         [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, int accepted, int, const QString&) { initialised = accepted != 0; });
        QObject::connect(&z, &ZClient::RecordsDelivered, [&](int n, int, const QString&) { delivered = n; });
        z.setHostAddress(QStringLiteral("127.0.0.1"));
        z.setPort(peer.port());
        if (!z.Connect() || !RunUntil([&] { return connected; }, kBenchWaitLimitMs) ||
            !z.Init(QString(), QString(), QString(), true, 1) || !RunUntil([&] { return initialised; }, kBenchWaitLimitMs)) {
            state.SkipWithError("no association with the peer");
            return;
        }
        QElapsedTimer clock;
        qint64 last = 0, longest = 0, lastCpu = 0, longestCpu = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            const qint64 cpu = ThreadCpuNs();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            lastCpu = cpu;
        });
        clock.start();
        lastCpu = ThreadCpuNs();
        ticker.start(0);
        z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo"), QStringLiteral("x"));
        if (!RunUntil([&] { return delivered >= 0; }, 300000)) {
            state.SkipWithError("the records never came");
            return;
        }
        const qint64 whole = clock.nsecsElapsed();
        ticker.stop();
        if (delivered != records) state.SkipWithError("records missing");
        state.SetIterationTime(double(whole) / 1e9);
        state.counters["longest_turn_ms"] = double(longest) / 1e6;
        state.counters["longest_turn_cpu_ms"] = double(longestCpu) / 1e6;
        state.counters["receipt_ms"] = double(whole) / 1e6;
        state.counters["answer_MB"] = double(peer.answerBytes()) / 1e6;
        state.counters["slices"] = z.AnswerSliceCounts().slices;
        state.counters["held_MB"] = double(z.AnswerSliceCounts().mostHeldBytes) / 1e6;
        state.counters["held_memory_MB"] = double(z.AnswerSliceCounts().mostHeldMemory) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_LargeAnswerLongestTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
