/*
 * Checks which paths count as existing files and what the user is told when the lookup fails.
 * Ordinary cases use real files in a temporary folder; failures a test machine cannot produce come
 * from a lookup passed in, which returns an errno value, or 0 after setting the file kind.
 * Scripted prompts record each box and supply its answer.
 */
#include "platform/file_exists.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>

namespace {

TEST(FileExists, OrdinaryFilesOnly) {
    const QString dir = TestTempDir();
    ASSERT_TRUE(WriteFileBytes(dir + "/plain.usu", "x"));
    ASSERT_TRUE(WriteFileBytes(dir + "/.hidden.usu", "x"));
    ASSERT_TRUE(WriteFileBytes(dir + "/readonly.usu", "x"));
    QFile::setPermissions(dir + "/readonly.usu", QFile::ReadOwner);
    QDir().mkpath(dir + "/folder.usu");
    // The link is followed: it counts as existing because its target is an ordinary file.
    ASSERT_TRUE(QFile::link(dir + "/plain.usu", dir + "/link.usu"));

    // The path below plain.usu uses a file as a folder. Like a plain missing file it is a quiet
    // no, as the check for no prompts after the loop shows.
    struct Case {
        QString path;
        bool exists;
    } cases[] = {
        {dir + "/plain.usu", true},      {dir + "/readonly.usu", true}, {dir + "/link.usu", true},
        {dir + "/.hidden.usu", false},   {dir + "/folder.usu", false},  {dir + "/missing.usu", false},
        {dir + "/plain.usu/below", false}, {"/dev/null", false},
    };
    ScopedScriptedPrompts prompts;
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
    EXPECT_TRUE(prompts.asked().isEmpty());
}

TEST(FileExists, EmptyPathIsFalseWithoutALookup) {
    // Counts calls, to show that an empty path is answered before the lookup is reached.
    int lookups = 0;
    EXPECT_FALSE(FileExists(QString(), [&](const QString&, FileKind&) {
        ++lookups;
        return 0;
    }));
    EXPECT_EQ(lookups, 0);
}

TEST(FileExists, UnexpectedFailureIsReportedAndAnswersFalse) {
    // A loop of links makes the lookup itself fail.
    const QString dir = TestTempDir();
    // The first link points to a name that does not exist yet; the second closes the loop.
    ASSERT_TRUE(QFile::link(dir + "/b", dir + "/a"));
    ASSERT_TRUE(QFile::link(dir + "/a", dir + "/b"));
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(FileExists(dir + "/a"));
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].style, vbOKOnly + vbCritical);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith("错误 76："));
    EXPECT_TRUE(prompts.asked()[0].text.contains(dir + "/a"));
    // The program goes on.
    EXPECT_FALSE(ProgramEndRequested());
}

TEST(FileExists, DriveNotReadyAsksToLookAgain) {
    // No test machine has a drive without a medium: the lookup is scripted.
    int lookups = 0;
    // Fails with "no medium" on the first call only, so the answer OK leads to a second lookup
    // that finds a file.
    auto noMediumOnce = [&](const QString&, FileKind& kind) {
        if (++lookups == 1) return ENOMEDIUM;
        kind = FileKind::Regular;
        return 0;
    };
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbOK);
        EXPECT_TRUE(FileExists("/media/cd/record.usu", noMediumOnce));
        EXPECT_EQ(lookups, 2);
        ASSERT_EQ(prompts.asked().size(), 1);
        EXPECT_EQ(prompts.asked()[0].style, vbOKCancel + vbExclamation);
        EXPECT_TRUE(prompts.asked()[0].text.contains("/media/cd/record.usu"));
    }
    {
        // Back to zero so the lookup fails first again; Cancel must then end it after that one
        // call.
        lookups = 0;
        ScopedScriptedPrompts prompts;
        prompts.answer(vbCancel);
        EXPECT_FALSE(FileExists("/media/cd/record.usu", noMediumOnce));
        EXPECT_EQ(lookups, 1);
    }
}

TEST(FileExists, UnavailableDeviceIsNamedAndFalse) {
    ScopedScriptedPrompts prompts;
    // Unlike a missing medium, this error offers only OK: there is no second look.
    EXPECT_FALSE(FileExists("/net/share/record.usu", [](const QString&, FileKind&) { return ENXIO; }));
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].style, vbOKOnly + vbExclamation);
    EXPECT_TRUE(prompts.asked()[0].text.contains("/net/share/record.usu"));
}

}  // namespace
