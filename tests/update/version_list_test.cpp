// The list file "versionnum" and the check of its paths.
#include "update/version_list.h"

#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// These tests pin down how the text of a version list becomes entries and which entry paths may be
// installed. Parsing and path checking are separate steps: ParseVersionList returns entries in
// line order without refusing odd paths, and CheckEntryPath then judges one path against the
// program folder, including the links really present on disk. The parsing cases are pure text,
// while the path cases need folders and links made first.
TEST(VersionList, Lines) {
    struct Case {
        QByteArray text;
        // A line with a TAB but nothing before it still gives an entry, with an empty path;
        // CheckEntryPath is what refuses it.
        QStringList paths;
        // True only when the line ends in a blank and a 1: "x 1" sets it, while "\t1" and "1 "
        // with a trailing blank do not.
        QList<bool> flags;
    } cases[] = {
        {"a.txt\t1\r\nsub\\comp.ocx\tx 1\r\nbaktemp\\b.dat\tx 1\r\nno tab here\r\n",
         {"a.txt", "sub\\comp.ocx", "baktemp\\b.dat"}, {false, true, true}},
        // CR alone and LF alone end lines too; the last line needs no end.
        {"a\t1\rb\t2\nc\t 1", {"a", "b", "c"}, {false, false, true}},
        // Blanks around the path go; the flag is the line's last two characters.
        {"  sp ace.txt  \tver 1 \r\n\tonly tab\r\n", {"sp ace.txt", ""}, {false, false}},
        // Only the first TAB splits.
        {"x\ty\tz 1\r\n", {"x"}, {true}},
        {"no tab\r\n\r\n", {}, {}},
        {"", {}, {}},
        // The system code page: GBK.
        {QByteArray("\xce\xc4\xbc\xfe\\\xb2\xe2\xca\xd4.txt\t1\r\n"), {QStringLiteral("文件\\测试.txt")}, {false}},
    };
    for (const Case& c : cases) {
        const QList<VersionEntry> entries = ParseVersionList(c.text);
        QStringList paths;
        QList<bool> flags;
        for (const VersionEntry& e : entries) {
            paths << e.path;
            flags << e.registerFlag;
        }
        EXPECT_EQ(paths, c.paths) << c.text.constData();
        EXPECT_EQ(flags, c.flags) << c.text.constData();
    }
}

TEST(VersionList, PathChecks) {
    const QString app = TestHome();
    // "new" is not made below it, so a path may pass although its last folders do not exist yet.
    QDir(app).mkpath("inside/deeper");
    QDir(TestTempDir()).mkpath("outside");
    ASSERT_TRUE(QFile::link(TestTempDir() + "/outside", app + "/out"));
    ASSERT_TRUE(QFile::link(app + "/inside", app + "/alias"));
    // The target is never created, so a check that merely asks whether the path exists would take
    // this link for a free name.
    ASSERT_TRUE(QFile::link(TestTempDir() + "/outside/file", app + "/dangling"));
    WriteFileBytes(TestTempDir() + "/outside/secret", "x");
    ASSERT_TRUE(QFile::link(TestTempDir() + "/outside/secret", app + "/secretlink"));
    struct Case {
        QString path;
        bool passes;
    } cases[] = {
        {"a.txt", true},
        {"sub\\comp.ocx", true},
        {"baktemp\\b.dat", true},
        {"inside\\deeper\\new\\x.dll", true},
        {"alias\\x", true},  // a link that stays inside
        {QStringLiteral("文件\\测试.txt"), true},
        {"..\\x", false},
        {"/etc/x", false},
        {"\\x", false},
        {"C:\\x", false},
        {"a\\..\\..\\x", false},
        {"a/../x", false},
        {".\\x", false},
        {"a\\.", false},
        {"a\\\\b", false},
        {"a\\", false},
        {"", false},
        {QString("a") + QChar(9) + "b", false},
        {QString("a") + QChar(1) + "b", false},
        {"out\\x", false},        // a link leading out
        {"out\\new\\x", false},
        {"dangling", false},
        {"secretlink", false},
        {".update-staging\\x", false},
        {".UPDATE-STAGING\\x", false},
    };
    for (const Case& c : cases) {
        // An empty answer means the path passes; otherwise it holds the reason for refusal.
        const QString why = CheckEntryPath(app + "/", c.path);
        EXPECT_EQ(why.isEmpty(), c.passes) << PrintablePath(c.path).toStdString() << " " << why.toStdString();
    }
}

TEST(VersionList, RelativeAndPrintable) {
    EXPECT_EQ(EntryRelativePath("sub\\dir\\f.ocx"), "sub/dir/f.ocx");
    // Each control character becomes one "?", so the length stays at four.
    EXPECT_EQ(PrintablePath(QString("a") + QChar(1) + QChar(0x7f) + "b"), "a??b");
}

}  // namespace
