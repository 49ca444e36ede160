// The local users: column checks, storing one row, the guarded delete.
#include "localdb/local_users.h"

#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "platform/database.h"

namespace {

// Whether the text is one of the whole numbers 0 to 3 (no sign, no
// fraction, no blanks).
bool IsRight(const QString& value) { return value.size() == 1 && value.at(0) >= u'0' && value.at(0) <= u'3'; }

}  // namespace

// An empty answer means the value is accepted, so callers test isEmpty(). Store runs the same
// checks again before it writes, which keeps both places to one set of rules.
QString CheckUserCell(int column, const QString& value) {
    switch (column) {
    case kUserIdColumn:
        // SQLite assigns the userid, so any typed text is refused and only an empty cell passes.
        return value.isEmpty() ? QString() : QStringLiteral("用户ID项为自动编号");
    case kUserNameColumn:
        if (value.isEmpty()) return QStringLiteral("用户名项不能为空");
        if (value.size() > kUserNameMaxLength) return QStringLiteral("用户名项不能多于10个字符");
        return {};
    case kUserPasswordColumn:
        return value.size() > kUserPasswordMaxLength ? QStringLiteral("用户口令项不能多于10个字符") : QString();
    case kUserRightColumn:
        if (value.isEmpty()) return QStringLiteral("用户权限项只能为0,1，2，3");
        return IsRight(value) ? QString() : QStringLiteral("用户权限须为0,1,2,3");
    default:
        return {};
    }
}

QString UserColumnHelp(int column) {
    switch (column) {
    case kUserNameColumn:
        return QStringLiteral("用户名项不能为空,不能多于10个字符,用户名项和用户口令项须唯一");
    case kUserPasswordColumn:
        return QStringLiteral("用户口令项不能多于10个字符,用户名项和用户口令项须唯一");
    case kUserRightColumn:
        return QStringLiteral("用户权限项只能为1,2。权限2为校对权限，权限1为编辑权限。");
    default:
        return {};
    }
}

QVector<LocalUserEntry> LocalUserTable::Rows() {
    QVector<LocalUserEntry> out;
    // The password column is left out of the SELECT, so no digest can reach the manager. Fields(0)
    // and Fields(2) go by position: reordering the columns here would mix up userid and userright.
    auto rs = m_db.OpenRecordset(
        QStringLiteral("SELECT userid, username, userright, remark FROM table_user ORDER BY userid"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        LocalUserEntry e;
        e.userid = rs->Fields(0).toInt();
        e.username = rs->Text(QStringLiteral("username"));
        e.userright = rs->Fields(2).toInt();
        e.remark = rs->Text(QStringLiteral("remark"));
        out << e;
    }
    return out;
}

UserStoreResult LocalUserTable::Store(LocalUserChange& change, int hashIterations) {
    LocalUserEntry& e = change.entry;
    // The right is checked as text, so -1 and 12 fail for their length and 4 for its digit. The
    // password is checked only when one was typed.
    if (!CheckUserCell(kUserNameColumn, e.username).isEmpty() ||
        !CheckUserCell(kUserRightColumn, QString::number(e.userright)).isEmpty() ||
        (change.password && !CheckUserCell(kUserPasswordColumn, *change.password).isEmpty()))
        return UserStoreResult::DuplicateOrEmpty;
    // From here on, typed means "a password to compare and store". A new row always has one, the
    // empty string if nothing was typed; a stored row without a typed password stays nullopt and
    // keeps its digest.
    const std::optional<QString> typed =
        change.password ? change.password : (e.userid == 0 ? std::optional<QString>(QString()) : std::nullopt);
    // Each refusal inside returns before the first INSERT or UPDATE, so ending the transaction
    // then changes nothing. The checks and the write share the transaction so that they judge the
    // same rows.
    return RunInTransaction(m_db, [&] {
        QString storedName;
        if (e.userid != 0) {
            auto own = m_db.OpenRecordset(QStringLiteral("SELECT username FROM table_user WHERE userid = ?"),
                                          RecordsetType::Snapshot, {e.userid});
            if (own->IsEOF()) return UserStoreResult::Missing;
            storedName = own->Text(QStringLiteral("username"));
        }
        // Only a right below 2 is tested, so the last manager may still move from 2 to 3.
        // IsLastManager reads the stored right, which is why this comes before the UPDATE.
        if (e.userid != 0 && e.userright < kUserManagerRight && IsLastManager(e.userid))
            return UserStoreResult::LastManager;
        // Changing "Li" to "LI" counts as keeping the name: no new pair can arise from it, but the
        // new spelling is still stored.
        const bool nameKept = e.userid != 0 && storedName.compare(e.username, Qt::CaseInsensitive) == 0;
        // With neither a typed password nor a new name the pair stays as stored, and the costly
        // digest comparisons are skipped.
        if (typed || !nameKept) {
            auto others = m_db.OpenRecordset(
                QStringLiteral("SELECT password FROM table_user WHERE username = ? COLLATE NOCASE AND userid <> ?"),
                RecordsetType::Snapshot, {e.username, e.userid});
            for (; !others->IsEOF(); others->MoveNext()) {
                // Without a typed password the pair cannot be compared: any
                // other row of the name refuses it.
                if (!typed || VerifyPassword(*typed, others->Text(QStringLiteral("password"))))
                    return UserStoreResult::DuplicateOrEmpty;
            }
        }
        // A userid of 0 guarantees that typed holds a value, so *typed may be read here without a
        // test.
        if (e.userid == 0) {
            m_db.Execute(QStringLiteral("INSERT INTO table_user (username, password, userright, remark) "
                                        "VALUES (?, ?, ?, ?)"),
                         {e.username, HashPassword(*typed, hashIterations), e.userright, e.remark});
            // This must directly follow the INSERT on the same connection, because another insert
            // in between would change the answer.
            e.userid = m_db.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
        } else if (typed) {
            m_db.Execute(QStringLiteral("UPDATE table_user SET username = ?, password = ?, userright = ?, remark = ? "
                                        "WHERE userid = ?"),
                         {e.username, HashPassword(*typed, hashIterations), e.userright, e.remark, e.userid});
        } else {
            m_db.Execute(QStringLiteral("UPDATE table_user SET username = ?, userright = ?, remark = ? WHERE userid = ?"),
                         {e.username, e.userright, e.remark, e.userid});
        }
        return UserStoreResult::Stored;
    });
}

UserStoreResult LocalUserTable::Delete(int userid) {
    return RunInTransaction(m_db, [&] {
        LocalRecordStore store(m_db);
        // The id goes in as text because editid and checkid are TEXT columns. This check comes
        // first, so a last manager who still has records gets HasRecords.
        if (store.UserHasRecords(QString::number(userid))) return UserStoreResult::HasRecords;
        if (IsLastManager(userid)) return UserStoreResult::LastManager;
        // A count of 0 is how an unknown userid shows itself: it passes both checks above, since
        // IsLastManager is false for a row that does not exist.
        if (m_db.Execute(QStringLiteral("DELETE FROM table_user WHERE userid = ?"), {userid}) == 0)
            return UserStoreResult::Missing;
        return UserStoreResult::Stored;
    });
}

bool LocalUserTable::IsLastManager(int userid) {
    const QVariant right =
        m_db.Scalar(QStringLiteral("SELECT userright FROM table_user WHERE userid = ?"), {userid});
    // userright is NOT NULL, so a null value here means there is no such row.
    if (right.isNull() || right.toInt() < kUserManagerRight) return false;
    // No result row gives an invalid QVariant, which means nobody else has the right. With rights
    // 2 and 1 stored, the first user is the last manager; with 2 and 3, neither is.
    return !m_db.Scalar(QStringLiteral("SELECT 1 FROM table_user WHERE userright >= ? AND userid <> ? LIMIT 1"),
                        {kUserManagerRight, userid})
                .isValid();
}

QString LocalUserTable::Message(UserStoreResult result) {
    // There is no default branch, so a compiler can warn when a new result has no text. Stored has
    // none and gives an empty string.
    switch (result) {
    case UserStoreResult::DuplicateOrEmpty: return QStringLiteral("用户名和密码输入重复或为空");
    case UserStoreResult::HasRecords: return QStringLiteral("在数据库中还有该用户所编辑或校对的记录，该用户不可删除！");
    case UserStoreResult::Missing: return QStringLiteral("记录被删除");
    case UserStoreResult::LastManager:
        return QStringLiteral("该用户是唯一权限在2以上的用户（用户管理和校对须有权限2），其权限不能降低，也不能删除！");
    case UserStoreResult::Stored: break;
    }
    return {};
}
