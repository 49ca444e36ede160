// The data check and the registry rule checker on one large MARC 21 record
// of 200 fields, against the delivered settings (rule trees and switches):
// - BM_ValidateRecord: ValidateRecord at cataloguing level "X" on a copy of
//   the record, its rows those of the editor's record grid model showing the
//   record (the marks of one run are taken back by the next).  Target < 5 ms.
// - BM_CheckMarcAllFamilies: CheckMarc with all five families on the record;
//   the boxes go to scripted prompts.  Target < 5 ms.
// The record holds a few faults of each kind, so that reports and messages
// are written, not only tests passed.
//   bench_validation --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "editor/record_grid.h"
#include "editorwindow/data_check.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "validation/record_validator.h"
#include "validation/rule_check_run.h"
#include "validation/rule_checker.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A MARC 21 book record of 200 fields in tag order: the usual descriptive
// fields, 60 notes, 60 subject headings, 60 added entries.  One ISBN has a
// wrong check digit, one 245 indicator is out of range, and one 650 repeats a
// non-repeatable subfield; without `faults` they are mended.
colfield LargeRecord(bool faults) {
    const QString m = QStringLiteral("usmarc");
    const QString d = QStringLiteral("nothing");
    colfield r;
    r.marctype = m;
    r.reserve(200);
    auto add = [&](const char* tag, const char* ind, const QString& content) {
        r.append(QString::fromLatin1(tag), QString::fromLatin1(ind), content, m, d);
    };
    add("000", "", QStringLiteral("nam a a"));
    add("001", "", QStringLiteral("ocm000012345"));
    add("005", "", QStringLiteral("20240101120000.0"));
    add("008", "", QStringLiteral("880715s1988    mau           000 0 eng d"));
    add("020", "  ", QStringLiteral("|a0306406152|c$12.00"));
    add("020", "  ", faults ? QStringLiteral("|a0306406153") : QStringLiteral("|a9780306406157"));
    add("040", "  ", QStringLiteral("|aDLC|cDLC|dOCLC"));
    add("050", " 0", QStringLiteral("|aQA76.73|b.C153 1988"));
    add("095", "  ", QStringLiteral("|aTP312C"));
    add("100", "1 ", QStringLiteral("|aSmith, John,|d1950-"));
    add("245", faults ? "30" : "10", QStringLiteral("|aCollected works :|bstudies in theory /|cJohn Smith."));
    add("250", "  ", QStringLiteral("|a2nd ed."));
    add("260", "  ", QStringLiteral("|aNew York :|bScience Press,|c1988."));
    add("300", "  ", QStringLiteral("|axii, 420 p. :|bill. ;|c24 cm."));
    add("490", "1 ", QStringLiteral("|aStudies in science ;|vv. 12"));
    add("504", "  ", QStringLiteral("|aIncludes bibliographical references (p. 401-412) and index."));
    for (int i = 0; r.count() < 200; ++i) {
        const int kind = i % 3;
        if (kind == 0)
            add("500", "  ", QStringLiteral("|aNote number %1 on the history of the work.").arg(i));
        else if (kind == 1)
            add("650", " 0", faults && i == 4 ? QStringLiteral("|aScience|aTheory|xHistory.")
                                    : QStringLiteral("|aScience %1|xHistory|zFrance.").arg(i));
        else
            add("700", "1 ", QStringLiteral("|aAuthor %1, Jane,|d1960-").arg(i));
    }
    return r;
}

// The delivered settings in a temporary store, and prompts that answer every
// box silently.
struct Environment {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Environment() {
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        qputenv("BRELMIO_HOME", dir.path().toLocal8Bit());
        SettingsStore::resetInstance();
        SeedOptions o;
        o.programFolder = dir.path();
        SeedSettings(o);
        SetPrompts(&prompts);
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

void BM_ValidateRecord(benchmark::State& state) {
    Env();
    colfield working = LargeRecord(true);
    RecordGridContext context;
    context.record = &working;
    context.marcType = working.marctype;
    context.language = 1;
    RecordGrid grid(context);
    grid.ShowRecord(-1);
    GridValidationRows rows(grid, working);
    QString report;
    bool passed = true;
    for (auto _ : state) {
        colfield copy = working;
        ValidationTarget target{copy, working, working.marctype, rows, report};
        passed = ValidateRecord(target, 1, 0, -1, QStringLiteral("X"), true, true);
        Env().prompts.clear();
        benchmark::DoNotOptimize(passed);
    }
    if (passed || report.isEmpty()) state.SkipWithError("the record's faults were not found");
    state.counters["report_lines"] = double(report.count(QLatin1Char('\n')));
}
BENCHMARK(BM_ValidateRecord)->Unit(benchmark::kMillisecond);

void BM_CheckMarcAllFamilies(benchmark::State& state) {
    Env();
    const colfield record = LargeRecord(true);
    int result = -1;
    for (auto _ : state) {
        result = CheckMarc(record, QStringLiteral("usmarc"), 0, QStringLiteral("11111"));
        Env().prompts.clear();
        benchmark::DoNotOptimize(result);
    }
    if (result != 0) state.SkipWithError("the rule checker found nothing");
    state.counters["messages"] = double(LastRuleCheck().n_errorno - 1);
}
BENCHMARK(BM_CheckMarcAllFamilies)->Unit(benchmark::kMillisecond);

// The same with the faults mended: every family runs to its end.
void BM_CheckMarcAllFamiliesClean(benchmark::State& state) {
    Env();
    const colfield record = LargeRecord(false);
    int result = 0;
    for (auto _ : state) {
        result = CheckMarc(record, QStringLiteral("usmarc"), 0, QStringLiteral("11111"));
        Env().prompts.clear();
        benchmark::DoNotOptimize(result);
    }
    state.counters["passed"] = result == -1 ? 1 : 0;
}
BENCHMARK(BM_CheckMarcAllFamiliesClean)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
