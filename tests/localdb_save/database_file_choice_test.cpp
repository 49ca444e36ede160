// Choosing another copy of the local temporary database: the name test, the
// open before the switch, and the folder remembered for the next start-up.
#include "localdb/database_file_choice.h"
#include "localdb/local_database.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/startup.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Expected for a wrong name, prefix or spelling. A path too short to contain the name gets a
// different message.
const QString kNameMessage = QStringLiteral("选择的文件有误，文件名必须为ravodad.mdb");

// A local database with one marked row in `folder`.
std::shared_ptr<Database> MakeDatabase(const QString& folder, const QString& marker) {
    // The folder and its missing parents are made first, since the database file is created inside
    // it.
    QDir().mkpath(folder);
    std::shared_ptr<Database> db = Database::Create(folder + QStringLiteral("/ravodad.mdb"));
    CreateLocalDatabaseSchema(*db);
    // The fixed record number 1 is what Marker looks up. The text in Message tells the otherwise
    // identical databases of these tests apart.
    db->Execute(QStringLiteral("insert into table_marc (recordid, editid, marctype, language, Message) values (1, '1', 'cnmarc', 'GBK', ?)"),
                {marker});
    return db;
}

QString Marker(Database& db) {
    return db.Scalar(QStringLiteral("select Message from table_marc where recordid=1")).toString();
}

class DatabaseFileChoiceTest : public testing::Test {
protected:
    // Brings the program into the state after a normal start-up. The folder goes into the process
    // state and the settings before OpenLocalDatabase, which takes no path of its own. The
    // connection is then kept in oldDb for later comparison.
    void SetUp() override {
        ProcessState& s = AppState();
        oldFolder = TestTempDir() + QStringLiteral("/old/");
        MakeDatabase(oldFolder, QStringLiteral("old"));
        s.str_dbpath = oldFolder;
        SaveSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"), oldFolder);
        OpenLocalDatabase();
        oldDb = s.db_local;
    }
    // The process state outlives a single test, so its connection is released here to keep it from
    // reaching the next one.
    void TearDown() override { AppState().db_local.reset(); }

    // Nothing has changed: the old file is open and remembered.
    void ExpectUnchanged(const char* name) {
        ProcessState& s = AppState();
        // Comparing the pointers shows that the very same connection is still in use, not merely a
        // new one on the same file. The stored setting and the marker are checked separately,
        // because each could change without the others.
        EXPECT_EQ(s.db_local, oldDb) << name;
        EXPECT_EQ(s.str_dbpath, oldFolder) << name;
        EXPECT_EQ(GetSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath")), oldFolder) << name;
        EXPECT_EQ(Marker(*s.db_local), QStringLiteral("old")) << name;
    }

    QString oldFolder;
    std::shared_ptr<Database> oldDb;
};

TEST_F(DatabaseFileChoiceTest, RefusedNamesChangeNothing) {
    const QString t = TestTempDir();
    MakeDatabase(t + QStringLiteral("/cased"), QStringLiteral("cased"));
    // MakeDatabase's returned pointer was discarded, so this test holds no reference to the
    // database while its file is renamed. The file stays a real database, so only its name can be
    // the reason for refusing it.
    QFile::rename(t + QStringLiteral("/cased/ravodad.mdb"), t + QStringLiteral("/cased/RAVODAD.MDB"));
    MakeDatabase(t + QStringLiteral("/prefixed"), QStringLiteral("prefixed"));
    QFile::rename(t + QStringLiteral("/prefixed/ravodad.mdb"), t + QStringLiteral("/prefixed/old_ravodad.mdb"));
    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    // "/a.mdb" has 6 characters while "ravodad.mdb" has 11, which leads to the message about no
    // usable selection. The file other.mdb is never created, yet it gets the name message, so the
    // name is judged before the file is opened.
    const QList<Case> cases = {
        {"too short to name the file", QStringLiteral("/a.mdb"),
         QStringLiteral("选择的文件有误，当前没有选择文件或选择文件不是ravodad.mdb。")},
        {"another name", t + QStringLiteral("/other.mdb"), kNameMessage},
        {"a prefix before the name", t + QStringLiteral("/prefixed/old_ravodad.mdb"), kNameMessage},
        {"another spelling", t + QStringLiteral("/cased/RAVODAD.MDB"), kNameMessage},
    };
    for (const Case& c : cases) {
        // Fresh prompts for each case keep the comparison exact: one message, and only the one
        // this case caused.
        ScopedScriptedPrompts prompts;
        EXPECT_FALSE(ChooseLocalDatabaseFile(c.path)) << c.name;
        EXPECT_EQ(prompts.messages(), QStringList{c.message}) << c.name;
        EXPECT_EQ(prompts.asked().first().title, QStringLiteral("Brelmio")) << c.name;
        ExpectUnchanged(c.name);
    }
}

TEST_F(DatabaseFileChoiceTest, RightNamedFileTheEngineCannotOpenShowsItsMessageAndKeepsTheOldDatabase) {
    const QString folder = TestTempDir() + QStringLiteral("/text");
    QDir().mkpath(folder);
    // The name is right and the content is not a database, so the name test passes and the failure
    // must come from the attempt to open it.
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/ravodad.mdb"), QByteArray("just some text, no database\n").repeated(100)));
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(ChooseLocalDatabaseFile(folder + QStringLiteral("/ravodad.mdb")));
    ASSERT_EQ(prompts.messages().size(), 1);
    // The wording belongs to the engine, so only the mention of the file is checked.
    EXPECT_TRUE(prompts.messages().first().contains(QStringLiteral("ravodad.mdb"))) << prompts.messages().first().toStdString();
    ExpectUnchanged("text file");
    // The old database keeps working.
    AppState().db_local->Execute(QStringLiteral("update table_marc set Message='still' where recordid=1"));
    // The update went through the process state and is read back through oldDb, which still refers
    // to the same connection.
    EXPECT_EQ(Marker(*oldDb), QStringLiteral("still"));
}

TEST_F(DatabaseFileChoiceTest, SeededCopyElsewhereBecomesTheDatabaseAndIsReopenedAtRestart) {
    const QString folder = TestTempDir() + QStringLiteral("/elsewhere");
    MakeDatabase(folder, QStringLiteral("new"));
    // A list that began on the old database keeps reading it.
    std::shared_ptr<Database> heldByList = AppState().db_local;

    ScopedScriptedPrompts prompts;
    EXPECT_TRUE(ChooseLocalDatabaseFile(folder + QStringLiteral("/ravodad.mdb")));
    EXPECT_TRUE(prompts.messages().isEmpty());
    ProcessState& s = AppState();
    // The marker is read from the newly opened file, which proves the switch itself and not just
    // the changed folder text.
    EXPECT_EQ(Marker(*s.db_local), QStringLiteral("new"));
    // The remembered folder ends in a slash, in the same form as oldFolder, and leaves out the
    // file name.
    EXPECT_EQ(s.str_dbpath, folder + QLatin1Char('/'));
    EXPECT_EQ(GetSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath")), folder + QLatin1Char('/'));
    // The switch replaces the program's pointer but does not close the old connection, so a holder
    // of the earlier shared pointer can go on reading.
    EXPECT_EQ(Marker(*heldByList), QStringLiteral("old"));

    // The next start-up reads the folder and opens the same file.
    s.db_local.reset();
    // With the folder cleared, the path can only come back from the saved setting.
    // ReadDatabaseFolder therefore has to run before the check and the opening.
    s.str_dbpath.clear();
    ReadDatabaseFolder();
    ASSERT_TRUE(CheckLocalDatabaseFile());
    OpenLocalDatabase();
    EXPECT_EQ(Marker(*s.db_local), QStringLiteral("new"));
}

}  // namespace
