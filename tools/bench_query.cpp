// The query strings of a 200-node query tree (both RPN variants and the
// display string) and the search history of a 20-term query.  Target: each
// under 1 ms.
//   bench_query --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// The history is saved into a database file in $TMPDIR (a disk; as the local
// database is opened, and in write-ahead-log mode) and, when /dev/shm exists,
// into one in memory, to tell the engine's commit (which waits for the disk)
// from the work of the program.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "query/query_tree.h"
#include "query/search_history.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A tree as the dialog grows it: every new operand is added beside the
// selected subtree under a new operator: 101 operands and the 100
// operators above them (a full binary tree has an odd number of nodes),
// with result sets and all three operators.
QueryTree& Tree() {
    static QueryTree tree;
    if (tree.isEmpty()) {
        QueryNode* root = AddQueryOperand(tree, nullptr, QStringLiteral("题名 = 中国历史 0"), QStringLiteral("中国历史 0/4/3///1/"));
        for (int i = 1; i <= 100; ++i) {
            const bool set = i % 10 == 0;
            const QString text = set ? QStringLiteral("Set%1").arg(i % 8 + 1) : QStringLiteral("责任者 = 作者 %1").arg(i);
            const QString tag = set ? text : QStringLiteral("作者 %1/1003/3///1/").arg(i);
            root = AddQueryOperand(tree, root, text, tag);
            static const QString ops[] = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not")};
            root->Text = root->Tag = ops[i % 3];
        }
    }
    return tree;
}

void BM_TreeStrings200(benchmark::State& state) {
    QueryTree& tree = Tree();
    state.counters["nodes"] = tree.count();
    state.counters["chars"] = double(BuildRpnString(tree.root(), QStringLiteral("unicode")).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildRpnString(tree.root(), QStringLiteral("GBK")));
        benchmark::DoNotOptimize(BuildRpnString(tree.root(), QStringLiteral("unicode")));
        benchmark::DoNotOptimize(BuildQueryDisplay(tree.root()));
    }
}
BENCHMARK(BM_TreeStrings200)->Unit(benchmark::kMicrosecond);

QString TwentyTermQuery() {
    QStringList parts;
    for (int i = 0; i < 20; ++i)
        parts << (i % 2 ? QStringLiteral("\"《书名》：第%1卷 历史\"/4////3/").arg(i)
                        : QStringLiteral("\"作者%1\"/1003/////").arg(i));
    for (int i = 1; i < 20; ++i) parts << QStringLiteral("and");
    return parts.join(QLatin1Char(' '));
}

void SaveHistory(benchmark::State& state, const QString& folder, bool wal = false) {
    QTemporaryDir dir(folder + QStringLiteral("/bench-query-XXXXXX"));
    auto db = Database::Create(dir.path() + QStringLiteral("/ravodad.mdb"));
    if (wal) {
        db->Scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    CreateLocalDatabaseSchema(*db);
    // A busy day's history of other words before the first save.
    for (int search = 0; search < 30; ++search) {
        QStringList parts{QStringLiteral("\"other %1 0\"/4/////").arg(search)};
        for (int i = 1; i < 100; ++i) parts << QStringLiteral("\"other %1 %2\"/4///// or").arg(search).arg(i);
        SaveSearchHistory(*db, parts.join(QLatin1Char(' ')), QStringLiteral("ucs"), QStringLiteral("GBK"));
    }
    const QString query = TwentyTermQuery();
    for (auto _ : state) {
        if (!SaveSearchHistory(*db, query, QStringLiteral("ucs"), QStringLiteral("GBK"))) state.SkipWithError("not saved");
    }
    const int rows = db->Scalar(QStringLiteral("select count(*) from table_sHis")).toInt();
    state.counters["rows"] = rows;
    if (rows != 3020) state.SkipWithError("the table does not hold the 3000 earlier rows and the 20 new ones");
    db->Close();
}

void BM_SaveHistory20_Disk(benchmark::State& state) { SaveHistory(state, QDir::tempPath()); }
BENCHMARK(BM_SaveHistory20_Disk)->Unit(benchmark::kMicrosecond);

// The same file in write-ahead-log mode: what the commit costs when the
// engine need not wait for the disk at every transaction.
void BM_SaveHistory20_DiskWal(benchmark::State& state) { SaveHistory(state, QDir::tempPath(), true); }
BENCHMARK(BM_SaveHistory20_DiskWal)->Unit(benchmark::kMicrosecond);

void BM_SaveHistory20_Memory(benchmark::State& state) {
    if (!QDir(QStringLiteral("/dev/shm")).exists()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    SaveHistory(state, QStringLiteral("/dev/shm"));
}
BENCHMARK(BM_SaveHistory20_Memory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
