// Saving a large record from the editor: a CNMARC record of 1,000 fields of
// about 30 characters (under 99,999 bytes in UCS-2) written as the editor's
// "save as" writes it (settings read, file replaced safely, last file
// remembered) to .csu, .csf, .csl and .csl.txt, once in a RAM folder
// (BENCH_RAM_DIR, default /dev/shm) and once on disk (BENCH_DISK_DIR,
// default the system's temporary folder; never the folder the benchmark was
// started from, where a run stopped by a time limit would leave its work
// folder).
// Target: each under 10 ms in the RAM folder.  BM_YazMarcdump converts the
// same record (.csf) with yaz-marcdump to MARC-XML, for scale (a process
// start included).
#include "bench_support/bench_scale.h"
#include "config/record_settings.h"
#include "platform/process_state.h"
#include "records/record_file_writer.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kFields = 1000;

colfield LargeRecord() {
    const QString cn = QStringLiteral("cnmarc");
    const QString nothing = QStringLiteral("nothing");
    colfield rec;
    rec.marctype = cn;
    rec.append(QStringLiteral("000"), QString(), QStringLiteral("nam0 22"), cn, nothing);
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("012005000001"), cn, nothing);
    // About 30 characters a field, Chinese and Latin, GBK-safe.
    const char* const contents[] = {
        "|a红楼梦|eA novel in 120 chapters|f曹雪芹",
        "|a北京|c人民文学出版社|d1996|hPrinted",
        "|a章回小说|y中国|z清代|xCriticism and",
        "|a曹雪芹|f约1715-约1763|4著|3CAL0001",
    };
    const char* const tags[] = {"200", "210", "606", "701"};
    for (int i = rec.count(); i < kFields; ++i)
        rec.append(QString::fromLatin1(tags[i % 4]), QStringLiteral("1 "), QString::fromUtf8(contents[i % 4]), cn,
                   nothing);
    return rec;
}

struct Environment {
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> ram;
    std::unique_ptr<QTemporaryDir> disk;
    colfield record = LargeRecord();

    Environment() {
        const QString ramDir = qEnvironmentVariable("BENCH_RAM_DIR", QStringLiteral("/dev/shm"));
        ram = std::make_unique<QTemporaryDir>(ramDir + QStringLiteral("/brelmio-bench-XXXXXX"));
        const QString diskDir = qEnvironmentVariable("BENCH_DISK_DIR", QDir::tempPath());
        disk = std::make_unique<QTemporaryDir>(diskDir + QStringLiteral("/brelmio-bench-XXXXXX"));
        qputenv("BRELMIO_HOME", (home.path() + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        ResetAppState();
        SeedDefaults();
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

const char* const kNames[] = {"r.csu", "r.csf", "r.csl", "r.csl.txt"};

// args: name index, 0 RAM / 1 disk.
void BM_SaveRecordAs(benchmark::State& state) {
    Environment& env = Env();
    const QString name = QString::fromLatin1(kNames[state.range(0)]);
    const QString folder = state.range(1) == 0 ? env.ram->path() : env.disk->path();
    const QString path = folder + QLatin1Char('/') + name;
    const bool asText = name.endsWith(QStringLiteral(".txt"));
    state.SetLabel((state.range(1) == 0 ? QStringLiteral("ram ") : QStringLiteral("disk ")).toStdString() +
                   name.toStdString());
    for (auto _ : state) {
        if (!SaveRecordFile(env.record, QStringLiteral("cnmarc"), 0, path, 0, asText)) {
            state.SkipWithError("the record was not written");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_SaveRecordAs)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_YazMarcdump(benchmark::State& state) {
    Environment& env = Env();
    const QString path = env.ram->path() + QStringLiteral("/yaz.csf");
    if (!SaveRecordFile(env.record, QStringLiteral("cnmarc"), 0, path, 0, false)) {
        state.SkipWithError("the record was not written");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("utf-8"), QStringLiteral("-t"),
                                                 QStringLiteral("utf-8"), QStringLiteral("-o"),
                                                 QStringLiteral("marcxml"), path});
        if (!p.waitForFinished(kBenchWaitLimitMs) || p.exitCode() != 0) {
            state.SkipWithError("yaz-marcdump failed");
            break;
        }
    }
}
BENCHMARK(BM_YazMarcdump)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResetAppState();  // its settings store closes while Qt is still there
    return 0;
}
