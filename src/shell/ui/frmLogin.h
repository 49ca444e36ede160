#pragma once
// The login dialog, one shared instance.  Its caller gives the mode
// (LoginMode, shell/local_login.h):
//   local       the user logs in to the local temporary database; the user
//               is looked up in table_user and the rights rule applied (an
//               editing login, or a proof-reading or management login that
//               needs a right of 2 or more);
//   remote      a user name and a password typed twice are collected for a
//               Z39.50 host into str_remoteuser / str_remotepassword.
// Results: okflag ("True" after a successful OK, "False" after Cancel or
// giving up) and connectflag (true after confirmed remote credentials).
// They are the answer of one showing: every showing starts without one
// (okflag empty in the local modes, "False" in the remote mode; connectflag
// false), so a close box never takes an earlier login's answer.  After the
// dialog closes they hold its answer until the next showing.
//
// The dialog loads in its mode when it is shown, or by Load(mode); a caller
// that touches one of its boxes first (txtUserName(), txtPassword(),
// Label1()) loads it in the mode of the last Load, the remote mode unless
// another was asked since the dialog last closed.  It unloads when it
// closes, so the next showing loads it afresh.
#include "shell/local_login.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    // The shared instance; ResetInstance() drops it (tests, program end).
    static frmLogin& Instance();
    static void ResetInstance();

    QString okflag;
    bool connectflag = false;

    // Shows the dialog modally in `mode` (loading it first when it is not
    // loaded in that mode), starting without an answer; returns its answer.
    struct Answer {
        bool loggedIn = false;   // okflag "True"
        bool connected = false;  // connectflag
    };
    Answer ShowModal(LoginMode mode);
    // Loads the dialog afresh in `mode` (its boxes as designed).
    void Load(LoginMode mode);

    // Controls that callers fill before showing; touching one loads the dialog.
    QLineEdit* txtUserName();
    QLineEdit* txtPassword();
    QLabel* Label1();

    bool IsLoaded() const { return m_loaded; }
    bool LocalMode() const { return m_mode != LoginMode::Remote; }
    LoginMode Mode() const { return m_mode; }

    // The buttons (for the tests and the keyboard).
    void cmdOK_Click();
    void cmdCancel_Click();

    // Widgets, named as the dialog's controls.
    QLabel* m_Label1 = nullptr;
    QLabel* lblusername = nullptr;
    QLineEdit* m_txtUserName = nullptr;
    QLabel* lblpassword = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QLabel* lblpassword2 = nullptr;
    QLineEdit* txtPassword2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit frmLogin(QWidget* parent = nullptr);
    void EnsureLoaded();
    void Form_Load();
    void LayOutButtons(int rowTopTwips);
    void Unload();

    bool m_loaded = false;
    LoginMode m_mode = LoginMode::Remote;
    RemoteLoginCheck m_remote;
};

// The login a command that needs a right of 2 or more (proof-reading, user
// management) asks for when the user logged in lacks it: shows the dialog
// in the proof-reading mode and answers whether the user logged in
// afterwards has the right.  okflag is read and set back to the empty text.
bool LogInWithProofreadingRight();
