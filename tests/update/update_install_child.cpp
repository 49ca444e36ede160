// The install step of a version update in a process of its own, for the
// test that kills it at chosen points (version_update_kill_test.cpp).
//
//   update-install-child install PROGRAM_FOLDER LIST_FILE [KILL_AT]
//       moves the staged files named in LIST_FILE (one relative path a line)
//       into place and settles the staging folder, as an update run ends;
//   update-install-child settle PROGRAM_FOLDER [KILL_AT]
//       settles what an earlier run left, as the program's start does.
//
// Every change the work makes to the file system (a rename, an unlink, a
// mkdir or an rmdir, whoever asks for it) is one step.  With KILL_AT = n
// (n >= 1) the process kills itself (SIGKILL) just before its n-th step, so
// a kill falls at a point given by a count, whatever the machine's speed.
// Prints "steps <count>" after the work (the steps it made) and exits 1
// when the work failed.
#include "update/staged_install.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> stepsMade{0};
long killAtStep = 0;  // 0: never

void Step() {
    const long n = ++stepsMade;
    if (killAtStep > 0 && n >= killAtStep) ::raise(SIGKILL);
}

}  // namespace

// These take the place of the C library's for the whole process (our code
// and Qt's alike); each counts a step and then does the call through its
// *at form, which is not taken over.
extern "C" int rename(const char* from, const char* to) {
    Step();
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
extern "C" int unlink(const char* path) {
    Step();
    return ::unlinkat(AT_FDCWD, path, 0);
}
extern "C" int rmdir(const char* path) {
    Step();
    return ::unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
}
extern "C" int mkdir(const char* path, mode_t mode) {
    Step();
    return ::mkdirat(AT_FDCWD, path, mode);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QStringList paths;
    int killArg = 3;
    if (what == QLatin1String("install")) {
        if (argc < 4) return 2;
        QFile list(QString::fromLocal8Bit(argv[3]));
        if (!list.open(QIODevice::ReadOnly)) return 2;
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.isEmpty()) paths << QString::fromUtf8(line);
        killArg = 4;
    } else if (what != QLatin1String("settle")) {
        return 2;
    }
    if (argc > killArg) killAtStep = std::atol(argv[killArg]);
    stepsMade = 0;
    bool ok = true;
    if (what == QLatin1String("install")) ok = InstallStagedFiles(folder, paths).ok();
    ok = SettleUpdateStaging(folder).isEmpty() && ok;
    std::printf("steps %ld\n", stepsMade.load());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
