// Exporting local records: 50,000 ordinary GBK records (about 760 bytes,
// tools/gen_bench_records.py) from table_marc into a UTF-8 record file,
// against yaz-marcdump converting the same records GBK -> UTF-8; then the
// same export with "导出后删除", and the peak memory the run adds.
//
// Counters: export_s and yaz_s (wall seconds of one run each), ratio
// (export / yaz), the same in CPU seconds (*_cpu_s, cpu_ratio: steadier on a
// busy machine), delete_adds_s (the export with deletion minus without),
// peak_growth_MB (peak resident memory the export adds over what the process
// held before it).
#include "../bench_support/offscreen_bench.h"
#include "localdb/local_schema.h"
#include "localdb/record_export.h"
#include "platform/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace {

const int kRecords = BenchScaled(50000, 300);
const QString kToday = QStringLiteral("20261213");

// A memory figure of the process in kB from /proc/self/status: "VmHWM" the
// peak resident size, "VmRSS" the current one.
long StatusKb(const QByteArray& key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').front().toLong();
    return 0;
}
// CPU seconds of this thread, and of the waited-for child processes: on a
// busy machine these say more than wall time.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Makes the peak resident size start again from the current one.
void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The records file and a database holding them, made once.
struct ExportWorld {
    QTemporaryDir dir;
    QString records;   // the GBK records, one after another
    QString database;  // ravodad.mdb with one row per record
    bool ok = false;

    ExportWorld() {
        // The generated file is kept between runs (the generator is slow).
        const QString cache = QDir::temp().filePath(QStringLiteral("brelmio-bench-export"));
        QDir().mkpath(cache);
        const int mb = BenchScaled(45, 1);
        const QString raw = QDir(cache).filePath(QStringLiteral("gbk-%1mb.iso").arg(mb));
        if (!QFile::exists(raw)) {
            QProcess gen;
            gen.start(QStringLiteral("python3"), {QStringLiteral(BRELMIO_SOURCE_DIR "/tools/gen_bench_records.py"),
                                                  QStringLiteral("gbk"), QString::number(mb), raw + ".part"});
            if (!gen.waitForFinished(300000) || gen.exitCode() != 0) return;
            QFile::rename(raw + ".part", raw);
        }
        QByteArray all;
        {
            QFile f(raw);
            if (!f.open(QIODevice::ReadOnly)) return;
            all = f.readAll();
        }
        QList<QByteArray> recs = all.split('\x1d');
        recs.removeLast();  // after the last terminator
        if (recs.size() < kRecords) return;
        recs.resize(kRecords);

        records = dir.filePath(QStringLiteral("records.col"));
        database = dir.filePath(QStringLiteral("ravodad.mdb"));
        QFile out(records);
        if (!out.open(QIODevice::WriteOnly)) return;
        auto db = Database::Create(database);
        CreateLocalDatabaseSchema(*db);
        db->BeginTrans();
        for (int i = 0; i < kRecords; ++i) {
            const QByteArray rec = recs[i] + '\x1d';
            out.write(rec);
            db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, edittime, "
                                       "marctype, language) VALUES (?, '7', ?, 1, ?, 'cnmarc', 'GBK')"),
                        {i + 1, rec, kToday});
        }
        db->CommitTrans();
        ok = true;
        // The records read above go back to the system, so the memory
        // benchmark starts from what the process really holds.
        malloc_trim(0);
    }
};

ExportWorld& World() { return KeptUntilTearDown<ExportWorld>(); }

LocalExportFilter OwnEditedToday() {
    LocalExportFilter f;
    f.todayDate = kToday;
    f.userid = QStringLiteral("7");
    f.type = LocalExportType::Edit;
    return f;
}

// One export of every row into a fresh UTF-8 file; seconds, or -1.
double TimedExport(const QString& database, bool deleteAfter, double* cpu = nullptr) {
    const QString target = QFileInfo(database).dir().filePath(QStringLiteral("out.cof"));
    QFile::remove(target);
    auto db = Database::Open(database);
    LocalExportOptions options;
    options.targetCharset = QStringLiteral("utf-8");
    options.deleteAfter = deleteAfter;
    QElapsedTimer t;
    const double cpu0 = ThreadCpuSeconds();
    t.start();
    const LocalExportResult r = RunLocalExport(*db, OwnEditedToday(), target, options);
    const double s = t.nsecsElapsed() / 1e9;
    if (cpu) *cpu = ThreadCpuSeconds() - cpu0;
    if (!r.ok || r.written != kRecords || r.deleted != (deleteAfter ? kRecords : 0)) return -1;
    return s;
}

// A copy of the database, so a deleting run starts from every row again.
QString FreshCopy(const ExportWorld& w) {
    const QString copy = w.dir.filePath(QStringLiteral("copy/ravodad.mdb"));
    QDir(w.dir.path()).mkpath(QStringLiteral("copy"));
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    QFile::copy(w.database, copy);
    return copy;
}

void BM_ExportGbkToUtf8VsYaz(benchmark::State& state) {
    ExportWorld& w = World();
    if (!w.ok) return state.SkipWithError("could not make the records");
    double exportSum = 0, yazSum = 0, exportCpu = 0, yazCpu = 0;
    for (auto _ : state) {
        double cpu = 0;
        const double e = TimedExport(w.database, false, &cpu);
        exportCpu += cpu;
        const double children0 = ChildrenCpuSeconds();
        if (e < 0) return state.SkipWithError("the export failed");
        QProcess yaz;
        yaz.setStandardOutputFile(w.dir.filePath(QStringLiteral("yaz.out")));
        QElapsedTimer t;
        t.start();
        yaz.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"),
                                                   QStringLiteral("UTF-8"), QStringLiteral("-o"), QStringLiteral("marc"),
                                                   w.records});
        if (!yaz.waitForFinished(300000) || yaz.exitCode() != 0) return state.SkipWithError("yaz-marcdump failed");
        const double y = t.nsecsElapsed() / 1e9;
        yazCpu += ChildrenCpuSeconds() - children0;
        state.SetIterationTime(e);
        exportSum += e;
        yazSum += y;
    }
    const double n = double(state.iterations());
    state.counters["export_s"] = exportSum / n;
    state.counters["yaz_s"] = yazSum / n;
    state.counters["ratio"] = exportSum / yazSum;
    state.counters["export_cpu_s"] = exportCpu / n;
    state.counters["yaz_cpu_s"] = yazCpu / n;
    state.counters["cpu_ratio"] = exportCpu / yazCpu;
    state.counters["records_per_s"] = kRecords / (exportSum / n);
}
BENCHMARK(BM_ExportGbkToUtf8VsYaz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(3, 1));

// The floor of the export: ConvertRecordCharset alone on the records in
// memory, without the database or the file.
void BM_ConvertOnly(benchmark::State& state) {
    ExportWorld& w = World();
    if (!w.ok) return state.SkipWithError("could not make the records");
    QFile f(w.records);
    if (!f.open(QIODevice::ReadOnly)) return state.SkipWithError("no records");
    QList<QByteArray> recs = f.readAll().split('\x1d');
    recs.removeLast();
    const HoldingsFilter none;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QByteArray& r : recs) {
            ConvertRecordResult result;
            bytes += ConvertRecordCharset(QStringLiteral("cnmarc"), QStringLiteral("GBK"), QStringLiteral("utf-8"),
                                          r + '\x1d', none, &result).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["records_per_s"] = benchmark::Counter(double(recs.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(3, 1));

void BM_ExportWithDeleteAfter(benchmark::State& state) {
    ExportWorld& w = World();
    if (!w.ok) return state.SkipWithError("could not make the records");
    double plainSum = 0, deleteSum = 0, plainCpu = 0, deleteCpu = 0;
    for (auto _ : state) {
        double cpu1 = 0, cpu2 = 0;
        const double plain = TimedExport(FreshCopy(w), false, &cpu1);
        const double withDelete = TimedExport(FreshCopy(w), true, &cpu2);
        plainCpu += cpu1;
        deleteCpu += cpu2;
        if (plain < 0 || withDelete < 0) return state.SkipWithError("the export failed");
        state.SetIterationTime(withDelete);
        plainSum += plain;
        deleteSum += withDelete;
    }
    const double n = double(state.iterations());
    state.counters["export_s"] = plainSum / n;
    state.counters["with_delete_s"] = deleteSum / n;
    state.counters["delete_adds_s"] = (deleteSum - plainSum) / n;
    state.counters["delete_adds_cpu_s"] = (deleteCpu - plainCpu) / n;
}
BENCHMARK(BM_ExportWithDeleteAfter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(3, 1));

void BM_ExportPeakMemory(benchmark::State& state) {
    ExportWorld& w = World();
    if (!w.ok) return state.SkipWithError("could not make the records");
    long growth = 0;
    long before = 0;
    for (auto _ : state) {
        const QString copy = FreshCopy(w);
        // The heap keeps freed memory for reuse (what the benchmarks before
        // this one freed): it goes back to the system first, or the export
        // would reuse it without any growth of the resident size showing.
        malloc_trim(0);
        before = StatusKb("VmRSS");
        ResetPeak();
        const double s = TimedExport(copy, true);
        if (s < 0) return state.SkipWithError("the export failed");
        state.SetIterationTime(s);
        growth = std::max(growth, StatusKb("VmHWM") - before);
    }
    state.counters["rss_before_MB"] = before / 1024.0;
    state.counters["peak_growth_MB"] = growth / 1024.0;
    state.counters["records_MB"] = QFileInfo(w.records).size() / 1048576.0;
}
BENCHMARK(BM_ExportPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(2, 1));

}  // namespace
