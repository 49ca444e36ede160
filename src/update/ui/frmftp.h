#pragma once
// The update window frmftp ("版本初始化"): shown modally at start-up while
// the setting "append" of "ConOnline\Version" is "T".  It runs the version
// update (version_update.h) on a thread of its own from its first timer
// tick, so it keeps painting and 取消 works during the transfers.  After a
// success it deletes "append", deletes "baktemp", says
// "系统更新完毕！谢谢使用！" and closes; a failure stays in the status line
// with its reason until the user closes the window or cancels; 取消 ends the
// program.  Failures before the file list is known end the program after
// their message.  "baktemp" is deleted whenever the window closes.
#include "update/version_update.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class UpdateWindow;

class frmftp : public QDialog {
    Q_OBJECT
public:
    explicit frmftp(QWidget* parent = nullptr);
    ~frmftp() override;

    QLabel* lbla = nullptr;  // step 1 "连接到版本服务器"
    QLabel* lblb = nullptr;  // step 2 "下载初始化文件"
    QLabel* lblc = nullptr;  // step 3 "执行初始化"
    QPushButton* cmdUpload = nullptr;
    QPushButton* cmdReturn = nullptr;
    QPushButton* cmdCancel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblstas = nullptr;  // the status line
    QTimer* Timer1 = nullptr;   // starts the update once the window is on the screen

    // The update's program folder, server and pause after connecting; by
    // default the program folder, the server settings and one second.
    void SetConfig(const VersionUpdateConfig& config) { m_config = config; }
    const VersionUpdateConfig& Config() const { return m_config; }

    void Timer1_Timer();
    void RunVersionUpdate();
    void cmdUpload_Click();
    void cmdReturn_Click();
    void cmdCancel_Click();

    // Whether the update is running (its thread has not finished).
    bool IsUpdating() const;
    // The last outcome (after the update finished).
    const VersionUpdateOutcome& Outcome() const { return m_outcome; }
    // Whether the update succeeded and the window closed after it.
    bool Succeeded() const { return m_succeeded; }

    // Closes the window; the folder "baktemp" is deleted first, whichever way
    // the window closes.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowUpdateStatus(const QString& text);
    void StepStarted(int step);
    void UpdateFinished();
    // The close steps after a success: "baktemp" goes, then the last word.
    void CloseAfterSuccess();
    // Deletes "baktemp" (RemoveUpdateFolder) the first time it is called.
    void RemoveFolderOnce();
    void EndAndClose();

    VersionUpdateConfig m_config;
    std::unique_ptr<VersionUpdater> m_updater;
    VersionUpdateOutcome m_outcome;
    bool m_endWhenStopped = false;    // 取消 during the update: end the program when it has stopped
    bool m_closeWhenStopped = false;  // the close box during the update: close when it has stopped
    bool m_succeeded = false;
    bool m_closing = false;
    bool m_folderRemoved = false;
};

// frmftp as the update window that start-up shows: the factory the
// application installs (SetUpdateWindowFactory).
std::unique_ptr<UpdateWindow> MakeUpdateWindow();
