// An update's install killed (kill -9) at random points, then settled as the
// next start settles it: the program folder holds every old file or every
// new file, never a mix and never a missing file, and the staging folder is
// gone.  The install runs in a process of its own (update-install-child).
#include "update/staged_install.h"
#include "update/version_list.h"

#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int kFiles = 400;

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

void Prepare(const QString& home, const Layout& l) {
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/module/sub");
    const QString staged = home + "/" + kUpdateStagingFolder + "/new/";
    for (const QString& rel : l.paths) {
        if (l.replaced.contains(rel)) WriteFileBytes(home + "/" + rel, OldBytes(rel));
        QDir().mkpath(QFileInfo(staged + rel).path());
        WriteFileBytes(staged + rel, NewBytes(rel));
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

// Starts the child; returns once it said "started".
bool StartChild(QProcess& child, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(BuildPath("tests/update/update-install-child"), args);
    if (!child.waitForStarted(10000)) return false;
    QByteArray out;
    while (!out.contains("started\n")) {
        if (!child.waitForReadyRead(10000)) return false;
        out += child.readAllStandardOutput();
    }
    return true;
}

void KillAfter(QProcess& child, qint64 micros) {
    QThread::usleep(static_cast<unsigned long>(micros));
    child.kill();  // SIGKILL
    child.waitForFinished(10000);
}

}  // namespace

TEST(VersionUpdateKill, AKillAtAnyPointLeavesEveryOldOrEveryNewFileAfterTheNextStart) {
    const QString home = TestTempDir() + "/program";
    const QString listFile = TestTempDir() + "/list";
    const Layout layout = MakeLayout();
    WriteFileBytes(listFile, layout.paths.join('\n').toUtf8() + '\n');

    // How long an install takes here, whole.
    Prepare(home, layout);
    qint64 installMicros = 0;
    {
        QProcess child;
        ASSERT_TRUE(StartChild(child, {"install", home, listFile}));
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
        installMicros = out.mid(out.indexOf("done ") + 5).trimmed().toLongLong();
        ASSERT_GT(installMicros, 0);
        ASSERT_EQ(Look(home, layout), State::AllNew);
        ASSERT_FALSE(QFileInfo::exists(home + "/" + kUpdateStagingFolder));
    }

    QRandomGenerator random(20240611);
    int killedHalfWay = 0, settledKilled = 0, allOld = 0, allNew = 0;
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        Prepare(home, layout);
        QProcess child;
        ASSERT_TRUE(StartChild(child, {"install", home, listFile}));
        const qint64 at = qint64(random.bounded(quint32(installMicros * 13 / 10 + 1)));
        KillAfter(child, at);
        int moved = 0;
        if (Look(home, layout, &moved) == State::Mixed) ++killedHalfWay;

        // Every fifth time the settling is killed too, and runs again.
        if (round % 5 == 4 && QFileInfo::exists(home + "/" + kUpdateStagingFolder)) {
            QProcess settle;
            ASSERT_TRUE(StartChild(settle, {"settle", home}));
            KillAfter(settle, qint64(random.bounded(quint32(installMicros / 2 + 1))));
            ++settledKilled;
        }

        // The next start.
        EXPECT_EQ(SettleUpdateStaging(home), QString()) << "killed after " << at << " us";
        QString detail;
        const State state = Look(home, layout, nullptr, &detail);
        EXPECT_NE(state, State::Mixed) << "killed after " << at << " us with " << moved
                                       << " new files in place: " << detail.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + "/" + kUpdateStagingFolder));
        (state == State::AllOld ? allOld : allNew) += state != State::Mixed;
    }
    // The kills fell inside the install, not only before or after it.
    EXPECT_GE(killedHalfWay, 10) << "of " << kRounds;
    EXPECT_GE(allOld, 1);
    RecordProperty("install_us", int(installMicros));
    RecordProperty("killed_half_way", killedHalfWay);
    RecordProperty("settling_killed", settledKilled);
    RecordProperty("all_old", allOld);
    RecordProperty("all_new", allNew);
}
