#pragma once
// The entry point of the benchmark programs that need Qt: an offscreen
// QApplication (windows need one; the core needs the event loop and the SQL
// driver plugins), then every registered benchmark.  A set-up runs first and
// a tear-down last, both while the application still stands, so windows and
// databases go before it.
#include "app/window_openers.h"
#include "bench_scale.h"
#include "platform/heap_tuning.h"
#include "platform/process_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

// Turns the event loop until `done` answers true; false after `ms`.
inline bool WaitFor(const std::function<bool()>& done, int ms = kBenchWaitLimitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The median of a run's timings (0 for none).
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median and the longest of a run's timings, as counters.
inline void ReportMedianAndMax(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// Runs a peer's command-line tool once for comparison (`input` to its
// standard input, when given): its wall time in milliseconds, or -1 with the
// benchmark skipped when it fails, outlasts `timeoutMs` or its output lacks
// `expect`.
inline double TimePeerTool(benchmark::State& state, const QString& program, const QStringList& args,
                           const QByteArray& expect, const QByteArray& input = {}, int timeoutMs = kBenchWaitLimitMs) {
    QElapsedTimer t;
    t.start();
    QProcess z;
    z.start(program, args);
    if (!input.isEmpty()) z.write(input);
    z.closeWriteChannel();
    const bool ok = z.waitForFinished(timeoutMs) && z.exitStatus() == QProcess::NormalExit;
    const double elapsed = t.nsecsElapsed() / 1e6;
    const QByteArray out = z.readAllStandardOutput();
    if (!ok || !out.contains(expect)) {
        state.SkipWithError((program.toUtf8() + " failed: " + out.right(300)).constData());
        return -1;
    }
    return elapsed;
}

// Lets a window the benchmark closed go, as the program's event loop does:
// a closed window is deleted later, from the event loop that was running
// when it closed, and a benchmark turns no exec() loop of its own, so the
// deferred deletions are run here.  False when the window is still there
// afterwards (every closed window would stay alive, and each later open
// would be measured beside all of them).
template <class Window>
bool LetClosedWindowGo(const QPointer<Window>& window) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

// Starts `program` with `args`, a test server that says "port N" on its
// first line (brelmio-testserver with "--port 0"), and reads the port; 0,
// with the reason in `why`, when it did not start or said no port.
inline int StartPortServer(QProcess& server, const QString& program, const QStringList& args, QString* why) {
    server.start(program, args);
    if (!server.waitForStarted(kBenchWaitLimitMs) ||
        !WaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }) ||
        !server.canReadLine()) {
        *why = QStringLiteral("test server did not start: ") + program;
        return 0;
    }
    const int port = QString::fromLatin1(server.readLine()).trimmed().section(QLatin1Char(' '), 1).toInt();
    if (port <= 0) *why = QStringLiteral("no port from the test server");
    return port > 0 ? port : 0;
}

// Stops a server a benchmark started.
inline void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(2000);
}

// What must go while the application still stands (windows, databases),
// run in reverse order by RunOffscreenBenchmarks after the benchmarks: never
// at the program's exit, after the application is gone.
inline std::vector<std::function<void()>>& BenchTearDowns() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

// A world a benchmark makes on first use and keeps until the tear-down.
template <class T>
T& KeptUntilTearDown() {
    static std::unique_ptr<T> held;
    if (!held) {
        held = std::make_unique<T>();
        BenchTearDowns().push_back([] { held.reset(); });
    }
    return *held;
}

// The console reporter, noting whether any benchmark ended with an error
// (SkipWithError): the program then ends with exit code 1, so a step that
// failed fails the run and not only its printed line.
class ErrorNotingReporter : public benchmark::ConsoleReporter {
public:
    // Colour on a terminal only, as the library's own console reporter.
    ErrorNotingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

// `setUp` answering false, or a benchmark ending with an error, ends the
// program with exit code 1 (after `tearDown`).
inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<bool()>& setUp = {},
                                  const std::function<void()>& tearDown = {}) {
    // The heap keeps what the program's own start-up makes it keep.
    KeepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallAppWindowOpeners();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool ready = !setUp || setUp();
    ErrorNotingReporter reporter;
    if (ready) benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (tearDown) tearDown();
    for (auto step = BenchTearDowns().rbegin(); step != BenchTearDowns().rend(); ++step) (*step)();
    BenchTearDowns().clear();
    // The process state's databases (and anything else it holds that needs
    // Qt) go while the application still stands, not at the program's exit.
    ResetAppState();
    return ready && !reporter.failed ? 0 : 1;
}

// For benchmarks that share one world (a server and a window): `World` has
// `bool start()` and `QString error`; `current` points at it while the
// benchmarks run.
template <class World>
int RunWorldBenchmarks(int argc, char** argv, const char* program, World*& current) {
    std::unique_ptr<World> world;
    return RunOffscreenBenchmarks(
        argc, argv,
        [&] {
            world = std::make_unique<World>();
            if (!world->start()) {
                std::fprintf(stderr, "%s: %s\n", program, qPrintable(world->error));
                return false;
            }
            current = world.get();
            return true;
        },
        [&] {
            current = nullptr;
            world.reset();
        });
}
