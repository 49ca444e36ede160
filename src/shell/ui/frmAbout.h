#pragma once
// The About box: title, version, description, a legal warning, scrolling
// credits and the system-information button (the tool is not available on
// this platform, which the button says).
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QWidget* Picture1 = nullptr;   // the window of the credits panel
    QLabel* rtx = nullptr;         // the credits text, taller than its window
    QTimer* Timer1 = nullptr;      // 10 ms, drives the scroll
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    // One tick of the scroll (Timer1).
    void Timer1_Timer();
    // Starts the system-information tool, or says it is unavailable.
    static void StartSysInfo();
    // The tick count of the scroll.
    int Ticks() const { return m_ticks; }

private:
    int m_ticks = 0;
};
