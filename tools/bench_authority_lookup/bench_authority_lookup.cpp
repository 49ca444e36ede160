// bench_authority_lookup: how long an authority lookup window takes from its
// opening (OpenSearchWindow with the heading query, as the editor's Ctrl+L
// opens it) to its 20 authority rows listed and the first record shown in
// the record view, against the test union catalogue server holding a
// generated authority database of 1,000 CNMARC authorities in GBK, 20 of
// them under the heading searched; and beside it YAZ's zoomsh searching the
// same server and showing the 20 records (a whole zoomsh run, process start
// included).  Each lookup connects afresh, as every lookup window does.
//
//   bench_authority_lookup [--benchmark_...]
//
// The window runs offscreen with default settings in a scratch program and
// configuration folder; the test server is the brelmio-testserver built
// beside this program.  Target: median < 100 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/code_pages.h"
#include "search/authority_host.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 1000;
constexpr int kMatching = 20;
const QString kHeading = QStringLiteral("Lookupname");

QByteArray Gbk(const QString& text) {
    QByteArray out;
    CodePageCodec::ForCodePage(936)->encode(text, out);
    return out;
}

// One ISO 2709 authority record of (tag, content) fields; '$' marks a subfield.
QByteArray Iso2709(const QList<QPair<QString, QString>>& fields) {
    QByteArray directory, data;
    for (const auto& f : fields) {
        QString content = f.second;
        content.replace(QLatin1Char('$'), QChar(0x1F));
        const QByteArray bytes = Gbk(content) + '\x1E';
        directory += f.first.toLatin1() + QByteArray::number(bytes.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    const int base = 24 + int(directory.size()) + 1;
    const int total = base + int(data.size()) + 1;
    return QByteArray::number(total).rightJustified(5, '0') + "nx   22" +
           QByteArray::number(base).rightJustified(5, '0') + "   450 " + directory + '\x1E' + data + '\x1D';
}

// 1,000 CNMARC personal-name authorities; every 50th is under the heading.
QString WriteDatabase(const QString& folder) {
    QByteArray all;
    for (int k = 1; k <= kRecords; ++k) {
        const QString n = QString::number(k);
        const bool match = k % (kRecords / kMatching) == 0;
        all += Iso2709({{"001", "CALA" + n.rightJustified(11, '0')},
                        {"100", "  $a20240101achiy0120    ea"},
                        {"200", " 0$a" + (match ? kHeading : "Name" + n) + "$f" + QString::number(1800 + k % 200) + "-"},
                        {"400", " 0$a" + QStringLiteral("别名") + n},
                        {"400", " 0$a" + QStringLiteral("又名") + n},
                        {"500", " 0$a" + QStringLiteral("相关") + n},
                        {"810", "  $a" + QStringLiteral("中国大百科全书")}});
    }
    const QString path = folder + QStringLiteral("/bench_gf.mrc");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size()) return {};
    return QStringLiteral("demo_gf=%1,syntax=unimarc,charset=gbk,authority").arg(path);
}

struct World {
    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    std::unique_ptr<MDIMainForm> frame;
    QString error;

    bool start() {
        SeedFreshHome(dir.path());
        const QString db = WriteDatabase(dir.path());
        if (db.isEmpty()) return fail("database not written");
        const QString exe = QCoreApplication::applicationDirPath() + "/../testserver/brelmio-testserver";
        port = StartPortServer(server, exe, {"--port", "0", "--db", db, "--anonymous=guest 3"}, &error);
        if (port <= 0) return false;
        // The authority host in GBK, 20 records a batch.
        SaveSetting(kAppMain, "Hosts\\UnionGF", "port", QString::number(port));
        SaveSetting(kAppMain, "Hosts\\UnionGF", "language", "GBK");
        SaveSetting(kAppMain, "batch", "batch", QString::number(kMatching));
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        if (!frame->Load()) return fail("the frame did not load");
        return true;
    }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    ~World() {
        frame.reset();
        StopProcess(server);
    }
};

World* g_world = nullptr;

// The lookup opened to 20 listed rows and the first record in the view.
void BM_LookupTo20RowsAndView(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPointer<frmqueryresult> w = OpenSearchWindow(QStringLiteral("gf_default1"), AuthorityHeadingQuery(kHeading),
                                                      QStringLiteral("cnmarc"));
        QTableWidget* view = w ? w->findChild<QTableWidget*>(QStringLiteral("ListBox1")) : nullptr;
        const bool ok = view && WaitFor([&] { return w->rows().RowCount() == kMatching && view->rowCount() > 0; });
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (!ok) {
            state.SkipWithError(qPrintable(QStringLiteral("lookup listed %1 rows").arg(w ? w->rows().RowCount() : -1)));
            break;
        }
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
        w->UnloadSelf();
        // The closed window's sub-window deletes it later, from the event
        // loop that was running when it closed.  This loop is the
        // benchmark's own (no exec()), which never reaches such deletions:
        // they are let go here, as the program's event loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!w.isNull()) {
            state.SkipWithError("the closed lookup window is still there");
            break;
        }
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_LookupTo20RowsAndView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(50, 1));

// zoomsh: connect, search the heading (use 1016) and show 20 records.
void BM_ZoomshSearchShow20(benchmark::State& state) {
    const QString target = QStringLiteral("tcp:127.0.0.1:%1/demo_gf").arg(g_world->port);
    std::vector<double> ms;
    for (auto _ : state) {
        const double elapsed = TimePeerTool(state, QStringLiteral("zoomsh"),
                                            {"set preferredRecordSyntax unimarc", "connect " + target,
                                             "search @attr 1=1016 " + kHeading, "show 0 20", "quit"},
                                            "20 hits");
        if (elapsed < 0) break;
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_ZoomshSearchShow20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(20, 1));

}  // namespace

int main(int argc, char** argv) { return RunWorldBenchmarks(argc, argv, "bench_authority_lookup", g_world); }
