// The coded-field editors, offscreen over a seeded installation:
//   BM_CtrlEToFormedit   Ctrl+E on the 008 of a book in a real editor window
//                        until `formedit` shows its 19 boxes with the first
//                        group's list filled (target < 100 ms);
//   BM_LaterGroupList    the focus moving on to the next group's box, which
//                        reads and shows that group's list (target < 5 ms);
//   BM_SpecialCharAll    `Dlg_SpecialChar` in "all" mode, 拉丁语/全部 (433
//                        characters), made and shown (target < 50 ms).
#include "../bench_support/offscreen_bench.h"
#include "aids/ui/Dlg_SpecialChar.h"
#include "aids/ui/formedit.h"
#include "editor/ui/record_grid_control.h"
#include "editoraids/ui/coded_field_commands.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// One seeded installation and one editor window on a book for the run.
struct Environment {
    QTemporaryDir dir;
    std::unique_ptr<MDIMainForm> frame;
    Formbm* editor = nullptr;
    ScopedScriptedPrompts prompts;  // every question answered by its default

    Environment() {
        qputenv("BRELMIO_HOME", (dir.path() + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        ResetAppState();
        SeedDefaults();
        RegisterCodedFieldCommands();
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        frame->Load();
        auto record = std::make_shared<colfield>();
        const QString us = QStringLiteral("usmarc");
        const QString nothing = QStringLiteral("nothing");
        record->marctype = us;
        record->append(QStringLiteral("000"), QString(), QStringLiteral("nam   a"), us, nothing);
        record->append(QStringLiteral("008"), QString(), QStringLiteral("200101s2020    xxua          000 0 eng d"), us,
                       nothing);
        record->append(QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aTitle"), us, nothing);
        EditorOpenRequest request = EditorOpenRequest::HandedOver(record, us);
        request.forEditing = true;
        editor = OpenEditorWindow(request);
        QApplication::processEvents();
    }
};

std::unique_ptr<Environment>& EnvHolder() {
    static std::unique_ptr<Environment> env;
    return env;
}
Environment& Env() {
    if (!EnvHolder()) EnvHolder() = std::make_unique<Environment>();
    return *EnvHolder();
}

// Makes the 008 row current without opening a cell editor.
int Select008(Formbm& w) {
    RecordGrid& g = w.state.grid;
    const int row = g.FindNodeRow(g.GetTagNodeKey(QStringLiteral("008"), 1));
    w.tvwdb_NodeClick(g.NodeOfRow(row));
    return row;
}

void BM_CtrlEToFormedit(benchmark::State& state) {
    Environment& env = Env();
    if (!env.editor) {
        state.SkipWithError("the editor did not open");
        return;
    }
    Select008(*env.editor);
    RecordGridControl* grid = env.editor->GridControl();
    int boxes = 0;
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double ms = 0;
        // The moment the dialog shows, with its boxes and first list: then
        // it is cancelled.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<formedit*>(QApplication::activeModalWidget());
            if (!d) return;
            QApplication::processEvents();
            ms = clock.nsecsElapsed() / 1e6;
            boxes = 0;
            for (QLineEdit* b : d->mskcontent) boxes += !b->isHidden();
            listed = d->List1->count();
            d->CancelButton->click();
        });
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
        QApplication::sendEvent(grid, &press);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["boxes"] = boxes;
    state.counters["first_list"] = listed;  // the date group's list: a scope, no entries
}
BENCHMARK(BM_CtrlEToFormedit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaterGroupList(benchmark::State& state) {
    CodedFieldRequest request;
    request.code = QStringLiteral("008");
    request.value = QStringLiteral("200101s2020    xxua          000 0 eng d");
    formedit d(request);
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    int g = 1;
    int moved = 0;
    int listed = 0;
    for (auto _ : state) {
        g = d.model().NextGroup(g);
        d.mskcontent[g]->setFocus();
        moved += d.CurrentGroup() == g;
        listed += d.List1->count();
    }
    // Every move made the group current; the lists' entries on average.
    state.counters["moved"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
    state.counters["entries"] = benchmark::Counter(listed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaterGroupList)->Unit(benchmark::kMillisecond);

void BM_SpecialCharAll(benchmark::State& state) {
    int cells = 0;
    for (auto _ : state) {
        auto d = std::make_unique<Dlg_SpecialChar>(QStringLiteral("all"), QString(), 0);
        d->show();
        QApplication::processEvents();
        state.PauseTiming();
        cells = d->MSG_SC->rowCount() * d->MSG_SC->columnCount();
        d.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_SpecialCharAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return true;
        },
        [] { EnvHolder().reset(); });
}
