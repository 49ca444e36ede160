#pragma once
// The Explain window "explain": the database descriptions of one host, one
// at a time, with 上一条信息, 下一条信息 and 返回.  The host dialog opens it
// modally with "主机信息" for the host selected in its tree.
#include "config/ui/frmconnect.h"
#include "searchwindow/explain_browser.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStatusBar;

class frmExplain : public QDialog {
    Q_OBJECT
public:
    // Loads the window for `host` (the text of the host dialog's selected
    // node): reads its settings and connects.  `watchdogMs` is the watchdog
    // period (tests inject a short one).
    explicit frmExplain(const QString& host, QWidget* parent = nullptr, int watchdogMs = 60000, ExplainLinks links = {});
    ~frmExplain() override;

    ExplainBrowser& browser() { return *m_browser; }

    QLabel* Label1 = nullptr;         // the description on display
    QPushButton* cmdup = nullptr;     // "上一条信息"
    QPushButton* cmdnext = nullptr;   // "下一条信息"
    QPushButton* cmdback = nullptr;   // "返回"
    QStatusBar* staexplain = nullptr; // its first panel carries the status texts

private:
    void Refresh();
    void ShowLogin();

    ExplainBrowser* m_browser = nullptr;
};

// The host dialog's "主机信息" browser: frmExplain, shown modally over the
// host dialog for the host selected there, with the sessions' proxy
// settings and notification check.
frmconnect::ExplainOpener ExplainOpenerWith(ExplainLinks links);
