// Importing record files into the local temporary database, from the file
// choice to the closing message ("共导入N记录,序号从A到B"), in a work folder
// under BENCH_DISK_DIR (default the system's temporary folder, never the
// folder the benchmark was started from: a run stopped by a time limit
// leaves its folder behind): 100,000 ordinary GBK records
// of about 760 bytes (tools/gen_bench_records.py), target 100,000 records/s;
// the same records in UCS-2, and MARC 21 records in UTF-8.  The floor, for
// scale: yaz-marcdump reading the GBK file (-n, parse only; a process start
// included) and the same rows stored as the import stores and commits them
// (no reading, no parsing).  Each case reports records/s
// ("items_per_second").
//
// BENCH_IMPORT_RECORDS sets the number of records a charset (the generated
// records repeat past the cache's); with BENCH_IMPORT_KEEP set the files
// stay in their folder (named on stderr).  BENCH_IMPORT_FILE names a file
// made so: BM_ImportFile imports only it (MARC 21 when BENCH_IMPORT_USMARC
// is set), nothing else is made, so the process's peak memory is the
// import's; under callgrind with --instr-atstart=no only the import itself
// is counted.
#include "../bench_support/offscreen_bench.h"
#include "localdb/deferred_checkpoints.h"
#include "localdb/local_schema.h"
#include "localdb/record_import.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

// Under callgrind (--instr-atstart=no) only the measured step is counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A count from the environment, else `fallback`.
int CountFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 && !BenchSmokeRun() ? n : fallback;
}

// 100,000 records a charset (a few hundred in a smoke run).
const int kRecords = CountFromEnvironment("BENCH_IMPORT_RECORDS", BenchScaled(100000, 300));

QList<QByteArray> SplitRecords(const QByteArray& bytes, int limit) {
    QList<QByteArray> out;
    qsizetype from = 0;
    while (out.size() < limit) {
        const qsizetype end = bytes.indexOf('\x1d', from);
        if (end < 0) break;
        out << bytes.mid(from, end + 1 - from);
        from = end + 1;
    }
    return out;
}

QByteArray Join(const QList<QByteArray>& records, const QByteArray& head = {}) {
    QByteArray out = head;
    for (const QByteArray& r : records) out += r;
    return out;
}

// The benchmark's files, made once.
struct ImportFiles {
    std::unique_ptr<QTemporaryDir> dir;
    QString gbk, utf8, ucs2;
    QList<QByteArray> gbkRecords;
    QString error;

    ImportFiles() {
        const QString base = qEnvironmentVariableIsSet("BENCH_DISK_DIR") ? qEnvironmentVariable("BENCH_DISK_DIR")
                                                                          : QDir::tempPath();
        dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench_import_XXXXXX"));
        if (!dir->isValid()) {
            error = QStringLiteral("no temporary folder under ") + base;
            return;
        }
        if (qEnvironmentVariableIsSet("BENCH_IMPORT_KEEP")) {
            dir->setAutoRemove(false);
            std::fprintf(stderr, "import files kept in %s\n", qPrintable(dir->path()));
        }
        gbkRecords = Generate(QStringLiteral("gbk"));
        const QList<QByteArray> utf8Records = Generate(QStringLiteral("utf-8"));
        if (gbkRecords.size() < kRecords || utf8Records.size() < kRecords) {
            error = QStringLiteral("gen_bench_records.py gave too few records");
            return;
        }
        // The GBK records again in UCS-2 (lengths in the record's own bytes).
        QList<QByteArray> ucs2Records;
        for (const QByteArray& r : gbkRecords) {
            const colfield rec = ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), 0, r);
            Iso2709WriteResult result;
            ucs2Records << EncodeIso2709Record(QStringLiteral("ucs-2"), QStringLiteral("cnmarc"), rec, &result);
        }
        gbk = Write(QStringLiteral("records.iso"), Join(gbkRecords));
        utf8 = Write(QStringLiteral("records.usf"), Join(utf8Records));
        ucs2 = Write(QStringLiteral("records_ucs2.iso"), Join(ucs2Records, QByteArray("\xff\xfe")));
    }

    // The generated records of a charset; the file is kept between runs in
    // the temporary folder (the generator is slow).
    QList<QByteArray> Generate(const QString& charset) {
        const QString cache = QDir::temp().filePath(QStringLiteral("brelmio-bench-import"));
        QDir().mkpath(cache);
        const int mb = BenchScaled(110, 1);
        const QString path = QDir(cache).filePath(QStringLiteral("%1-%2mb.raw").arg(charset).arg(mb));
        if (!QFile::exists(path)) {
            QProcess gen;
            gen.start(QStringLiteral("python3"), {QStringLiteral(BRELMIO_SOURCE_DIR "/tools/gen_bench_records.py"),
                                                  charset, QString::number(mb), path + QStringLiteral(".part")});
            if (!gen.waitForFinished(1800000) || gen.exitCode() != 0) return {};
            QFile::rename(path + QStringLiteral(".part"), path);
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> records = SplitRecords(f.readAll(), kRecords);
        // Past the cache's records the same records come again.
        const qsizetype distinct = records.size();
        for (qsizetype i = 0; distinct > 0 && records.size() < kRecords; ++i) records << records[i % distinct];
        return records;
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }
};

ImportFiles& Files() { return KeptUntilTearDown<ImportFiles>(); }

// A fresh local database at `path` with the administrator logged in.
std::shared_ptr<Database> FreshDatabaseAt(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    std::shared_ptr<Database> db = Database::Create(path);
    CreateLocalDatabaseSchema(*db);
    EnsureLocalAdministrator(*db, QStringLiteral("admin"), QStringLiteral("1"), 1);
    ProcessState& s = AppState();
    s.db_local = db;
    s.str_username = QStringLiteral("admin");
    s.str_password = QStringLiteral("1");
    s.n_userid = 1;
    return db;
}

// The same in the benchmark's folder.
std::shared_ptr<Database> FreshDatabase() {
    return FreshDatabaseAt(Files().dir->filePath(QStringLiteral("ravodad.mdb")));
}

// One import from the file choice to the closing message, as the window
// runs it (the event loop turns after every batch).
void RunImport(benchmark::State& state, const QString& path, MsgResult usmarc) {
    if (!Files().error.isEmpty()) {
        state.SkipWithError(Files().error.toUtf8().constData());
        return;
    }
    QString closing;
    for (auto _ : state) {
        FreshDatabase();
        ScriptedPrompts prompts;
        prompts.answerText(path).answer(usmarc);
        UserPrompts* previous = SetPrompts(&prompts);
        RecordImportOptions options;
        options.afterBatch = [](int) { QCoreApplication::processEvents(); };
        QElapsedTimer timer;
        timer.start();
        RunImportFileCommand(options);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        SetPrompts(previous);
        closing = prompts.messages().value(prompts.messages().size() - 1);
        AppState().db_local.reset();
    }
    if (closing != QStringLiteral("共导入%1记录,序号从1到%1").arg(kRecords))
        state.SkipWithError(("unexpected closing message: " + closing).toUtf8().constData());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ImportGbk(benchmark::State& state) { RunImport(state, Files().gbk, vbNo); }
BENCHMARK(BM_ImportGbk)->Iterations(BenchScaled(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportUtf8(benchmark::State& state) { RunImport(state, Files().utf8, vbYes); }
BENCHMARK(BM_ImportUtf8)->Iterations(BenchScaled(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportUcs2(benchmark::State& state) { RunImport(state, Files().ucs2, vbNo); }
BENCHMARK(BM_ImportUcs2)->Iterations(BenchScaled(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// One file named by BENCH_IMPORT_FILE (registered only then).
const bool kImportFileRegistered = [] {
    if (!qEnvironmentVariableIsSet("BENCH_IMPORT_FILE")) return false;
    benchmark::RegisterBenchmark("BM_ImportFile", [](benchmark::State& state) {
        const QString path = qEnvironmentVariable("BENCH_IMPORT_FILE");
        const QString temp = QFileInfo(path).absolutePath() + QStringLiteral("/import_file_db_XXXXXX");
        QTemporaryDir dbDir(temp);
        QString closing;
        for (auto _ : state) {
            std::shared_ptr<Database> db = FreshDatabaseAt(dbDir.filePath(QStringLiteral("ravodad.mdb")));
            ScriptedPrompts prompts;
            prompts.answerText(path).answer(qEnvironmentVariableIsSet("BENCH_IMPORT_USMARC") ? vbYes : vbNo);
            UserPrompts* previous = SetPrompts(&prompts);
            RecordImportOptions options;
            options.afterBatch = [](int) { QCoreApplication::processEvents(); };
            QElapsedTimer timer;
            timer.start();
            CALLGRIND_START_INSTRUMENTATION;
            RunImportFileCommand(options);
            CALLGRIND_STOP_INSTRUMENTATION;
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            SetPrompts(previous);
            closing = prompts.messages().value(prompts.messages().size() - 1);
            db.reset();
            AppState().db_local.reset();
        }
        if (closing != QStringLiteral("共导入%1记录,序号从1到%1").arg(kRecords))
            state.SkipWithError(("unexpected closing message: " + closing).toUtf8().constData());
        state.SetItemsProcessed(state.iterations() * kRecords);
        // The process's peak resident memory, which is the import's here.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

// Floor: yaz-marcdump parsing the GBK file and printing nothing.
void BM_FloorYazMarcdumpRead(benchmark::State& state) {
    if (!Files().error.isEmpty()) {
        state.SkipWithError(Files().error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess yaz;
        yaz.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-n"), Files().gbk});
        if (!yaz.waitForFinished(120000) || yaz.exitCode() != 0) {
            state.SkipWithError("yaz-marcdump failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FloorYazMarcdumpRead)->Iterations(BenchScaled(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// The record counts after each commit of an import of the GBK file, as the
// import makes them (its batches are cut by the time their work takes):
// learnt from one import, untimed, made once.
const std::vector<int>& ImportBatchEnds() {
    static const std::vector<int> ends = [] {
        std::vector<int> out;
        FreshDatabase();
        ScriptedPrompts prompts;
        prompts.answerText(Files().gbk).answer(vbNo);
        UserPrompts* previous = SetPrompts(&prompts);
        RecordImportOptions options;
        options.afterBatch = [&out](int committed) {
            if (out.empty() || committed > out.back()) out.push_back(committed);
        };
        RunImportFileCommand(options);
        SetPrompts(previous);
        AppState().db_local.reset();
        return out;
    }();
    return ends;
}

// Floor: the import's own database work and nothing else: the rows the
// import stores of the GBK file (number, owner, record bytes, format,
// charset), added through the same store in the same batches, one
// transaction each, with the import's page cache and its log copied into
// the database by a thread of its own as the import does; nothing read from
// a file, nothing parsed, no notice.
void BM_FloorBareInserts(benchmark::State& state) {
    if (!Files().error.isEmpty()) {
        state.SkipWithError(Files().error.toUtf8().constData());
        return;
    }
    const std::vector<int>& ends = ImportBatchEnds();
    if (ends.empty() || ends.back() != kRecords) {
        state.SkipWithError("the import did not store every record");
        return;
    }
    std::vector<LocalRecordRow> rows(static_cast<size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        LocalRecordRow& row = rows[size_t(i)];
        row.editid = QStringLiteral("1");
        row.marctype = QStringLiteral("cnmarc");
        row.language = QStringLiteral("GBK");
        row.editmarc = Files().gbkRecords[i] + '\0';  // as the import stores a record of a byte charset
    }
    for (auto _ : state) {
        std::shared_ptr<Database> db = FreshDatabase();
        db->Execute(QStringLiteral("PRAGMA cache_size = -65536"));
        QElapsedTimer timer;
        timer.start();
        QString error;
        {
            DeferredCheckpoints checkpoints(*db);
            LocalRecordStore store(*db);
            QVector<const LocalRecordRow*> entries;
            int last = 0;
            int from = 0;
            try {
                for (const int end : ends) {
                    entries.clear();
                    for (int i = from; i < end; ++i) entries << &rows[size_t(i)];
                    last = store.AddRecords(entries, last);
                    checkpoints.Committed();
                    sqlite3_db_release_memory(db->SqliteHandle());
                    from = end;
                }
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
        }  // the commits not yet copied are copied here, as at the end of an import
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const qint64 count = error.isEmpty() ? db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toLongLong() : -1;
        AppState().db_local.reset();
        if (count != kRecords) {
            state.SkipWithError(("the rows were not all added: " + error).toUtf8().constData());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["batches"] = double(ends.size());
}
BENCHMARK(BM_FloorBareInserts)->Iterations(BenchScaled(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
