#pragma once
// The login dialog, one shared instance.  Its mode follows flag_localmode
// when it loads:
//   local (-1)  the user logs in to the local temporary database; the user
//               is looked up in table_user and the rights rule applied;
//   remote (0)  a user name and a password typed twice are collected for a
//               Z39.50 host into str_remoteuser / str_remotepassword.
// Results: okflag ("True" after a successful OK, "False" after Cancel or
// giving up) and connectflag (true after confirmed remote credentials).
// Both belong to the shared object and keep their values between showings.
//
// The dialog loads when it is shown or when a caller first touches one of
// its boxes (txtUserName(), txtPassword(), Label1()); it unloads when it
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

    // Shows the dialog modally (loading it first when needed).
    void ShowModal();

    // Controls that callers fill before showing; touching one loads the dialog.
    QLineEdit* txtUserName();
    QLineEdit* txtPassword();
    QLabel* Label1();

    bool IsLoaded() const { return m_loaded; }
    bool LocalMode() const { return m_local; }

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
    bool m_local = false;
    RemoteLoginCheck m_remote;
};
