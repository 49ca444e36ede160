// The install step of a version update in a process of its own, for the
// test that kills it at random points (version_update_kill_test.cpp).
//
//   update-install-child install PROGRAM_FOLDER LIST_FILE
//       moves the staged files named in LIST_FILE (one relative path a line)
//       into place and settles the staging folder, as an update run ends;
//   update-install-child settle PROGRAM_FOLDER
//       settles what an earlier run left, as the program's start does.
//
// Prints "started" just before the work begins and "done <microseconds>"
// after it; exits 1 when the work failed.
#include "update/staged_install.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QStringList paths;
    if (what == QLatin1String("install")) {
        if (argc < 4) return 2;
        QFile list(QString::fromLocal8Bit(argv[3]));
        if (!list.open(QIODevice::ReadOnly)) return 2;
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.isEmpty()) paths << QString::fromUtf8(line);
    } else if (what != QLatin1String("settle")) {
        return 2;
    }
    std::printf("started\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    if (what == QLatin1String("install")) ok = InstallStagedFiles(folder, paths).ok();
    ok = SettleUpdateStaging(folder).isEmpty() && ok;
    std::printf("done %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
