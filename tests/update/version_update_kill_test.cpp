// An update's install killed (kill -9) at random points, then settled as the
// next start settles it: the program folder holds every old file or every
// new file, never a mix and never a missing file, and the staging folder is
// gone.  The install runs in a process of its own (update-install-child);
// four program folders are worked on at a time.
#include "update/staged_install.h"
#include "update/version_list.h"

#include "test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kFiles = 200;
constexpr int kRounds = 60;
// Kills at random points may all miss the install on a fast or busy machine:
// rounds go on past kRounds until this many fell inside it, up to kMaxRounds.
constexpr int kHalfWayWanted = 10;
constexpr int kMaxRounds = 240;
constexpr int kAtATime = 4;

// The listed files: at the top, in an existing folder and one below it, and
// in folders the update makes; some replace a file, some are new.
struct Layout {
    QStringList paths;
    QSet<QString> replaced;  // a file of this name was there before
};

Layout MakeLayout() {
    Layout l;
    for (int i = 0; i < kFiles; ++i) {
        static const char* const folders[] = {"", "module/", "module/sub/", "added/deep/"};
        const QString rel = QString::fromLatin1(folders[i % 4]) + QStringLiteral("f%1.dat").arg(i, 4, 10, QLatin1Char('0'));
        l.paths << rel;
        if (i % 4 != 3 && i % 7 != 0) l.replaced.insert(rel);
    }
    return l;
}

QByteArray OldBytes(const QString& rel) { return "old " + rel.toUtf8(); }
QByteArray NewBytes(const QString& rel) { return "new version of " + rel.toUtf8() + QByteArray(200, 'n'); }

// A program folder before the install, made of links to the files of a
// pristine copy (`pristine`, made once), so that each round starts afresh
// without writing every file again.
void Prepare(const QString& home, const QString& pristine, const Layout& l) {
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/module/sub");
    for (const QString& rel : l.paths) {
        if (l.replaced.contains(rel)) ::link(QFile::encodeName(pristine + "/old/" + rel), QFile::encodeName(home + "/" + rel));
        const QString staged = home + "/" + kUpdateStagingFolder + "/new/" + rel;
        QDir().mkpath(QFileInfo(staged).path());
        ::link(QFile::encodeName(pristine + "/new/" + rel), QFile::encodeName(staged));
    }
}

void MakePristine(const QString& pristine, const Layout& l) {
    for (const QString& rel : l.paths) {
        for (const char* version : {"old", "new"}) {
            const QString path = pristine + "/" + version + "/" + rel;
            QDir().mkpath(QFileInfo(path).path());
            WriteFileBytes(path, QByteArray(version) == "old" ? OldBytes(rel) : NewBytes(rel));
        }
    }
}

enum class State { AllOld, AllNew, Mixed };

// What the program folder holds; `detail` names the first file out of line.
State Look(const QString& home, const Layout& l, int* newFiles = nullptr, QString* detail = nullptr) {
    int olds = 0, news = 0, absent = 0;
    QString odd;
    for (const QString& rel : l.paths) {
        const QString path = home + "/" + rel;
        if (!QFileInfo::exists(path)) {
            ++absent;
            if (l.replaced.contains(rel) && odd.isEmpty()) odd = rel + " is missing";
            continue;
        }
        const QByteArray bytes = ReadFileBytes(path);
        if (bytes == NewBytes(rel))
            ++news;
        else if (bytes == OldBytes(rel))
            ++olds;
        else if (odd.isEmpty())
            odd = rel + " holds neither version";
    }
    if (newFiles) *newFiles = news;
    if (detail) *detail = odd;
    if (odd.isEmpty() && news == kFiles) return State::AllNew;
    if (odd.isEmpty() && news == 0 && olds == l.replaced.size() && absent == kFiles - olds &&
        !QFileInfo::exists(home + "/added"))
        return State::AllOld;
    return State::Mixed;
}

// A child at work, to be killed `killAfterUs` after it said "started".
struct Child {
    QProcess process;
    QByteArray out;
    qint64 startedUs = -1;
    qint64 killAfterUs = 0;
    bool done = false;

    void Start(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(env);
        process.start(BuildPath("tests/update/update-install-child"), args);
    }
};

// Starts every child and kills each at its time; false when one did not
// start within 30 s.
bool RunAndKill(std::vector<std::unique_ptr<Child>>& children) {
    QElapsedTimer clock;
    clock.start();
    for (auto& c : children)
        if (!c->process.waitForStarted(30000)) return false;
    for (;;) {
        bool pending = false;
        const qint64 now = clock.nsecsElapsed() / 1000;
        for (auto& c : children) {
            if (c->done) continue;
            pending = true;
            if (c->startedUs < 0) {
                c->process.waitForReadyRead(0);  // takes in what the pipe holds
                c->out += c->process.readAllStandardOutput();
                if (c->out.contains("started\n")) c->startedUs = now;
                else if (c->process.state() == QProcess::NotRunning || now > 30000000) return false;
            } else if (now >= c->startedUs + c->killAfterUs) {
                c->process.kill();  // SIGKILL
                c->process.waitForFinished(10000);
                c->done = true;
            }
        }
        if (!pending) return true;
        QThread::usleep(200);
    }
}

}  // namespace

TEST(VersionUpdateKill, AKillAtAnyPointLeavesEveryOldOrEveryNewFileAfterTheNextStart) {
    const QString pristine = TestTempDir() + "/pristine";
    const QString listFile = TestTempDir() + "/list";
    const Layout layout = MakeLayout();
    MakePristine(pristine, layout);
    WriteFileBytes(listFile, layout.paths.join('\n').toUtf8() + '\n');

    // How long an install takes here, whole.
    const QString first = TestTempDir() + "/program";
    Prepare(first, pristine, layout);
    qint64 installMicros = 0;
    {
        QProcess child;
        child.start(BuildPath("tests/update/update-install-child"), {"install", first, listFile});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
        installMicros = out.mid(out.indexOf("done ") + 5).trimmed().toLongLong();
        ASSERT_GT(installMicros, 0);
        ASSERT_EQ(Look(first, layout), State::AllNew);
        ASSERT_FALSE(QFileInfo::exists(first + "/" + kUpdateStagingFolder));
    }

    QRandomGenerator random(20240611);
    int killedHalfWay = 0, settlingKilled = 0, allOld = 0, allNew = 0;
    int rounds = 0;
    for (; rounds < kRounds || (killedHalfWay < kHalfWayWanted && rounds < kMaxRounds); rounds += kAtATime) {
        const int round = rounds;
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Child>> installs;
        QStringList homes;
        for (int k = 0; k < kAtATime; ++k) {
            homes << TestTempDir() + QStringLiteral("/program%1").arg(k);
            Prepare(homes[k], pristine, layout);
            installs.push_back(std::make_unique<Child>());
            installs.back()->killAfterUs = qint64(random.bounded(quint32(installMicros * 13 / 10 + 1)));
            installs.back()->Start({"install", homes[k], listFile});
        }
        ASSERT_TRUE(RunAndKill(installs));

        // Now and then the settling is killed too, and runs again.
        std::vector<std::unique_ptr<Child>> settles;
        for (int k = 0; k < kAtATime; ++k) {
            if (Look(homes[k], layout) == State::Mixed) ++killedHalfWay;
            if ((round / kAtATime + k) % 5 == 0 && QFileInfo::exists(homes[k] + "/" + kUpdateStagingFolder)) {
                settles.push_back(std::make_unique<Child>());
                settles.back()->killAfterUs = qint64(random.bounded(quint32(installMicros / 2 + 1)));
                settles.back()->Start({"settle", homes[k]});
                ++settlingKilled;
            }
        }
        ASSERT_TRUE(RunAndKill(settles));

        // The next start.
        for (int k = 0; k < kAtATime; ++k) {
            SCOPED_TRACE(k);
            const qint64 at = installs[k]->killAfterUs;
            int moved = 0;
            Look(homes[k], layout, &moved);
            EXPECT_EQ(SettleUpdateStaging(homes[k]), QString()) << "killed after " << at << " us";
            QString detail;
            const State state = Look(homes[k], layout, nullptr, &detail);
            EXPECT_NE(state, State::Mixed) << "killed after " << at << " us with " << moved
                                           << " new files in place: " << detail.toStdString();
            EXPECT_FALSE(QFileInfo::exists(homes[k] + "/" + kUpdateStagingFolder));
            if (state == State::AllOld) ++allOld;
            if (state == State::AllNew) ++allNew;
        }
    }
    // The kills fell inside the install, not only before or after it.
    EXPECT_GE(killedHalfWay, kHalfWayWanted) << "of " << rounds;
    EXPECT_GE(allOld, 1);
    RecordProperty("install_us", int(installMicros));
    RecordProperty("killed_half_way", killedHalfWay);
    RecordProperty("settling_killed", settlingKilled);
    RecordProperty("all_old", allOld);
    RecordProperty("all_new", allNew);
    std::printf("install %lld us; %d kills: %d half-way through the install, %d during the settling; after the next start %d all old, "
                "%d all new\n",
                static_cast<long long>(installMicros), rounds, killedHalfWay, settlingKilled, allOld, allNew);
}
