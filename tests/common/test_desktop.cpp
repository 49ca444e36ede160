#include "test_desktop.h"
#include "wait_limits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long each program may take to come up on a busy machine.
constexpr int kStartMs = kWaitLimitMs;

// Starts `program` with `args` as a child that ends with this process, its
// output appended to `log`; `keepFd` stays open in the child.  -1 when it
// could not be started.
pid_t Spawn(const QString& program, const QStringList& args, const QString& log, int keepFd = -1) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args) words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: it goes when the test program goes, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The windows draw with the raster engine; without this Qt probes GLX at
// start, which loads Mesa's software driver and unloads it at exit with
// memory of its own still held, and the leak checker reports that as a
// leak of an unknown module.
void UseXcbWithoutGl() {
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
}

bool Alive(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(3000);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        // Polls for the child's end: a process gives no other signal of it here.
        QThread::msleep(10);
    }
    pid = -1;
}

QString Tail(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(600)).trimmed();
}

}  // namespace

bool DesktopWanted() { return qEnvironmentVariableIsSet("BRELMIO_TEST_DESKTOP"); }

TestDesktop::~TestDesktop() { Stop(); }

bool TestDesktop::Start(QString* why) {
    const QString given = qEnvironmentVariable("BRELMIO_TEST_DISPLAY");
    if (!given.isEmpty()) {
        m_display = given;
        qputenv("DISPLAY", given.toLocal8Bit());
        UseXcbWithoutGl();
        return true;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        *why = QStringLiteral("Xvfb or openbox is not installed (scripts/deps.sh installs both)");
        return false;
    }
    m_scratch = QDir::tempPath() + QStringLiteral("/brelmio-desktop-") + QString::number(::getpid());
    QDir().mkpath(m_scratch);
    const QString xlog = m_scratch + QStringLiteral("/xvfb.log");
    const QString wmlog = m_scratch + QStringLiteral("/openbox.log");

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    m_xserver = Spawn(xvfb,
                      {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1280x800x24"), QStringLiteral("-dpi"), QStringLiteral("96"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                      xlog, fds[1]);
    ::close(fds[1]);
    QByteArray number;
    QDeadlineTimer deadline(kStartMs);
    while (m_xserver > 0 && !number.contains('\n') && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // Xvfb ended without a display
        number.append(buf, n);
    }
    ::close(fds[0]);
    if (!number.contains('\n')) {
        *why = QStringLiteral("Xvfb gave no display: ") + Tail(xlog);
        Stop();
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLocal8Bit());

    // openbox runs its start-up command once it manages the screen.
    const QString ready = m_scratch + QStringLiteral("/ready");
    m_windowManager = Spawn(openbox,
                            {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                             QStringLiteral("touch '%1'").arg(ready)},
                            wmlog);
    deadline.setRemainingTime(kStartMs);
    while (!QFileInfo::exists(ready)) {
        if (deadline.hasExpired() || !Alive(m_windowManager)) {
            *why = QStringLiteral("openbox did not come up on %1: ").arg(m_display) + Tail(wmlog);
            Stop();
            return false;
        }
        // Polls for the mark: openbox tells of its start in no other way.
        QThread::msleep(20);
    }
    UseXcbWithoutGl();
    return true;
}

void TestDesktop::KillXServer() {
    if (m_xserver <= 0) return;
    ::kill(m_xserver, SIGKILL);
    ::waitpid(m_xserver, nullptr, 0);
    m_xserver = -1;
}

void TestDesktop::Stop() {
    End(m_windowManager);
    End(m_xserver);
    if (!m_scratch.isEmpty()) QDir(m_scratch).removeRecursively();
    m_scratch.clear();
}
