// The default configuration: writing it on an empty installation, checking
// it again on a complete one (what the set-up-and-run command does at every
// start), and checking one local password against its digest (the cost of a
// login).  `bench_seed --benchmark_repetitions=5 --benchmark_report_aggregates_only=true`.
#include "localdb/password_hash.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

SeedReport SeedInto(const QString& root, SettingsStore& store) {
    SeedOptions o;
    o.programFolder = root + QStringLiteral("/home");
    o.databaseFolder = o.programFolder;
    o.store = &store;
    return SeedDefaults(o);
}

void BM_SeedEmptyInstallation(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SettingsStore store(dir.path() + QStringLiteral("/settings.sqlite"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(SeedInto(dir.path(), store));
    }
}
BENCHMARK(BM_SeedEmptyInstallation)->Unit(benchmark::kMillisecond);

void BM_SeedCompleteInstallation(benchmark::State& state) {
    QTemporaryDir dir;
    SettingsStore store(dir.path() + QStringLiteral("/settings.sqlite"));
    SeedInto(dir.path(), store);
    for (auto _ : state) benchmark::DoNotOptimize(SeedInto(dir.path(), store));
}
BENCHMARK(BM_SeedCompleteInstallation)->Unit(benchmark::kMillisecond);

void BM_VerifyPassword(benchmark::State& state) {
    const QString stored = HashPassword(QStringLiteral("1"));
    for (auto _ : state) benchmark::DoNotOptimize(VerifyPassword(QStringLiteral("1"), stored));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
