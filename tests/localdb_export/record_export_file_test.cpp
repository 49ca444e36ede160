// The record export file: the target changes only at Commit, old content is
// kept ahead of the new records, and FF FE starts only a new UTF-16 file.
#include "localdb/record_export_file.h"

#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

const QByteArray kMark("\xFF\xFE", 2);

// Runs one export of `records` into `path` and commits it.
void ExportRun(const QString& path, const QString& charset, const QList<QByteArray>& records) {
    QString error;
    auto run = RecordExportFile::Begin(path, charset, &error);
    ASSERT_TRUE(run) << error.toStdString();
    for (const QByteArray& r : records) ASSERT_TRUE(run->Append(r, &error)) << error.toStdString();
    EXPECT_EQ(run->Count(), records.size());
    ASSERT_TRUE(run->Commit(&error)) << error.toStdString();
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct MarkCase {
    const char* charset;
    bool exists;
    QByteArray oldContent;
    QByteArray expectedHead;  // what comes before the new records
};

class RecordExportFileMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(RecordExportFileMark, MarkOnlyStartsANewUtf16File) {
    const MarkCase& c = GetParam();
    const QString path = TestTempDir() + QStringLiteral("/out.iso");
    if (c.exists) ASSERT_TRUE(WriteFileBytes(path, c.oldContent));
    const QByteArray rec("0002600000000000000000001\x1e\x1d", 27);
    ExportRun(path, QString::fromLatin1(c.charset), {rec, rec});
    EXPECT_EQ(ReadFileBytes(path), c.expectedHead + rec + rec);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordExportFileMark,
    ::testing::Values(MarkCase{"ucs-2", false, {}, kMark},                 // missing target
                      MarkCase{"ucs-2", true, {}, kMark},                  // empty target
                      MarkCase{"UCS-2", true, {}, kMark},                  // name in capitals
                      MarkCase{"unicode", false, {}, kMark},               // the stored alias
                      MarkCase{"ucs-2", true, "\xFF\xFE" "A", "\xFF\xFE" "A"},  // has its mark
                      MarkCase{"ucs-2", true, "old", "old"},               // content, no mark
                      MarkCase{"GBK", false, {}, {}},
                      MarkCase{"utf-8", true, {}, {}},
                      MarkCase{"utf-8", true, "old", "old"}),
    [](const ::testing::TestParamInfo<MarkCase>& info) {
        return std::to_string(info.index) + "_" + (info.param.exists ? "existing" : "missing");
    });

TEST(RecordExportFile, TwoUtf16RunsIntoOneFileGiveOneMark) {
    const QString path = TestTempDir() + QStringLiteral("/twice.isu");
    const QByteArray first = QByteArray("first\0", 6);
    const QByteArray second = QByteArray("second\0", 7);
    ExportRun(path, QStringLiteral("ucs-2"), {first});
    ExportRun(path, QStringLiteral("ucs-2"), {second, first});
    EXPECT_EQ(ReadFileBytes(path), kMark + first + second + first);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(FolderEntries(TestTempDir()), QStringList{QStringLiteral("twice.isu")});
}

// A run that appended no record makes no file (no empty file, no lone
// FF FE) and leaves an existing one as it was.
TEST(RecordExportFile, ARunWithoutRecordsMakesNoFile) {
    for (const char* charset : {"ucs-2", "utf-8", "GBK"}) {
        SCOPED_TRACE(charset);
        const QString path = TestTempDir() + QStringLiteral("/none.out");
        QFile::remove(path);
        ExportRun(path, QString::fromLatin1(charset), {});
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(FolderEntries(TestTempDir()).isEmpty()) << FolderEntries(TestTempDir()).join(' ').toStdString();
        ASSERT_TRUE(WriteFileBytes(path, "old"));
        ExportRun(path, QString::fromLatin1(charset), {});
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
        QFile::remove(path);
    }
}

TEST(RecordExportFile, RunWithoutCommitLeavesTargetUntouched) {
    const QString folder = TestTempDir();
    const QString path = folder + QStringLiteral("/kept.iso");
    // Larger than one copy piece, so the copy loop runs more than once.
    QByteArray old(3 * 1024 * 1024 + 17, '\0');
    for (char& b : old) b = char(QRandomGenerator::global()->bounded(256));
    ASSERT_TRUE(WriteFileBytes(path, old));
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        QString error;
        auto run = RecordExportFile::Begin(path, QStringLiteral("ucs-2"), &error);
        ASSERT_TRUE(run) << error.toStdString();
        ASSERT_TRUE(run->Append(QByteArray(5000, 'x'), &error));
        EXPECT_EQ(ReadFileBytes(path), old) << "the target changed before Commit";
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("kept.iso")});

    // A missing target stays missing.
    const QString fresh = folder + QStringLiteral("/fresh.iso");
    {
        QString error;
        auto run = RecordExportFile::Begin(fresh, QStringLiteral("GBK"), &error);
        ASSERT_TRUE(run) << error.toStdString();
        ASSERT_TRUE(run->Append("record", &error));
    }
    EXPECT_FALSE(QFile::exists(fresh));

    // A committed run keeps the whole old content ahead of the new record.
    ExportRun(path, QStringLiteral("ucs-2"), {"new"});
    EXPECT_EQ(ReadFileBytes(path), old + "new");
}

TEST(RecordExportFile, MissingFolderOrFolderTargetGivesMessage) {
    const QString missing = TestTempDir() + QStringLiteral("/no such folder/out.iso");
    QString error;
    EXPECT_FALSE(RecordExportFile::Begin(missing, QStringLiteral("GBK"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no such folder"))) << error.toStdString();
    EXPECT_FALSE(QDir(TestTempDir() + QStringLiteral("/no such folder")).exists());

    error.clear();
    ASSERT_TRUE(QDir(TestTempDir()).mkdir(QStringLiteral("sub")));
    EXPECT_FALSE(RecordExportFile::Begin(TestTempDir() + QStringLiteral("/sub"), QStringLiteral("GBK"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(TestTempDir() + QStringLiteral("/sub")).isDir());
}

TEST(RecordExportFile, UseAfterCommitIsRefused) {
    const QString path = TestTempDir() + QStringLiteral("/once.iso");
    QString error;
    auto run = RecordExportFile::Begin(path, QStringLiteral("GBK"), &error);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->Append("one", &error));
    ASSERT_TRUE(run->Commit(&error));
    EXPECT_FALSE(run->Append("two", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(run->Commit(&error));
    EXPECT_FALSE(error.isEmpty());
    run.reset();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("one"));
}

}  // namespace
