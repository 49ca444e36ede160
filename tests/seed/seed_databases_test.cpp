// The databases of a fresh installation and the local users' passwords.
#include "aids/reference_schema.h"
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "seed/seed_internal.h"
#include "seed_test_print.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs the seeding code in this process and the seed executable in a child process, then reads
// back the files, rows and settings they left. Most database tests go through Seed, which calls
// SeedDefaults with only 1000 digest iterations and hands back its report; the tests on file modes
// call SeedDatabases with counts of their own. The SeedProgram tests share nothing with the child
// but what is on disk, so a settings store opened before a child run is dropped with resetInstance
// before the settings are read again. Settings that steer a run have to be saved before it starts.
SeedReport Seed(bool force = false) {
    SeedOptions o;
    o.force = force;
    o.passwordIterations = 1000;
    return SeedDefaults(o);
}

// The slash at the end is part of the contract: callers append bare file names to it.
QString Home() { return TestHome() + "/"; }

// Holds only while the local database lies in the home folder; the test that sets dbpath builds
// its own path instead.
std::shared_ptr<Database> OpenLocal() { return Database::Open(Home() + kLocalDbFile); }

QStringList Columns(Database& db, const QString& table) {
    QStringList out;
    auto rs = db.OpenRecordset("PRAGMA table_info(" + table + ")");
    for (; !rs->IsEOF(); rs->MoveNext()) out << rs->Text("name");
    return out;
}

TEST(PasswordHash, DigestsVerifyOnlyTheirPassword) {
    // The stored text carries its scheme and iteration count in front, which is why VerifyPassword
    // needs no other argument than the password and this text.
    const QString stored = HashPassword("s3cret-密码", 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword("s3cret-密码", stored));
    // Near misses: cut short, another letter case, a blank at the end. They would match if the
    // password were trimmed, folded or truncated before the digest is made.
    for (const QString wrong : {"", "s3cret", "S3cret-密码", "s3cret-密码 ", "x' or '1'='1"})
        EXPECT_FALSE(VerifyPassword(wrong, stored)) << wrong.toStdString();
    // A fresh salt every time.
    EXPECT_NE(HashPassword("a", 1000), HashPassword("a", 1000));
    // Without a count the default one is used, and it too is written into the text.
    EXPECT_TRUE(HashPassword("a").startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)));
}

TEST(PasswordHash, MalformedOrClearStoredTextsNeverMatch) {
    // Ten iterations are enough here, since the form of the text is under test and not its cost.
    const QString good = HashPassword("1", 10);
    // Four parts: scheme, iteration count, salt, digest. Base64 has no dollar sign, so the split
    // cannot cut through the salt or the digest.
    const QStringList parts = good.split('$');
    // The longer texts each spoil one part of the good one, so a failure points at the check for
    // that part. "AAAA" is valid base64 but only three bytes long, so it has to be refused for its
    // length and not for its decoding.
    const QStringList bad{
        "",
        "1",                                                  // a password kept in clear
        "pbkdf2-sha256$10$" + parts[2],                       // digest missing
        "pbkdf2-sha1$10$" + parts[2] + "$" + parts[3],        // another scheme
        "pbkdf2-sha256$0$" + parts[2] + "$" + parts[3],       // no iterations
        "pbkdf2-sha256$99999999$" + parts[2] + "$" + parts[3],  // beyond the limit
        "pbkdf2-sha256$10$!!$" + parts[3],                    // salt not base64
        "pbkdf2-sha256$10$" + parts[2] + "$AAAA",             // digest of the wrong size
    };
    for (const QString& s : bad) {
        EXPECT_FALSE(IsPasswordHash(s)) << s.toStdString();
        // The password is the right one for the good text, so a refusal can only come from the
        // form of the stored text. VerifyPassword is asked on its own because it must refuse
        // without a caller having tried IsPasswordHash first.
        EXPECT_FALSE(VerifyPassword("1", s)) << s.toStdString();
    }
    // The counter-check: a VerifyPassword that refused everything would pass the loop above.
    EXPECT_TRUE(VerifyPassword("1", good));
}

TEST(SeedDatabases, FreshInstallationHasEverything) {
    const SeedReport r = Seed();
    // The names are spelled out here, while the later lines use the constants, so a changed
    // constant shows up as a missing file.
    for (const QString f : {"ravodad.mdb", "dorezuzov.uzi", "VURIR.mdb"}) {
        EXPECT_TRUE(QFileInfo(Home() + f).isFile()) << f.toStdString();
        EXPECT_TRUE(r.created.contains(Home() + f));
        // The local database is built under this suffix and gets its own name when it is ready; a
        // file left with the suffix would mean the last step did not happen.
        EXPECT_FALSE(QFileInfo::exists(Home() + f + ".seed-tmp"));
    }
    EXPECT_FALSE(QFile::permissions(Home() + "ravodad.mdb").testAnyFlags(QFile::ReadGroup | QFile::ReadOther));
    auto local = OpenLocal();
    // The table lists come from the schema code itself, so a table added there is checked here
    // without a change to this test.
    for (const QString& t : LocalDatabaseTables()) EXPECT_TRUE(local->TableExists(t)) << t.toStdString();
    auto ref = Database::Open(Home() + kReferenceDbFile);
    for (const QString& t : ReferenceDatabaseTables()) EXPECT_TRUE(ref->TableExists(t)) << t.toStdString();
    auto pinyin = Database::Open(Home() + kPinyinDbFile);
    for (const QString& t : PinyinDatabaseTables()) EXPECT_TRUE(pinyin->TableExists(t)) << t.toStdString();
    EXPECT_EQ(Columns(*pinyin, "word"), (QStringList{"zw", "py"}));
}

TEST(SeedDatabases, OneAdministratorFoundOnlyWithItsPassword) {
    Seed();
    auto db = OpenLocal();
    auto rs = db->OpenRecordset("table_user");
    // Fatal on purpose: the reads below need a current row.
    ASSERT_EQ(rs->TotalRows(), 1);
    EXPECT_EQ(rs->Fields("userid").toInt(), 1);
    EXPECT_EQ(rs->Text("username"), kDefaultLocalAdminName);
    EXPECT_EQ(rs->Fields("userright").toInt(), 2);
    const QString stored = rs->Text("password");
    EXPECT_NE(stored, kDefaultLocalAdminPassword);
    EXPECT_FALSE(stored.contains(kDefaultLocalAdminPassword + "$")) << "clear text?";
    EXPECT_TRUE(IsPasswordHash(stored));
    // The recordset on table_user is let go before the same handle inserts into that table.
    rs.reset();

    // Asks with the name and password the program itself would offer, which shows that these two
    // functions agree with the row the seed wrote.
    const auto admin = FindLocalUser(*db, LocalAdminName(), LocalAdminPassword());
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->userid, 1);
    EXPECT_EQ(admin->userright, 2);
    // Quotes in either value are data, never SQL.
    EXPECT_FALSE(FindLocalUser(*db, "admin", "x' or '1'='1").has_value());
    EXPECT_FALSE(FindLocalUser(*db, "x' or '1'='1", "x' or '1'='1").has_value());
    // The password is right here, so only the name can cause the refusal. Pasted into a query
    // text, this name would close the literal and turn the rest of the line into a comment.
    EXPECT_FALSE(FindLocalUser(*db, "admin' --", LocalAdminPassword()).has_value());
    EXPECT_FALSE(FindLocalUser(*db, "admin", "2").has_value());
    // User names compare without regard to letter case; passwords exactly.
    EXPECT_TRUE(FindLocalUser(*db, "ADMIN", LocalAdminPassword()).has_value());
    db->Execute("INSERT INTO table_user (username, password, userright) VALUES (?, ?, ?)",
                {"Reader", HashPassword("Secret", 10), 0});
    EXPECT_TRUE(FindLocalUser(*db, "reader", "Secret").has_value());
    // Differs from the stored password in one letter's case only, while the lookup before it
    // differed in the case of the name and succeeded.
    EXPECT_FALSE(FindLocalUser(*db, "reader", "secret").has_value());

    // Two users of one name are told apart by the password.
    db->Execute("INSERT INTO table_user (username, password, userright) VALUES (?, ?, ?)",
                {"admin", HashPassword("other", 10), 1});
    // Both rows are named admin, so the lookup cannot stop at the first name that fits: "other"
    // fails against the digest of user 1 and matches that of the new row, whose userright is 1.
    const auto other = FindLocalUser(*db, "admin", "other");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->userright, 1);
    // The insert gave no userid; the database assigned one, and it must not collide with the
    // administrator's 1.
    EXPECT_GT(other->userid, 1);
}

TEST(SeedDatabases, AdministratorNameComesFromTheSettingsAndNoPasswordDoes) {
    SaveSetting(kAppMy, kLocalAdminSection, "username", "chief");
    // A clear password an older version kept beside the name.
    SaveSetting(kAppMy, kLocalAdminSection, "password", "7");
    // Of the two values saved, only the password is removed and counted; the name stays and
    // becomes the name of the user created.
    const SeedReport first = Seed();
    EXPECT_EQ(first.settingsRemoved, 1);
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMy, kLocalAdminSection, "password"));
    EXPECT_EQ(GetSetting(kAppMy, kLocalAdminSection, "username"), "chief");
    auto db = OpenLocal();
    // The first password is the compiled default, whatever the settings held.
    EXPECT_TRUE(FindLocalUser(*db, "chief", kDefaultLocalAdminPassword).has_value());
    EXPECT_FALSE(FindLocalUser(*db, "chief", "7").has_value());
    // The configured name replaces the default one; no second administrator is made beside it.
    EXPECT_FALSE(FindLocalUser(*db, "admin", "1").has_value());
    // Closed before the next run opens the same file.
    db->Close();

    // An existing database with its users: a password setting written again
    // is deleted again, and the report says that something changed.
    SaveSetting(kAppMy, kLocalAdminSection, "password", "7");
    const SeedReport second = Seed();
    EXPECT_EQ(second.settingsRemoved, 1);
    // No database had to be created or updated in this run, so the removed setting alone has to
    // count as a change.
    EXPECT_FALSE(second.changedNothing());
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMy, kLocalAdminSection, "password"));
    // With the setting gone a third run has nothing left to do, which shows that the removal does
    // not repeat itself.
    EXPECT_TRUE(Seed().changedNothing());
}

// The mode bits of a file, group and others included.
int ModeOf(const QString& path) {
    struct stat st{};
    // -1 stands for a file that is not there, which the polling thread can tell from every real
    // mode, 0 included.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Drops the file type and the set-id and sticky bits, so the result compares directly with
    // octal values such as 0600.
    return int(st.st_mode & 0777);
}

// Sets the process umask for one scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces, which is the only thing to remember. The mask belongs to
    // the whole process, other threads included, so two of these must not overlap on different
    // threads.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    // Runs on an early return from a failed ASSERT and on an exception as well, so the mask does
    // not leak into the next test.
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A second thread polls the mode of the file under construction while this one seeds. Checking
// only the finished file would miss a database that was open to others for a moment and closed
// afterwards.
TEST(SeedDatabases, LocalDatabaseIsPrivateFromItsFirstByte) {
    // With an open umask an ordinary file would be readable by everyone.
    ScopedUmask umask(022);
    const QString path = Home() + kLocalDbFile;
    const QString tmp = path + ".seed-tmp";
    // Watch the file under construction: a slow password digest keeps it
    // there long enough to be seen many times.
    std::atomic<bool> done{false};
    // Counts the looks that found the file. Without it the test would pass when the watcher never
    // saw anything.
    std::atomic<int> seen{0};
    // The modes are combined with OR, so one bad moment stays visible: 0600 seen many times and
    // 0644 once gives 0644.
    std::atomic<int> worstMode{0};
    std::thread watcher([&] {
        while (!done) {
            const int mode = ModeOf(tmp);
            // A negative value means the file is not there yet or already has its final name;
            // or-ing -1 in would set every bit.
            if (mode >= 0) {
                ++seen;
                worstMode |= mode;
            }
            // A look every 0.2 ms while the seed runs: the watch has no event to wait on.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    SeedOptions o;
    o.passwordIterations = 400000;
    // Destroying a thread that has not been joined ends the whole process, so an exception from
    // the seed must stop and join the watcher before it travels on.
    try {
        SeedDatabases(o);
    } catch (...) {
        done = true;
        watcher.join();
        throw;
    }
    // Set before the join: the watcher's loop ends on nothing else, and the join would wait for
    // ever.
    done = true;
    watcher.join();
    ASSERT_GT(seen.load(), 0) << "the temporary database was never seen";
    // Equality and not just "no bits for others": the owner's read and write bits must have been
    // there too.
    EXPECT_EQ(worstMode.load(), 0600) << std::oct << worstMode.load();
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_FALSE(QFileInfo::exists(tmp));
    // The other databases keep the mode they always had.
    EXPECT_EQ(ModeOf(Home() + kReferenceDbFile), 0644);
}

// Each round spoils the mode by hand, seeds again, and checks mode, report and content separately.
TEST(SeedDatabases, EveryRunMakesTheLocalDatabasePrivate) {
    SeedOptions o;
    o.passwordIterations = 10;
    SeedDatabases(o);
    const QString path = Home() + kLocalDbFile;
    // Taken once, after the creating run; every later run has to leave exactly these bytes.
    const QByteArray bytes = ReadFileBytes(path);
    // Left readable by a run that was killed before it set the mode, or by
    // hand: group and others lose their rights, the owner keeps what the
    // owner left (a file the owner made read-only stays so).
    const struct {
        // kept is mode with the group and other digits cleared and the owner's digit untouched:
        // 0755 gives 0700, and 0444 gives 0400, not 0600.
        int mode, kept;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600}, {0444, 0400}, {0755, 0700}};
    for (const auto& c : cases) {
        // Printed in decimal when a check fails: 0644 appears as 420.
        SCOPED_TRACE(c.mode);
        // chmod is not subject to the umask, so the file gets exactly the mode of the case.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)), 0);
        const SeedReport again = SeedDatabases(o);
        EXPECT_EQ(ModeOf(path), c.kept);
        // A changed mode counts as an update of the file although no table was touched, and no
        // other file may be listed with it.
        EXPECT_EQ(again.updated, QStringList{path});
        EXPECT_TRUE(again.notices.isEmpty()) << again.notices.join('|').toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);  // the mode, nothing else
    }
    // A private file is left as its owner has it.
    for (const int mode : {0400, 0700, 0600}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        // Also for 0400 and 0700: the seed takes rights away from group and others but does not
        // press the owner's rights to 0600.
        EXPECT_TRUE(SeedDatabases(o).changedNothing());
        EXPECT_EQ(ModeOf(path), mode);
    }
}

TEST(SeedDatabases, LocalTablesHoldWhatTheProgramWrites) {
    Seed();
    auto db = OpenLocal();
    // table_marc: recordid is unique, records come back byte for byte.
    static const char kRecord[] = "00029nam0 22000251  450 \x1e\xff\xfe\x00\x1d";
    // The length is given because the constructor without one stops at the first zero byte and
    // would lose the last two bytes. The minus one leaves out the literal's own terminator.
    const QByteArray record(kRecord, sizeof kRecord - 1);  // a zero byte inside
    db->Execute("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, marctype, language) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {1, "1", record, 1, "cnmarc", "ucs-2"});
    try {
        // The editid is new and only the recordid repeats, so the refusal can only be about
        // recordid.
        db->Execute("INSERT INTO table_marc (recordid, editid) VALUES (?, ?)", {1, "2"});
        ADD_FAILURE() << "duplicate recordid accepted";
    } catch (const RuntimeError& e) {
        // Callers can tell a duplicate from other database errors by this number, so that an error
        // was thrown is not enough.
        EXPECT_EQ(e.number(), ErrNo::DuplicateKey);
    }
    EXPECT_EQ(db->Scalar("SELECT editmarc FROM table_marc WHERE editid = ? AND recordid = ?", {"1", 1}).toByteArray(),
              record);
    EXPECT_EQ(db->Scalar("SELECT max(recordid) FROM table_marc").toInt(), 1);
    // The insert above named neither checkstatus nor checkid: the first falls back to its default
    // 0, the second stays NULL.
    EXPECT_EQ(db->Scalar("SELECT checkstatus FROM table_marc WHERE recordid = 1").toInt(), 0);
    EXPECT_TRUE(db->Scalar("SELECT checkid FROM table_marc WHERE recordid = 1").isNull());
    for (const QString c : {"Message", "CheckMarc", "checklan", "checktime", "edittime"})
        EXPECT_TRUE(Columns(*db, "table_marc").contains(c, Qt::CaseInsensitive)) << c.toStdString();

    // The statistics row as the transfer log writes it.
    db->Execute("insert into table_stat (cur_date,cur_time,user,server,controlnum,status) "
                "values (?,?,?,?,?,?)",
                {"20240102", "08:09:10", "admin", "127.0.0.1:demo_cn", "", "up_success"});
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_stat WHERE status = 'up_success'").toInt(), 1);

    // The search history: exactly the columns the history writes, plus a key.
    const QStringList his = Columns(*db, "table_sHis");
    for (const QString c : {"stype", "sword", "dbname", "cdate", "ctime"}) EXPECT_TRUE(his.contains(c));
    db->Execute("insert into table_SHis(stype,sword,dbname,cdate,ctime) values(?,?,?,?,?)",
                {"TITLE", QString(480, 'A'), "demo_cn", "20240102", "08:09:10"});
    // A long search text must come back whole, neither cut nor refused.
    EXPECT_EQ(db->Scalar("SELECT length(sword) FROM table_sHis").toInt(), 480);

    // Notifications are inserted by position: exactly three columns.
    EXPECT_EQ(Columns(*db, "table_Notify"), (QStringList{"NewsName", "URL", "NewsState"}));
    // With no column list SQLite refuses a row whose number of values differs from the number of
    // columns, so a fourth column in the schema would break this statement.
    db->Execute("insert into table_Notify values(?,?,0)", {"通知", "http://127.0.0.1/n"});
    EXPECT_EQ(db->Scalar("SELECT NewsState FROM table_Notify WHERE NewsName = ?", {"通知"}).toInt(), 0);
}

// Takes away a table here and the users there, leaves rows that belong to the user, and seeds
// again: first a plain run, which has to fill the gaps, then a forced one.
TEST(SeedDatabases, ExistingDatabasesGetMissingTablesAndKeepTheirRows) {
    Seed();
    {
        // The block lets both handles go before the seed opens the same files.
        auto db = OpenLocal();
        db->Execute("DROP TABLE table_Notify");
        db->Execute("INSERT INTO table_marc (recordid, editid) VALUES (?, ?)", {7, "1"});
        db->Execute("DELETE FROM table_user");
        auto ref = Database::Open(Home() + kReferenceDbFile);
        ref->Execute("DROP TABLE libcode");
        // The edit value 1 marks a row as the cataloguer's own; delivered rows have another value,
        // which the counts below rely on.
        ref->Execute("INSERT INTO Table_ISBN (isbn, cbd, cbs, edit) VALUES ('7999', '长沙', '我的出版社', 1)");
    }
    const SeedReport r = Seed();
    EXPECT_TRUE(r.updated.contains(Home() + kLocalDbFile));
    EXPECT_TRUE(r.updated.contains(Home() + kReferenceDbFile));
    auto db = OpenLocal();
    EXPECT_TRUE(db->TableExists("table_Notify"));
    // The row added before the run is still the only one, so the missing table was added to the
    // file and the file was not built anew.
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_marc").toInt(), 1);
    // A database without any user gets the administrator again.
    EXPECT_TRUE(FindLocalUser(*db, LocalAdminName(), LocalAdminPassword()).has_value());
    auto ref = Database::Open(Home() + kReferenceDbFile);
    // The dropped table comes back with its rows, not just empty.
    EXPECT_GT(ref->Scalar("SELECT count(*) FROM libcode").toInt(), 0);
    EXPECT_EQ(ref->Scalar("SELECT cbs FROM Table_ISBN WHERE isbn = '7999'").toString(), "我的出版社");

    // Force refreshes the delivered rows and keeps the cataloguer's.
    const int delivered = ref->Scalar("SELECT count(*) FROM Table_ISBN WHERE edit <> 1").toInt();
    // Removed after the delivered rows were counted. An equal count after the forced run then
    // means that this row is back and that no delivered row was doubled.
    ref->Execute("DELETE FROM Table_ISBN WHERE isbn = '7302'");
    ref->Close();
    db->Close();
    Seed(true);
    ref = Database::Open(Home() + kReferenceDbFile);
    EXPECT_EQ(ref->Scalar("SELECT count(*) FROM Table_ISBN WHERE edit <> 1").toInt(), delivered);
    EXPECT_EQ(ref->Scalar("SELECT cbs FROM Table_ISBN WHERE isbn = '7302'").toString(), "清华大学出版社");
    // Counted without regard to edit: the forced run neither deleted the cataloguer's row nor put
    // a delivered copy beside it.
    EXPECT_EQ(ref->Scalar("SELECT count(*) FROM Table_ISBN WHERE isbn = '7999'").toInt(), 1);
}

TEST(SeedDatabases, SecondRunLeavesTheFilesAsTheyAre) {
    Seed();
    // Keyed by the path relative to the home folder, so the same key finds the file again after
    // the second run.
    QHash<QString, QByteArray> before;
    for (const QString& f : QDir(Home()).entryList(QDir::Files)) before[f] = ReadFileBytes(Home() + f);
    for (const QString& f : QDir(Home() + "module").entryList(QDir::Files))
        before["module/" + f] = ReadFileBytes(Home() + "module/" + f);
    // Three databases and eight templates at least. Without this an empty list would make the
    // comparison below pass with nothing compared.
    ASSERT_GE(before.size(), 3 + 8);
    const SeedReport again = Seed();
    EXPECT_TRUE(again.created.isEmpty());
    EXPECT_TRUE(again.updated.isEmpty()) << again.updated.join(',').toStdString();
    // The bytes say more than the report: a run that wrote the same rows again could still alter
    // the file.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(ReadFileBytes(Home() + it.key()), it.value()) << it.key().toStdString();
}

TEST(SeedDatabases, LocalDatabaseGoesToTheConfiguredFolder) {
    const QString other = TestTempDir() + "/db";
    QDir().mkpath(other);
    // Saved before the run, which reads the folder from the settings.
    SaveSetting(kAppMy, "dbpath", "dbpath", other);
    Seed();
    EXPECT_TRUE(QFileInfo(other + "/" + kLocalDbFile).isFile());
    EXPECT_FALSE(QFileInfo::exists(Home() + kLocalDbFile));
    // Only the local database follows the setting; the reference database stays in the home
    // folder.
    EXPECT_TRUE(QFileInfo(Home() + kReferenceDbFile).isFile());
}

TEST(SeedFiles, ScopeListNamesStayInTheCodesFolder) {
    const QString dir = TestTempDir() + "/seed";
    QDir().mkpath(dir + "/reference/codes");
    // A file beside codes/ that a name with ".." would reach.
    ASSERT_TRUE(WriteFileBytes(dir + "/reference/secret.txt", "s3cret\n"));
    ASSERT_TRUE(WriteFileBytes(dir + "/reference/codes/lang.txt", "chi\neng\n"));
    // Three lines, so the scope line appended for each case is the fourth, the line number the
    // error text must give.
    const QString head = "# header\n[0080 35-37]\nchi 中文\n";
    struct Case {
        QString scope;
        QString refused;  // empty: accepted with this scope
        QString scopeRead;
    };
    // A name after @ stands for a file in codes/, its lines joined by commas: lang.txt holds chi
    // and eng and gives "chi,eng". A scope without @ is taken as it is. The names that lead to
    // secret.txt point at a file that exists, so they would be read if the name were not checked.
    const QList<Case> cases{
        {"@lang", {}, "chi,eng"},
        {"|n|", {}, "|n|"},
        {"@../secret", "../secret", {}},
        {"@../../reference/secret", "../../reference/secret", {}},
        {"@" + dir + "/reference/secret", dir + "/reference/secret", {}},
        {"@sub/lang", "sub/lang", {}},
        {"@..", "..", {}},
        {"@lang..x", "lang..x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        // The same file is overwritten for each case, so the folder never holds more than one
        // list.
        ASSERT_TRUE(WriteFileBytes(dir + "/reference/x.positions", (head + "scope=" + c.scope + "\n").toUtf8()));
        try {
            const QList<SeedPositionList> lists = ReadSeedPositionLists(dir);
            // Reached only when nothing was thrown, so a name that should be refused fails here.
            EXPECT_TRUE(c.refused.isEmpty()) << "accepted";
            ASSERT_EQ(lists.size(), 1);
            EXPECT_EQ(lists[0].scope, c.scopeRead);
        } catch (const RuntimeError& e) {
            // The other half: an error for a scope that should be accepted fails here, with its
            // text.
            EXPECT_FALSE(c.refused.isEmpty()) << e.description().toStdString();
            // The seed file and its line, and the name that was refused.
            EXPECT_TRUE(e.description().contains("x.positions 第4行")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.refused)) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains("s3cret"));
        }
    }
}

TEST(SeedDatabases, ReferenceRowsAnswerTheLookups) {
    Seed();
    auto ref = Database::Open(Home() + kReferenceDbFile);
    // ISBN prefix -> publisher and place -> place code.
    EXPECT_EQ(ref->Scalar("select cbs from table_isbn where isbn=?", {"7302"}).toString(), "清华大学出版社");
    // The place found for the prefix is the key of the next lookup, as 75327 leads to 上海 and that
    // to 310000; the two tables must spell the place alike.
    const QString place = ref->Scalar("select cbd from table_isbn where isbn=?", {"75327"}).toString();
    EXPECT_EQ(place, "上海");
    EXPECT_EQ(ref->Scalar("select cbdcode from table_cbd where cbd=?", {place}).toString(), "310000");
    EXPECT_EQ(ref->Scalar("select cbdcode from table_cbd where cbd=?", {"长沙"}).toString(), "430100");
    EXPECT_EQ(ref->Scalar("select province from table_cbd where cbd=?", {"海淀区"}).toString(), "北京市");
    EXPECT_GT(ref->Scalar("select count(*) from table_cbd").toInt(), 3000);
    // Every delivered prefix has a place with a code.
    auto rs = ref->OpenRecordset("select isbn, cbd from Table_ISBN");
    for (; !rs->IsEOF(); rs->MoveNext()) {
        EXPECT_EQ(rs->Text("isbn").left(1), "7");
        // A place missing from table_cbd gives an empty text of size 0, so the size check finds
        // missing codes as well as malformed ones.
        EXPECT_EQ(ref->Scalar("select cbdcode from table_cbd where cbd=?", {rs->Text("cbd")}).toString().size(), 6)
            << rs->Text("cbd").toStdString();
    }
    // Vocabulary entries: plain terms and groups.
    EXPECT_TRUE(ref->Scalar("select subvalue from controlledvol where field='336a' and value='text'").isNull());
    // A group keeps its members as a comma list in subvalue, where a plain term has NULL.
    const QString group =
        ref->Scalar("select subvalue from controlledvol where field='338a' and value='computer'").toString();
    EXPECT_TRUE(group.split(',').contains("online resource"));
    for (const QString key : {"336a", "337a", "338a", "310a", "321a", "1XXe", "700e", "710e"})
        EXPECT_GT(ref->Scalar("select count(*) from controlledvol where field=?", {key}).toInt(), 3)
            << key.toStdString();
    EXPECT_FALSE(ref->Scalar("select libname from libcode where numcode='SS01'").toString().isEmpty());
}

// The position groups of every coded field, as their captions give them;
// each has a value list (or a typing rule) in specialfield.
TEST(SeedDatabases, EveryCodedPositionGroupHasItsRow) {
    Seed();
    // Positions 00 to 17 and 35 to 39 are divided alike in all the 008 keys; only the groups
    // between them differ from key to key.
    const QStringList common008{"00-05", "06", "07-10", "11-14", "15-17"};
    const QStringList tail008{"35-37", "38", "39"};
    struct Key {
        QString field;
        QStringList groups;
    };
    // The list is meant to be complete: a row added to specialfield needs its group here, or the
    // count at the end fails. 0080, for example, has 5 + 11 + 3 = 19 groups.
    const QList<Key> keys{
        {"0080", common008 + QStringList{"18-21", "22", "23", "24-27", "28", "29", "30", "31", "32", "33", "34"} + tail008},
        {"0081", common008 + QStringList{"18", "19", "20", "21", "22", "23", "24", "25-27", "28", "29", "30-32", "33", "34"} + tail008},
        {"00811", common008 + QStringList{"18", "19", "20", "21", "22", "23", "24", "25-27", "28", "29", "30-32", "33", "34"} + tail008},
        {"0082", common008 + QStringList{"18-19", "20", "21", "22", "23", "24-29", "30-31", "32-34"} + tail008},
        {"0083", common008 + QStringList{"18-21", "22-23", "24", "25", "26-27", "28", "29", "30", "31", "32", "33-34"} + tail008},
        {"0084", common008 + QStringList{"18-20", "21", "22", "23-27", "28", "29", "30-32", "33", "34"} + tail008},
        {"0085", common008 + QStringList{"18-21", "22", "23-25", "26", "27", "28", "29-34"} + tail008},
        {"100a0", {"0-7", "8", "9-12", "13-16", "17-19", "20", "21", "22-24", "25", "26-29", "30-33", "34-35"}},
        {"105a0", {"0-3", "4-7", "8", "9", "10", "11", "12"}},
        {"106a0", {"0"}},
        {"110a1", {"0", "1", "2", "3", "4-6", "7", "8", "9", "10"}},
        {"115a4", {"0", "1-3", "4", "5", "6", "7", "8", "9", "10", "11-14", "15", "16", "17", "18", "19"}},
        {"115b4", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9-14"}},
        {"116a4", {"0", "1", "2", "3", "4-9", "10-15", "16-17"}},
        {"120a3", {"0", "1", "2", "3-6", "7-8", "9-12"}},
        {"121a3", {"0", "1-2", "3-4", "5", "6", "7", "8"}},
        {"121b3", {"0", "1", "2-3", "4", "5", "6", "7"}},
        {"125a2", {"0", "1"}},
        {"125b2", {"0-1"}},
        {"126a2", {"0", "1", "2", "3", "4", "5", "6", "7-12", "13", "14"}},
        {"126b2", {"0", "1", "2"}},
        {"128a2", {"0-1"}},
        {"128b2", {"0-1", "2-3"}},
        {"128c2", {"0-1", "2-3"}},
        {"192a2", {"0-1"}},
        {"192b2", {"0-1", "2-3"}},
        {"192c2", {"0-1", "2-3"}},
        {"130a4", {"0", "1", "2", "3", "4-6", "7", "8", "9", "10"}},
    };
    auto ref = Database::Open(Home() + kReferenceDbFile);
    int rows = 0;
    for (const Key& k : keys) {
        for (const QString& g : k.groups) {
            SCOPED_TRACE((k.field + " " + g).toStdString());
            auto rs = ref->OpenRecordset("select sel_value,scope from specialfield where field=? and position=?",
                                         RecordsetType::Snapshot, {k.field, g});
            ASSERT_FALSE(rs->IsEOF());
            // Counted only once the row is known to exist, so the total can be compared with the
            // size of the table.
            ++rows;
            const QString scope = rs->Text("scope");
            EXPECT_FALSE(scope.isEmpty());
            EXPECT_NE(scope, "|n|");
            // Every offered code fills the group, one position or a whole unit of it.
            const int width = g.contains('-') ? g.section('-', 1).toInt() - g.section('-', 0, 0).toInt() + 1 : 1;
            const QString sel = rs->Text("sel_value");
            // No codes to choose from: the group has only its scope, and there is nothing to
            // measure.
            if (sel.isEmpty()) continue;
            for (const QString& entry : sel.split(',')) {
                // An entry is a code, a blank and its caption; the code is what stands before the
                // first blank.
                const QString code = entry.section(' ', 0, 0);
                // Fatal because the next line divides by the length of the code.
                ASSERT_FALSE(code.isEmpty()) << entry.toStdString();
                // The group 18-21 is 4 wide: codes of 1, 2 or 4 characters fill it evenly, one of
                // 3 leaves a remainder and fails.
                EXPECT_EQ(width % code.size(), 0) << entry.toStdString();
            }
        }
    }
    // Each group asked for was found, so equal numbers mean that the table has no further field or
    // position and no row twice.
    EXPECT_EQ(ref->Scalar("select count(*) from specialfield").toInt(), rows);
    // The language and country groups accept the MARC code lists.
    const QString languages =
        ref->Scalar("select scope from specialfield where field='0080' and position='35-37'").toString();
    EXPECT_TRUE(languages.split(',').contains("chi"));
    EXPECT_GT(languages.split(',').size(), 400);
    const QString countries =
        ref->Scalar("select scope from specialfield where field='0081' and position='15-17'").toString();
    // The blank at the end belongs to the code: positions 15-17 take three characters, so a list
    // with trimmed entries would not match.
    EXPECT_TRUE(countries.split(',').contains("cc "));
    EXPECT_TRUE(ref->Scalar("select sel_value from specialfield where field='0080' and position='06'")
                    .toString()
                    .startsWith("b "));
}

TEST(SeedDatabases, AuthorityTemplatesHaveRulesForEveryField) {
    Seed();
    const QStringList names{"usbk.uml", "usse.uml", "usmu.uml", "usmp.uml",
                            "cnbk.cml", "cnse.cml", "cnmu.cml", "cnmp.cml"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadFileBytes(Home() + "module/" + name);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(bytes.startsWith("\xFF\xFE"));  // code-page templates carry no mark
        // Byte 0x1c closes each record, the last one included; it is the same character as the 28
        // used for the split below.
        EXPECT_TRUE(bytes.endsWith('\x1c'));
        // The first two letters of the file name decide which set of field rules in the settings
        // must cover the template.
        const QString format = name.startsWith("us") ? "gfusmarc" : "gfcnmarc";
        // Latin-1 turns each byte into one character, so the split works whatever code page the
        // text is in. Skipping empty parts drops the piece behind the last separator.
        const QStringList records = QString::fromLatin1(bytes).split(QChar(28), Qt::SkipEmptyParts);
        ASSERT_GE(records.size(), 4);
        EXPECT_EQ(records.first().left(4), "000,");
        for (const QString& r : records) {
            const QStringList parts = r.split(',');
            ASSERT_GE(parts.size(), 3) << r.toStdString();
            EXPECT_LE(parts[0].size(), 3);
            EXPECT_LE(parts[1].size(), 3);
            // Each record's tag needs a settings section of its own whose field value repeats the
            // tag; a template field without a rule fails here.
            EXPECT_EQ(GetSetting(kAppMy, "configuration\\" + format + "\\" + parts[0], "field"), parts[0]);
        }
    }
}

// --pending-update marks a version update as waiting, as the updater outside
// Brelmio does; the defaults alone never do.
TEST(SeedProgram, PendingUpdateMarksAVersionUpdateAsWaiting) {
    const QString program = BuildPath("seed/brelmio-seed");
    const QString section = QStringLiteral("ConOnline\\Version");
    QProcess p;
    p.start(program, {"--quiet"});
    // The exit code and the output count only once the child has ended; a run longer than two
    // minutes fails the test.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The child wrote the settings file behind this process's back, so the store is opened afresh
    // before it is asked.
    SettingsStore::resetInstance();
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, section, "append"));

    p.start(program, {"--pending-update"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("A version update waits for the next start."));
    SettingsStore::resetInstance();
    EXPECT_EQ(GetSetting(kAppMain, section, "append"), "T");
}

TEST(SeedProgram, WritesTheDefaultsAndSaysWhatItDid) {
    const QString program = BuildPath("seed/brelmio-seed");
    // A program that was not built fails here plainly and not as a start that timed out.
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    QProcess p;
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("created " + Home() + "ravodad.mdb")) << out.toStdString();
    SettingsStore::resetInstance();
    EXPECT_EQ(GetSetting(kAppMain, "Hosts\\HostListing", "UnionCN"), "UnionCN");

    p.start(program, {"--quiet"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    // Without --quiet the first run printed what it created; this run must print nothing at all.
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());

    // A broken seed folder: a clear message, exit 1, nothing half written.
    const QString broken = TestTempDir() + "/seed";
    QDir().mkpath(broken + "/settings");
    // The section heading is well formed and only the line after it is wrong, so the fault shows
    // up after reading has begun.
    WriteFileBytes(broken + "/settings/x.txt", "[D3950Urodir\\batch]\nno equals sign\n");
    p.start(program, {"--seed-dir", broken, "--force"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("x.txt"));
    SettingsStore::resetInstance();
    // The value left by the earlier runs still stands after the failed run, although that one was
    // given --force.
    EXPECT_EQ(GetSetting(kAppMain, "batch", "batch"), "10");
}

TEST(SeedProgram, LeavesNoClearAdministratorPasswordOnDisk) {
    // An older version kept the built-in administrator's password in clear.
    const QByteArray clear = "Zq9-clear-admin-password";
    SaveSetting(kAppMy, kLocalAdminSection, "password", QString::fromLatin1(clear));
    // Closes the store so that the password is in the file before the child opens it.
    SettingsStore::resetInstance();
    QProcess p;
    p.start(BuildPath("seed/brelmio-seed"), {});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("1 settings removed"));
    EXPECT_EQ(ModeOf(Home() + kLocalDbFile), 0600);
    // Neither the settings file nor the local database holds it any more.
    QStringList files{Home() + kLocalDbFile};
    // Takes in whatever SQLite keeps beside the settings file, since a journal can hold the old
    // value after the file itself has lost it.
    for (const QString& f : QDir(TestConfigHome() + "/brelmio").entryList(QDir::Files))
        files << TestConfigHome() + "/brelmio/" + f;
    // Searches the raw bytes and not the settings: SQLite can leave the content of a deleted row
    // in the file, where no query would find it.
    for (const QString& f : files) EXPECT_FALSE(ReadFileBytes(f).contains(clear)) << f.toStdString();
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMy, kLocalAdminSection, "password"));
    // The administrator is created with the default password, so the removed clear one was not
    // taken over into the database.
    EXPECT_TRUE(FindLocalUser(*OpenLocal(), kDefaultLocalAdminName, kDefaultLocalAdminPassword).has_value());
}

}  // namespace
