#pragma once
// The entry point of the benchmark programs that need Qt: an offscreen
// QApplication (windows need one; the core needs the event loop and the SQL
// driver plugins), then every registered benchmark.  A set-up runs first and
// a tear-down last, both while the application still stands, so windows and
// databases go before it.
#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

// `setUp` answering false ends the program with exit code 1 (after
// `tearDown`).
inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<bool()>& setUp = {},
                                  const std::function<void()>& tearDown = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool ready = !setUp || setUp();
    if (ready) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown) tearDown();
    return ready ? 0 : 1;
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
