// An update's install killed (kill -9) at seeded random points, then settled
// as the next start settles it: the program folder holds every old file or
// every new file, never a mix and never a missing file, and the staging
// folder is gone.  The install runs in a process of its own
// (update-install-child), which kills itself before its n-th change to the
// file system, so where a kill falls is a count, not a time.
#include "update/staged_install.h"
#include "update/version_list.h"

#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kFiles = 200;
constexpr int kRounds = 60;
// Kills drawn over the steps of the install and a tenth past them: most
// fall half-way through it, which is what the test is about.
constexpr int kHalfWayWanted = 30;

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

// Runs update-install-child with `args` to its end (or to the kill it was
// told to make); the steps it made, or -1 when it was killed; fails the
// test when it hung.
long RunChild(const QStringList& args, bool* killed = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start(BuildPath("tests/update/update-install-child"), args);
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "update-install-child " << args.join(' ').toStdString() << " did not end within 120 s";
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const bool wasKilled = process.exitStatus() == QProcess::CrashExit;
    if (killed) *killed = wasKilled;
    if (wasKilled) return -1;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.indexOf("steps ");
    return at < 0 ? -1 : out.mid(at + 6).trimmed().toLong();
}

}  // namespace

TEST(VersionUpdateKill, AKillAtAnyPointLeavesEveryOldOrEveryNewFileAfterTheNextStart) {
    const QString pristine = TestTempDir() + "/pristine";
    const QString listFile = TestTempDir() + "/list";
    const Layout layout = MakeLayout();
    MakePristine(pristine, layout);
    WriteFileBytes(listFile, layout.paths.join('\n').toUtf8() + '\n');

    // How many steps (renames, removals, folders made) a whole install
    // and its settling take here.
    const QString first = TestTempDir() + "/program";
    Prepare(first, pristine, layout);
    const long installSteps = RunChild({"install", first, listFile});
    ASSERT_GT(installSteps, 2 * kFiles / 2) << "the install ran to its end";
    ASSERT_EQ(Look(first, layout), State::AllNew);
    ASSERT_FALSE(QFileInfo::exists(first + "/" + kUpdateStagingFolder));

    QRandomGenerator random(20240611);
    int killedHalfWay = 0, settlingKilled = 0, allOld = 0, allNew = 0;
    int rounds = 0;
    for (; rounds < kRounds; ++rounds) {
        const int round = rounds;
        SCOPED_TRACE(round);
        const QString home = TestTempDir() + "/program";
        Prepare(home, pristine, layout);
        // A kill before any step of the install, at each step, or none.
        const long killAt = 1 + long(random.bounded(quint32(installSteps * 11 / 10 + 1)));
        bool killed = false;
        RunChild({"install", home, listFile, QString::number(killAt)}, &killed);
        EXPECT_EQ(killed, killAt <= installSteps) << "kill at step " << killAt << " of " << installSteps;
        if (Look(home, layout) == State::Mixed) ++killedHalfWay;

        // Now and then the settling is killed too, before it ends.
        if (round % 5 == 0 && QFileInfo::exists(home + "/" + kUpdateStagingFolder)) {
            const long settleAt = 1 + long(random.bounded(quint32(kFiles)));
            RunChild({"settle", home, QString::number(settleAt)});
            ++settlingKilled;
        }

        // The next start.
        int moved = 0;
        Look(home, layout, &moved);
        EXPECT_EQ(SettleUpdateStaging(home), QString()) << "killed at step " << killAt;
        QString detail;
        const State state = Look(home, layout, nullptr, &detail);
        EXPECT_NE(state, State::Mixed) << "killed at step " << killAt << " with " << moved
                                       << " new files in place: " << detail.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + "/" + kUpdateStagingFolder));
        if (state == State::AllOld) ++allOld;
        if (state == State::AllNew) ++allNew;
    }
    // The kills fell inside the install, not only before or after it.
    EXPECT_GE(killedHalfWay, kHalfWayWanted) << "of " << rounds;
    EXPECT_GE(allOld, 1);
    RecordProperty("install_steps", int(installSteps));
    RecordProperty("killed_half_way", killedHalfWay);
    RecordProperty("settling_killed", settlingKilled);
    RecordProperty("all_old", allOld);
    RecordProperty("all_new", allNew);
    std::printf("install %ld steps; %d kills: %d half-way through the install, %d during the settling; after the next start %d all old, "
                "%d all new\n",
                installSteps, rounds, killedHalfWay, settlingKilled, allOld, allNew);
}
