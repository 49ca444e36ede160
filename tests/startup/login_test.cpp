/*
 * Covers three ways of logging in: a user's name and password against the local user table, the
 * start-up login that takes the administrator's row without a password, and the confirmation of
 * remote credentials. Each leaves its result in the process-wide state, so the tests put marker
 * values there first and check whether they were replaced. The local tests build their own
 * database with the real schema and hand it over through that same state.
 */
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/local_login.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Stores the password as a hash, as the login expects to find it; the values are bound, so quotes
// in a name stay data.
void AddUser(Database& db, int id, const QString& name, const QString& password, int right) {
    db.Execute("insert into table_user (userid, username, password, userright) values (?,?,?,?)",
               {id, name, HashPassword(password, 10), right});
}

class LocalLogin : public testing::Test {
protected:
    // The three rights lie on both sides of the limit the login applies: editor 0 is below it,
    // admin 2 exactly on it, Chief 3 above.
    void SetUp() override {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        AddUser(*db, 1, "admin", "1", 2);
        AddUser(*db, 7, "editor", "pw", 0);
        AddUser(*db, 8, "Chief", "boss", 3);
        AppState().db_local = db;
    }
};

TEST_F(LocalLogin, Cases) {
    // localedit decides whether the right counts: with 0, editor (right 0) is refused although the
    // password fits, while with -1 the same login succeeds.
    struct Case {
        const char* name;
        const char* password;
        int localedit;
        LocalLoginOutcome outcome;
        const char* message;  // nullptr: none
        int userid;
    } cases[] = {
        {"editor", "pw", -1, LocalLoginOutcome::Ok, nullptr, 7},
        {"editor", "pw", 0, LocalLoginOutcome::NotEnoughRight, "权限不够", 0},
        {"admin", "1", 0, LocalLoginOutcome::Ok, nullptr, 1},  // right exactly 2
        {"Chief", "boss", 0, LocalLoginOutcome::Ok, nullptr, 8},
        {"Chief", "BOSS", -1, LocalLoginOutcome::WrongCredentials, "错误的用户名或口令", 0},
        {"nobody", "pw", -1, LocalLoginOutcome::WrongCredentials, "错误的用户名或口令", 0},
        {"editor' or '1'='1", "x' or '1'='1", -1, LocalLoginOutcome::WrongCredentials, "错误的用户名或口令", 0},
        {"", "pw", -1, LocalLoginOutcome::EmptyFields, "请填写用户名和口令", 0},
        {"editor", "", -1, LocalLoginOutcome::EmptyFields, "请填写用户名和口令", 0},
    };
    for (const auto& c : cases) {
        // Marker values: after a refusal the name and id must still be "before" and 99, so a
        // failed login leaves the previous user in place.
        ProcessState& s = AppState();
        s.str_username = "before";
        s.n_userid = 99;
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(RunLocalLogin(c.name, c.password, c.localedit), c.outcome) << c.name;
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << c.name;
        if (c.outcome == LocalLoginOutcome::Ok) {
            EXPECT_EQ(s.str_username, c.name);
            EXPECT_EQ(s.str_password, c.password);
            EXPECT_EQ(s.n_userid, c.userid);
        } else {
            EXPECT_EQ(s.str_username, "before") << c.name;
            EXPECT_EQ(s.n_userid, 99) << c.name;
        }
    }
    // Five refused logins follow Chief's, and none of them touched the right.
    EXPECT_EQ(AppState().n_userright, 3);  // the last successful login: Chief
}

// A name may occur twice, so the password picks the row. Stopping at the first "editor" (id 7,
// right 0) would refuse this login; row 9 with right 2 is the one that must be found.
TEST_F(LocalLogin, SameNameDifferentPasswordsFindTheirOwnRow) {
    AddUser(*AppState().db_local, 9, "editor", "other", 2);
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RunLocalLogin("editor", "other", 0), LocalLoginOutcome::Ok);
    EXPECT_EQ(AppState().n_userid, 9);
    EXPECT_EQ(AppState().n_userright, 2);
}

// Uses no fixture, so no database is opened here. The failure is told to the user and returned as
// an outcome, not thrown.
TEST(LocalLoginFailure, NoDatabaseIsReportedAndChangesNothing) {
    AppState().str_username = "before";
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RunLocalLogin("admin", "1", -1), LocalLoginOutcome::Failed);
    EXPECT_EQ(prompts.messages(), QStringList{"数据库路径有误，请重新选择"});
    EXPECT_EQ(AppState().str_username, "before");
}

// ---- The automatic login at start-up ----------------------------------------

TEST(AutomaticLocalLogin, FindsTheBuiltInAdministratorByName) {
    struct Row {
        int id;
        const char* name;
        const char* password;
        int right;
    };
    // A case gives the setting, the rows of the user table and the state expected after the login;
    // when nothing is found that state is an empty name and zeros.
    struct Case {
        const char* what;
        const char* setting;  // nullptr: no "username" value (the default name)
        QList<Row> rows;
        bool found;
        const char* name;
        int id;
        int right;
    };
    // The name is compared without regard to case and the password plays no part. With rows 4
    // "admin" and 2 "ADMIN" the lower id wins, and the name is taken as the row spells it.
    const QList<Case> cases{
        {"seeded administrator", nullptr, {{1, "admin", "1", 2}, {7, "editor", "pw", 0}}, true, "admin", 1, 2},
        {"password changed in the user list", nullptr, {{1, "admin", "n3w", 2}}, true, "admin", 1, 2},
        {"id and right come from the row", nullptr, {{5, "admin", "1", 3}}, true, "admin", 5, 3},
        {"renamed in the setting, letter case ignored", "chief", {{1, "admin", "1", 2}, {8, "Chief", "boss", 3}},
         true, "Chief", 8, 3},
        {"two rows of one name: the lowest id", nullptr, {{4, "admin", "a", 1}, {2, "ADMIN", "b", 2}}, true,
         "ADMIN", 2, 2},
        {"no row of that name", "ghost", {{1, "admin", "1", 2}}, false, "", 0, 0},
        {"empty user table", nullptr, {}, false, "", 0, 0},
        {"quotes are data", "admin' or '1'='1", {{1, "admin", "1", 2}}, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new file, so rows of the case before cannot be found.
        QFile::remove(ProgramFolder() + kLocalDbFile);
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        for (const Row& r : c.rows) AddUser(*db, r.id, r.name, r.password, r.right);
        // Removes the whole section, so a name set by the case before does not hide the default.
        DeleteSetting(kAppMy, kLocalAdminSection);
        if (c.setting) SaveSetting(kAppMy, kLocalAdminSection, "username", c.setting);
        // A clear password an older version kept is never read.
        SaveSetting(kAppMy, kLocalAdminSection, "password", "1");
        ProcessState& s = AppState();
        s.db_local = db;
        // Unlike the login with a password, this one overwrites the state even when it finds
        // nobody, so none of these markers may survive.
        s.str_username = "before";
        s.str_password = "before";
        s.n_userid = 99;
        s.n_userright = 99;
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(RunAutomaticLocalLogin(), c.found);
        EXPECT_TRUE(prompts.asked().isEmpty());
        EXPECT_EQ(s.str_username, QString::fromUtf8(c.name));
        // Empty in both outcomes: a found administrator is logged in without any password being
        // kept.
        EXPECT_TRUE(s.str_password.isEmpty());
        EXPECT_EQ(s.n_userid, c.id);
        EXPECT_EQ(s.n_userright, c.right);
        // The state's reference goes and the database is closed before the next case removes its
        // file.
        s.db_local.reset();
        db->Close();
    }
}

// No database is an error, unlike a table without the name, which only returns false. It is thrown
// before the state is changed.
TEST(AutomaticLocalLogin, NoDatabaseThrowsAndChangesNothing) {
    AppState().str_username = "before";
    EXPECT_THROW(RunAutomaticLocalLogin(), RuntimeError);
    EXPECT_EQ(AppState().str_username, "before");
}

// Empty fields do not count as mismatches: the two mismatches come third and fourth and are still
// answered as such. The four refusals share one message, and the fifth call succeeds without any.
TEST(RemoteLogin, ConfirmationCases) {
    ScopedScriptedPrompts prompts;
    RemoteLoginCheck check;
    EXPECT_EQ(check.Confirm("u", "", ""), RemoteLoginCheck::EmptyFields);
    EXPECT_EQ(check.Confirm("", "p", "p"), RemoteLoginCheck::EmptyFields);
    EXPECT_EQ(check.Confirm("u", "p", "q"), RemoteLoginCheck::Mismatch);
    EXPECT_EQ(check.Confirm("u", "p", "r"), RemoteLoginCheck::Mismatch);
    // After two mismatches a matching confirmation still succeeds.
    EXPECT_EQ(check.Confirm("u", "p", "p"), RemoteLoginCheck::Ok);
    EXPECT_EQ(AppState().str_remoteuser, "u");
    EXPECT_EQ(AppState().str_remotepassword, "p");
    EXPECT_EQ(prompts.messages(), QStringList(4, "请填写用户名和口令"));
}

// The object counts the mismatches over its calls; the third gives up with a message of its own
// and stores no remote user.
TEST(RemoteLogin, ThirdMismatchGivesUp) {
    ScopedScriptedPrompts prompts;
    RemoteLoginCheck check;
    check.Confirm("u", "p", "q");
    check.Confirm("u", "p", "q");
    EXPECT_EQ(check.Confirm("u", "p", "q"), RemoteLoginCheck::TooManyMismatches);
    EXPECT_EQ(prompts.messages().last(), "你已经3次将用户名和口令输入错误，欢迎你下次登录!");
    EXPECT_TRUE(AppState().str_remoteuser.isEmpty());
    // Starts the count again, so the next mismatch is a first one and not a fourth.
    check.Reset();
    EXPECT_EQ(check.Confirm("u", "p", "q"), RemoteLoginCheck::Mismatch);
}

}  // namespace
