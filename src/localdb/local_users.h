#pragma once
// The local users (table_user of the local temporary database) as the user
// manager edits them: the check of each column before a change is kept, the
// storing of one row in one transaction, and the guarded delete.
//
// Passwords are kept only as salted digests (HashPassword).  A row read for
// the manager never carries its digest: the password column is shown empty
// and a typed password replaces the stored one.  Because two salted digests
// cannot be compared, the rule "no two users share both name and password"
// is checked here, in code: the typed password is tried against the digest
// of every other row of that name (names compare without regard to case,
// as the login compares them).
#include <QString>
#include <QVector>

#include <optional>

class Database;

// Grid columns of the user manager, in the table's order.
enum LocalUserColumn { kUserIdColumn = 0, kUserNameColumn = 1, kUserPasswordColumn = 2, kUserRightColumn = 3,
                       kUserRemarkColumn = 4 };

// The right that admits proof-reading and user management (3 admits them
// too).  One user at least keeps it, or nobody could manage the users again.
constexpr int kUserManagerRight = 2;

// The longest user name and password, in characters.
constexpr int kUserNameMaxLength = 10;
constexpr int kUserPasswordMaxLength = 10;

// The check of one changed cell: the message that refuses the value, or ""
// when the value may be kept.  Lengths count characters.
QString CheckUserCell(int column, const QString& value);

// The help text the manager shows below the grid while a cell of a column
// is worked in; "" for the columns without one.
QString UserColumnHelp(int column);

// One row of table_user as the manager shows it (no password digest).
struct LocalUserEntry {
    int userid = 0;  // 0: a new row, not stored yet
    QString username;
    int userright = 1;
    QString remark;
};

// A row as the manager wants it stored.  `password` holds a password typed
// since the row was read (nullopt: the stored one is kept; a new row
// without one gets the empty password).
struct LocalUserChange {
    LocalUserEntry entry;
    std::optional<QString> password;
};

// The answer of a store or delete.
enum class UserStoreResult {
    Stored,
    DuplicateOrEmpty,  // "用户名和密码输入重复或为空"
    HasRecords,        // the user is still named in table_marc
    Missing,           // no such row any more
    LastManager,       // the last user with the right 2 or more would lose it
};

class LocalUserTable {
public:
    explicit LocalUserTable(Database& db) : m_db(db) {}

    // Every row, in the table's order (userid ascending).  Throws
    // RuntimeError on a database failure.
    QVector<LocalUserEntry> Rows();

    // Stores one row in one transaction: a new row is added (its userid is
    // written back into change.entry.userid), a stored one updated.  The
    // columns are checked first (CheckUserCell; a refused column answers
    // DuplicateOrEmpty without storing, as the database would refuse it),
    // then the pair of name and password against the other rows of that
    // name.  A row whose name changes while its password is not typed again
    // cannot prove its pair unique and is refused when another row carries
    // the new name.  The last user with the right 2 or more keeps it
    // (LastManager).  Throws RuntimeError on a database failure (nothing
    // stored).
    UserStoreResult Store(LocalUserChange& change, int hashIterations = 0);

    // Deletes a user unless a row of table_marc names it as editid or
    // checkid, or it is the last user with the right 2 or more; the checks
    // and the delete run in one transaction.  Throws RuntimeError on a
    // database failure.
    UserStoreResult Delete(int userid);

    // Whether the stored user `userid` is the only one with the right 2 or
    // more.  Throws RuntimeError on a database failure.
    bool IsLastManager(int userid);

    // The user messages of the answers.
    static QString Message(UserStoreResult result);

private:
    Database& m_db;
};
