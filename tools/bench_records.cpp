// Building and copying a large record (2,000 fields).  Fields arrive in tag
// order, as the ISO 2709 reader delivers them, so each append needs one
// comparison; building must stay well under 2 ms.  Run with
// `bench_records --benchmark_repetitions=9 --benchmark_report_aggregates_only=true`.
#include "records/field_lookup.h"
#include "records/record_model.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

constexpr int kFields = 2000;

struct Source {
    QString tag, indicator, display, exchange;
};

// 2,000 fields in tag order: the leader, a few control fields, then data
// fields of three subfields each spread over 010-999.
const std::vector<Source>& Fields() {
    static const std::vector<Source> fields = [] {
        std::vector<Source> out;
        out.push_back({"000", "", "nam a", ""});
        out.push_back({"001", "", "ocm000012345", ""});
        out.push_back({"005", "", "20240101120000.0", ""});
        out.push_back({"008", "", "240101s2024    ch a          000 0 chi d", ""});
        const QChar d(0x1F);
        for (int i = static_cast<int>(out.size()); i < kFields; ++i) {
            const int tag = 10 + (i - 4) * 989 / (kFields - 4);
            const QString a = QStringLiteral("Subfield a of field %1 with some text").arg(i);
            const QString b = QStringLiteral("second part %1").arg(i);
            const QString c = QStringLiteral("statement %1.").arg(i);
            out.push_back({QStringLiteral("%1").arg(tag, 3, 10, QLatin1Char('0')), QStringLiteral("10"),
                           "|a" + a + "|b" + b + "|c" + c, d + QStringLiteral("a") + a + d + "b" + b + d + "c" + c});
        }
        return out;
    }();
    return fields;
}

colfield BuildDisplay(const QString& type) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const Source& s : Fields()) r.append(s.tag, s.indicator, s.display, type, QStringLiteral("nothing"));
    return r;
}

void BM_BuildByAppendDisplay(benchmark::State& state) {
    const QString type = state.range(0) == 0 ? QStringLiteral("usmarc") : QStringLiteral("usmarc-rus");
    for (auto _ : state) {
        colfield r = BuildDisplay(type);
        benchmark::DoNotOptimize(r.count());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_BuildByAppendDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BuildByAppendExchange(benchmark::State& state) {
    for (auto _ : state) {
        colfield r;
        r.marctype = QStringLiteral("usmarc");
        r.submarclen = 1;
        r.subseparator = 31;
        for (const Source& s : Fields())
            r.append(s.tag, s.indicator, s.exchange.isEmpty() ? s.display : s.exchange, r.marctype,
                     QStringLiteral("org"));
        benchmark::DoNotOptimize(r.count());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_BuildByAppendExchange)->Unit(benchmark::kMicrosecond);

void BM_CopyRecord(benchmark::State& state) {
    const colfield source = BuildDisplay(QStringLiteral("usmarc"));
    for (auto _ : state) {
        colfield copy = source;
        benchmark::DoNotOptimize(copy.count());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_CopyRecord)->Unit(benchmark::kMicrosecond);

// Placement by order into a full whole-tag record: binary search plus the
// move of the later fields.
void BM_InsertByOrder(benchmark::State& state) {
    const colfield source = BuildDisplay(QStringLiteral("usmarc-rus"));
    colfield r = source;
    for (auto _ : state) {
        r.insert(QStringLiteral("500"), QStringLiteral("  "), QStringLiteral("|aA note"), -1);
        state.PauseTiming();
        if (r.count() > kFields + 500) r = source;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertByOrder);

void BM_LocateFieldFind(benchmark::State& state) {
    const colfield r = BuildDisplay(QStringLiteral("usmarc"));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateField(r, QStringLiteral("find"), QStringLiteral("650"),
                                             QStringLiteral("usmarc"), 2, QStringLiteral("|b"), -1, false));
}
BENCHMARK(BM_LocateFieldFind);

}  // namespace

BENCHMARK_MAIN();
