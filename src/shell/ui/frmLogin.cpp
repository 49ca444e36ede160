/*
 * Runs one shared modal dialog for local and remote logins. ShowModal loads the boxes for its
 * mode, clears the last answer and blocks in exec(); the button, key and close handlers put the
 * answer into okflag and connectflag and then call Unload, which ends exec(). The answer travels
 * in these two members and not in the dialog's result code. Loading and showing are separate, so a
 * caller can fill boxes between the two.
 */
#include "shell/ui/frmLogin.h"

#include "localdb/local_schema.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "shell/ui/MDIMainForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
// The frame owns the dialog once it is shown over it; the pointer follows.
QPointer<frmLogin> g_instance;

// The user name the remote mode shows when the caller puts none in.
const QString kDefaultRemoteUser;

// Places a widget by twips.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
}  // namespace

// The QPointer turns null when the frame deletes the dialog as its child, so the next call makes a
// new one instead of using a dead object.
frmLogin& frmLogin::Instance() {
    if (!g_instance) g_instance = new frmLogin;
    return *g_instance;
}

// Does nothing when the frame has already deleted the dialog. References got from Instance() are
// invalid afterwards.
void frmLogin::ResetInstance() {
    delete g_instance.data();
    g_instance = nullptr;
}

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    m_Label1 = new QLabel(this);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    lblusername = new QLabel(this);
    lblusername->setObjectName(QStringLiteral("lblusername"));
    m_txtUserName = new QLineEdit(this);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    lblpassword = new QLabel(this);
    lblpassword->setObjectName(QStringLiteral("lblpassword"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    lblpassword2 = new QLabel(QStringLiteral("确认口令:"), this);
    lblpassword2->setObjectName(QStringLiteral("lblpassword2"));
    txtPassword2 = new QLineEdit(this);
    txtPassword2->setObjectName(QStringLiteral("txtPassword2"));
    txtPassword2->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("确认"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Cancel doesn't become the default button when it gets the focus, so Enter still means OK
    // there.
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
}

QLineEdit* frmLogin::txtUserName() {
    EnsureLoaded();
    return m_txtUserName;
}

QLineEdit* frmLogin::txtPassword() {
    EnsureLoaded();
    return m_txtPassword;
}

QLabel* frmLogin::Label1() {
    EnsureLoaded();
    return m_Label1;
}

// Loads in the current m_mode; a dialog already loaded keeps what was typed or filled in.
void frmLogin::EnsureLoaded() {
    if (!m_loaded) Form_Load();
}

void frmLogin::Load(LoginMode mode) {
    m_mode = mode;
    Form_Load();
}

// Reads the dialog's width, so setFixedSize must come first. For the local width of 3215 twips, w
// is 2815: OK starts at 312, Cancel at 1563, and both are 938 wide (apart from pixel rounding).
void frmLogin::LayOutButtons(int rowTopTwips) {
    const int w = PixelsToTwips(width()) - 400;
    Place(cmdOK, w / 9, rowTopTwips, w / 3, 345);
    Place(cmdCancel, (5 * w) / 9, rowTopTwips, w / 3, 345);
}

// Sets up either mode completely, hiding or showing the second password and the information line,
// because the same widgets serve both modes one after the other.
void frmLogin::Form_Load() {
    m_loaded = true;
    const bool local = m_mode != LoginMode::Remote;
    // The boxes start as designed: nothing typed, no information line.
    m_Label1->clear();
    m_txtUserName->setText(kDefaultRemoteUser);
    m_txtPassword->clear();
    txtPassword2->clear();
    lblusername->setText(ResString(101));
    lblpassword->setText(ResString(102));

    if (local) {
        m_Label1->hide();
        lblpassword2->hide();
        txtPassword2->hide();
        setFixedSize(TwipsToPixels(2615 + 600), TwipsToPixels(2000 - 300));
        Place(lblusername, 120, 70, 1100, 255);
        Place(m_txtUserName, 1240, 20, 1000 + 600, 300);
        Place(lblpassword, 120, 310, 1100, 255);
        Place(m_txtPassword, 1240, 260, 1000 + 600, 300);
        // The built-in administrator's name; the password is never filled in.
        m_txtUserName->setText(LocalAdminName());
        LayOutButtons(580 + 120);
        setWindowTitle(QStringLiteral("登录客户端临时库"));
    } else {
        m_Label1->show();
        lblpassword2->show();
        txtPassword2->show();
        setFixedSize(TwipsToPixels(3525 + 600), TwipsToPixels(2265 + 300));
        Place(m_Label1, 120, 60, 3300 + 600, 255);
        Place(lblusername, 120, 420, 1100, 255);
        Place(m_txtUserName, 1240, 380, 1900 + 600, 300);
        Place(lblpassword, 120, 780, 1100, 255);
        Place(m_txtPassword, 1240, 740, 1900 + 600, 300);
        Place(lblpassword2, 120, 1140, 1100, 255);
        Place(txtPassword2, 1240, 1100, 1900 + 600, 300);
        LayOutButtons(1560);
        setWindowTitle(QStringLiteral("登录远程服务器"));
        okflag = QStringLiteral("False");
    }
    m_remote.Reset();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

// The window flags are passed to setParent because without them Qt would reset them and embed the
// dialog in the frame.
frmLogin::Answer frmLogin::ShowModal(LoginMode mode) {
    // Over the frame, so that it stays out of the task bar.
    if (MDIMainForm* frame = MainFrame(); frame && parentWidget() != frame) setParent(frame, windowFlags());
    // Text that a caller filled in survives only if the mode matches. Filling txtUserName() on an
    // unloaded dialog loads the remote mode, so a following local showing loads again and drops
    // that text.
    if (!m_loaded || m_mode != mode) Load(mode);
    // No answer yet: a local-mode close box asks "暂放弃登录？", a remote-mode
    // one gives up; neither reads what an earlier showing answered.
    okflag = mode == LoginMode::Remote ? QStringLiteral("False") : QString();
    connectflag = false;
    // The result of exec() is ignored: Unload passes Rejected even after a successful login.
    exec();
    return {okflag == QLatin1String("True"), connectflag};
}

bool LogInWithProofreadingRight() {
    frmLogin& login = frmLogin::Instance();
    const bool loggedIn = login.ShowModal(LoginMode::LocalProofreading).loggedIn;
    login.okflag.clear();
    const ProcessState& s = AppState();
    // Three conditions must hold: this showing logged in, the user name and password are not both
    // empty, and the right is at least 2. A successful login with a right of 1 therefore answers
    // false.
    return loggedIn && !(s.str_username.isEmpty() && s.str_password.isEmpty()) && s.n_userright >= 2;
}

// Set okflag before calling this, since it ends the showing. The typed text stays in the boxes
// until the next load clears it.
void frmLogin::Unload() {
    m_loaded = false;
    // The next caller that fills the boxes first fills a remote login.
    m_mode = LoginMode::Remote;
    done(QDialog::Rejected);
}

void frmLogin::cmdOK_Click() {
    if (m_mode != LoginMode::Remote) {
        // Only the editing mode passes -1; the other local modes pass 0.
        const int localedit = m_mode == LoginMode::LocalEditing ? -1 : 0;
        // On any other outcome the dialog stays open with its text, so the user can try again.
        if (RunLocalLogin(m_txtUserName->text(), m_txtPassword->text(), localedit) != LocalLoginOutcome::Ok) return;
        okflag = QStringLiteral("True");
        Unload();
        return;
    }
    switch (m_remote.Confirm(m_txtUserName->text(), m_txtPassword->text(), txtPassword2->text())) {
    case RemoteLoginCheck::Ok:
        okflag = QStringLiteral("True");
        connectflag = true;
        Unload();
        return;
    case RemoteLoginCheck::TooManyMismatches:
        okflag = QStringLiteral("False");
        Unload();
        return;
    // Any other result leaves the dialog open and okflag at "False", so the boxes can be
    // corrected.
    default:
        return;
    }
}

// Empties the remote user name and password in the local modes too; the close box leaves them as
// they are.
void frmLogin::cmdCancel_Click() {
    ProcessState& s = AppState();
    s.str_remoteuser.clear();
    s.str_remotepassword.clear();
    okflag = QStringLiteral("False");
    connectflag = false;
    Unload();
}

// QDialog's own Esc handling would hide the dialog without Unload, leaving it marked as loaded
// with the old text in its boxes.
void frmLogin::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmLogin::closeEvent(QCloseEvent* event) {
    // The close box.  A local-mode dialog that has no result yet asks first.
    if (okflag != QLatin1String("True") && okflag != QLatin1String("False")) {
        // Any answer but Yes keeps the dialog open and okflag empty, so the next click on the
        // close box asks again.
        if (MsgBox(QStringLiteral("暂放弃登录？"), vbYesNo) != vbYes) {
            event->ignore();
            return;
        }
        okflag = QStringLiteral("False");
    }
    event->accept();
    Unload();
}
