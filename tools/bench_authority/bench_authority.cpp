// The authority editor on a large record: a CNMARC authority record of 1,000
// fields (about 3,000 grid rows), the rules read from a seeded settings
// store, offscreen.  Reported apart:
//   BM_RuleReads          the captions the display reads, once per tag and
//                         code, straight from the store;
//   BM_ModelShowRecord    the editor's grid and tree model alone (rule reads
//                         included);
//   BM_ModelAndViews      the same with the window's views attached, laid out;
//   BM_OpenAuthorityWindow a real Formgf opened through
//                         OpenAuthorityEditorWindow, shown and closed again
//                         (and deleted, as the event loop deletes it, untimed);
//   BM_AddNewField, BM_AddNewSubfield  one commit each on the shown record;
//   BM_TypedContentEnter  content typed into the in-grid editor of a field
//                         and Enter: parsed, committed, the field's subfield
//                         rows rebuilt, the editor moved on, views updated
//                         (commit and views also apart);
//   BM_MoveCellEditor     the editor moved one row down alone, for scale.
// Targets: the window shows the record in under 50 ms; each commit under 2 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "large_authority_record.h"
#include "authority/authority_editor.h"
#include "authority/ui/Formgf.h"
#include "editor/ui/record_grid_views.h"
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

#include <chrono>
#include <memory>

namespace {

struct Environment {
    SeededFrame home;
    colfield record = LargeAuthorityRecord();
};

Environment& Env() { return KeptUntilTearDown<Environment>(); }

void BM_RuleReads(benchmark::State& state) {
    const colfield& rec = Env().record;
    const QString kind = QStringLiteral("gfcnmarc");
    const QString caption = QStringLiteral("caption");
    int reads = 0;
    for (auto _ : state) {
        reads = 0;
        QSet<QString> seen;
        for (int i = 1; i <= rec.count(); ++i) {
            const field& f = rec.Item(i);
            if (!seen.contains(f.id)) {
                seen.insert(f.id);
                benchmark::DoNotOptimize(GetRuleValue(kind, f.id, caption));
                ++reads;
            }
            if (!f.subfields) continue;
            for (int j = 1; j <= f.subfields->count(); ++j) {
                const QString key = f.id + f.subfields->Item(j).subid;
                if (seen.contains(key)) continue;
                seen.insert(key);
                benchmark::DoNotOptimize(GetRuleValue(kind, f.id, caption, f.subfields->Item(j).subid));
                ++reads;
            }
        }
    }
    state.counters["reads"] = reads;
}
BENCHMARK(BM_RuleReads)->Unit(benchmark::kMillisecond);

void BM_ModelShowRecord(benchmark::State& state) {
    AuthorityEditor editor;
    editor.LoadRecord(&Env().record, QStringLiteral("cnmarc"));
    for (auto _ : state) editor.ShowRecord();
    state.counters["rows"] = editor.grid().Rows() - 1;
}
BENCHMARK(BM_ModelShowRecord)->Unit(benchmark::kMillisecond);

void BM_ModelAndViews(benchmark::State& state) {
    AuthorityEditor editor;
    editor.LoadRecord(&Env().record, QStringLiteral("cnmarc"));
    QWidget host;
    host.resize(1000, 700);
    auto* table = new RecordGridView(editor.grid(), &host);
    auto* tree = new RecordTreeView(editor.grid(), &host);
    table->setGeometry(300, 0, 700, 700);
    tree->setGeometry(0, 0, 300, 700);
    host.show();
    QApplication::processEvents();
    for (auto _ : state) {
        editor.ShowRecord();
        QApplication::processEvents();
    }
    state.counters["rows"] = editor.grid().Rows() - 1;
}
BENCHMARK(BM_ModelAndViews)->Unit(benchmark::kMillisecond);

void BM_OpenAuthorityWindow(benchmark::State& state) {
    Environment& env = Env();
    int rows = 0;
    for (auto _ : state) {
        QPointer<Formgf> w = OpenAuthorityEditorWindow(
            EditorOpenRequest::HandedOver(std::make_shared<colfield>(env.record), QStringLiteral("cnmarc")));
        QApplication::processEvents();
        state.PauseTiming();
        if (!w) {
            state.SkipWithError("the authority window did not open");
            break;
        }
        rows = w->recordGrid().Rows() - 1;
        w->UnloadSelf();
        if (!LetClosedWindowGo(w)) {
            state.SkipWithError("the closed authority window is still there");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenAuthorityWindow)->Unit(benchmark::kMillisecond);

// A window on the large record, a 400 in the middle current.  Closed and
// deleted at the end; the benchmark fails when the window survives.
struct OpenWindow {
    benchmark::State& state;
    QPointer<Formgf> w;
    GridNode* field = nullptr;
    explicit OpenWindow(benchmark::State& s) : state(s) {
        w = OpenAuthorityEditorWindow(
            EditorOpenRequest::HandedOver(std::make_shared<colfield>(Env().record), QStringLiteral("cnmarc")));
        QApplication::processEvents();
        if (!w) return;
        const auto& fields = w->recordGrid().Root()->children;
        // The record is in tag order: the 400 in the middle of the 400s.
        std::vector<GridNode*> found;
        for (GridNode* f : fields)
            if (f->Tag == QLatin1String("400")) found.push_back(f);
        field = found.empty() ? nullptr : found[found.size() / 2];
    }
    ~OpenWindow() {
        if (!w) return;
        w->UnloadSelf();
        if (!LetClosedWindowGo(w) && !state.error_occurred())
            state.SkipWithError("the closed authority window is still there");
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;
    // False, with the run skipped, when the window did not open or the
    // record has no 400.
    bool Ready() const {
        if (!w)
            state.SkipWithError("the authority window did not open");
        else if (!field)
            state.SkipWithError("no 400 in the record");
        return w && field != nullptr;
    }
    // Full-screen editing, for the in-grid editors.
    void FullScreen() {
        if (w->editor->flag_gridedit != -1) w->mnufullscreen_Click();
    }
    // The in-grid editor open on the 400's content cell; its grid row.
    int EditFieldContent() {
        AuthorityEditor& e = *w->editor;
        RecordGrid& g = e.grid();
        const int row = g.FindNodeRow(field->Key());
        e.grid().node_lastsub = field;
        e.editing().tvwdb_NodeClick(field);
        g.n_editrow = row;
        g.n_editcol = 5;
        e.PlaceCellEditor();
        QApplication::processEvents();
        return row;
    }
};

void BM_AddNewField(benchmark::State& state) {
    OpenWindow ow(state);
    if (!ow.Ready()) return;
    AuthorityEditor& e = *ow.w->editor;
    for (auto _ : state) {
        state.PauseTiming();
        e.editing().tvwdb_NodeClick(ow.field);
        e.flag_newrow = -1;
        e.grid().EditText = QStringLiteral("400");
        state.ResumeTiming();
        e.CommitTypedTag();
        QApplication::processEvents();
    }
    state.counters["rows"] = e.grid().Rows() - 1;
    state.counters["fields"] = e.col_record.count();
}
BENCHMARK(BM_AddNewField)->Unit(benchmark::kMicrosecond)->Iterations(BenchScaled(200, 1));

void BM_AddNewSubfield(benchmark::State& state) {
    OpenWindow ow(state);
    if (!ow.Ready()) return;
    AuthorityEditor& e = *ow.w->editor;
    for (auto _ : state) {
        state.PauseTiming();
        e.editing().tvwdb_NodeClick(ow.field);
        e.flag_newrow = -1;
        e.flag_newrowgrid = 0;
        e.grid().EditText = QStringLiteral("c");
        e.flag_gridedit = -1;
        state.ResumeTiming();
        e.CommitChosenCode();
        QApplication::processEvents();
    }
    state.counters["rows"] = e.grid().Rows() - 1;
    state.counters["subfields"] = ow.field->children.size();
}
BENCHMARK(BM_AddNewSubfield)->Unit(benchmark::kMicrosecond)->Iterations(BenchScaled(200, 1));

void BM_TypedContentEnter(benchmark::State& state) {
    OpenWindow ow(state);
    if (!ow.Ready()) return;
    AuthorityEditor& e = *ow.w->editor;
    ow.FullScreen();
    RecordGrid& g = e.grid();
    int n = 0;
    double commitUs = 0, viewsUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ow.EditFieldContent();
        e.grid().EditText = QStringLiteral("|a周树人%1|f1881-1936|c作家").arg(++n);
        e.txt1Tag = QStringLiteral("1");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        int key = 13;
        e.events().KeyDownEdit(g.n_editrow, g.n_editcol, key, 0);
        const auto t1 = std::chrono::steady_clock::now();
        QApplication::processEvents();
        const auto t2 = std::chrono::steady_clock::now();
        commitUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        viewsUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    state.counters["rows"] = g.Rows() - 1;
    state.counters["subfields"] = static_cast<double>(ow.field->children.size());
    // Apart: the key handling with the commit, rebuild and move (the model
    // and the editor's placing), and the views catching up afterwards.
    state.counters["commit_us"] = commitUs / static_cast<double>(state.iterations());
    state.counters["views_us"] = viewsUs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TypedContentEnter)->Unit(benchmark::kMicrosecond)->Iterations(BenchScaled(200, 1));

// For scale: the in-grid editor moved one row down (what follows every
// content Enter) and the views catching up, with no commit.
void BM_MoveCellEditor(benchmark::State& state) {
    OpenWindow ow(state);
    if (!ow.Ready()) return;
    AuthorityEditor& e = *ow.w->editor;
    ow.FullScreen();
    for (auto _ : state) {
        state.PauseTiming();
        const int row = ow.EditFieldContent();
        state.ResumeTiming();
        // Down in the untyped editor: the editor moves, nothing is committed.
        int key = 40;
        e.events().KeyDownEdit(row, 5, key, 0);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MoveCellEditor)->Unit(benchmark::kMicrosecond)->Iterations(BenchScaled(200, 1));

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return true;
        });
}
