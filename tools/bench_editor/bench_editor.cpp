// "打开记录" on a 500-record UCS-2 export file (.cou): a new editor window
// opened through OpenEditorWindow in the record-file mode, the file chosen
// in the (scripted) dialog, read, and its first record shown in grid and
// tree with the views laid out.  The file read is the editor's own
// (RecordFileCommands::ReadRecordFile); when the window's load step has
// already read the file, it is not read twice.  Target: median < 100 ms.
// BM_ReadRecordFile is the read alone (whole file, first record parsed into
// three copies).
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "editorwindow/record_files.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/record_file_commands.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/record_file_writer.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kRecords = 500;

// An ordinary CNMARC book record of about 30 fields, numbered.
colfield BookRecord(int n) {
    const QString cn = QStringLiteral("cnmarc");
    const QString nothing = QStringLiteral("nothing");
    colfield rec;
    rec.marctype = cn;
    rec.append(QStringLiteral("000"), QString(), QStringLiteral("nam0 22"), cn, nothing);
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("0120050%1").arg(n, 5, 10, QLatin1Char('0')), cn,
               nothing);
    rec.append(QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a20050101d1996    em y0chiy0110    ea"),
               cn, nothing);
    const char* const tags[] = {"200", "210", "215", "300", "606", "690", "701", "702"};
    const char* const contents[] = {
        "|a红楼梦|f曹雪芹|g高鹗续",       "|a北京|c人民文学出版社|d1996", "|a1606页|c图|d21cm",
        "|a据程甲本排印|a附录|a索引",     "|a章回小说|y中国|z清代",       "|aI242.4|v4|v5",
        "|a曹雪芹|f约1715-约1763|4著",    "|a启功|f1912-2005|4注",
    };
    for (int i = 0; i < 27; ++i)
        rec.append(QString::fromLatin1(tags[i % 8]), QStringLiteral("1 "), QString::fromUtf8(contents[i % 8]), cn,
                   nothing);
    return rec;
}

struct Environment {
    SeededFrame home;
    QString file;
    int firstCount = 0;

    Environment() {
        file = AppState().str_apppath + QStringLiteral("download/bench.cou");
        QByteArray bytes("\xFF\xFE");
        for (int n = 1; n <= kRecords; ++n) {
            bool ok = false;
            bytes += BuildRecordFileBytes(BookRecord(n), QStringLiteral("cnmarc"), file, false, {}, &ok);
        }
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(bytes);
        firstCount = BookRecord(1).count();
    }
};

Environment& Env() { return KeptUntilTearDown<Environment>(); }

void BM_OpenRecordFile(benchmark::State& state) {
    Environment& env = Env();
    ScopedScriptedPrompts prompts;
    int rows = 0;
    for (auto _ : state) {
        prompts.clear();
        prompts.answerText(env.file);
        QPointer<Formbm> w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
        if (!w) {
            state.SkipWithError("the editor did not open");
            break;
        }
        if (w->state.Mcolfield_allRecord.count() == 0) {
            RecordFileCommands commands(*w, *w);
            if (commands.ReadRecordFileAs(env.file) != -1) {
                state.SkipWithError("the file was not read");
                break;
            }
            w->state.grid.ShowRecord(-1);
        }
        QApplication::processEvents();
        state.PauseTiming();
        rows = w->state.grid.Rows() - 1;
        if (w->state.Mcolfield_allRecord.count() != env.firstCount) {
            state.SkipWithError("the first record was not shown whole");
            break;
        }
        w->UnloadSelf();
        if (!LetClosedWindowGo(w)) {
            state.SkipWithError("the closed editor is still there");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenRecordFile)->Unit(benchmark::kMillisecond)->Repetitions(BenchScaled(5, 1))->ReportAggregatesOnly(true);

void BM_ReadRecordFile(benchmark::State& state) {
    Environment& env = Env();
    EditorFormState s;
    s.Ms_marcstring = QStringLiteral("cnmarc");
    for (auto _ : state) {
        if (ReadRecordFileInto(s, env.file) != RecordFileRead::Ok) {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    state.counters["fields"] = s.Mcolfield_allRecord.count();
}
BENCHMARK(BM_ReadRecordFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            Env();
            return true;
        },
        [] {
            // The frame goes while the application still exists.
            Env().home.frame.reset();
            ResetAppState();
        });
}
