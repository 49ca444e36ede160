// bench_transfers: the search window lists a batch of 50 CNMARC/GBK records
// of brelmio-testserver, all 50 rows are marked, and the transfer commands
// run to their summaries:
//   - export to a new .opf file (each record fetched once more, converted to
//     UTF-8, appended, a download row logged), from the command to the
//     summary;
//   - save into table_marc, from the command to the summary, the one check of
//     the logged-in user's password (PBKDF2 at the program's iteration count)
//     included; the check alone is given beside it.
// Beside them stands YAZ's zoomsh fetching the same 50 records one per
// request (presentChunk 1), with the time of its connect and search alone.
// Targets: export < 200 ms, save < 400 ms.
//
//   bench_transfers [--benchmark_...]
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "app/install_commands.h"
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "search/search_session.h"
#include "searchwindow/transfer_run.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/transfer_commands.h"
#include "seed/seed_defaults.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 50;
const QString kTerm = QStringLiteral("transfer");

// 50 CNMARC records in GBK whose titles hold kTerm.
QByteArray MakeRecords() {
    QByteArray all;
    for (int k = 1; k <= kRecords; ++k) {
        colfield r;
        const QString cn = QStringLiteral("cnmarc");
        r.marctype = cn;
        r.subseparator = 31;
        r.append(QStringLiteral("000"), QString(), QStringLiteral("nam0   "), cn, QStringLiteral("nothing"));
        r.append(QStringLiteral("001"), QString(), QStringLiteral("bench%1").arg(k, 4, 10, QLatin1Char('0')), cn,
                 QStringLiteral("nothing"));
        r.append(QStringLiteral("200"), QStringLiteral("1 "),
                 QStringLiteral("\x1F" "a%1 %2 中文题名\x1F" "f著者").arg(kTerm).arg(k), cn, QStringLiteral("nothing"));
        r.append(QStringLiteral("210"), QStringLiteral("  "), QStringLiteral("\x1F" "a北京\x1F" "c出版社\x1F" "d2024"), cn,
                 QStringLiteral("nothing"));
        all += WriteIso2709Record(QStringLiteral("GBK"), cn, r);
    }
    return all;
}

struct World {
    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    std::unique_ptr<frmqueryresult> window;
    TransferRun* run = nullptr;
    QString error;

    bool start() {
        SeedFreshHome(dir.path(), 0);  // the administrator's password at the program's iteration count
        AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
        AppState().str_username = LocalAdminName();
        AppState().str_password = LocalAdminPassword();

        const QString file = dir.path() + "/bench.mrc";
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(MakeRecords()) < 0) return fail("records not written");
        f.close();
        port = StartPortServer(server, QStringLiteral(BRELMIO_TESTSERVER_PATH),
                               {"--port", "0", "--anonymous=guest 3", "--log", dir.path() + "/server.log", "--db",
                                "demo_cn=" + file + ",syntax=unimarc,charset=gbk,class=5"},
                               &error);
        if (port <= 0) return false;

        SaveSetting(kAppMain, "Hosts\\UnionCN", "port", QString::number(port));
        DeleteSetting(kAppMain, "searchhost\\member", "UnionUS");
        DeleteSetting(kAppMain, "searchhost\\UnionUS");
        SaveSetting(kAppMain, "batch", "batch", QString::number(kRecords));
        RegisterSearchWindowCommands();
        window = std::make_unique<frmqueryresult>();
        if (!window->SetTag("1")) return fail("window did not load");
        window->resize(1180, 720);
        window->show();
        window->mnucondefault->trigger();
        if (!WaitFor([&] { return window->mnuQueryBuilder->isEnabled(); }))
            return fail("no connection: " + Status());
        // The window's query as the query dialog confirms a title search.
        const QString rpn = "\"" + kTerm + "\"/4////1/";
        window->session().ConfirmQuery({.search = true, .rpn = rpn, .display = "题名=" + kTerm, .unicodeRpn = rpn});
        window->SetCommandEnabled(SessionCommand::Search, true);
        window->mnuSearch->trigger();
        if (!WaitFor([&] {
                return window->rows().Text(kRecords, 0) == QString::number(kRecords) && window->mnuSearch->isEnabled();
            }))
            return fail("no batch of 50: " + Status());
        window->Toolbar1_ButtonClick("select");  // every row marked
        run = &WindowTransferRun(*window);
        return true;
    }
    QString Status() const { return window->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text();
    }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    // Runs one command to its summary; milliseconds, or -1.
    double Time(QAction* command, ScriptedPrompts& prompts, const QString& summary) {
        QElapsedTimer t;
        t.start();
        command->trigger();
        if (!WaitFor([&] { return !run->Running(); })) return -1;
        const double ms = t.nsecsElapsed() / 1e6;
        return prompts.messages().value(prompts.messages().size() - 1).startsWith(summary) ? ms : -1;
    }
    ~World() {
        window.reset();
        AppState().db_local.reset();
        StopProcess(server);
    }
};

World* g_world = nullptr;

void BM_Export50ToOpf(benchmark::State& state) {
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        ScopedScriptedPrompts prompts;
        prompts.answerText(g_world->dir.path() + QStringLiteral("/out%1.opf").arg(++n)).answer(vbYes);
        const double t = g_world->Time(g_world->window->mnuExport, prompts, QStringLiteral("共导出50记录"));
        if (t < 0) {
            state.SkipWithError("the export did not end with its summary");
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
    }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_Export50ToOpf)->Iterations(BenchScaled(7, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Save50ToTableMarc(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        ScopedScriptedPrompts prompts;
        const double t = g_world->Time(g_world->window->mnusavetodb, prompts, QStringLiteral("临时库共存入50记录"));
        if (t < 0) {
            state.SkipWithError("the save did not end with its summary");
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
    }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_Save50ToTableMarc)->Iterations(BenchScaled(7, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// The password check alone, as the save command makes it once.
void BM_UserCheck(benchmark::State& state) {
    for (auto _ : state) {
        const auto user = FindLocalUser(*AppState().db_local, LocalAdminName(), LocalAdminPassword());
        if (!user) {
            state.SkipWithError("no user");
            return;
        }
    }
}
BENCHMARK(BM_UserCheck)->Iterations(BenchScaled(7, 1))->Unit(benchmark::kMillisecond);

// zoomsh: connect and search, then the 50 records one per present request.
void RunZoomsh(benchmark::State& state, bool fetch) {
    const QString target = QStringLiteral("tcp:127.0.0.1:%1/demo_cn").arg(g_world->port);
    QStringList args = {"set preferredRecordSyntax unimarc", "set piggyback 0", "set presentChunk 1",
                        "connect " + target, "search " + kTerm};
    if (fetch) args << "show 0 50";
    args << "quit";
    for (auto _ : state)
        if (TimePeerTool(state, QStringLiteral("zoomsh"), args, "50 hits") < 0) break;
}
void BM_ZoomshFetch50OnePerRequest(benchmark::State& state) { RunZoomsh(state, true); }
void BM_ZoomshConnectAndSearchOnly(benchmark::State& state) { RunZoomsh(state, false); }
BENCHMARK(BM_ZoomshFetch50OnePerRequest)->Iterations(BenchScaled(7, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomshConnectAndSearchOnly)->Iterations(BenchScaled(7, 1))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWorldBenchmarks(argc, argv, "bench_transfers", g_world); }
