// Opening a large record in the bibliographic editor: a CNMARC record of
// 1,000 fields (about 4,000 grid rows) with the rules read from a seeded
// settings store, offscreen.  Reported apart:
//   BM_RuleReads       the rule values ShowRecord reads (captions of every
//                      tag and subfield code, authority control, separate-
//                      edit list), straight from the store, once per tag and
//                      code as ShowRecord reads them;
//   BM_RuleReadsPerRow the same read again for every row, for comparison;
//   BM_ModelShowRecord the grid and tree model alone (rule reads included);
//   BM_ModelAndViews   the model with its table and tree views attached and
//                      laid out;
//   BM_OpenEditorWindow the whole hand-over: a real Formbm opened through
//                      OpenEditorWindow, shown, and closed again (and
//                      deleted, as the event loop deletes it, untimed).
// Target: the whole open under 50 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kFields = 1000;

// Data fields the seeded CNMARC rules know, each with three subfields.
struct Sample {
    const char* tag;
    const char* ind;
    const char* content;
};
constexpr Sample kSamples[] = {
    {"200", "1 ", "|a红楼梦|f曹雪芹|g高鹗续"},
    {"210", "  ", "|a北京|c人民文学出版社|d1996"},
    {"215", "  ", "|a1606页|c图|d21cm"},
    {"300", "  ", "|a据程甲本排印|a附录|a索引"},
    {"606", "0 ", "|a章回小说|y中国|z清代"},
    {"690", "  ", "|aI242.4|v4|v5"},
    {"701", " 0", "|a曹雪芹|f约1715-约1763|4著"},
    {"702", " 0", "|a启功|f1912-2005|4注"},
};

colfield LargeRecord() {
    colfield rec;
    const QString cn = QStringLiteral("cnmarc");
    const QString nothing = QStringLiteral("nothing");
    rec.marctype = cn;
    rec.append(QStringLiteral("000"), QString(), QStringLiteral("00000nam  2200000   450 "), cn, nothing);
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("CAL 012005000001"), cn, nothing);
    rec.append(QStringLiteral("005"), QString(), QStringLiteral("20050101120000.0"), cn, nothing);
    rec.append(QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a20050101d1996    em y0chiy0110    ea"), cn,
               nothing);
    for (int i = rec.count(); i < kFields; ++i) {
        const Sample& s = kSamples[i % std::size(kSamples)];
        rec.append(QString::fromLatin1(s.tag), QString::fromLatin1(s.ind), QString::fromUtf8(s.content), cn, nothing);
    }
    return rec;
}

// One program folder and settings store for the whole run, seeded once.
struct Environment {
    SeededFrame home;
    colfield record = LargeRecord();
};

Environment& Env() { return KeptUntilTearDown<Environment>(); }

RecordGridContext ContextFor(colfield& record) {
    RecordGridContext c;
    c.record = &record;
    c.marcType = QStringLiteral("cnmarc");
    c.colours = RecordGridColours::FromAppState();
    c.isSeparateEditField = [](const QString& tag) { return IsSeparateEditField(QStringLiteral("cnmarc"), tag); };
    return c;
}

// The rule values of one display: a caption per tag and per tag and code,
// authority control and the separate-edit list per tag.  perRow: read them
// again for every row instead of once per tag and code in the display.
void ReadRules(benchmark::State& state, bool perRow) {
    colfield& rec = Env().record;
    RecordGrid grid(ContextFor(rec));
    const QString cn = QStringLiteral("cnmarc");
    const QString guifan = QStringLiteral("guifan_attr");
    int reads = 0;
    for (auto _ : state) {
        reads = 0;
        QSet<QString> seen;
        const auto firstTime = [&](const QString& key) {
            if (perRow) return true;
            if (seen.contains(key)) return false;
            seen.insert(key);
            return true;
        };
        for (int i = 1; i <= rec.count(); ++i) {
            const field& f = rec.Item(i);
            if (firstTime(f.id)) {
                benchmark::DoNotOptimize(GetRuleValue(cn, f.id, guifan));
                benchmark::DoNotOptimize(grid.Caption(f.id));
                benchmark::DoNotOptimize(IsSeparateEditField(cn, f.id));
                reads += 3;
            }
            if (!f.subfields) continue;
            for (int j = 1; j <= f.subfields->count(); ++j) {
                const QString& code = f.subfields->Item(j).subid;
                if (!firstTime(f.id + code)) continue;
                benchmark::DoNotOptimize(grid.Caption(f.id, code));
                ++reads;
            }
        }
    }
    state.counters["reads"] = reads;
}

void BM_RuleReads(benchmark::State& state) { ReadRules(state, false); }
BENCHMARK(BM_RuleReads)->Unit(benchmark::kMillisecond);

void BM_RuleReadsPerRow(benchmark::State& state) { ReadRules(state, true); }
BENCHMARK(BM_RuleReadsPerRow)->Unit(benchmark::kMillisecond);

void BM_ModelShowRecord(benchmark::State& state) {
    colfield rec = Env().record;
    RecordGrid grid(ContextFor(rec));
    for (auto _ : state) grid.ShowRecord(-1);
    state.counters["rows"] = grid.Rows() - 1;
    state.counters["nodes"] = static_cast<double>(grid.Nodes().size());
}
BENCHMARK(BM_ModelShowRecord)->Unit(benchmark::kMillisecond);

void BM_ModelAndViews(benchmark::State& state) {
    colfield rec = Env().record;
    RecordGrid grid(ContextFor(rec));
    QWidget host;
    host.resize(1000, 700);
    auto* table = new RecordGridView(grid, &host);
    auto* tree = new RecordTreeView(grid, &host);
    table->setGeometry(300, 0, 700, 700);
    tree->setGeometry(0, 0, 300, 700);
    host.show();
    QApplication::processEvents();
    for (auto _ : state) {
        grid.ShowRecord(-1);
        QApplication::processEvents();
    }
    state.counters["rows"] = grid.Rows() - 1;
}
BENCHMARK(BM_ModelAndViews)->Unit(benchmark::kMillisecond);

void BM_OpenEditorWindow(benchmark::State& state) {
    Environment& env = Env();
    int rows = 0;
    for (auto _ : state) {
        EditorOpenRequest request =
            EditorOpenRequest::HandedOver(std::make_shared<colfield>(env.record), QStringLiteral("cnmarc"));
        request.forEditing = true;
        QPointer<Formbm> w = OpenEditorWindow(request);
        QApplication::processEvents();
        state.PauseTiming();
        if (!w) {
            state.SkipWithError("the editor did not open");
            break;
        }
        rows = w->state.grid.Rows() - 1;
        w->UnloadSelf();
        if (!LetClosedWindowGo(w)) {
            state.SkipWithError("the closed editor is still there");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenEditorWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return true;
        });
}
