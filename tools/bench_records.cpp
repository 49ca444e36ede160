// Building and copying a large record (2,000 fields).  Fields arrive in tag
// order, as the ISO 2709 reader delivers them, so each append needs one
// comparison; building must stay well under 2 ms.  Records of crafted files
// bring their fields in any order; BM_BuildCraftedOrder builds the largest
// possible record in ascending, descending and shuffled order.
// BM_BuildCodePageCodec builds a code page's conversion tables.  Run with
// `bench_records --benchmark_repetitions=9 --benchmark_report_aggregates_only=true`.
#include "platform/heap_tuning.h"
#include "records/code_pages.h"
#include "records/field_lookup.h"
#include "records/record_model.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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

void SetFormat(colfield& r, const QString& type) {
    r.marctype = type;
    r.submarclen = 1;
    r.subseparator = 31;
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

// A record as the ISO 2709 reader builds it from a crafted file: the leader,
// then 7,140 small data fields (as many as a record of 99,999 bytes holds),
// about seven of each tag from 010 to 999, arriving in ascending, descending
// or shuffled tag order.  Placing a field must cost O(log n) whatever the
// order, so the three stay close.  Arguments: order (0 ascending, 1
// descending, 2 shuffled), record type (0 usmarc, 1 cnmarc, 2 usmarc-rus).
constexpr int kCraftedFields = 7140;

const std::vector<QString>& CraftedTags(int order) {
    static const std::array<std::vector<QString>, 3> byOrder = [] {
        std::vector<QString> ascending;
        for (int i = 0; i < kCraftedFields; ++i)
            ascending.push_back(QStringLiteral("%1").arg(10 + i * 990 / kCraftedFields, 3, 10, QLatin1Char('0')));
        std::vector<QString> descending(ascending.rbegin(), ascending.rend());
        std::vector<QString> shuffled = ascending;
        std::uint32_t seed = 20240611;
        for (size_t i = shuffled.size() - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(shuffled[i], shuffled[seed % (i + 1)]);
        }
        return std::array<std::vector<QString>, 3>{ascending, descending, shuffled};
    }();
    return byOrder[size_t(order)];
}

void BM_BuildCraftedOrder(benchmark::State& state) {
    const std::vector<QString>& tags = CraftedTags(int(state.range(0)));
    const QString types[] = {QStringLiteral("usmarc"), QStringLiteral("cnmarc"), QStringLiteral("usmarc-rus")};
    const QString& type = types[state.range(1)];
    const QString leader = QStringLiteral("nam a");
    const QString content = QChar(0x1F) + QStringLiteral("ax");
    const QString nothing = QStringLiteral("nothing"), exchange = QStringLiteral("org");
    const QString indicator = QStringLiteral("  ");
    for (auto _ : state) {
        colfield r;
        SetFormat(r, type);
        r.reserve(kCraftedFields + 1);
        r.append(QStringLiteral("000"), QString(), leader, type, nothing);
        for (const QString& tag : tags) r.append(tag, indicator, QStringView(content), type, exchange);
        benchmark::DoNotOptimize(r.count());
    }
    state.SetItemsProcessed(state.iterations() * kCraftedFields);
}
BENCHMARK(BM_BuildCraftedOrder)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"order", "type"})
    ->Unit(benchmark::kMicrosecond);

void BM_LocateFieldFind(benchmark::State& state) {
    const colfield r = BuildDisplay(QStringLiteral("usmarc"));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateField(r, QStringLiteral("find"), QStringLiteral("650"),
                                             QStringLiteral("usmarc"), 2, QStringLiteral("|b"), -1));
}
BENCHMARK(BM_LocateFieldFind);

// The tables of a code page built from iconv, as the first connection in
// that code page builds them (GBK 936, Japanese 932, Cyrillic 1251).
void BM_BuildCodePageCodec(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<CodePageCodec> codec = CodePageCodec::Build(int(state.range(0)));
        if (!codec) state.SkipWithError("no such code page");
        benchmark::DoNotOptimize(codec.get());
    }
}
BENCHMARK(BM_BuildCodePageCodec)->Arg(936)->Arg(932)->Arg(1251)->Unit(benchmark::kMillisecond);

}  // namespace

// The heap keeps freed memory as the program does (platform/heap_tuning.h).
int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
