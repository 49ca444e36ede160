/*
 * Runs the Database wrapper against real SQLite files made under TestHome() and checks the
 * results, error numbers and user texts that callers rely on. Most tests start from the three-row
 * table built by MakeUsers and turn a thrown RuntimeError into a plain number with ErrorNumberOf,
 * so that it can be compared with an ErrNo constant or a literal. The reopening test goes further
 * and passes such a number to ShowErrorMessage, which replaces the handle shared through
 * AppState().db_local. The last test starts a separate program, because closing at the end of the
 * application can't be seen from inside a running test.
 */
#include "localdb/local_database.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

// Gives 0 when f throws nothing, so an expected failure that doesn't happen shows up as a mismatch
// with 0. An exception of another type passes through and fails the test by itself.
int ErrorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// The rows are chosen for the tests that use them. The UNIQUE username gives the duplicate key
// error, "100%_x" holds both LIKE wildcards, and note is left out of the inserts so that it stays
// NULL. Changing the number of rows breaks the counts of 3 checked after the rollbacks.
std::shared_ptr<Database> MakeUsers() {
    auto db = Database::Create(TestHome() + "/users.db");
    db->ExecuteScript(
        "CREATE TABLE table_user(userid INTEGER PRIMARY KEY, username TEXT UNIQUE NOT NULL, password TEXT, "
        "userright INTEGER, note TEXT)");
    db->Execute("INSERT INTO table_user(userid, username, password, userright) VALUES(?,?,?,?)", {1, "admin", "h1", 2});
    db->Execute("INSERT INTO table_user(userid, username, password, userright) VALUES(?,?,?,?)", {2, "cat", "h2", 0});
    db->Execute("INSERT INTO table_user(userid, username, password, userright) VALUES(?,?,?,?)", {3, "100%_x", "h3", 1});
    return db;
}

TEST(Database, OpenFailuresCarryTheEngineNumbersAndTheReporterTexts) {
    struct Case {
        QString path;
        int number;
    } cases[] = {
        {TestHome() + "/missing.mdb", ErrNo::DbFileNotFound},
        {TestHome() + "/no/such/folder/ravodad.mdb", ErrNo::DbPathNotValid},
        {"", ErrNo::DbPathNotValid},
    };
    // The number tells a missing file from a missing folder, but the user sees the same text for
    // both.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOf([&] { Database::Open(c.path); }), c.number) << c.path.toStdString();
        EXPECT_EQ(ErrorMessageText(c.number), "数据库路径有误，请重新设置");
    }
    // A file that is not a database is refused at open, with its number shown.
    const QString junk = TestHome() + "/junk.mdb";
    // The file exists and isn't empty, so this reaches the format check and not the missing-file
    // error. 4096 bytes of 'x' can't pass as a database, because a SQLite file starts with a fixed
    // header string.
    WriteFileBytes(junk, QByteArray(4096, 'x'));
    int n = ErrorNumberOf([&] { Database::Open(junk); });
    EXPECT_EQ(n, 3343);
    // 3343 has no fixed text of its own, so the message has to carry the number and the
    // description passed in.
    EXPECT_TRUE(ErrorMessageText(n, {}, "不可识别的数据库格式").contains("3343"));
}

TEST(Database, DuplicateKeyIs3022WithItsText) {
    auto db = MakeUsers();
    int n = ErrorNumberOf([&] { db->Execute("INSERT INTO table_user(username) VALUES(?)", {"admin"}); });
    EXPECT_EQ(n, ErrNo::DuplicateKey);
    EXPECT_EQ(ErrorMessageText(n), "关键字重复");
    // The same through a dynaset.
    auto rs = db->OpenRecordset("select * from table_user", RecordsetType::Dynaset);
    rs->AddNew();
    rs->SetField("username", "cat");
    // The clash surfaces at Update, when the new row is written. AddNew and SetField before it run
    // outside ErrorNumberOf, so a throw from either would fail the test.
    EXPECT_EQ(ErrorNumberOf([&] { rs->Update(); }), ErrNo::DuplicateKey);
}

TEST(Database, BoundValuesNeverChangeTheStatement) {
    auto db = MakeUsers();
    const char* sql = "select * from table_user where username = ? and password = ?";
    // Pasted into the SQL text, these values would make the condition true through '1'='1' and
    // return the three users. Bound to the placeholders they are plain strings that equal no
    // username, so the set is empty.
    auto hostile = db->OpenRecordset(sql, RecordsetType::Snapshot, {"x' or '1'='1", "x' or '1'='1"});
    EXPECT_TRUE(hostile->IsEOF());
    EXPECT_EQ(hostile->RecordCount(), 0);
    // The same statement with fitting values finds its row, which shows that the empty result
    // above comes from the values and not from a broken query.
    auto good = db->OpenRecordset(sql, RecordsetType::Snapshot, {"admin", "h1"});
    ASSERT_FALSE(good->IsEOF());
    EXPECT_EQ(good->Fields("userright").toInt(), 2);
    EXPECT_EQ(good->Fields("USERID").toInt(), 1);  // column names ignore case
}

TEST(Database, LikePatternsMatchWildcardsLiterally) {
    auto db = MakeUsers();
    // With prefix set, the value has to start the name; without it, the value has to be the whole
    // name. So "ad" finds "admin" in the first case and nothing in the second. The ESCAPE
    // character in the SQL must be the one LikePattern puts before wildcards.
    auto count = [&](const QString& value, bool prefix) {
        return db->Scalar("select count(*) from table_user where username like ? escape '\\'",
                          {LikePattern(value, prefix)})
            .toInt();
    };
    EXPECT_EQ(count("100%", true), 1);
    EXPECT_EQ(count("%", true), 0);   // a literal percent sign starts no name but 100%_x
    // Left unescaped, an underscore followed by the prefix wildcard would match each of the three
    // names, since it stands for one character of any kind. The 0 shows that it was escaped.
    EXPECT_EQ(count("_", true), 0);
    EXPECT_EQ(count("ad", true), 1);
    EXPECT_EQ(count("ad", false), 0);
    EXPECT_EQ(count("100%_x", false), 1);
}

TEST(Database, SnapshotNavigationAndRecordCount) {
    auto db = MakeUsers();
    auto rs = db->OpenRecordset("select username from table_user order by userid");
    EXPECT_EQ(rs->RecordCount(), 1);  // found, before the total is known
    EXPECT_FALSE(rs->IsBOF());
    QStringList names;
    // Walking to the end is what makes the total known: RecordCount is 1 before the loop and 3
    // after it. A caller that needs the total has to reach the last row first.
    while (!rs->IsEOF()) {
        names << rs->Text("username");
        rs->MoveNext();
    }
    EXPECT_EQ(names, (QStringList{"admin", "cat", "100%_x"}));
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields("username"); }), ErrNo::NoCurrentRecord);
    // Stepping on from the end is an error, not a silent no-op, so loops must test IsEOF before
    // MoveNext. The set stays usable afterwards, as MoveLast and MovePrevious show.
    EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), ErrNo::NoCurrentRecord);
    rs->MoveLast();
    EXPECT_EQ(rs->Text("username"), "100%_x");
    rs->MovePrevious();
    EXPECT_EQ(rs->Text("username"), "cat");
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields("nosuchcolumn"); }), 3265);
    EXPECT_EQ(ErrorNumberOf([&] { rs->AddNew(); }), 3027);  // a snapshot is read-only

    auto empty = db->OpenRecordset("select * from table_user where userid = ?", RecordsetType::Snapshot, {99});
    // An empty set is at both ends at once, which is how a caller can tell it from a set that has
    // merely been walked through.
    EXPECT_TRUE(empty->IsEOF());
    EXPECT_TRUE(empty->IsBOF());
    EXPECT_EQ(empty->RecordCount(), 0);
}

TEST(Database, EmptyColumnsReadAsNull) {
    auto db = MakeUsers();
    auto rs = db->OpenRecordset("select note from table_user where userid = 1");
    // Fields keeps NULL visible, while Text turns it into an empty string. Code that must tell the
    // two apart has to use Fields.
    EXPECT_TRUE(rs->Fields("note").isNull());
    EXPECT_EQ(rs->Text("note"), "");
}

TEST(Database, DynasetAddsEditsAndDeletesRows) {
    auto db = MakeUsers();
    auto rs = db->OpenRecordset("select * from table_user order by userid", RecordsetType::Dynaset);
    // Edit works on the current row, here userid 1, and the change reaches the table at Update. A
    // separate query on the connection then reads 3 where MakeUsers stored 2.
    rs->Edit();
    rs->SetField("userright", 3);
    rs->Update();
    EXPECT_EQ(db->Scalar("select userright from table_user where userid = 1").toInt(), 3);

    rs->AddNew();
    rs->SetField("username", "新用户");
    rs->SetField("userright", 1);
    rs->Update();
    EXPECT_EQ(db->Scalar("select userright from table_user where username = ?", {"新用户"}).toInt(), 1);

    // Adding a row didn't move the position: the set still stood on "admin", so one step leads to
    // "cat".
    rs->MoveNext();  // on "cat"
    rs->Delete();
    // After Delete the set still stands on the removed row, whose fields can't be read. MoveNext
    // is needed to get to a live row.
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields("username"); }), ErrNo::RecordDeleted);
    rs->MoveNext();
    EXPECT_EQ(rs->Text("username"), "100%_x");
    EXPECT_FALSE(db->Scalar("select 1 from table_user where username = 'cat'").isValid());
    EXPECT_EQ(ErrorNumberOf([&] { rs->Update(); }), 3020);  // update without edit
}

TEST(Database, HistoryTrimKeepsTheNewestRows) {
    // The start-up trim: an updatable set, newest first, every row after the 30th deleted.
    auto db = Database::Create(TestHome() + "/h.db");
    db->Execute("create table table_sHis(id integer primary key, stype text, sword text, dbname text, cdate text, ctime text)");
    db->BeginTrans();
    // The dates and times rise with i: row 0 gets 20261210 and 10:00:00, row 39 gets 20261213 and
    // 10:00:09. Zero padding makes text order the same as time order, so newest first runs from 39
    // down to 0.
    for (int i = 0; i < 40; ++i)
        db->Execute("insert into table_sHis(stype, sword, dbname, cdate, ctime) values('TITLE', ?, 'a', ?, ?)",
                    {QString::number(i), QStringLiteral("202612%1").arg(10 + i / 10), QStringLiteral("10:00:%1").arg(i % 10, 2, 10, QChar('0'))});
    db->CommitTrans();
    auto rs = db->OpenRecordset("select * from table_sHis order by cdate desc, ctime desc", RecordsetType::Dynaset);
    int n = 0;
    while (!rs->IsEOF()) {
        // Rows 39 to 10 are counted 1 to 30 and stay; the first one deleted is row 9, at n = 31.
        // MoveNext follows a deletion too, as the set doesn't advance by itself.
        if (++n > 30) rs->Delete();
        rs->MoveNext();
    }
    EXPECT_EQ(db->Scalar("select count(*) from table_sHis").toInt(), 30);
    // sword is text, so without the cast a wrongly kept "5" would sort after "10" and the minimum
    // would still look right.
    EXPECT_EQ(db->Scalar("select min(cast(sword as integer)) from table_sHis").toInt(), 10);
}

TEST(Database, MissingTableIs3078AndTheReporterReopensTheLocalDatabase) {
    ProcessState& s = AppState();
    s.str_dbpath = TestHome() + "/";
    Database::Create(s.str_dbpath + kLocalDbFile)->Execute("create table table_marc(recordid integer primary key)");
    // ShowErrorMessage gets to OpenLocalDatabase through this hook, so it has to be set before the
    // error is reported.
    SetLocalDatabaseReopener([] { OpenLocalDatabase(); });
    OpenLocalDatabase();
    // Holding the old handle keeps its address in use, so the later comparison can't be fooled by
    // a new object placed at the same address.
    auto before = s.db_local;
    int n = ErrorNumberOf([&] { s.db_local->OpenRecordset("select * from table_gone"); });
    EXPECT_EQ(n, ErrNo::TableNotFound);

    ScopedScriptedPrompts prompts;
    ShowErrorMessage(n);
    EXPECT_EQ(prompts.messages(), QStringList{"数据库有误，没找到表"});
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
    ASSERT_TRUE(s.db_local);
    EXPECT_NE(s.db_local, before);  // a fresh handle on the same file
    EXPECT_TRUE(s.db_local->TableExists("table_marc"));

    // When the file has gone, a second box shows the open failure and db_local is unset.
    prompts.clear();
    // db_local and before refer to two different Database objects by now, so both are released
    // before the file is removed.
    s.db_local.reset();
    before.reset();
    QFile::remove(s.str_dbpath + kLocalDbFile);
    ShowErrorMessage(ErrNo::TableNotFound);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages()[1].contains(kLocalDbFile));
    EXPECT_FALSE(s.db_local);
}

TEST(Database, TransactionsRollBack) {
    auto db = MakeUsers();
    db->BeginTrans();
    db->Execute("delete from table_user");
    db->Rollback();
    EXPECT_EQ(db->Scalar("select count(*) from table_user").toInt(), 3);
}

TEST(Database, ABeginThatFailsLeavesNoTransactionCounted) {
    // While another connection holds the write lock, BEGIN fails after the
    // busy timeout; the next transaction of this connection must really
    // begin, so that its rollback undoes its writes.
    auto db = MakeUsers();
    auto other = Database::Open(db->Path());
    // The wait is in milliseconds. It is short because the BEGIN below is meant to run into it
    // while db holds the lock.
    other->Execute("PRAGMA busy_timeout = 50");
    db->BeginTrans();
    EXPECT_ANY_THROW(other->BeginTrans());
    db->CommitTrans();
    // If the failed attempt were still counted, this call would pass for a nested one and send no
    // BEGIN. The delete would then be committed at once, and the count at the end would be 0
    // instead of 3.
    other->BeginTrans();
    other->Execute("delete from table_user");
    other->Rollback();
    EXPECT_EQ(db->Scalar("select count(*) from table_user").toInt(), 3);
}

}  // namespace

// Databases held past the application object (by the process state, by a
// static) are closed when it ends, so the program ends cleanly.
TEST(Database, DatabasesHeldPastTheApplicationAreClosedWithIt) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leak reports at exit would change the child's exit code in a sanitizer build, and that code
    // is what is being tested here.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(BuildPath("tests/platform/database-past-app-child"), {TestHome()});
    ASSERT_TRUE(child.waitForFinished(kWaitLimitMs)) << child.errorString().toStdString();
    // Standard output is put first, so the check for a leading "ok" holds even when something was
    // written to standard error.
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    // Checked apart from the exit code, which means nothing after a crash. A normal exit with 3
    // means a database was still open, and 2 a wrong number of arguments.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("ok")) << out.toStdString();
}
