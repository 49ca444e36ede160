// The authority window's field commands and record files on a large record:
// a CNMARC authority record of 1,000 fields (about 3,000 grid rows) in a real
// Formgf, offscreen, the rules from a seeded settings store.  Reported apart:
//   BM_PasteFieldWithSubfields  one 400 with its two subfields pasted above
//                               a 400 in the middle (record, grid, tree,
//                               views);
//   BM_SaveRecordFileCsu        the large record (1,000 fields, as made,
//                               untouched by the pastes) written as a .csu
//                               file through the record file writer, from
//                               an editor of its own;
//   BM_YazMarcdumpReadsCsl      yaz-marcdump reading the same record saved as
//                               .csl, for scale (it reads no UTF-16 files).
// Targets: a paste under 2 ms, a save under 10 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "large_authority_record.h"
#include "authority/authority_editor.h"
#include "authority/authority_files.h"
#include "authority/ui/Formgf.h"
#include "editor/field_clipboard.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Environment {
    SeededFrame home;
    // The writer confirms each save: answered without a dialog.
    std::unique_ptr<ScopedScriptedPrompts> prompts = std::make_unique<ScopedScriptedPrompts>();
    Formgf* w = nullptr;
    // The record the saves write, in an editor of its own: the pastes grow
    // the window's record with every run.
    colfield saveRecord = LargeAuthorityRecord();
    AuthorityEditor saver;

    Environment() {
        w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(LargeAuthorityRecord()),
                                                                    QStringLiteral("cnmarc")));
        QApplication::processEvents();
        saver.LoadRecord(&saveRecord, QStringLiteral("cnmarc"));
    }
    ~Environment() {
        if (w) w->UnloadSelf();
        LetClosedWindowGo(QPointer<Formgf>(w));
        home.frame.reset();
        prompts.reset();
    }
    // The 400 in the middle of the 400s.
    GridNode* Middle400() const {
        std::vector<GridNode*> found;
        for (GridNode* f : w->recordGrid().Root()->children)
            if (f->Tag == QLatin1String("400")) found.push_back(f);
        return found.empty() ? nullptr : found[found.size() / 2];
    }
    QString Path(const char* name) const { return home.Path(name); }
};

Environment& Env() { return KeptUntilTearDown<Environment>(); }

void BM_PasteFieldWithSubfields(benchmark::State& state) {
    Environment& env = Env();
    AuthorityEditor& e = *env.w->editor;
    GridNode* target = env.Middle400();
    if (!target) {
        state.SkipWithError("no 400 in the record");
        return;
    }
    e.editing().tvwdb_NodeClick(target);
    e.editing().pop_copy_Click();
    if (EditorClipboard().col_clipboard.size() != 3) {
        state.SkipWithError("the 400 was not copied as rows");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        e.editing().tvwdb_NodeClick(target);
        state.ResumeTiming();
        e.editing().pop_paste_Click();
        QApplication::processEvents();
    }
    state.counters["rows"] = e.grid().Rows() - 1;
    state.counters["fields"] = e.col_record.count();
}
BENCHMARK(BM_PasteFieldWithSubfields)->Unit(benchmark::kMicrosecond)->Iterations(BenchScaled(200, 1));

void BM_SaveRecordFileCsu(benchmark::State& state) {
    Environment& env = Env();
    const QString path = env.Path("large.csu");
    if (env.saver.col_record.count() != env.saveRecord.count()) {
        state.SkipWithError("the editor does not hold the large record");
        return;
    }
    for (auto _ : state) {
        if (!SaveRecordFile(env.saver, path)) {
            state.SkipWithError("the record was not written");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["fields"] = env.saver.col_record.count();
}
BENCHMARK(BM_SaveRecordFileCsu)->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(50, 1));

void BM_YazMarcdumpReadsCsl(benchmark::State& state) {
    Environment& env = Env();
    const QString path = env.Path("large.csl");
    if (!SaveRecordFile(env.saver, path)) {
        state.SkipWithError("the record was not written");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("yaz-marcdump"),
                {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"), QStringLiteral("utf-8"), path});
        if (!p.waitForFinished(kBenchWaitLimitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("yaz-marcdump failed");
            break;
        }
        lines = static_cast<int>(p.readAllStandardOutput().count('\n'));
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_YazMarcdumpReadsCsl)->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(10, 1));

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return Env().w != nullptr;
        });
}
