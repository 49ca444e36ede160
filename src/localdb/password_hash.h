#pragma once
// Passwords of the local users (table_user of the local temporary database)
// are kept as salted PBKDF2-HMAC-SHA256 digests, never as the password
// itself.  A stored digest reads
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
//
// and a password is checked by deriving the digest again with the stored
// salt and iteration count and comparing the two in constant time.
#include <QString>
#include <optional>

class Database;

// Iterations written into new digests.  Checking a password costs this many
// HMAC rounds, which is what makes a stolen table slow to attack.
inline constexpr int kPasswordIterations = 60000;

// A new digest of `password` with a fresh random salt.  `iterations` below 1
// uses kPasswordIterations (tests pass a small count to stay fast).
QString HashPassword(const QString& password, int iterations = 0);

// True when `password` gives `stored`.  A stored text that is not a digest
// of the form above (including an empty one, or a password stored in clear
// by an older program) never matches.
bool VerifyPassword(const QString& password, const QString& stored);

// Whether a stored text has the digest form (used to refuse clear text).
bool IsPasswordHash(const QString& stored);

// One row of table_user as the login needs it.
struct LocalUser {
    int userid = 0;
    QString username;
    int userright = 0;
    QString remark;
};

// Finds the local user with this name whose password matches.  The name is
// a bound parameter, the password is checked against the digest of every
// row of that name in turn (names need not be unique: the pair is).  No
// match: nullopt.
std::optional<LocalUser> FindLocalUser(Database& db, const QString& username, const QString& password);

// The local user of this name with the lowest userid, without a password
// check: the automatic login at start-up, which acts as the built-in
// administrator by name.  The name compares as in FindLocalUser.  No row of
// that name: nullopt.
std::optional<LocalUser> FindLocalUserByName(Database& db, const QString& username);

// The logged-in local user's userid: the session's name and password as a
// row of table_user (FindLocalUser); after the automatic start-up login,
// which keeps no password, the row of the session's name and userid.  No
// such row: nullopt.
std::optional<int> CurrentLocalUserId(Database& db);
