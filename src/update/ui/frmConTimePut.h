#pragma once
// The schedule dialog frmConTimePut ("设置定时升级"): the mode (不定时,
// 每月, 每周), the weekday, the day of the month, the hour and the minute of
// the update schedule.  Its decisions live in update_schedule.h; OK checks
// every box first and writes only when all pass.
#include "update/update_schedule.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A spin button tied to a text box: its two arrows step the box's number
// within a range (a box that holds no number starts from the low end).
class ScheduleSpinButton : public QWidget {
    Q_OBJECT
public:
    ScheduleSpinButton(int low, int high, QWidget* parent = nullptr);
    void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }
    void StepBy(int steps);
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_low;
    int m_high;
    QLineEdit* m_buddy = nullptr;
};

class frmConTimePut : public QDialog {
    Q_OBJECT
public:
    explicit frmConTimePut(QWidget* parent = nullptr);

    QLabel* lblcaption = nullptr;
    QLabel* lblsel = nullptr;
    QComboBox* cbosel = nullptr;
    QLabel* lblweek = nullptr;
    QComboBox* cboweek = nullptr;
    QLabel* lbldate = nullptr;
    QLineEdit* txtdate = nullptr;
    ScheduleSpinButton* spindate = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbltime = nullptr;
    QLineEdit* txthour = nullptr;
    ScheduleSpinButton* spinhour = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtminute = nullptr;
    ScheduleSpinButton* spinminute = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdsubmit = nullptr;
    QPushButton* cmdcancel = nullptr;

    void cbosel_Click();
    void cmdsubmit_Click();
    // The box checks; each shows its message, puts the focus back in its box
    // and returns false when the box fails.
    bool CheckDayBox();
    bool CheckHourBox();
    bool CheckMinuteBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOutScheduleDialog();
    void FillModeList();
    void FillWeekdayList();
    void LoadSettingsIntoBoxes();
    void ApplyMode(const QString& mode);
    void FocusBox(ScheduleBox box);
    void SelectBox(QLineEdit* box, bool fromSecond);
    bool m_loading = false;   // the boxes are being filled: no check yet
    bool m_checking = false;  // a check's message is open
};

// 设置定时升级 (mnuConTimePut): shows the dialog modally.
void ShowScheduleDialog(QWidget* parent = nullptr);
