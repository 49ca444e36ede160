// The own-records list of a user with 100,000 rows (and 20,000 rows of
// another user beside them; BENCH_OWN_ROWS and BENCH_OTHER_ROWS change both) in a local-records window: opening the list and
// showing its first page, the next page, a jump to a record number, and what
// the list keeps in memory.  Beside it the naive form: the whole list read
// as one snapshot through Database::OpenRecordset, record columns and all.
//
// Targets: open + first page < 100 ms, next page < 20 ms, jump < 50 ms, the
// list adds < 10 MB.
#include "../bench_support/offscreen_bench.h"
#include "app/install_commands.h"
#include "localdb/local_record_list.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/iso2709_writer.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

// Under callgrind (--instr-atstart=no) only the measured step is counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <memory>

namespace {

// A row count from the environment (a larger list, say), else `fallback`.
int RowsFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 && !BenchSmokeRun() ? n : fallback;
}

// BENCH_OWN_ROWS and BENCH_OTHER_ROWS change the counts (500000 each: the
// largest lists the window is made for).
const int kOwnRows = RowsFromEnvironment("BENCH_OWN_ROWS", BenchScaled(100000, 600));
const int kOtherRows = RowsFromEnvironment("BENCH_OTHER_ROWS", BenchScaled(20000, 120));

QByteArray BenchRecord(int i) {
    colfield r;
    r.marctype = QStringLiteral("usmarc");
    r.submarclen = 1;
    auto add = [&r](const char* tag, const char* ind, const QString& content) {
        r.append(QLatin1String(tag), QLatin1String(ind), content, QStringLiteral("usmarc"), QStringLiteral("nothing"));
    };
    add("001", "", QStringLiteral("BENCH%1").arg(i, 8, 10, QLatin1Char('0')));
    add("008", "", QStringLiteral("261213s2026    cc            000 0 chi d"));
    add("020", "  ", QStringLiteral("|a978-7-%1|c CNY 45.00").arg(i % 100000, 5, 10, QLatin1Char('0')));
    add("100", "1 ", QStringLiteral("|aAuthor, Name %1").arg(i % 997));
    add("245", "10", QStringLiteral("|aCollected studies of library science %1 :|bmodern theory and practice /|c"
                                    "edited by a committee")
                         .arg(i));
    add("260", "  ", QStringLiteral("|aBeijing :|bNational Press,|c2026."));
    add("300", "  ", QStringLiteral("|a312 p. ;|c24 cm."));
    add("650", " 0", QStringLiteral("|aLibrary science|xHistory."));
    add("650", " 0", QStringLiteral("|aCataloging|xStandards."));
    return WriteIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), r);
}

// One database file for the whole run, made on first use.
struct BenchWorld {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    std::unique_ptr<frmqueryresult> window;

    BenchWorld() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        qputenv("BRELMIO_HOME", QFile::encodeName(dir.path()));
        QDir().mkpath(dir.path() + QStringLiteral("/config"));
        db = Database::Create(dir.path() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        QSqlQuery insert(db->Connection());
        insert.prepare(QStringLiteral("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, edittime,"
                                      " marctype, language) VALUES (?, ?, ?, ?, '20261213', 'usmarc', 'utf-8')"));
        db->BeginTrans();
        const qint64 total = qint64(kOwnRows) + kOtherRows;
        for (int i = 1; i <= total; ++i) {
            // The other user's rows spread evenly among the user's own
            // (every sixth row with the usual counts).
            const bool other = i * qint64(kOtherRows) / total != (i - 1) * qint64(kOtherRows) / total;
            insert.addBindValue(i);
            insert.addBindValue(other ? QStringLiteral("2") : QStringLiteral("1"));
            insert.addBindValue(BenchRecord(i));
            insert.addBindValue(i % 3 + 1);
            insert.exec();
        }
        db->CommitTrans();
        db->Execute(QStringLiteral("ANALYZE"));

        const char* const columns[][2] = {{"题名", "245 |a|b"}, {"责任者", "100 |a 700 |a"},
                                          {"出版者", "260 |b 264 ind"}, {"出版日期", "260 |c 264 ind"}};
        int k = 1;
        for (const auto& c : columns) {
            SaveSetting(kAppMain, QStringLiteral("lstcustomdisplay"), QString::number(k++), QString::fromUtf8(c[0]));
            SaveSetting(kAppMain, QStringLiteral("tree_us"), QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
        }
        SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("10"));

        ProcessState& s = AppState();
        s.db_local = db;
        s.n_userid = 1;
        s.n_userright = 1;
        RegisterSearchWindowCommands();
        window = std::make_unique<frmqueryresult>();
        // A local-records window of the user's own records, as its opener makes it.
        window->flag_localwin = -1;
        window->flag_ownrecords = -1;
        window->resize(1100, 600);
        window->SetTag(QStringLiteral("2"));
    }
};

BenchWorld& World() { return KeptUntilTearDown<BenchWorld>(); }

LocalRecordsPages& Side() { return World().window->Attached<LocalRecordsPages>(); }

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

// Opening the list: the snapshot of record numbers, the grid laid out, the
// first page's rows read, parsed and shown, row 1 selected.
static void BM_OwnListOpenAndFirstPage(benchmark::State& state) {
    LocalRecordsPages& side = Side();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) side.ListLocalRecords();
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["rows"] = side.list()->total();
}
BENCHMARK(BM_OwnListOpenAndFirstPage)->Unit(benchmark::kMillisecond);

static void BM_OwnListNextPage(benchmark::State& state) {
    LocalRecordsPages& side = Side();
    side.ListLocalRecords();
    for (auto _ : state) {
        side.NextPage();
        if (side.list()->pagelast() == side.list()->total()) {
            state.PauseTiming();
            side.list()->FirstPage();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OwnListNextPage)->Unit(benchmark::kMillisecond);

// A jump to a record number near the far end of the list.
static void BM_OwnListJump(benchmark::State& state) {
    LocalRecordsPages& side = Side();
    side.ListLocalRecords();
    const int target = side.list()->RecordAt(side.list()->total() - 20);
    World().window->findChild<QLineEdit*>(QStringLiteral("txtjump"))->setText(QString::number(target));
    for (auto _ : state) side.Jump();
    state.counters["position"] = side.list()->pagefirst();
}
BENCHMARK(BM_OwnListJump)->Unit(benchmark::kMillisecond);

// What an open list keeps: the heap in use with the list against without.
static void BM_OwnListMemory(benchmark::State& state) {
    BenchWorld& world = World();
    size_t added = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto list = std::make_unique<LocalRecordList>(world.db, LocalListKind::Own, QStringLiteral("1"), 10);
        list->FirstPage();
        added = HeapInUse() - before;
        benchmark::DoNotOptimize(list->total());
    }
    state.counters["list_MB"] = double(added) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OwnListMemory)->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(3, 1));

// The naive form: the whole list as one snapshot of every column.
static void BM_NaiveSnapshotOpen(benchmark::State& state) {
    BenchWorld& world = World();
    size_t added = 0;
    int rows = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto rs = world.db->OpenRecordset(
            QStringLiteral("SELECT * FROM table_marc WHERE editid = ? AND length(marctype) = 6 ORDER BY recordid DESC"),
            RecordsetType::Snapshot, {QStringLiteral("1")});
        rs->MoveLast();
        rows = rs->RecordCount();
        rs->MoveFirst();
        added = HeapInUse() - before;
    }
    state.counters["rows"] = rows;
    state.counters["snapshot_MB"] = double(added) / (1024.0 * 1024.0);
}
BENCHMARK(BM_NaiveSnapshotOpen)->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(3, 1));
