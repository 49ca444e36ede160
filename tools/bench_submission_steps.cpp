// Steps of the submission of an update and of its duplicate check, against
// the delivered settings:
// - BM_CoreFieldsChanged: the key access-point comparison of two copies of a
//   1,000-field CNMARC record (the copies agree, so every group is built and
//   compared whole).  Target < 5 ms.
// - BM_MatchWordContainedSnapshot: an 80-character title against 1,000
//   history words by MatchWordContained, the equivalence tables read once
//   into a snapshot for the run.  Target < 10 ms.
// - BM_MatchWordContainedStore: the same with the form that reads the
//   settings store on every lookup, for comparison.
//   bench_submission_steps --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench_support/bench_scale.h"
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "submission/core_fields.h"
#include "submission/tolerant_match.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Environment {
    QTemporaryDir dir;
    Environment() {
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        qputenv("BRELMIO_HOME", dir.path().toLocal8Bit());
        SettingsStore::resetInstance();
        SeedOptions o;
        o.programFolder = dir.path();
        SeedSettings(o);
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

// A CNMARC record of 1,000 fields in tag order: identifiers, the title with
// pinyin, series, notes, linking fields with embedded titles, subjects,
// classification numbers and names, each with its own value.
colfield LargeCnmarcRecord() {
    const QString m = QStringLiteral("cnmarc");
    const QString d = QStringLiteral("nothing");
    colfield r;
    r.marctype = m;
    r.reserve(1000);
    auto add = [&](const char* tag, const char* ind, const QString& content) {
        r.append(QString::fromLatin1(tag), QString::fromLatin1(ind), content, m, d);
    };
    add("000", "", QStringLiteral("nam0 1 "));
    add("001", "", QStringLiteral("VSK 0000001"));
    add("099", "  ", QStringLiteral("|aVSK 0000001|bu"));
    for (int i = 0; i < 40; ++i) add("010", "  ", QStringLiteral("|a978-7-111-%1-6|dCNY%2.00").arg(10000 + i).arg(i));
    add("200", "1 ", QStringLiteral("|a中国古代史研究|Azhong guo gu dai shi yan jiu|e论文集|f李明主编"));
    for (int i = 0; r.count() < 1000; ++i) {
        switch (i % 6) {
        case 0: add("225", "2 ", QStringLiteral("|a历史研究丛书 %1|v%1").arg(i)); break;
        case 1: add("300", "  ", QStringLiteral("|a附注第%1条：本书收录论文若干篇。").arg(i)); break;
        case 2: add("461", " 0", QStringLiteral("|12001 |a史学丛刊 %1|f编委会|h第%1辑").arg(i)); break;
        case 3: add("606", "0 ", QStringLiteral("|a中国历史%1|x研究|y古代").arg(i)); break;
        case 4: add("690", "  ", QStringLiteral("|aK2%1|v5").arg(i)); break;
        case 5: add("701", " 0", QStringLiteral("|a作者%1|Azuo zhe|4著").arg(i)); break;
        }
    }
    return r;
}

void BM_CoreFieldsChanged(benchmark::State& state) {
    Env();
    const colfield working = LargeCnmarcRecord();
    const colfield server = working;
    bool changed = true;
    for (auto _ : state) {
        changed = CoreFieldsChanged(QStringLiteral("cnmarc"), 0, working, &server);
        benchmark::DoNotOptimize(changed);
    }
    if (changed) state.SkipWithError("equal copies answered True");
    state.counters["fields"] = double(working.count());
}
BENCHMARK(BM_CoreFieldsChanged)->Unit(benchmark::kMillisecond);

// An 80-character title and 1,000 history words (20 in a smoke run) (of up to 80 characters),
// none of which occurs in it.
QString Title() {
    QString title = QStringLiteral("Études sur l'histoire économique de la Chine ancienne, Ⅱ: ＳＯＣＩＥＴＥ ET ÉTAT");
    while (title.size() < 80) title += QLatin1Char(' ') + title;
    return title.left(80);
}

QStringList HistoryWords() {
    QStringList words;
    for (int i = 0; i < BenchScaled(1000, 20); ++i) {
        switch (i % 4) {
        case 0: words << QStringLiteral("histoire economique de la chine moderne %1").arg(i); break;
        case 1: words << QStringLiteral("中国古代经济史研究 第%1卷").arg(i); break;
        case 2: words << QStringLiteral("etudes sur l histoire sociale %1 société et état en europe").arg(i); break;
        case 3: words << QStringLiteral("ｓｔｒａｓｓｅ %1").arg(i); break;
        }
    }
    return words;
}

void BM_MatchWordContainedSnapshot(benchmark::State& state) {
    Env();
    const QString title = Title();
    const QStringList words = HistoryWords();
    int found = 0;
    for (auto _ : state) {
        const SpecialRepTables tables = SpecialRepTables::Read();
        found = 0;
        for (const QString& word : words) found += MatchWordContained(tables, word, title) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != 0) state.SkipWithError("a word was found");
}
BENCHMARK(BM_MatchWordContainedSnapshot)->Unit(benchmark::kMillisecond);

void BM_MatchWordContainedStore(benchmark::State& state) {
    Env();
    const QString title = Title();
    const QStringList words = HistoryWords();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& word : words) found += MatchWordContained(word, title) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != 0) state.SkipWithError("a word was found");
}
BENCHMARK(BM_MatchWordContainedStore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
