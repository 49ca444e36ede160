/*
 * Shows the window in which the version update runs and turns the updater's signals into step
 * colours, a progress bar, a status line and a way of closing. The constructor arms a one-shot
 * timer, whose tick creates the VersionUpdater; when that reports finished, UpdateFinished chooses
 * the ending from the outcome and from the flags set meanwhile. During a run, the cancel button
 * and the close box only ask the updater to stop and leave the closing to UpdateFinished.
 * m_closing marks a close already decided, so that closeEvent lets it through.
 */
#include "update/ui/frmftp.h"

#include "platform/process_state.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "update/program_launch.h"
#include "update/update_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// The step labels: light grey with a single black border; dark grey text,
// blue once the step has begun.
const char* const kStepGrey =
    "color: rgb(81, 81, 81); background-color: rgb(224, 224, 224); border: 1px solid black; padding-left: 3px;";
const char* const kStepBlue =
    "color: rgb(0, 0, 255); background-color: rgb(224, 224, 224); border: 1px solid black; padding-left: 3px;";

// Adapts the dialog to the UpdateWindow interface. Each ShowModal builds a fresh frmftp, so no
// flag or outcome carries over from an earlier showing.
class FrmftpWindow : public UpdateWindow {
public:
    void ShowModal() override {
        frmftp window;
        window.exec();
    }
};

}  // namespace

frmftp::frmftp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmftp"));
    setWindowTitle(kUpdateWindowTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(TwipsToPixels(4965), TwipsToPixels(2640));

    auto step = [this](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(QString::fromLatin1(kStepGrey));
        label->setGeometry(Twips(840, top, 3255, 315));
        return label;
    };
    lbla = step("lbla", QStringLiteral("连接到版本服务器"), 360);
    lblb = step("lblb", QStringLiteral("下载初始化文件"), 660);
    lblc = step("lblc", QStringLiteral("执行初始化"), 960);

    auto button = [this](const char* name, const QString& text, int left, int width) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setGeometry(Twips(left, 1500, width, 360));
        return b;
    };
    cmdUpload = button("cmdUpload", QStringLiteral("重新下载安装"), 360, 1335);
    cmdReturn = button("cmdReturn", QStringLiteral("返回上一版本"), 2040, 1215);
    cmdCancel = button("cmdCancel", QStringLiteral("取  消"), 3600, 975);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(Twips(50, 2070, 4815, 195));
    // Stays hidden until StepStarted reports the install step.
    ProgressBar->hide();

    lblstas = new QLabel(this);
    lblstas->setObjectName(QStringLiteral("lblstas"));
    lblstas->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblstas->setAutoFillBackground(true);
    lblstas->setBackgroundRole(QPalette::Base);
    lblstas->setForegroundRole(QPalette::Text);
    lblstas->setGeometry(Twips(50, 2340, 4875, 255));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // The update begins half a second after construction. RunVersionUpdate reads m_config only
    // then, so a SetConfig made before the tick still takes effect.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([&] { Timer1_Timer(); }); });
    connect(cmdUpload, &QPushButton::clicked, this, [this] { Guard([&] { cmdUpload_Click(); }); });
    connect(cmdReturn, &QPushButton::clicked, this, [this] { Guard([&] { cmdReturn_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Guard([&] { cmdCancel_Click(); }); });

    m_config.programFolder = AppState().str_apppath.isEmpty() ? ProgramFolder() : AppState().str_apppath;
    m_config.server = ReadVersionServer();
    Timer1->start();
}

frmftp::~frmftp() = default;

// There is no updater before the first run, hence the null test.
bool frmftp::IsUpdating() const { return m_updater && m_updater->IsRunning(); }

void frmftp::ShowUpdateStatus(const QString& text) { ShowPlainLine(lblstas, text); }

void frmftp::Timer1_Timer() {
    Timer1->stop();
    RunVersionUpdate();
}

void frmftp::RunVersionUpdate() {
    // Assigning m_updater below destroys the previous updater, which must not happen while it
    // runs.
    if (IsUpdating()) return;
    ShowUpdateStatus({});
    m_updater = std::make_unique<VersionUpdater>(m_config);
    // The signals are connected before Start so that not even the first step is missed.
    connect(m_updater.get(), &VersionUpdater::stepStarted, this, &frmftp::StepStarted);
    connect(m_updater.get(), &VersionUpdater::progressChanged, ProgressBar, &QProgressBar::setValue);
    connect(m_updater.get(), &VersionUpdater::finished, this, [this] { Guard([&] { UpdateFinished(); }); });
    m_updater->Start();
}

void frmftp::StepStarted(int step) {
    // Steps 1 and 2 have their own labels, and any other number falls to the third. Labels of
    // earlier steps are not reset, so they stay blue.
    QLabel* label = step == 1 ? lbla : step == 2 ? lblb : lblc;
    label->setStyleSheet(QString::fromLatin1(kStepBlue));
    if (step == int(UpdateStep::Install)) {
        // Progress values from earlier steps reach the bar while it is hidden, so it goes back to
        // 0 before it appears.
        ProgressBar->setValue(0);
        ProgressBar->show();
    }
}

void frmftp::UpdateFinished() {
    m_outcome = m_updater->Outcome();
    // The order of the tests sets the priority: success comes first, then ending the program, then
    // closing the window, and only then a failure to report.
    if (m_outcome.ok()) {
        // The files are in place: the update is done even when 取消 came too late.
        ClearPendingUpdate();
        // The user asked to end the program, so the success message is skipped.
        if (m_endWhenStopped) {
            EndAndClose();
            return;
        }
        CloseAfterSuccess();
        return;
    }
    if (m_endWhenStopped) {
        EndAndClose();
        return;
    }
    if (m_closeWhenStopped || m_outcome.failure == UpdateFailure::Cancelled) {
        m_closing = true;
        done(QDialog::Rejected);
        return;
    }
    const QString message = UpdateMessageText(m_outcome);
    ShowUpdateStatus(UpdateStatusText(m_outcome));
    // Reached only by a failure nobody asked for. The window then stays open with the reason in
    // the status line, unless UpdateEndsProgram says this failure ends the program.
    if (!message.isEmpty()) MsgBox(message, vbOKOnly + vbExclamation, kUpdateWindowTitle);
    if (UpdateEndsProgram(m_outcome)) EndAndClose();
}

void frmftp::RemoveFolderOnce() {
    if (m_folderRemoved) return;
    // Set before the removal, so later calls do nothing. After a success, for example,
    // CloseAfterSuccess removes the folder and done then finds the flag set.
    m_folderRemoved = true;
    const QString status = RemoveUpdateFolder(m_config.programFolder);
    if (!status.isEmpty()) ShowUpdateStatus(status);
}

void frmftp::done(int result) {
    // However the window closes, "baktemp" goes with it.
    RemoveFolderOnce();
    QDialog::done(result);
}

void frmftp::CloseAfterSuccess() {
    m_succeeded = true;
    // The folder goes before the message is shown, not when done runs after it.
    RemoveFolderOnce();
    MsgBox(kUpdateDoneMessage, vbOKOnly + vbInformation, ProductTitle());
    m_closing = true;
    done(QDialog::Accepted);
}

void frmftp::EndAndClose() {
    EndProgram();
    // Set before done, so that a close event raised by the closing is accepted at once instead of
    // being handled as a new request.
    m_closing = true;
    done(QDialog::Rejected);
}

// Only advises the user to fetch the full installer and install it again; it starts no download.
void frmftp::cmdUpload_Click() {
    MsgBox(QStringLiteral("请到 Brelmio 的下载网页下载最新的完整安装程序，重新安装客户端。"), vbOKOnly + vbInformation,
           ProductTitle());
}

void frmftp::cmdReturn_Click() {
    StartProgramFolderProgramOrSay(kUndoVersionProgram);
}

void frmftp::cmdCancel_Click() {
    // Within the first half second the update has not begun, and a timer left running could still
    // start it.
    Timer1->stop();
    if (IsUpdating()) {
        // The update puts the folder back first; the program ends when it has.
        m_endWhenStopped = true;
        // One request is enough; UpdateFinished sees m_endWhenStopped and ends the program.
        cmdCancel->setEnabled(false);
        m_updater->Cancel();
        return;
    }
    EndAndClose();
}

void frmftp::reject() {
    // Esc closes like the close box.
    close();
}

void frmftp::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    Timer1->stop();
    if (IsUpdating()) {
        // Unlike the cancel button, this closes only the window. If both were used, ending the
        // program wins, because UpdateFinished tests that flag first.
        m_closeWhenStopped = true;
        m_updater->Cancel();
        // Keeps the window, and the updater it owns, alive until finished arrives.
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    // Names the base class on purpose: the override calls close() and would lead back here. The
    // base reject goes through done, which removes the folder.
    QDialog::reject();
}

std::unique_ptr<UpdateWindow> MakeUpdateWindow() { return std::make_unique<FrmftpWindow>(); }
