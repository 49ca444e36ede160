#pragma once
// A benchmark program run by the test that every benchmark program ends
// cleanly (BRELMIO_BENCH_SMOKE set, see tools/CMakeLists.txt): each
// benchmark runs once, on the least data that still takes every step, so
// the run checks that the program works and ends, not how fast it is.
#include <cstdlib>

inline bool BenchSmokeRun() {
    static const bool smoke = std::getenv("BRELMIO_BENCH_SMOKE") != nullptr;
    return smoke;
}

// `full` in a measuring run, `smoke` in a smoke run (sizes, iteration counts).
inline int BenchScaled(int full, int smoke) { return BenchSmokeRun() ? smoke : full; }

// How long a benchmark waits for what it expects to come (a server to start
// and say its port, an answer, a window, a peer's tool to end): beyond what
// a loaded machine needs (the smoke runs go in CI, at load 20, with the
// sanitizers); the limit ends a run only when what is waited for never comes.
constexpr int kBenchWaitLimitMs = 120000;
