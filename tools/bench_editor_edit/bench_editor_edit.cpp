// Editing a large record in the bibliographic editor, offscreen: a CNMARC
// record of 1,000 fields (about 4,000 grid rows) in a real editor window
// (grid control, tree, rules read from a seeded settings store).
//   BM_CommitFieldContent  a content typed into a 200 field row committed
//                          through the window's grid handlers: parsed into
//                          subfields, stored in the record, its subfield rows
//                          rebuilt and the views updated;
//   BM_DeleteField         the delete command on a field with subfields;
//   BM_PasteField          the paste command putting a copied field with its
//                          subfields back in;
//   BM_RepaintGrid         the grid's visible cells painted again, nothing
//                          changed (what every edit's repaint costs at least).
// Argument 0: the views take the model's changes (their signals run at
// once); 1: the window's pending events run too, so the views also repaint.
// Target: each under 2 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/ui/record_grid_control.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kFields = 1000;

colfield LargeRecord() {
    static const char* const kFieldsCycle[][3] = {
        {"200", "1 ", "|a红楼梦|f曹雪芹|g高鹗续"},      {"210", "  ", "|a北京|c人民文学出版社|d1996"},
        {"215", "  ", "|a1606页|c图|d21cm"},           {"300", "  ", "|a据程甲本排印|a附录|a索引"},
        {"606", "0 ", "|a章回小说|y中国|z清代"},       {"690", "  ", "|aI242.4|v4|v5"},
        {"701", " 0", "|a曹雪芹|f约1715-约1763|4著"}, {"702", " 0", "|a启功|f1912-2005|4注"},
    };
    colfield rec;
    const QString cn = QStringLiteral("cnmarc");
    const QString nothing = QStringLiteral("nothing");
    rec.marctype = cn;
    rec.append(QStringLiteral("000"), QString(), QStringLiteral("nam0 22"), cn, nothing);
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("CAL 012005000001"), cn, nothing);
    rec.append(QStringLiteral("005"), QString(), QStringLiteral("20050101120000.0"), cn, nothing);
    for (int i = rec.count(); i < kFields; ++i) {
        const auto& f = kFieldsCycle[i % std::size(kFieldsCycle)];
        rec.append(QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), QString::fromUtf8(f[2]), cn, nothing);
    }
    return rec;
}

// One program folder, settings store and editor window for the whole run.
struct Environment {
    SeededFrame home;
    std::unique_ptr<ScopedScriptedPrompts> prompts = std::make_unique<ScopedScriptedPrompts>();
    Formbm* w = nullptr;

    Environment() {
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(LargeRecord()),
                                                                  QStringLiteral("cnmarc"));
        request.forEditing = true;
        w = OpenEditorWindow(request);
        if (!w) return;
        QApplication::processEvents();
    }
    ~Environment() { home.frame.reset(); }
};

Environment& Env() { return KeptUntilTearDown<Environment>(); }

// Makes the n-th field node with this tag current, as a click on its row.
int MakeFieldCurrent(Formbm& w, const QString& tag, int n) {
    RecordGrid& g = w.state.grid;
    GridNode* node = g.NodeByKey(g.GetTagNodeKey(tag, n));
    if (!node) return 0;
    w.ClickNode(node);
    const int row = g.FindNodeRow(node->Key());
    w.GridControl()->MoveCursorTo(row, 5);
    w.cellEvents->Click(false);
    return row;
}

void BM_CommitFieldContent(benchmark::State& state) {
    Environment& env = Env();
    if (!env.w) return state.SkipWithError("no editor window");
    Formbm& w = *env.w;
    RecordGrid& g = w.state.grid;
    const int row = MakeFieldCurrent(w, QStringLiteral("200"), 60);
    const QString typed[] = {QStringLiteral("|a 新题名 |f 著者|g 续者"), QStringLiteral("|a红楼梦|f曹雪芹|g高鹗续")};
    int i = 0;
    int refused = 0;
    for (auto _ : state) {
        // The typed text, pending in the cell editor of the content cell.
        g.n_editrow = row;
        g.n_editcol = 5;
        g.Edit().began.clear();
        g.EditText = typed[i++ % 2];
        g.SetCellEditMark(row, 5, 1);
        g.Edit().changed = 1;
        if (w.CommitCellEdit(0, -1) != -1) ++refused;
        if (state.range(0)) QApplication::processEvents();
    }
    QApplication::processEvents();
    state.counters["refused"] = refused;
    state.counters["rows"] = g.Rows() - 1;
}
BENCHMARK(BM_CommitFieldContent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeleteField(benchmark::State& state) {
    Environment& env = Env();
    if (!env.w) return state.SkipWithError("no editor window");
    Formbm& w = *env.w;
    RecordGrid& g = w.state.grid;
    const int fields = w.state.Mcolfield_allRecord.count();
    for (auto _ : state) {
        state.PauseTiming();
        MakeFieldCurrent(w, QStringLiteral("606"), 40);
        w.pop_copy_Click();
        state.ResumeTiming();
        w.pop_delete_Click();
        if (state.range(0)) QApplication::processEvents();
        state.PauseTiming();
        QApplication::processEvents();
        // The field back, before the field that followed it.
        w.pop_paste_Click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields_after"] = w.state.Mcolfield_allRecord.count();
    state.counters["fields_before"] = fields;
    state.counters["rows"] = g.Rows() - 1;
}
BENCHMARK(BM_DeleteField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PasteField(benchmark::State& state) {
    Environment& env = Env();
    if (!env.w) return state.SkipWithError("no editor window");
    Formbm& w = *env.w;
    const int fields = w.state.Mcolfield_allRecord.count();
    MakeFieldCurrent(w, QStringLiteral("701"), 30);
    w.pop_copy_Click();
    for (auto _ : state) {
        state.PauseTiming();
        MakeFieldCurrent(w, QStringLiteral("606"), 40);
        state.ResumeTiming();
        w.pop_paste_Click();
        if (state.range(0)) QApplication::processEvents();
        state.PauseTiming();
        QApplication::processEvents();
        // The pasted field goes again (it stands where the paste put it).
        MakeFieldCurrent(w, QStringLiteral("701"), 40);
        w.pop_delete_Click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields_after"] = w.state.Mcolfield_allRecord.count();
    state.counters["fields_before"] = fields;
}
BENCHMARK(BM_PasteField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);


void BM_RepaintGrid(benchmark::State& state) {
    Environment& env = Env();
    if (!env.w) return state.SkipWithError("no editor window");
    Formbm& w = *env.w;
    MakeFieldCurrent(w, QStringLiteral("200"), 60);
    QApplication::processEvents();
    for (auto _ : state) {
        w.GridControl()->viewport()->update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RepaintGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return true;
        });
}
