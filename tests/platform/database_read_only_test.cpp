// Database files that the program can only read: opened for reading, read
// whole, and nothing is made beside them -- the engine's log and its index,
// made with the mode of a file that cannot be written, would stay beside it
// and keep every writer out once the file can be written again.  A log and
// index left so by an earlier reading are mended when the file can be
// written.  The modes hold for root too: the test's thread gives up the
// overrides while it opens the files (file_permissions.h).
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "sqlite_reading.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A database file "ravodad.mdb" alone in a new folder `name`, in the
// engine's write-ahead mode as the program leaves its files, holding the
// rows "one" and "two"; closed, so that nothing lies beside it.
QString MakeDatabase(const QString& name) {
    const QString folder = TestTempDir() + "/" + name;
    QDir().mkpath(folder);
    const QString path = folder + "/ravodad.mdb";
    auto db = Database::Create(path);
    db->Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, word TEXT)");
    db->Execute("INSERT INTO t (word) VALUES ('one'), ('two')");
    db->Close();
    return path;
}

QStringList Words(Database& db) {
    QStringList out;
    for (auto rs = db.OpenRecordset("SELECT word FROM t ORDER BY id"); !rs->IsEOF(); rs->MoveNext())
        out << rs->Text("word");
    return out;
}

// The number of the error `work` throws, 0 when it throws none.
int ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Every way a file can be one the program may only read: its mode, its
// folder, or the caller asking for reading only.  The file is read whole,
// a write is refused as a write into a file that can only be read, and the
// folder holds what it held, byte for byte, while the file is open and
// after.
TEST(DatabaseReadOnly, AFileThatCannotBeWrittenIsReadAndNothingIsMadeBesideIt) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct Case {
        const char* name;
        QFile::Permissions file, folder;
        bool askedReadOnly;
        QString cause;  // WriteRefusalCause
    } cases[] = {
        {"file mode 0400", QFile::ReadOwner, kFolderOpen, false, QStringLiteral("文件的权限不允许写入")},
        {"file mode 0400, reading asked", QFile::ReadOwner, kFolderOpen, true, QStringLiteral("文件的权限不允许写入")},
        {"folder mode 0500", kOwnerReadWrite, QFile::ReadOwner | QFile::ExeOwner, false,
         QStringLiteral("文件所在的文件夹不能写入")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeDatabase(QString::fromLatin1(c.name).replace(' ', '_').remove(','));
        const QString folder = QFileInfo(path).path();
        ASSERT_TRUE(QFile::setPermissions(path, c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        const auto before = FolderSnapshot(folder);
        {
            ThreadObeysFilePermissions obey;
            EXPECT_EQ(Database::WriteRefusalCause(path), c.cause);
            std::shared_ptr<Database> db;
            ASSERT_EQ(ErrorOf([&] { db = Database::Open(path, c.askedReadOnly); }), 0);
            EXPECT_FALSE(db->Writable());
            EXPECT_EQ(Words(*db), (QStringList{"one", "two"}));
            EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO t (word) VALUES ('three')"); }), ErrNo::DbReadOnly);
            EXPECT_EQ(NamesBeside(path), "ravodad.mdb") << "while open";
            db->Close();
        }
        EXPECT_EQ(FolderSnapshot(folder), before);
        QFile::setPermissions(folder, kFolderOpen);
        QFile::setPermissions(path, kOwnerReadWrite);
    }
}

// A file that cannot be written whose log holds changes not yet in it (the
// program that wrote them ended before it wrote them back): the changes
// are read; the file itself alone does not hold them.
TEST(DatabaseReadOnly, ChangesWaitingInALogBesideAFileThatCannotBeWrittenAreRead) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString original = MakeDatabase("writer");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(original).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO t (word) VALUES ('logged')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The files as a program that ended there left them.
    const QString folder = TestTempDir() + "/ended";
    QDir().mkpath(folder);
    const QString path = folder + "/ravodad.mdb";
    for (const char* suffix : {"", "-wal", "-shm"})
        ASSERT_TRUE(QFile::copy(original + suffix, path + suffix)) << suffix;
    sqlite3_close(writer);
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));

    ThreadObeysFilePermissions obey;
    auto db = Database::Open(path);
    EXPECT_FALSE(db->Writable());
    EXPECT_EQ(Words(*db), (QStringList{"one", "two", "logged"}));
    db->Close();
}

// The log and index an earlier reading of a file that could only be read
// left beside it with the file's mode 0400: once the file can be written
// again, it opens for writing, a write goes in, and the engine takes them
// away at the close as it does its own.  A left file of another user is not
// the user's to mend: the file opens for reading, and the refusal names it.
TEST(DatabaseReadOnly, ALogAndIndexLeftWithAModeThatKeepsWritersOutAreMendedWhenTheFileCanBeWritten) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct Case {
        const char* name;
        bool indexOfAnotherUser;
    } cases[] = {{"left by the user", false}, {"index of another user", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeDatabase(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
        ASSERT_EQ(ReadThroughTheEnginesLocks(path, "t"), "");
        ASSERT_EQ(NamesBeside(path), "ravodad.mdb ravodad.mdb-shm ravodad.mdb-wal");
        ASSERT_EQ(ModeOf(path + "-shm"), 0400);
        if (c.indexOfAnotherUser) ASSERT_EQ(::chown(QFile::encodeName(path + "-shm").constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::setPermissions(path, kOwnerReadWrite));

        ThreadObeysFilePermissions obey;
        auto db = Database::Open(path);
        if (c.indexOfAnotherUser) {
            EXPECT_FALSE(db->Writable());
            EXPECT_EQ(Database::WriteRefusalCause(path), QStringLiteral("文件旁的 ravodad.mdb-shm 不能写入"));
            EXPECT_EQ(Words(*db), (QStringList{"one", "two"}));
            db->Close();
            EXPECT_EQ(ModeOf(path + "-shm"), 0400);
            continue;
        }
        EXPECT_TRUE(db->Writable());
        EXPECT_EQ(Database::WriteRefusalCause(path), QString());
        EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO t (word) VALUES ('three')"); }), 0);
        EXPECT_EQ(Words(*db), (QStringList{"one", "two", "three"}));
        db->Close();
        EXPECT_EQ(NamesBeside(path), "ravodad.mdb");
        auto again = Database::Open(path, true);
        EXPECT_EQ(Words(*again), (QStringList{"one", "two", "three"}));
    }
}

}  // namespace
