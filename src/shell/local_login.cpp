/*
 * Checks what the login dialog was given and, once accepted, stores it in the shared AppState().
 * The two local logins look the user up in the local database, one by name and password, the other
 * by the administrator's name alone, and fill the same four variables. RemoteLoginCheck sets only
 * the two remote ones and counts mismatches from call to call.
 */
#include "shell/local_login.h"

#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"

QString LoginEmptyFieldsMessage() { return ResString(3531); }

LocalLoginOutcome RunLocalLogin(const QString& name, const QString& password, int localedit) {
    if (name.isEmpty() || password.isEmpty()) {
        MsgBox(LoginEmptyFieldsMessage(), vbOKOnly);
        return LocalLoginOutcome::EmptyFields;
    }
    try {
        ProcessState& s = AppState();
        const auto user = FindLocalUser(*RequireLocalDatabase(), name, password);
        if (!user) {
            MsgBox(QStringLiteral("错误的用户名或口令"), vbOKOnly);
            return LocalLoginOutcome::WrongCredentials;
        }
        // A right of 1 is refused when localedit is 0 and passes with any other value.
        if (localedit == 0 && user->userright < 2) {
            MsgBox(QStringLiteral("权限不够"), vbOKOnly);
            return LocalLoginOutcome::NotEnoughRight;
        }
        // Nothing is assigned before every check has passed, so a refused login leaves the
        // previous user in place.
        s.str_username = name;
        s.str_password = password;
        s.n_userright = user->userright;
        s.n_userid = user->userid;
        return LocalLoginOutcome::Ok;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return LocalLoginOutcome::Failed;
    }
}

bool RunAutomaticLocalLogin() {
    ProcessState& s = AppState();
    // The lookup precedes the first change, so if it throws, the earlier login values remain.
    const auto user = FindLocalUserByName(*RequireLocalDatabase(), LocalAdminName());
    s.str_password.clear();
    if (!user) {
        s.str_username.clear();
        s.n_userright = 0;
        s.n_userid = 0;
        return false;
    }
    s.str_username = user->username;
    s.n_userright = user->userright;
    s.n_userid = user->userid;
    return true;
}

RemoteLoginCheck::Outcome RemoteLoginCheck::Confirm(const QString& name, const QString& password,
                                                    const QString& confirmation) {
    if (name.isEmpty() || password.isEmpty() || confirmation.isEmpty()) {
        MsgBox(LoginEmptyFieldsMessage(), vbOKOnly);
        return EmptyFields;
    }
    if (confirmation != password) {
        // Neither an empty box nor a successful confirmation sets the count back; only Reset()
        // does.
        if (++m_mismatches >= 3) {
            MsgBox(QStringLiteral("你已经3次将用户名和口令输入错误，欢迎你下次登录!"), vbOKOnly);
            return TooManyMismatches;
        }
        MsgBox(LoginEmptyFieldsMessage(), vbOKOnly);
        return Mismatch;
    }
    ProcessState& s = AppState();
    s.str_remoteuser = name;
    s.str_remotepassword = password;
    return Ok;
}
