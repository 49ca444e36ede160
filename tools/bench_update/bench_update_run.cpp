// One version update into a folder: brelmio-bench-update PORT FOLDER [USER PASSWORD]
// Prints "list-to-installed <ms> ms, <n> files" and exits 0 on success.
#include "update/ftp_client.h"
#include "update/version_update.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Times one RunVersionUpdate against a server on 127.0.0.1. The step callback splits the elapsed
// time where the list fetch begins, so connecting and logging in are reported apart from the
// update itself. Bad usage exits with 2, a failed update with 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: brelmio-bench-update PORT FOLDER [USER PASSWORD]\n");
        return 2;
    }
    FtpClient::InitLibrary();
    VersionUpdateConfig config;
    config.server.address = QStringLiteral("127.0.0.1");
    config.server.port = args[1].toInt();
    config.programFolder = args[2];
    // Credentials count only as a pair: a user name without a password is ignored.
    if (args.size() >= 5) {
        config.server.userName = args[3];
        config.server.password = args[4];
    }
    config.pauseMs = 0;
    QElapsedTimer clock;
    qint64 listStart = -1;
    VersionUpdateProgress report;
    report.stepStarted = [&](UpdateStep step) {
        // The clock must already run when this fires, hence its start before the update.
        if (step == UpdateStep::FetchList) listStart = clock.elapsed();
    };
    std::atomic<bool> cancel{false};
    clock.start();
    const VersionUpdateOutcome out = RunVersionUpdate(config, cancel, report);
    const qint64 total = clock.elapsed();
    if (!out.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(UpdateStatusText(out)));
        return 1;
    }
    // With the list begun at 150 ms and a total of 900, this prints 750 and 150.
    std::printf("list-to-installed %lld ms, %d files (connect and login %lld ms)\n",
                static_cast<long long>(total - listStart), out.installed, static_cast<long long>(listStart));
    return 0;
}
