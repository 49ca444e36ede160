// The program's start settles an update install that a kill cut short
// before anything else reads the program folder.
#include "probe_start.h"
#include "update/version_list.h"

#include <QFileInfo>

namespace {

class StartAfterAKilledUpdate : public ProbeStartTest {};

TEST_F(StartAfterAKilledUpdate, TheHalfDoneInstallIsRolledBack) {
    const QString staging = TestHome() + "/" + kUpdateStagingFolder;
    // Killed after two of three files moved: module/a.txt replaced (its
    // old version aside), fresh/b.txt new in a folder the install made,
    // c.txt still staged.
    QDir().mkpath(staging + "/old/module");
    QDir().mkpath(staging + "/new");
    QDir().mkpath(TestHome() + "/module");
    QDir().mkpath(TestHome() + "/fresh");
    WriteFileBytes(staging + "/old/module/a.txt", "old a");
    WriteFileBytes(TestHome() + "/module/a.txt", "new a");
    WriteFileBytes(TestHome() + "/fresh/b.txt", "new b");
    WriteFileBytes(TestHome() + "/c.txt", "old c");
    WriteFileBytes(staging + "/new/c.txt", "new c");
    WriteFileBytes(staging + "/journal",
                   "brelmio update journal 2\nstate installing\nfolder fresh\n"
                   "replace module/a.txt\nadd fresh/b.txt\nreplace c.txt\nentries 4\n");

    auto program = Start();
    const QString out = WaitForLine(*program, "running");
    EXPECT_TRUE(out.contains("running")) << out.toStdString() << program->readAllStandardError().toStdString();
    EXPECT_FALSE(out.contains("MSGBOX")) << out.toStdString();
    EXPECT_EQ(ReadFileBytes(TestHome() + "/module/a.txt"), "old a");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/c.txt"), "old c");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/fresh"));
    EXPECT_FALSE(QFileInfo::exists(staging));
    program->kill();
    program->waitForFinished(10000);
}

}  // namespace
