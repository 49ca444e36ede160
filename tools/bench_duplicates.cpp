// The duplicate-search check of a new MARC 21 record against a real local
// temporary database (made by the settings generator) holding 1,000 history
// rows written by the search history, with the delivered equivalence
// tables:
// - BM_CheckDuplicateSearch: the record gives 1,000 candidate forms (80 name
//   fields of 12 forms each, 20 title fields of 2) and matches none of the
//   newest rows, so every form is tried.  Target < 50 ms.
//   bench_duplicates --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "query/search_history.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "submission/duplicate_search.h"
#include "submission/title_author_match.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kDatabase = QStringLiteral("UCS02");

struct Environment {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    Environment() {
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        qputenv("BRELMIO_HOME", dir.path().toLocal8Bit());
        SettingsStore::resetInstance();
        SeedOptions o;
        o.programFolder = dir.path();
        o.databaseFolder = dir.path() + QStringLiteral("/");
        o.passwordIterations = 1000;
        SeedSettings(o);
        SeedDatabases(o);
        SaveSetting(kAppMain, QStringLiteral("defaulthost1\\usdatabase"), QStringLiteral("databasename"), kDatabase);
        db = Database::Open(o.databaseFolder + kLocalDbFile);
        AppState().db_local = db;
        // 1,000 searches, a second apart: titles with and without
        // truncation, and authors, that share their beginnings with the
        // record's forms but none of which matches.
        QDateTime t(QDate(2026, 3, 5), QTime(8, 0, 0));
        for (int i = 0; i < 1000; ++i) {
            QString query;
            switch (i % 3) {
            case 0: query = QStringLiteral("\"Surname%1, Forename zz\"/1003/////").arg(i); break;
            case 1: query = QStringLiteral("\"Studies in the history of the %1 zz\"/4/////").arg(i); break;
            case 2: query = QStringLiteral("\"history of the region %1 zz\"/4////3/").arg(i); break;
            }
            SetHistoryClock([t] { return t; });
            SaveSearchHistory(*db, query, kDatabase, QStringLiteral("GBK"));
            t = t.addSecs(1);
        }
        SetHistoryClock({});
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

colfield CandidateRecord() {
    const QString m = QStringLiteral("usmarc");
    const QString d = QStringLiteral("nothing");
    colfield r;
    r.marctype = m;
    auto add = [&](const char* tag, const char* ind, const QString& content) {
        r.append(QString::fromLatin1(tag), QString::fromLatin1(ind), content, m, d);
    };
    add("000", "", QStringLiteral("nam a  "));
    add("008", "", QStringLiteral("880715s1988    mau           000 0 eng d"));
    for (int i = 0; i < 80; ++i)
        add("700", "1 ", QStringLiteral("|aSurname%1, Forename (Alias %1)|bII|cSir|d1950-|qFuller Forename").arg(i));
    for (int i = 0; i < 20; ++i)
        add("740", "4 ", QStringLiteral("|aThe Studies in the history of the region number %1 :|bessays.").arg(i));
    return r;
}

int CountForms(const colfield& record) {
    int forms = 0;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        forms += TitleLookups(f, QStringLiteral("usmarc")).size();
        if (f.id == QLatin1String("700"))
            forms += UsmarcAuthorForms(QStringLiteral("Surname, Forename (Alias)"), QStringLiteral("Fuller"),
                                       QStringLiteral("1950-"), QStringLiteral(" 1950-"), QStringLiteral("II"),
                                       QStringLiteral(" II"))
                         .size();
    }
    return forms;
}

void BM_CheckDuplicateSearch(benchmark::State& state) {
    Env();
    const colfield record = CandidateRecord();
    bool searched = true;
    for (auto _ : state) {
        searched = CheckDuplicateSearch(*Env().db, record, QStringLiteral("usmarc"), 1);
        benchmark::DoNotOptimize(searched);
    }
    if (searched) state.SkipWithError("a form matched");
    state.counters["forms"] = double(CountForms(record));
    state.counters["history_rows"] = Env().db->Scalar(QStringLiteral("select count(*) from table_sHis")).toDouble();
}
BENCHMARK(BM_CheckDuplicateSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
