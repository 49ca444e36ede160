// A settings store user in a process of its own, for the tests that share one
// settings file between processes or need a process with a file-size limit.
// Prints what it found on standard output; exits 0 when its part went as
// expected, 2 (with a line saying why) when not.  Every wait is bounded.
//
//   write <file> <tag> <count>   writes "<tag>_<n>" for n = 0..count-1 into
//                                section "shared", one transaction each
//   ping <file> <rounds>         writes ping = 1..rounds, each time waiting
//                                until pong answers with the same number
//   pong <file> <rounds>         writes filler values without pause and
//                                answers every new ping
//   full <file> <how>            opens the store, limits the file size and
//                                saves a batch too big for it; how is
//                                "destructor" (the batch ends with its scope)
//                                or "commit" (the batch is committed by call)
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kApp = QStringLiteral("D3950Urodir");

int Fail(const QString& why) {
    std::printf("FAIL %s\n", why.toUtf8().constData());
    return 2;
}

int Write(SettingsStore& store, const QString& tag, int count) {
    for (int n = 0; n < count; ++n)
        store.save(kApp, QStringLiteral("shared"), QStringLiteral("%1_%2").arg(tag).arg(n),
                   QStringLiteral("%1 wrote %2").arg(tag).arg(n));
    std::printf("wrote %d\n", count);
    return 0;
}

// A correct store shows another process's write at the next look; the
// limit only ends a hang (a write that never shows), however busy the
// machine.
constexpr int kAnswerLimitMs = 60000;

int Ping(SettingsStore& store, int rounds) {
    qint64 slowest = 0;
    for (int r = 1; r <= rounds; ++r) {
        store.save(kApp, QStringLiteral("pp"), QStringLiteral("ping"), QString::number(r));
        QElapsedTimer t;
        t.start();
        while (store.get(kApp, QStringLiteral("pp"), QStringLiteral("pong")).toInt() != r) {
            if (t.elapsed() > kAnswerLimitMs)
                return Fail(QStringLiteral("ping %1 was never answered (the other process's pong did not show in %2 s)")
                                .arg(r)
                                .arg(kAnswerLimitMs / 1000));
            // The other process's write shows in the file only: polled every 0.5 ms.
            QThread::usleep(500);
        }
        slowest = std::max(slowest, t.elapsed());
    }
    std::printf("rounds %d slowest %lld ms\n", rounds, static_cast<long long>(slowest));
    return 0;
}

int Pong(SettingsStore& store, int rounds) {
    int answered = 0;
    qint64 filler = 0;
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    while (answered < rounds) {
        // A write sees everything committed before it.
        store.save(kApp, QStringLiteral("filler"), QStringLiteral("n"), QString::number(++filler));
        const int ping = store.get(kApp, QStringLiteral("pp"), QStringLiteral("ping")).toInt();
        if (ping > answered) {
            store.save(kApp, QStringLiteral("pp"), QStringLiteral("pong"), QString::number(ping));
            answered = ping;
            sinceAnswer.restart();
        } else if (sinceAnswer.elapsed() > 2 * kAnswerLimitMs) {
            return Fail(QStringLiteral("ping %1 never came (nothing showed in %2 s)")
                            .arg(answered + 1)
                            .arg(2 * kAnswerLimitMs / 1000));
        }
    }
    std::printf("answered %d after %lld filler writes\n", answered, static_cast<long long>(filler));
    return 0;
}

bool LimitFileSize(rlim_t bytes) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    lim.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

int Full(SettingsStore& store, const QString& how) {
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ScopedScriptedPrompts prompts;
    // The page cache holds the whole batch (about 170 KB of pages), so
    // nothing reaches the disk before COMMIT, which then runs into the 64 KB
    // limit.
    if (!LimitFileSize(64 * 1024)) return Fail(QStringLiteral("setrlimit"));
    const QString value(100, QLatin1Char('x'));
    auto fillBatch = [&] {
        for (int n = 0; n < 1000; ++n) store.save(kApp, QStringLiteral("big"), QString::number(n), value);
    };
    if (how == QLatin1String("destructor")) {
        SettingsBatch batch(store);
        fillBatch();
    } else {
        try {
            SettingsBatch batch(store);
            fillBatch();
            batch.commit();
            std::printf("committed\n");
        } catch (const RuntimeError& e) {
            std::printf("thrown %d\n", e.number());
        }
    }
    std::printf("survived\n");
    for (const QString& m : prompts.messages()) std::printf("message %s\n", m.toUtf8().constData());
    // The index is back in step with the file: nothing of the batch, the
    // value from before it still there.
    std::printf("big %lld\n", static_cast<long long>(store.getAll(kApp, QStringLiteral("big")).size()));
    std::printf("before %s\n", store.get(kApp, QStringLiteral("s"), QStringLiteral("before")).toUtf8().constData());
    // With room again the store writes as before.
    if (!LimitFileSize(RLIM_INFINITY)) return Fail(QStringLiteral("setrlimit"));
    store.save(kApp, QStringLiteral("s"), QStringLiteral("after"), QStringLiteral("saved"));
    std::printf("after %s\n", store.get(kApp, QStringLiteral("s"), QStringLiteral("after")).toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 4) return Fail(QStringLiteral("usage: write|ping|pong|full <file> ..."));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    try {
        SettingsStore store(QString::fromLocal8Bit(argv[2]));
        if (mode == QLatin1String("write") && argc == 5)
            return Write(store, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
        if (mode == QLatin1String("ping")) return Ping(store, std::atoi(argv[3]));
        if (mode == QLatin1String("pong")) return Pong(store, std::atoi(argv[3]));
        if (mode == QLatin1String("full")) return Full(store, QString::fromLocal8Bit(argv[3]));
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
    return Fail(QStringLiteral("unknown mode ") + mode);
}
