#pragma once
// The update schedule: settings of section "ConOnline\PutTime" (application
// "D3950Urodir", written as "d3950urodir"), the schedule check that every
// search window's timer TimConTime runs, the schedule dialog's decisions
// (frmConTimePut) and the menu command 在线升级.
//
// A schedule is monthly (TimeSel "True": TimeSelvalue the day of the month)
// or weekly (TimeWeek "True": TimeWeekvalue a weekday name), at TimeTimehour
// and TimeTimeminute.  The tick starts the updater "online.exe" when the
// clock is in the first two seconds of the scheduled minute and the updater
// was not started by the schedule in this run (flag_updaterun).  A stored
// day, hour or minute that is not a whole number never fires.  The old daily
// and hourly modes (TimeDate, TimeTime) are not kept: only "False" is written
// to them and the tick does not read them.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;

inline const QString kUpdateScheduleSection = QStringLiteral("ConOnline\\PutTime");
inline const QString kUpdateScheduleApp = QStringLiteral("d3950urodir");

// The mode texts of the dialog's mode box.
inline const QString kModeNone = QStringLiteral("不定时");
inline const QString kModeMonthly = QStringLiteral("每月");
inline const QString kModeWeekly = QStringLiteral("每周");

// "星期日" to "星期六" (Sunday to Saturday).
QStringList WeekdayNames();
// 1 for "星期日" ... 7 for "星期六"; 0 for any other text.
int WeekdayNumber(const QString& name);
// The weekday of a date as the schedule counts it: Sunday 1 ... Saturday 7.
int ScheduleWeekday(const QDate& date);

// The values the tick reads, afresh at every tick.
struct ScheduleValues {
    QString TimeSel;
    QString TimeSelvalue;
    QString TimeWeek;
    QString TimeWeekvalue;
    QString TimeTimehour;
    QString TimeTimeminute;
};
ScheduleValues ReadScheduleValues();

// Whether the schedule names this moment: the day (monthly) or weekday
// (weekly), hour and minute match and the second is below 2.
bool ScheduleDue(const ScheduleValues& values, const QDateTime& now);

// One tick of TimConTime: when the schedule is due and flag_updaterun is 0,
// sets flag_updaterun to -1 and starts "online.exe" (nothing is shown when it
// is missing or may not start).  Returns true when it fired.
bool TimConTime_Timer(const QDateTime& now);

// The schedule timer TimConTime of one search window.  Every timer of the
// process is known, so that the dialog's OK switches all of them.
class ScheduleTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kDefaultIntervalMs = 1600;

    explicit ScheduleTimer(QObject* parent = nullptr);
    ~ScheduleTimer() override;

    // Tests tick faster and on a clock of their own.
    void SetInterval(int ms);
    void SetClock(Clock clock);

    // The search window's load: on exactly when "OnTime" is "True".
    void EnableFromSettings();
    void SetEnabled(bool on);
    bool IsEnabled() const;

    // Every timer of the process, in the order they were made.
    static QList<ScheduleTimer*> All();
    // Switches every timer on or off (the dialog's OK).
    static void SetAllEnabled(bool on);

signals:
    // The tick started the updater.
    void fired();

private:
    void Tick();
    QTimer* m_timer = nullptr;
    Clock m_clock;
};

// 在线升级 (mnuOnlineUpdate) is StartOnlineUpdater() of program_launch.h.

// ---- The schedule dialog's decisions

// The boxes of the dialog.
enum class ScheduleBox { None, Mode, Weekday, Day, Hour, Minute };

// What the dialog shows at load (LoadScheduleSettings).
struct ScheduleForm {
    QString mode;     // kModeNone, kModeMonthly, kModeWeekly, or empty after a setting error
    QString weekday;
    QString day;
    QString hour;
    QString minute;
};

// Which boxes a mode enables; for any other mode text `known` is false and
// nothing changes.
struct ScheduleEnables {
    bool known = false;
    bool weekday = false;  // cboweek
    bool day = false;      // txtdate, spindate
    bool time = false;     // txthour, txtminute and their spin buttons
};
ScheduleEnables ModeEnables(const QString& mode);

// Reads the stored schedule.  A schedule that is on but neither monthly nor
// weekly shows "设置错误，请检查你所设置的值" and gives an empty mode.
ScheduleForm LoadScheduleSettings();

// The box rules: not empty, at most two characters, digits only, in range
// (day 1-31, hour 0-23, minute 0-59).
bool DayBoxPasses(const QString& text);
bool HourBoxPasses(const QString& text);
bool MinuteBoxPasses(const QString& text);
// The message of a box that fails its rule.
QString BoxRangeMessage(ScheduleBox box);

// OK of the dialog.  Checks first: an empty box ("请输入日期信息",
// "请输入小时信息", "请输入分钟信息", or for weekly an empty weekday
// "请选择星期"), then every range rule of the mode, each failing box showing
// its message.  Only when all pass are the values written, all in one
// transaction; flag_updaterun becomes 0 and every schedule timer follows the
// new OnTime.  "不定时" writes the switches "False" and stops every timer.
struct ScheduleSubmit {
    bool closes = false;                   // the dialog closes
    ScheduleBox focus = ScheduleBox::None; // the box that gets the focus back
};
ScheduleSubmit SubmitScheduleForm(const ScheduleForm& form);
