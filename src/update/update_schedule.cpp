/*
 * Keeps the update schedule in the settings, decides when it is due and starts the updater. Each
 * ScheduleTimer tick reads the settings afresh and compares them with the clock, so a changed
 * schedule needs no reload. The dialog's half loads the settings into a ScheduleForm, checks an
 * edited form and writes it back. Saving also clears flag_updaterun, which blocks further starts,
 * and switches all live timers through the list in which they register themselves.
 */
#include "update/update_schedule.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "update/program_launch.h"

#include <QTimer>

#include <optional>

namespace {

QString Read(const char* key) { return GetSetting(kUpdateScheduleApp, kUpdateScheduleSection, QString::fromLatin1(key)); }

// A text of ASCII digits only (at most nine), as its number.
std::optional<int> WholeNumber(const QString& text) {
    // Nine digits are the most that fit an int whatever they are: 999999999 is below 2147483647,
    // while ten digits could overflow.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        // Signs, spaces and non-ASCII digits are refused. Leading zeros are allowed, so "07" gives
        // 7.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The length is limited as well as the value: "07" passes for 1 to 31, but "007" does not.
bool BoxPasses(const QString& text, int low, int high) {
    if (text.isEmpty() || text.size() > 2) return false;
    const std::optional<int> n = WholeNumber(text);
    return n && *n >= low && *n <= high;
}

QList<ScheduleTimer*>& Timers() {
    // A local static is built on first use, so the list exists before the first timer registers,
    // whenever that is.
    static QList<ScheduleTimer*> timers;
    return timers;
}

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

}  // namespace

QStringList WeekdayNames() {
    return {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六")};
}

// Counts from Sunday = 1 to Saturday = 7. An unknown name gives 0, because indexOf returns -1.
int WeekdayNumber(const QString& name) { return int(WeekdayNames().indexOf(name)) + 1; }

// Qt counts Monday = 1 to Sunday = 7. Sunday becomes 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7,
// matching WeekdayNumber.
int ScheduleWeekday(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

ScheduleValues ReadScheduleValues() {
    ScheduleValues v;
    v.TimeSel = Read("TimeSel");
    v.TimeSelvalue = Read("TimeSelvalue");
    v.TimeWeek = Read("TimeWeek");
    v.TimeWeekvalue = Read("TimeWeekvalue");
    v.TimeTimehour = Read("TimeTimehour");
    v.TimeTimeminute = Read("TimeTimeminute");
    return v;
}

bool ScheduleDue(const ScheduleValues& v, const QDateTime& now) {
    const QTime time = now.time();
    // Only the first two seconds of a minute count: for 8:30, a tick at 8:30:01 is due and one at
    // 8:30:02 is not.
    if (time.second() >= 2) return false;
    const std::optional<int> hour = WholeNumber(v.TimeTimehour);
    const std::optional<int> minute = WholeNumber(v.TimeTimeminute);
    if (!hour || !minute || *hour != time.hour() || *minute != time.minute()) return false;
    // Monthly takes precedence: when it is on, the weekly settings are not looked at, even if the
    // day does not match. Day 31 comes due only in months that have one.
    if (v.TimeSel == kTrue) {
        const std::optional<int> day = WholeNumber(v.TimeSelvalue);
        return day && *day == now.date().day();
    }
    if (v.TimeWeek == kTrue) {
        const int weekday = WeekdayNumber(v.TimeWeekvalue);
        return weekday != 0 && weekday == ScheduleWeekday(now.date());
    }
    return false;
}

bool TimConTime_Timer(const QDateTime& now) {
    // The flag is shared by the timers of all windows. When two tick in the same due second, the
    // first sets it to -1 and the second stops here.
    if (AppState().flag_updaterun != 0) return false;
    if (!ScheduleDue(ReadScheduleValues(), now)) return false;
    AppState().flag_updaterun = -1;
    StartProgramFolderProgram(kUpdaterProgram);
    return true;
}

// ---- ScheduleTimer

ScheduleTimer::ScheduleTimer(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setObjectName(QStringLiteral("TimConTime"));
    m_timer->setInterval(kDefaultIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ScheduleTimer::Tick);
    // Registers the timer for SetAllEnabled but does not start it; EnableFromSettings or
    // SetEnabled does that.
    Timers().append(this);
}

// The list holds plain pointers, so a destroyed timer has to leave it before SetAllEnabled next
// walks it.
ScheduleTimer::~ScheduleTimer() { Timers().removeAll(this); }

void ScheduleTimer::SetInterval(int ms) { m_timer->setInterval(ms); }
void ScheduleTimer::SetClock(Clock clock) { m_clock = std::move(clock); }

void ScheduleTimer::EnableFromSettings() {
    SetEnabled(GetSetting(kUpdateScheduleApp, kUpdateScheduleSection, QStringLiteral("OnTime")) == kTrue);
}

// Starting a timer that already runs begins its interval anew.
void ScheduleTimer::SetEnabled(bool on) {
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool ScheduleTimer::IsEnabled() const { return m_timer->isActive(); }

QList<ScheduleTimer*> ScheduleTimer::All() { return Timers(); }

void ScheduleTimer::SetAllEnabled(bool on) {
    for (ScheduleTimer* t : Timers()) t->SetEnabled(on);
}

void ScheduleTimer::Tick() {
    // A clock given through SetClock replaces the system time.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    if (TimConTime_Timer(now)) emit fired();
}

// ---- The dialog's decisions

ScheduleEnables ModeEnables(const QString& mode) {
    // With no schedule the weekday, day and time boxes are all off. Any text other than the three
    // modes returns the default value, which ApplyMode tests through known.
    if (mode == kModeNone) return {true, false, false, false};
    if (mode == kModeMonthly) return {true, false, true, true};
    if (mode == kModeWeekly) return {true, true, false, true};
    return {};
}

ScheduleForm LoadScheduleSettings() {
    ScheduleForm form;
    const QString onTime = Read("OnTime");
    const QString sel = Read("TimeSel");
    const QString week = Read("TimeWeek");
    // The values are loaded whatever the mode, so a schedule that was switched off still shows its
    // old day and time.
    form.day = Read("TimeSelvalue");
    form.weekday = Read("TimeWeekvalue");
    form.hour = Read("TimeTimehour");
    form.minute = Read("TimeTimeminute");
    // OnTime overrides leftover mode settings. TimeSel is tested before TimeWeek, the same order
    // as in ScheduleDue.
    if (onTime != kTrue) {
        form.mode = kModeNone;
    } else if (sel == kTrue) {
        form.mode = kModeMonthly;
    } else if (week == kTrue) {
        form.mode = kModeWeekly;
    } else {
        MsgBox(QStringLiteral("设置错误，请检查你所设置的值"), vbOKOnly, ProductTitle());
    }
    return form;
}

bool DayBoxPasses(const QString& text) { return BoxPasses(text, 1, 31); }
bool HourBoxPasses(const QString& text) { return BoxPasses(text, 0, 23); }
bool MinuteBoxPasses(const QString& text) { return BoxPasses(text, 0, 59); }

QString BoxRangeMessage(ScheduleBox box) {
    switch (box) {
    case ScheduleBox::Day:
        return QStringLiteral("请输入正确的日期数字，介于1-31之间");
    case ScheduleBox::Hour:
        return QStringLiteral("请输入正确的时间，介于0-23之间");
    case ScheduleBox::Minute:
        return QStringLiteral("请输入正确的时间，介于0-59之间");
    default:
        return {};
    }
}

namespace {

struct EmptyCheck {
    ScheduleBox box;
    // Points into the caller's form, which has to outlive the check.
    const QString* text;
    const char* message;
};

// The first empty box shows its message; returns that box.
ScheduleBox FirstEmpty(std::initializer_list<EmptyCheck> checks) {
    for (const EmptyCheck& c : checks) {
        if (c.text->isEmpty()) {
            MsgBox(QString::fromUtf8(c.message), vbOKOnly, ProductTitle());
            return c.box;
        }
    }
    return ScheduleBox::None;
}

// Runs every range rule; each failing box shows its message.  Returns the
// last failing box (the one a run of checks leaves the focus in).
ScheduleBox RangeFailures(const ScheduleForm& f, bool withDay) {
    ScheduleBox failed = ScheduleBox::None;
    auto check = [&](ScheduleBox box, bool passes) {
        // Failures do not stop the run: hour "24" with minute "60" shows two messages and returns
        // the minute box.
        if (passes) return;
        MsgBox(BoxRangeMessage(box), vbOKOnly, ProductTitle());
        failed = box;
    };
    if (withDay) check(ScheduleBox::Day, DayBoxPasses(f.day));
    check(ScheduleBox::Hour, HourBoxPasses(f.hour));
    check(ScheduleBox::Minute, MinuteBoxPasses(f.minute));
    return failed;
}

void Write(const char* key, const QString& value) {
    SaveSetting(kUpdateScheduleApp, kUpdateScheduleSection, QString::fromLatin1(key), value);
}

}  // namespace

ScheduleSubmit SubmitScheduleForm(const ScheduleForm& f) {
    if (f.mode == kModeNone) {
        SettingsBatch batch;
        // Only the switches are cleared. The stored day, weekday, hour and minute remain for the
        // next time the dialog loads.
        for (const char* key : {"OnTime", "TimeSel", "TimeWeek", "TimeDate", "TimeTime"}) Write(key, kFalse);
        batch.commit();
        AppState().flag_updaterun = 0;
        ScheduleTimer::SetAllEnabled(false);
        return {true, ScheduleBox::None};
    }
    const bool monthly = f.mode == kModeMonthly;
    // The mode field is editable; a text that is none of the three modes writes nothing.
    if (!monthly && f.mode != kModeWeekly) return {};
    const ScheduleBox empty =
        monthly ? FirstEmpty({{ScheduleBox::Day, &f.day, "请输入日期信息"},
                              {ScheduleBox::Hour, &f.hour, "请输入小时信息"},
                              {ScheduleBox::Minute, &f.minute, "请输入分钟信息"}})
                : FirstEmpty({{ScheduleBox::Weekday, &f.weekday, "请选择星期"},
                              {ScheduleBox::Hour, &f.hour, "请输入小时信息"},
                              {ScheduleBox::Minute, &f.minute, "请输入分钟信息"}});
    // Empty boxes are handled before the ranges, so an empty box gets its own message and not the
    // range message too.
    if (empty != ScheduleBox::None) return {false, empty};
    const ScheduleBox failed = RangeFailures(f, monthly);
    if (failed != ScheduleBox::None) return {false, failed};

    SettingsBatch batch;
    Write("OnTime", kTrue);
    if (monthly) {
        Write("TimeSel", kTrue);
        Write("TimeSelvalue", f.day);
        // Exactly one of TimeSel and TimeWeek is left True. A stale True in TimeSel would hide a
        // weekly schedule, since ScheduleDue tests it first.
        Write("TimeWeek", kFalse);
    } else {
        Write("TimeSel", kFalse);
        Write("TimeWeek", kTrue);
        Write("TimeWeekvalue", f.weekday);
    }
    Write("TimeDate", kFalse);
    Write("TimeTimehour", f.hour);
    Write("TimeTime", kFalse);
    Write("TimeTimeminute", f.minute);
    batch.commit();
    // Lets the new schedule start the updater even if an earlier one already did.
    AppState().flag_updaterun = 0;
    ScheduleTimer::SetAllEnabled(true);
    return {true, ScheduleBox::None};
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_update_schedule.cpp"
