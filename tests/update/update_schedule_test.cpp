// The update schedule: when the tick fires, the timers of every search
// window, and the dialog's OK.
#include "update/update_schedule.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The values are the raw setting texts in the order monthly flag, day, weekly flag, weekday, hour,
// minute. They stay strings so that texts such as "7.0" or " 5" reach ScheduleDue exactly as a
// user could have stored them.
ScheduleValues Monthly(const QString& day, const QString& hour, const QString& minute) {
    return {"True", day, "False", "", hour, minute};
}
ScheduleValues Weekly(const QString& weekday, const QString& hour, const QString& minute) {
    return {"False", "", "True", weekday, hour, minute};
}
QDateTime At(int y, int m, int d, int h, int min, int s) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

// A schedule is due only in seconds 0 and 1 of its minute: 7:05:01 passes, 7:05:02 does not. A
// timer ticking several times a second therefore sees it due more than once, and ScheduleDue alone
// does not limit the updater to one start. Day, hour and minute match by number, so "07" equals 7,
// but a sign, a blank, a fraction or an empty text matches nothing.
TEST(UpdateSchedule, WhenTheScheduleIsDue) {
    // 2025-01-31 is a Friday; 2025-01-29 a Wednesday.
    struct Case {
        const char* what;
        ScheduleValues values;
        QDateTime now;
        bool due;
    } cases[] = {
        {"monthly on time", Monthly("31", "7", "5"), At(2025, 1, 31, 7, 5, 0), true},
        {"second 1", Monthly("31", "7", "5"), At(2025, 1, 31, 7, 5, 1), true},
        {"second 2", Monthly("31", "7", "5"), At(2025, 1, 31, 7, 5, 2), false},
        {"a minute late", Monthly("31", "7", "5"), At(2025, 1, 31, 7, 6, 0), false},
        {"hour 07", Monthly("31", "07", "05"), At(2025, 1, 31, 7, 5, 0), true},
        {"another day", Monthly("31", "7", "5"), At(2025, 1, 30, 7, 5, 0), false},
        {"April 30", Monthly("31", "7", "5"), At(2025, 4, 30, 7, 5, 0), false},
        {"day 7.0", Monthly("7.0", "7", "5"), At(2025, 1, 7, 7, 5, 0), false},
        {"hour 7.5", Monthly("7", "7.5", "5"), At(2025, 1, 7, 7, 5, 0), false},
        {"minute with a blank", Monthly("7", "7", " 5"), At(2025, 1, 7, 7, 5, 0), false},
        {"empty day", Monthly("", "7", "5"), At(2025, 1, 7, 7, 5, 0), false},
        {"minus", Monthly("-7", "7", "5"), At(2025, 1, 7, 7, 5, 0), false},
        {"weekly Wednesday", Weekly("星期三", "23", "59"), At(2025, 1, 29, 23, 59, 0), true},
        {"weekly Thursday", Weekly("星期三", "23", "59"), At(2025, 1, 30, 23, 59, 0), false},
        {"weekly Sunday", Weekly("星期日", "0", "0"), At(2025, 2, 2, 0, 0, 1), true},
        {"weekly Saturday", Weekly("星期六", "0", "0"), At(2025, 2, 1, 0, 0, 0), true},
        {"not a weekday", Weekly("星期八", "0", "0"), At(2025, 2, 1, 0, 0, 0), false},
        {"neither mode", {"False", "1", "False", "星期三", "7", "5"}, At(2025, 1, 1, 7, 5, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ScheduleDue(c.values, c.now), c.due) << c.what;
    // Monthly on the 31st never in April, whatever the hour.
    for (int day = 1; day <= 30; ++day)
        for (int hour = 0; hour < 24; ++hour)
            EXPECT_FALSE(ScheduleDue(Monthly("31", QString::number(hour), "5"), At(2025, 4, day, hour, 5, 0)));
    // Weekdays count from Sunday = 1 to Saturday = 7, whereas QDate::dayOfWeek counts from Monday
    // = 1 to Sunday = 7, so the two numbers cannot be compared directly.
    EXPECT_EQ(WeekdayNumber("星期日"), 1);
    EXPECT_EQ(WeekdayNumber("星期六"), 7);
    // 0 stands for a text that is no weekday name; no real day has that number.
    EXPECT_EQ(WeekdayNumber("Sunday"), 0);
}

// The list alternates key and value. Keys it does not name keep what they held, so a test that
// needs a known section must delete it first. The bound i + 1 leaves out a last key without a
// value.
void WriteSchedule(const QStringList& pairs) {
    for (int i = 0; i + 1 < pairs.size(); i += 2) SaveSetting(kUpdateScheduleApp, kUpdateScheduleSection, pairs[i], pairs[i + 1]);
}

// The updater: a script that appends a line to a marker file.
QString InstallMarkerUpdater() {
    const QString marker = TestTempDir() + "/updater.ran";
    // The script appends with >>, so each start of the updater leaves a line of its own;
    // overwriting would make two starts look like one.
    WriteFileBytes(TestHome() + "/online.exe", "#!/bin/sh\necho run >> '" + marker.toUtf8() + "'\n");
    // The script can only be started as a program with the execute bit, which a newly written file
    // does not normally have.
    QFile::setPermissions(TestHome() + "/online.exe",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return marker;
}

// Counting line ends means that a line still being written is not counted yet. A marker that does
// not exist must read as empty, since MarkerAppears polls before the updater has created it.
int MarkerLines(const QString& marker) { return int(ReadFileBytes(marker).count('\n')); }

// Runs two windows' timers on a clock from `start` that moves 100 ms with
// each look at it (five ticks of each window a second of that clock), for
// `seconds` seconds of that clock.
int RunTwoWindows(const QDateTime& start, int seconds) {
    // Both timers advance this one counter, so they share a single clock. From 7:04:57, look 30
    // reads 7:05:00.0 and look 49 reads 7:05:01.9: some twenty looks, spread over both windows,
    // fall while the schedule is due.
    int looks = 0;
    auto clock = [&] { return start.addMSecs(100 * qint64(looks++)); };
    ScheduleTimer first, second;
    int fired = 0;
    for (ScheduleTimer* t : {&first, &second}) {
        // This is 20 ms of real time; the simulated clock moves only when it is looked at, so a
        // slow machine makes the test longer but skips no simulated second.
        t->SetInterval(20);
        t->SetClock(clock);
        QObject::connect(t, &ScheduleTimer::fired, [&] { ++fired; });
        // This reads OnTime from the settings, so the caller has to write the schedule before it
        // calls RunTwoWindows.
        t->EnableFromSettings();
        EXPECT_TRUE(t->IsEnabled());
    }
    // The deadline ends a hang only: timers that stopped ticking.
    const bool ran = QTest::qWaitFor([&] { return looks >= seconds * 10; }, kWaitLimitMs);
    // An ASSERT would not compile here, as it returns without a value and this function returns an
    // int. After a failure the timers are still switched off.
    EXPECT_TRUE(ran) << "the two windows' timers looked at the clock " << looks << " times of " << seconds * 10;
    first.SetEnabled(false);
    second.SetEnabled(false);
    return fired;
}

// Waits until the updater, another process, has written its first line to
// `marker`; it is polled every 20 ms, as the file gives no other sign.
bool MarkerAppears(const QString& marker) {
    QElapsedTimer wait;
    wait.start();
    while (MarkerLines(marker) < 1) {
        if (wait.elapsed() > kWaitLimitMs) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(UpdateSchedule, TwoWindowsStartTheUpdaterOnce) {
    const QString marker = InstallMarkerUpdater();
    WriteSchedule({"OnTime", "True", "TimeSel", "True", "TimeSelvalue", "31", "TimeWeek", "False", "TimeTimehour", "07",
                   "TimeTimeminute", "05"});
    // Eight seconds from 7:04:57 cover the whole due time for both windows, yet the count over the
    // two is 1: the first start sets flag_updaterun to -1, which holds back every later tick.
    EXPECT_EQ(RunTwoWindows(At(2025, 1, 31, 7, 4, 57), 8), 1);
    EXPECT_EQ(AppState().flag_updaterun, -1);
    ASSERT_TRUE(MarkerAppears(marker));
    // A second start would write a second line soon after the first; the
    // updater is another process, which tells of nothing it does not do.
    QThread::msleep(200);
    EXPECT_EQ(MarkerLines(marker), 1);

    // The same minute again in this run: no second start.
    EXPECT_EQ(RunTwoWindows(At(2025, 1, 31, 7, 4, 58), 5), 0);
    // Never in April.
    AppState().flag_updaterun = 0;
    // The flag was put back to 0 first, so this zero comes from the calendar and not from an
    // earlier start. It also shows that day 31 is not moved to the last day of a shorter month.
    EXPECT_EQ(RunTwoWindows(At(2025, 4, 30, 7, 4, 58), 5), 0);
    EXPECT_EQ(AppState().flag_updaterun, 0);
}

TEST(UpdateSchedule, WeeklyOnAWednesday) {
    const QString marker = InstallMarkerUpdater();
    WriteSchedule({"OnTime", "True", "TimeSel", "False", "TimeWeek", "True", "TimeWeekvalue", "星期三", "TimeTimehour",
                   "9", "TimeTimeminute", "0"});
    // The day that must not fire comes first. After the Wednesday the flag would be -1, and a zero
    // for Thursday would prove nothing.
    EXPECT_EQ(RunTwoWindows(At(2025, 1, 30, 8, 59, 58), 5), 0);  // a Thursday
    EXPECT_EQ(RunTwoWindows(At(2025, 1, 29, 8, 59, 58), 5), 1);  // a Wednesday
    ASSERT_TRUE(MarkerAppears(marker));
    EXPECT_EQ(MarkerLines(marker), 1);
}

TEST(UpdateSchedule, AMissingUpdaterFiresQuietly) {
    WriteSchedule({"TimeSel", "True", "TimeSelvalue", "1", "TimeTimehour", "0", "TimeTimeminute", "0"});
    ScopedScriptedPrompts prompts;
    // The tick is called directly with a given time, without a timer or an event loop. It returns
    // true and sets the flag even though no updater was put in place by this test.
    EXPECT_TRUE(TimConTime_Timer(At(2025, 3, 1, 0, 0, 0)));
    EXPECT_EQ(AppState().flag_updaterun, -1);
    // Second 1 is still within the due time, so it is the flag that makes this false.
    EXPECT_FALSE(TimConTime_Timer(At(2025, 3, 1, 0, 0, 1)));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(UpdateSchedule, TheTimersFollowOnTime) {
    // Only the exact text "True" switches a timer on; "true" and an empty value leave it off.
    for (const char* onTime : {"True", "False", "", "true"}) {
        SaveSetting(kUpdateScheduleApp, kUpdateScheduleSection, "OnTime", onTime);
        ScheduleTimer t;
        t.EnableFromSettings();
        EXPECT_EQ(t.IsEnabled(), QString(onTime) == "True") << onTime;
    }
}

// The whole section is returned as a sorted map, so a comparison also fails on a key too many and
// does not depend on the order in which the settings are listed.
QMap<QString, QString> Stored() {
    QMap<QString, QString> out;
    for (const auto& p : GetAllSettings(kAppMain, kUpdateScheduleSection)) out[p.first] = p.second;
    return out;
}

TEST(ScheduleDialog, OkChecksFirstThenWritesEverything) {
    struct Case {
        const char* what;
        // The form's fields are mode, weekday, day, hour, minute. Boxes the mode does not use are
        // not checked: the weekly case with day "99" reports only its minute.
        ScheduleForm form;
        // Values out of range are all reported, one message each, but an empty box ends the check:
        // with hour and minute both empty only the hour is named.
        QStringList messages;
        bool closes;
        // After several failures the focus is on the last failing box, here the minute for "32",
        // "x", "100".
        ScheduleBox focus;
    } cases[] = {
        {"hour 24", {"每月", "", "7", "24", "5"}, {"请输入正确的时间，介于0-23之间"}, false, ScheduleBox::Hour},
        {"day 0", {"每月", "", "0", "7", "5"}, {"请输入正确的日期数字，介于1-31之间"}, false, ScheduleBox::Day},
        {"three failures", {"每月", "", "32", "x", "100"},
         {"请输入正确的日期数字，介于1-31之间", "请输入正确的时间，介于0-23之间", "请输入正确的时间，介于0-59之间"}, false,
         ScheduleBox::Minute},
        {"empty day", {"每月", "", "", "7", "5"}, {"请输入日期信息"}, false, ScheduleBox::Day},
        {"empty hour", {"每月", "", "3", "", ""}, {"请输入小时信息"}, false, ScheduleBox::Hour},
        {"weekly empty weekday", {"每周", "", "", "7", "5"}, {"请选择星期"}, false, ScheduleBox::Weekday},
        {"weekly empty minute", {"每周", "星期一", "", "7", ""}, {"请输入分钟信息"}, false, ScheduleBox::Minute},
        {"weekly bad minute", {"每周", "星期一", "99", "7", "60"}, {"请输入正确的时间，介于0-59之间"}, false,
         ScheduleBox::Minute},
        {"unknown mode", {"每天", "", "1", "1", "1"}, {}, false, ScheduleBox::None},
    };
    for (const Case& c : cases) {
        DeleteSetting(kAppMain, kUpdateScheduleSection);
        // These values differ from what an accepted form would store, so even a partial write
        // shows up in the comparison with before.
        WriteSchedule({"OnTime", "False", "TimeSelvalue", "9"});
        const auto before = Stored();
        // An accepted form sets the flag to 0; starting from -1 makes a reset by a refused form
        // visible.
        AppState().flag_updaterun = -1;
        ScopedScriptedPrompts prompts;
        const ScheduleSubmit r = SubmitScheduleForm(c.form);
        EXPECT_EQ(r.closes, c.closes) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        EXPECT_EQ(prompts.messages(), c.messages) << c.what;
        EXPECT_EQ(Stored(), before) << c.what;
        EXPECT_EQ(AppState().flag_updaterun, -1) << c.what;
    }
}

TEST(ScheduleDialog, OkWritesTheScheduleAndSwitchesEveryTimer) {
    // The timers are never handed to SubmitScheduleForm, and yet it switches them: it reaches the
    // timers alive in the process by itself.
    ScheduleTimer a, b;
    AppState().flag_updaterun = -1;
    ScopedScriptedPrompts prompts;
    ScheduleSubmit r = SubmitScheduleForm({"每月", "星期二", "07", "8", "09"});
    EXPECT_TRUE(r.closes);
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Texts are stored as typed, with their leading zeros. The weekday given with a monthly form
    // is not stored, so the map has no TimeWeekvalue; one left over from earlier would fail the
    // comparison.
    QMap<QString, QString> expected{{"OnTime", "True"},       {"TimeSel", "True"},        {"TimeSelvalue", "07"},
                                    {"TimeWeek", "False"},    {"TimeDate", "False"},      {"TimeTimehour", "8"},
                                    {"TimeTime", "False"},    {"TimeTimeminute", "09"}};
    EXPECT_EQ(Stored(), expected);
    // With the flag back at 0 the new schedule can start the updater in this run, even if an
    // earlier one already did.
    EXPECT_EQ(AppState().flag_updaterun, 0);
    EXPECT_TRUE(a.IsEnabled() && b.IsEnabled());

    r = SubmitScheduleForm({"每周", "星期二", "07", "23", "0"});
    EXPECT_TRUE(r.closes);
    expected["TimeSel"] = "False";
    expected["TimeWeek"] = "True";
    expected["TimeWeekvalue"] = "星期二";
    expected["TimeTimehour"] = "23";
    expected["TimeTimeminute"] = "0";
    EXPECT_EQ(Stored(), expected);

    AppState().flag_updaterun = -1;
    // Empty boxes are accepted in this mode, since it uses none of them.
    r = SubmitScheduleForm({"不定时", "", "", "", ""});
    EXPECT_TRUE(r.closes);
    expected["OnTime"] = "False";
    expected["TimeWeek"] = "False";
    EXPECT_EQ(Stored(), expected);  // the day, weekday and times stay as stored
    EXPECT_EQ(AppState().flag_updaterun, 0);
    EXPECT_FALSE(a.IsEnabled() || b.IsEnabled());
    // A window opened later stays off.
    ScheduleTimer later;
    later.EnableFromSettings();
    EXPECT_FALSE(later.IsEnabled());
}

TEST(ScheduleDialog, LoadShowsTheStoredSchedule) {
    struct Case {
        QStringList stored;
        QString mode;
        QStringList messages;
    } cases[] = {
        {{"OnTime", "True", "TimeSel", "True", "TimeSelvalue", "3", "TimeTimehour", "4", "TimeTimeminute", "5"}, "每月", {}},
        {{"OnTime", "True", "TimeSel", "False", "TimeWeek", "True", "TimeWeekvalue", "星期五"}, "每周", {}},
        {{"OnTime", "True", "TimeSel", "False", "TimeWeek", "False"}, "", {"设置错误，请检查你所设置的值"}},
        {{"OnTime", "False", "TimeSel", "True"}, "不定时", {}},
        {{}, "不定时", {}},
    };
    for (const Case& c : cases) {
        // Without this, keys of the case before would remain, and the last case would not see an
        // empty section.
        DeleteSetting(kAppMain, kUpdateScheduleSection);
        WriteSchedule(c.stored);
        ScopedScriptedPrompts prompts;
        // OnTime decides first: when it is "False" or absent the mode is "不定时", even with TimeSel
        // "True". With OnTime on and neither mode flag set, the mode stays empty and one message
        // is given.
        const ScheduleForm f = LoadScheduleSettings();
        EXPECT_EQ(f.mode, c.mode) << c.stored.join(",").toStdString();
        EXPECT_EQ(prompts.messages(), c.messages);
        if (c.mode == "每月") {
            EXPECT_EQ(f.day, "3");
            EXPECT_EQ(f.hour, "4");
            EXPECT_EQ(f.minute, "5");
        }
        if (c.mode == "每周") EXPECT_EQ(f.weekday, "星期五");
    }
    const ScheduleEnables none = ModeEnables("不定时"), monthly = ModeEnables("每月"), weekly = ModeEnables("每周");
    EXPECT_TRUE(none.known && !none.weekday && !none.day && !none.time);
    EXPECT_TRUE(monthly.known && !monthly.weekday && monthly.day && monthly.time);
    EXPECT_TRUE(weekly.known && weekly.weekday && !weekly.day && weekly.time);
    // A mode outside the list is told apart by known, not by its boxes all being disabled, which
    // holds for "不定时" too.
    EXPECT_FALSE(ModeEnables("每年").known);
}

// A box takes one or two ASCII digits within its range: day 1 to 31, hour 0 to 23, minute 0 to 59.
// "007" fails by its length though its value is 7, and the full-width "１" fails although Unicode
// counts it as a digit.
TEST(ScheduleDialog, BoxRules) {
    struct Case {
        QString text;
        bool day, hour, minute;
    } cases[] = {
        {"0", false, true, true},     {"1", true, true, true},     {"07", true, true, true},
        {"23", true, true, true},     {"24", true, false, true},   {"31", true, false, true},
        {"32", false, false, true},   {"59", false, false, true},  {"60", false, false, false},
        {"", false, false, false},    {"007", false, false, false}, {"1a", false, false, false},
        {" 1", false, false, false},  {"-1", false, false, false},  {QStringLiteral("１"), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayBoxPasses(c.text), c.day) << c.text.toStdString();
        EXPECT_EQ(HourBoxPasses(c.text), c.hour) << c.text.toStdString();
        EXPECT_EQ(MinuteBoxPasses(c.text), c.minute) << c.text.toStdString();
    }
}

}  // namespace
