/*
 * Makes and checks salted password digests, and finds local users by them. A digest is one text of
 * four parts joined by "$": scheme, iteration count, salt and key, the last two in Base64.
 * HashPassword writes that form and Parse is the only reader of it, so the two must change
 * together. The lookups fetch the rows of a name and test the password here in code, because a
 * salted digest cannot be matched in SQL.
 */
#include "localdb/password_hash.h"

#include "platform/database.h"
#include "platform/process_state.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

// Only new digests use this length; Parse accepts any salt that is not empty, so changing it
// leaves stored passwords valid.
constexpr int kSaltBytes = 16;
// Parse demands exactly this length, so another value would make every stored digest fail.
constexpr int kDigestBytes = 32;
// Stored digests from another source are refused above this count, so that
// a tampered row cannot make a login spin for minutes.
constexpr int kMaxIterations = 10'000'000;

const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kDigestBytes);
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

std::optional<Parsed> Parse(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // "$" is not in the Base64 alphabet, so a well-formed digest splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return std::nullopt;
    // The abort option refuses text with foreign characters, where the default decoding would skip
    // them and yield other bytes.
    auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    auto digest = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes) return std::nullopt;
    return Parsed{iterations, salt.decoded, digest.decoded};
}

// Compares without stopping at the first difference.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered with OR, so the running time does not tell how many leading bytes
    // agree.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString HashPassword(const QString& password, int iterations) {
    // Zero, the default passed by the callers in local_users and local_schema, selects
    // kPasswordIterations.
    if (iterations < 1) iterations = kPasswordIterations;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray digest = Derive(password, salt, iterations);
    // The count is stored with the digest, so raising the default later does not invalidate older
    // rows.
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool IsPasswordHash(const QString& stored) { return Parse(stored).has_value(); }

bool VerifyPassword(const QString& password, const QString& stored) {
    const auto parsed = Parse(stored);
    // Text that is not a digest matches no password, not even an identical one.
    if (!parsed) return false;
    return SameBytes(Derive(password, parsed->salt, parsed->iterations), parsed->digest);
}

namespace {

// The rows of table_user of this name, lowest userid first.
std::unique_ptr<Recordset> UsersNamed(Database& db, const QString& username) {
    return db.OpenRecordset(
        QStringLiteral("SELECT userid, username, password, userright, remark FROM table_user WHERE username = ? "
                       "COLLATE NOCASE ORDER BY userid"),
        RecordsetType::Snapshot, {username});
}

// Reads the row the recordset stands on, so the caller must have ruled out IsEOF. The digest is
// not copied into the result.
LocalUser CurrentUser(Recordset& rs) {
    LocalUser user;
    user.userid = rs.Fields(QStringLiteral("userid")).toInt();
    user.username = rs.Text(QStringLiteral("username"));
    user.userright = rs.Fields(QStringLiteral("userright")).toInt();
    user.remark = rs.Text(QStringLiteral("remark"));
    return user;
}

}  // namespace

std::optional<LocalUser> FindLocalUser(Database& db, const QString& username, const QString& password) {
    auto rs = UsersNamed(db, username);
    // Several users may share a name as long as their passwords differ, so the search goes on
    // after a mismatch. Each row costs a full key derivation.
    for (; !rs->IsEOF(); rs->MoveNext())
        if (VerifyPassword(password, rs->Text(QStringLiteral("password")))) return CurrentUser(*rs);
    return std::nullopt;
}

std::optional<LocalUser> FindLocalUserByName(Database& db, const QString& username) {
    // No password is checked here: this returns the row with the lowest userid, and proof of
    // identity is left to the caller.
    auto rs = UsersNamed(db, username);
    if (rs->IsEOF()) return std::nullopt;
    return CurrentUser(*rs);
}

std::optional<int> CurrentLocalUserId(Database& db) {
    const ProcessState& s = AppState();
    if (s.str_username.isEmpty()) return std::nullopt;
    // With a password in the state, name and password decide alone and n_userid is not consulted.
    // A mismatch ends here instead of falling back to the name.
    if (!s.str_password.isEmpty()) {
        const std::optional<LocalUser> user = FindLocalUser(db, s.str_username, s.str_password);
        if (user) return user->userid;
        return std::nullopt;
    }
    const std::optional<LocalUser> user = FindLocalUserByName(db, s.str_username);
    // Without a password the name is not enough: the row found must also carry the remembered
    // n_userid, so a row of that name with another number is not taken for the current user.
    if (user && user->userid == s.n_userid) return user->userid;
    return std::nullopt;
}

