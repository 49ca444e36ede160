// bench_search: how long the search window takes from its search command to
// the first batch of ten rows listed and the first record shown in the
// record view, against the test union catalogue server holding a generated
// database of 1,000 CNMARC records in GBK; and beside it YAZ's zoomsh
// searching the same server and showing ten records (a whole zoomsh run,
// process start included).
//
//   bench_search [--benchmark_...]
//
// The window runs offscreen with default settings in a scratch program and
// configuration folder; the test server is the brelmio-testserver built
// beside this program.  Targets: every search < 100 ms, median < 30 ms.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/code_pages.h"
#include "search/search_session.h"
#include "searchwindow/ui/frmqueryresult.h"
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
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 1000;
const QString kTerm = QStringLiteral("Yangtze");

QByteArray Gbk(const QString& text) {
    QByteArray out;
    CodePageCodec::ForCodePage(936)->encode(text, out);
    return out;
}

// One ISO 2709 record of (tag, content) fields; '$' marks a subfield.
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
    return QByteArray::number(total).rightJustified(5, '0') + "nam  22" +
           QByteArray::number(base).rightJustified(5, '0') + "   4500" + directory + '\x1E' + data + '\x1D';
}

// 1,000 ordinary CNMARC records, every title holding the searched word.
QString WriteDatabase(const QString& folder) {
    const QString han = QStringLiteral("中国图书馆分类法国家出版社北京上海研究文学历史经济发展大学学报社会科学技术理论实践概论丛书");
    QByteArray all;
    unsigned seed = 4711;
    auto pick = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            s += han.at(int((seed >> 16) % unsigned(han.size())));
        }
        return s;
    };
    for (int k = 1; k <= kRecords; ++k) {
        const QString n = QString::number(k);
        all += Iso2709({{"001", "BENCH" + n.rightJustified(6, '0')},
                        {"010", "  $a978-7-5000-" + n.rightJustified(4, '0') + "-X$dCNY28.00"},
                        {"100", "  $a20240101d2024    em y0chiy0120    ea"},
                        {"101", "0 $achi"},
                        {"200", "1 $a" + pick(6) + " " + kTerm + " " + n + "$f" + pick(3) + "著"},
                        {"210", "  $a北京$c" + pick(4) + "出版社$d2024"},
                        {"215", "  $a" + QString::number(100 + k % 400) + "页$d21cm"},
                        {"606", "0 $a" + pick(4) + "$x研究"},
                        {"690", "  $aI" + QString::number(200 + k % 50) + "$v5"},
                        {"701", " 0$a" + pick(3) + "$4著"}});
    }
    const QString path = folder + QStringLiteral("/bench_cn.mrc");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size()) return {};
    return QStringLiteral("demo_cn=%1,syntax=unimarc,charset=gbk,class=5").arg(path);
}

struct World {
    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    std::unique_ptr<frmqueryresult> window;
    QString error;

    bool start() {
        SeedFreshHome(dir.path());
        const QString db = WriteDatabase(dir.path());
        if (db.isEmpty()) return fail("database not written");
        const QString exe = QCoreApplication::applicationDirPath() + "/../testserver/brelmio-testserver";
        port = StartPortServer(server, exe, {"--port", "0", "--db", db, "--anonymous=guest 3"}, &error);
        if (port <= 0) return false;

        SaveSetting(kAppMain, "Hosts\\UnionCN", "port", QString::number(port));
        DeleteSetting(kAppMain, "searchhost\\member", "UnionUS");
        DeleteSetting(kAppMain, "searchhost\\UnionUS");
        window = std::make_unique<frmqueryresult>();
        if (!window->SetTag("1")) return fail("window did not load");
        window->resize(1180, 720);
        window->show();
        window->mnucondefault->trigger();
        if (!WaitFor([&] { return window->mnuSearch->isEnabled() || window->mnuQueryBuilder->isEnabled(); }))
            return fail("no connection: " + Status());
        // The window's query as the query dialog confirms a title search.
        const QString rpn = "\"" + kTerm + "\"/4/////";
        window->session().ConfirmQuery({.search = true, .rpn = rpn, .display = "题名=/" + kTerm + "/", .unicodeRpn = rpn});
        window->session().flag_scanmode = 0;
        // As after the query dialog: the search command is ready.
        window->SetCommandEnabled(SessionCommand::Search, true);
        return true;
    }
    QString Status() const { return window->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text(); }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    ~World() {
        window.reset();
        StopProcess(server);
    }
};

World* g_world = nullptr;

// The search command to ten listed rows and the first record in the view.
void BM_SearchToTenRowsAndView(benchmark::State& state) {
    frmqueryresult& w = *g_world->window;
    QLineEdit* status = w.findChild<QLineEdit*>(QStringLiteral("Textbox2"));
    QTableWidget* view = w.findChild<QTableWidget*>(QStringLiteral("ListBox1"));
    const QString done = QStringLiteral("127.0.0.1返回10条/%1条记录;").arg(kRecords);
    std::vector<double> ms;
    for (auto _ : state) {
        status->clear();
        view->setRowCount(0);
        QElapsedTimer t;
        t.start();
        w.mnuSearch->trigger();
        const bool ok = WaitFor([&] {
            return status->text() == done && view->rowCount() > 0 && w.rows().RowCount() == 10;
        });
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (!ok) {
            state.SkipWithError(qPrintable("no rows: " + status->text()));
            break;
        }
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_SearchToTenRowsAndView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(100, 1));

// zoomsh: connect, search the same word and show ten records (a whole run).
void BM_ZoomshSearchShow10(benchmark::State& state) {
    const QString target = QStringLiteral("tcp:127.0.0.1:%1/demo_cn").arg(g_world->port);
    std::vector<double> ms;
    for (auto _ : state) {
        const double elapsed = TimePeerTool(
            state, QStringLiteral("zoomsh"),
            {"set preferredRecordSyntax unimarc", "connect " + target, "search " + kTerm, "show 0 10", "quit"},
            "1000 hits");
        if (elapsed < 0) break;
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_ZoomshSearchShow10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(20, 1));

}  // namespace

int main(int argc, char** argv) { return RunWorldBenchmarks(argc, argv, "bench_search", g_world); }
