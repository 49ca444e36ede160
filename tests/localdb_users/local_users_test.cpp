// The local users against a real local database file: the column checks,
// storing rows (digests only, the pair of name and password checked in code,
// names without regard to case) and the guarded delete.
#include "localdb/local_schema.h"
#include "localdb/local_users.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct CellCase {
    int column;
    QString value;
    QString message;  // "" accepted
};

TEST(UserCellCheck, RefusesWhatTheColumnsCannotHold) {
    const QString tooLongName = QStringLiteral("用户名项不能多于10个字符");
    const QString badRight = QStringLiteral("用户权限须为0,1,2,3");
    const CellCase cases[] = {
        {kUserIdColumn, QString(), QString()},
        {kUserIdColumn, QStringLiteral("7"), QStringLiteral("用户ID项为自动编号")},
        {kUserNameColumn, QStringLiteral("abcdefghij"), QString()},
        {kUserNameColumn, QStringLiteral("编目员编目员编目员编"), QString()},  // ten characters, twenty bytes
        {kUserNameColumn, QStringLiteral("abcdefghijk"), tooLongName},
        {kUserNameColumn, QString(), QStringLiteral("用户名项不能为空")},
        {kUserPasswordColumn, QString(), QString()},
        {kUserPasswordColumn, QStringLiteral("0123456789"), QString()},
        {kUserPasswordColumn, QStringLiteral("0123456789x"), QStringLiteral("用户口令项不能多于10个字符")},
        {kUserRightColumn, QStringLiteral("0"), QString()},
        {kUserRightColumn, QStringLiteral("3"), QString()},
        {kUserRightColumn, QStringLiteral("4"), badRight},
        {kUserRightColumn, QStringLiteral("-1"), badRight},
        {kUserRightColumn, QStringLiteral("1.5"), badRight},
        {kUserRightColumn, QStringLiteral("a"), badRight},
        {kUserRightColumn, QStringLiteral(" 1"), badRight},
        {kUserRightColumn, QString(), QStringLiteral("用户权限项只能为0,1，2，3")},
        {kUserRemarkColumn, QString(300, QLatin1Char('x')), QString()},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(CheckUserCell(c.column, c.value), c.message) << c.column << " " << c.value.toStdString();
}

class LocalUsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
    }

    int Add(const QString& name, const QString& password, int right = 1) {
        LocalUserChange c;
        c.entry.username = name;
        c.entry.userright = right;
        c.password = password;
        EXPECT_EQ(table().Store(c, 1), UserStoreResult::Stored) << name.toStdString();
        return c.entry.userid;
    }

    QStringList StoredPasswords() {
        QStringList out;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT password FROM table_user"));
        for (; !rs->IsEOF(); rs->MoveNext()) out << rs->Text(QStringLiteral("password"));
        return out;
    }

    LocalUserTable table() { return LocalUserTable(*db); }

    std::shared_ptr<Database> db;
};

TEST_F(LocalUsersTest, NewUsersAreStoredAsDigestsAndLogIn) {
    const int a = Add(QStringLiteral("Wang"), QStringLiteral("secret1"), 2);
    const int b = Add(QStringLiteral("li"), QString());  // the empty password is allowed
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    for (const QString& stored : StoredPasswords()) {
        EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
        EXPECT_NE(stored, QStringLiteral("secret1"));
    }
    const auto wang = FindLocalUser(*db, QStringLiteral("wang"), QStringLiteral("secret1"));
    ASSERT_TRUE(wang);
    EXPECT_EQ(wang->userid, a);
    EXPECT_EQ(wang->userright, 2);
    EXPECT_TRUE(FindLocalUser(*db, QStringLiteral("li"), QString()));
    EXPECT_FALSE(FindLocalUser(*db, QStringLiteral("Wang"), QStringLiteral("secret2")));

    // The rows read for the manager carry no password at all.
    const QVector<LocalUserEntry> rows = table().Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).username, QStringLiteral("Wang"));
    EXPECT_EQ(rows.at(1).userid, b);
}

TEST_F(LocalUsersTest, ThePairOfNameAndPasswordIsUniqueWithoutRegardToCase) {
    Add(QStringLiteral("Wang"), QStringLiteral("pw"));
    struct Case {
        QString name;
        std::optional<QString> password;
        UserStoreResult result;
    } cases[] = {
        {QStringLiteral("Wang"), QStringLiteral("pw"), UserStoreResult::DuplicateOrEmpty},
        {QStringLiteral("WANG"), QStringLiteral("pw"), UserStoreResult::DuplicateOrEmpty},
        {QStringLiteral("wang"), QStringLiteral("other"), UserStoreResult::Stored},
        {QString(), QStringLiteral("x"), UserStoreResult::DuplicateOrEmpty},
        {QStringLiteral("zhao"), QStringLiteral("pw"), UserStoreResult::Stored},
    };
    for (const Case& c : cases) {
        LocalUserChange change;
        change.entry.username = c.name;
        change.password = c.password;
        EXPECT_EQ(table().Store(change, 1), c.result) << c.name.toStdString();
    }
    EXPECT_EQ(table().Rows().size(), 3);
    EXPECT_EQ(LocalUserTable::Message(UserStoreResult::DuplicateOrEmpty), QStringLiteral("用户名和密码输入重复或为空"));
}

TEST_F(LocalUsersTest, EditingARowKeepsOrReplacesItsDigest) {
    const int wang = Add(QStringLiteral("Wang"), QStringLiteral("pw"));
    const int li = Add(QStringLiteral("Li"), QStringLiteral("pw"));

    // A remark and a right change keep the password.
    LocalUserChange change;
    change.entry = {li, QStringLiteral("Li"), 2, QStringLiteral("校对员")};
    ASSERT_EQ(table().Store(change, 1), UserStoreResult::Stored);
    auto found = FindLocalUser(*db, QStringLiteral("Li"), QStringLiteral("pw"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userright, 2);
    EXPECT_EQ(found->remark, QStringLiteral("校对员"));

    // Renamed onto Wang without a typed password: the pair cannot be proved
    // unique, so it is refused; with a password other than Wang's it is kept.
    change.entry.username = QStringLiteral("wang");
    EXPECT_EQ(table().Store(change, 1), UserStoreResult::DuplicateOrEmpty);
    change.password = QStringLiteral("pw");
    EXPECT_EQ(table().Store(change, 1), UserStoreResult::DuplicateOrEmpty);
    change.password = QStringLiteral("new");
    EXPECT_EQ(table().Store(change, 1), UserStoreResult::Stored);
    found = FindLocalUser(*db, QStringLiteral("WANG"), QStringLiteral("new"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userid, li);
    EXPECT_EQ(FindLocalUser(*db, QStringLiteral("wang"), QStringLiteral("pw"))->userid, wang);
    EXPECT_FALSE(FindLocalUser(*db, QStringLiteral("Li"), QStringLiteral("pw")));

    // A row deleted meanwhile is not made again.
    change.entry.userid = 999;
    EXPECT_EQ(table().Store(change, 1), UserStoreResult::Missing);
}

TEST_F(LocalUsersTest, AUserNamedInAnyRecordIsNotDeleted) {
    const int editor = Add(QStringLiteral("editor"), QStringLiteral("a"));
    const int checker = Add(QStringLiteral("checker"), QStringLiteral("b"));
    const int idle = Add(QStringLiteral("idle"), QStringLiteral("c"));
    // One row owned by the editor, proof-read by the checker, sent back
    // (whatever the state of the row).
    db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid, editstatus, marctype, checkid, checkstatus) "
                               "VALUES (1, ?, 3, 'usmarc', ?, 0)"),
                {QString::number(editor), QString::number(checker)});
    EXPECT_EQ(table().Delete(editor), UserStoreResult::HasRecords);
    EXPECT_EQ(table().Delete(checker), UserStoreResult::HasRecords);
    EXPECT_EQ(table().Delete(idle), UserStoreResult::Stored);
    EXPECT_EQ(table().Delete(idle), UserStoreResult::Missing);
    EXPECT_EQ(table().Rows().size(), 2);
    EXPECT_EQ(LocalUserTable::Message(UserStoreResult::HasRecords),
              QStringLiteral("在数据库中还有该用户所编辑或校对的记录，该用户不可删除！"));
    // Once the row is gone both can go.
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    EXPECT_EQ(table().Delete(checker), UserStoreResult::Stored);
    EXPECT_EQ(table().Delete(editor), UserStoreResult::Stored);
    EXPECT_TRUE(table().Rows().isEmpty());
}

// The right 2 or more admits user management: one user at least keeps it,
// whether the row is stored with a lower right or deleted.
TEST_F(LocalUsersTest, TheLastUserWithTheRightTwoOrMoreKeepsIt) {
    const int admin = Add(QStringLiteral("admin"), QStringLiteral("a"), 2);
    const int chief = Add(QStringLiteral("chief"), QStringLiteral("c"), 3);
    const int clerk = Add(QStringLiteral("clerk"), QStringLiteral("k"), 1);
    auto setRight = [this](int userid, const QString& name, int right) {
        LocalUserChange change;
        change.entry = {userid, name, right, QString()};
        return table().Store(change, 1);
    };
    auto rightOf = [this](int userid) {
        return db->Scalar(QStringLiteral("SELECT userright FROM table_user WHERE userid = ?"), {userid}).toInt();
    };
    EXPECT_FALSE(table().IsLastManager(admin));
    EXPECT_FALSE(table().IsLastManager(clerk));
    // Right 3 counts: with the chief kept, the administrator's right may go.
    EXPECT_EQ(setRight(admin, QStringLiteral("admin"), 1), UserStoreResult::Stored);
    EXPECT_TRUE(table().IsLastManager(chief));
    // The last manager may keep a manager's right of another value.
    EXPECT_EQ(setRight(chief, QStringLiteral("chief"), 2), UserStoreResult::Stored);
    struct Case {
        const char* name;
        std::function<UserStoreResult()> change;
    } refused[] = {
        {"right 1", [&] { return setRight(chief, QStringLiteral("chief"), 1); }},
        {"right 0", [&] { return setRight(chief, QStringLiteral("chief"), 0); }},
        {"deleted", [&] { return table().Delete(chief); }},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.change(), UserStoreResult::LastManager) << c.name;
        EXPECT_EQ(rightOf(chief), 2) << c.name;
    }
    EXPECT_EQ(LocalUserTable::Message(UserStoreResult::LastManager),
              QStringLiteral("该用户是唯一权限在2以上的用户（用户管理和校对须有权限2），其权限不能降低，也不能删除！"));
    // Another manager: now the chief's right may go, and the chief may go.
    EXPECT_EQ(setRight(clerk, QStringLiteral("clerk"), 2), UserStoreResult::Stored);
    EXPECT_EQ(setRight(chief, QStringLiteral("chief"), 1), UserStoreResult::Stored);
    EXPECT_EQ(table().Delete(chief), UserStoreResult::Stored);
    EXPECT_EQ(table().Delete(clerk), UserStoreResult::LastManager);
}

}  // namespace
