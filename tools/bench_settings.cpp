// Settings store lookups on a warm store with a realistic number of values
// (a rule tree of a few thousand sections).  Reports the median of repeated
// runs: `bench_settings --benchmark_repetitions=9 --benchmark_report_aggregates_only=true`.
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    Fixture() {
        store = std::make_unique<SettingsStore>(dir.path() + "/settings.sqlite");
        SettingsBatch batch(*store);
        for (int tag = 1; tag < 1000; ++tag) {
            const QString section = QStringLiteral("configuration\\usmarc\\%1").arg(tag, 3, 10, QLatin1Char('0'));
            for (const char* key : {"field", "caption", "repeat", "necessary", "indicator1", "indicator2", "length"})
                store->save(kAppMy, section, QString::fromLatin1(key), QStringLiteral("value %1").arg(tag));
        }
    }
};

// Built on the first call, inside a running benchmark and so after main has made the application;
// later calls share the same store.
Fixture& F() {
    static Fixture f;
    return f;
}

// Section and key differ in letter case from what the fixture saved, so a hit depends on lookup
// ignoring case.
void BM_GetSettingHit(benchmark::State& state) {
    SettingsStore& s = *F().store;
    const QString app = QStringLiteral("D3950Urodir\\myapp");
    const QString section = QStringLiteral("Configuration\\USMARC\\245");
    const QString key = QStringLiteral("Caption");
    for (auto _ : state) benchmark::DoNotOptimize(s.get(app, section, key));
}
BENCHMARK(BM_GetSettingHit);

// The fixture saves nothing below tag level, so 245 exists but its subsection |A1 does not.
void BM_GetSettingMiss(benchmark::State& state) {
    SettingsStore& s = *F().store;
    const QString app = QStringLiteral("d3950urodir\\myapp");
    const QString section = QStringLiteral("configuration\\usmarc\\245\\|A1");
    const QString key = QStringLiteral("caption");
    for (auto _ : state) benchmark::DoNotOptimize(s.get(app, section, key));
}
BENCHMARK(BM_GetSettingMiss);

void BM_GetAllSettings(benchmark::State& state) {
    SettingsStore& s = *F().store;
    for (auto _ : state) benchmark::DoNotOptimize(s.getAll(kAppMy, QStringLiteral("configuration\\usmarc\\245")));
}
BENCHMARK(BM_GetAllSettings);

// The counter makes each value differ from the one before, while the fixed section and key leave
// the seeded sections alone.
void BM_SaveSetting(benchmark::State& state) {
    SettingsStore& s = *F().store;
    int i = 0;
    for (auto _ : state) s.save(kAppMy, QStringLiteral("bench"), QStringLiteral("k"), QString::number(++i));
}
BENCHMARK(BM_SaveSetting);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
