#pragma once
// The logic of the login dialog: the local login against table_user of the
// local temporary database, and the remote credentials typed twice.
#include <QString>

// What the login dialog asks for; its callers say which.
enum class LoginMode {
    Remote,             // a user name and a password typed twice for a Z39.50 host
    LocalEditing,       // a local user who edits records
    LocalProofreading,  // a local user who proof-reads or manages: a right of 2 or more
};

enum class LocalLoginOutcome {
    Ok,                // the local-user variables hold the user
    EmptyFields,       // "请填写用户名和口令"
    WrongCredentials,  // "错误的用户名或口令"
    NotEnoughRight,    // "权限不够"
    Failed,            // a run-time error, already reported
};

// OK of a local-mode login: checks that both boxes are filled, looks the user
// up in db_local (the name ignoring ASCII letter case, the password checked
// against its salted hash), applies the rights rule (a proofreading or
// management login, `localedit` 0, needs a right of 2 or more) and on success
// sets str_username, str_password, n_userright and n_userid.  Shows the
// message of each refusal; a run-time error (no database, no table) goes to
// the error reporter and changes nothing.
LocalLoginOutcome RunLocalLogin(const QString& name, const QString& password, int localedit);

// The automatic login at start-up, once db_local is open: the built-in
// administrator is the table_user row named by the setting "username" of
// "localadmin" (LocalAdminName(); the name ignoring ASCII letter case, the
// lowest userid when several share it).  On success str_username,
// n_userright and n_userid come from that row and str_password stays empty:
// no clear password is kept anywhere for this login.  Returns false, and
// leaves nobody logged in (empty name and password, id 0, right 0), when no
// row has that name.  Throws RuntimeError when the database is not open or
// table_user cannot be read.
bool RunAutomaticLocalLogin();

// The remote mode: user name, password and its confirmation.  The third
// mismatched confirmation of one showing gives up.
class RemoteLoginCheck {
public:
    enum Outcome {
        Ok,                 // str_remoteuser and str_remotepassword hold the credentials
        EmptyFields,        // "请填写用户名和口令"
        Mismatch,           // first or second mismatch: "请填写用户名和口令"
        TooManyMismatches,  // "你已经3次将用户名和口令输入错误，欢迎你下次登录!"
    };
    // A new showing: the count starts at 0.
    void Reset() { m_mismatches = 0; }
    // Shows the message of a refusal.
    Outcome Confirm(const QString& name, const QString& password, const QString& confirmation);
    int Mismatches() const { return m_mismatches; }

private:
    int m_mismatches = 0;
};

// "请填写用户名和口令" (resource string 3531).
QString LoginEmptyFieldsMessage();
