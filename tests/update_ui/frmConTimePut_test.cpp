// The schedule dialog with its real widgets: load, mode changes, the box
// checks as the user meets them, OK and its picture.
#include "update/ui/frmConTimePut.h"
#include "ui_input.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Takes a flat list in which each key is followed by its value: "TimeTimehour", "7" saves 7 under
// TimeTimehour. The bound i + 1 skips a last key that has no value, so an odd list never reads
// past its end.
void Store(const QStringList& pairs) {
    for (int i = 0; i + 1 < pairs.size(); i += 2) SaveSetting(kUpdateScheduleApp, kUpdateScheduleSection, pairs[i], pairs[i + 1]);
}

// Copies the section into a map ordered by key, so two snapshots compare equal whatever order the
// settings are listed in.
QMap<QString, QString> Stored() {
    QMap<QString, QString> out;
    for (const auto& p : GetAllSettings(kAppMain, kUpdateScheduleSection)) out[p.first] = p.second;
    return out;
}

class ScheduleDialogUi : public ::testing::Test {
protected:
    // The font is set before a test body builds its dialog, and only where it is installed;
    // elsewhere the default font stays.
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
    }
    void TearDown() override { QApplication::setFont(m_font); }
    // Initialised when the fixture is constructed, which is before SetUp, so it holds the font
    // that TearDown has to put back.
    QFont m_font = QApplication::font();
};

TEST_F(ScheduleDialogUi, LoadAndModes) {
    // TimeSel True with TimeWeek False selects 每月. The weekday is stored as well, to show that its
    // box is filled even while that mode keeps it disabled.
    Store({"OnTime", "True", "TimeSel", "True", "TimeSelvalue", "31", "TimeWeek", "False", "TimeWeekvalue", "星期三",
           "TimeTimehour", "7", "TimeTimeminute", "5"});
    ScopedScriptedPrompts prompts;
    frmConTimePut d;
    EXPECT_EQ(d.windowTitle(), "设置定时升级");
    EXPECT_EQ(d.lblcaption->text(), "联机编目客户端软件定时升级设置");
    EXPECT_EQ(d.lblsel->text(), "定时方式:");
    EXPECT_EQ(d.cmdcancel->text(), "取消(&C)");
    EXPECT_EQ(d.cbosel->count(), 3);
    EXPECT_EQ(d.cboweek->count(), 7);
    EXPECT_EQ(d.cbosel->currentText(), "每月");
    EXPECT_EQ(d.cboweek->currentText(), "星期三");
    EXPECT_EQ(d.txtdate->text(), "31");
    EXPECT_EQ(d.txthour->text(), "7");
    EXPECT_EQ(d.txtminute->text(), "5");
    EXPECT_FALSE(d.cboweek->isEnabled());
    EXPECT_TRUE(d.txtdate->isEnabled() && d.spindate->isEnabled() && d.txthour->isEnabled());
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Index 0 is 不定时, 1 is 每月 and 2 is by weekday. The monthly step comes last because the check
    // after the loop needs the day box enabled to see that unknown text leaves it so.
    struct Step {
        int index;
        bool week, date, time;
    } steps[] = {{2, true, false, true}, {0, false, false, false}, {1, false, true, true}};
    for (const Step& s : steps) {
        d.cbosel->setCurrentIndex(s.index);
        // The handler is called directly, so the step does not depend on whether setting the index
        // from code triggers it.
        d.cbosel_Click();
        EXPECT_EQ(d.cboweek->isEnabled(), s.week) << s.index;
        EXPECT_EQ(d.txtdate->isEnabled(), s.date) << s.index;
        EXPECT_EQ(d.spindate->isEnabled(), s.date) << s.index;
        EXPECT_EQ(d.txthour->isEnabled(), s.time) << s.index;
        EXPECT_EQ(d.txtminute->isEnabled(), s.time) << s.index;
        EXPECT_EQ(d.spinminute->isEnabled(), s.time) << s.index;
    }
    // Any other text in the mode box changes nothing.
    d.cbosel->setEditText("每年");
    d.cbosel_Click();
    EXPECT_TRUE(d.txtdate->isEnabled());
}

TEST_F(ScheduleDialogUi, OkWithHour24WritesNothing) {
    Store({"OnTime", "False", "TimeSelvalue", "3", "TimeTimehour", "4", "TimeTimeminute", "5"});
    // Taken before the dialog exists, so a write during loading would show up as well as one made
    // by the refused OK.
    const auto before = Stored();
    ScopedScriptedPrompts prompts;
    frmConTimePut d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, kWaitLimitMs));  // the load step runs as the dialog shows
    // Switched off at load: the boxes show the stored values, disabled.
    EXPECT_EQ(d.cbosel->currentText(), "不定时");
    EXPECT_FALSE(d.txthour->isEnabled());
    EXPECT_EQ(d.txtdate->text(), "3");
    // Monthly mode turns the time boxes on. With day 3 and minute 5 in range, the hour is the only
    // value OK can object to.
    d.cbosel->setCurrentIndex(1);
    d.cbosel_Click();
    d.txthour->setText("24");
    QTest::mouseClick(d.cmdsubmit, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList{"请输入正确的时间，介于0-23之间"});
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.txthour->selectedText(), "24");

    d.txthour->setText("23");
    // A value other than 0 beforehand, so that the 0 found after OK must have been set by the
    // accepted dialog.
    AppState().flag_updaterun = -1;
    QTest::mouseClick(d.cmdsubmit, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Stored().value("TimeTimehour"), "23");
    EXPECT_EQ(Stored().value("OnTime"), "True");
    EXPECT_EQ(AppState().flag_updaterun, 0);
}

TEST_F(ScheduleDialogUi, TheBoxesAreCheckedAsTheUserGoes) {
    Store({"OnTime", "True", "TimeSel", "True", "TimeSelvalue", "1", "TimeTimehour", "1", "TimeTimeminute", "1"});
    ScopedScriptedPrompts prompts;
    frmConTimePut d;
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, kWaitLimitMs));  // the focus checks below need the active window
    // Clearing the minute box says so at once.
    d.txtminute->clear();
    EXPECT_EQ(prompts.messages(), QStringList{"请输入正确的时间，介于0-59之间"});
    // Leaving the hour box with 24 in it.
    d.txthour->setFocus();
    // Selecting first makes the typed 24 replace the stored 1 instead of joining it.
    d.txthour->selectAll();
    QTest::keyClicks(d.txthour, "24");
    PressKey(d.txthour, Qt::Key_Tab);
    EXPECT_EQ(prompts.messages().value(1), "请输入正确的时间，介于0-23之间");
    EXPECT_TRUE(d.txthour->hasFocus());
    // Leaving the day box empty: the selection starts at its second character.
    d.txthour->setText("5");
    // The hour is valid again before the focus moves; a 24 left there would raise another message
    // and shift the positions checked below.
    d.txtdate->setFocus();
    d.txtdate->clear();
    PressKey(d.txtdate, Qt::Key_Tab);
    EXPECT_EQ(prompts.messages().value(2), "请输入正确的日期数字，介于1-31之间");
    EXPECT_EQ(prompts.messages().size(), 3);
    // The spin buttons step within their range.
    d.txthour->setText("23");
    // 23 is the top of the range, so stepping up neither wraps to 0 nor goes past it.
    d.spinhour->up->click();
    EXPECT_EQ(d.txthour->text(), "23");
    d.spinhour->down->click();
    EXPECT_EQ(d.txthour->text(), "22");
    d.txtdate->setText("");
    d.spindate->up->click();
    EXPECT_EQ(d.txtdate->text(), "1");
    // The minute box has been empty since it was cleared above, and stepping down from empty gives
    // 0, not a negative number.
    d.spinminute->down->click();
    EXPECT_EQ(d.txtminute->text(), "0");
    // Still three: neither the spin steps nor emptying the day box from code added a message.
    EXPECT_EQ(prompts.messages().size(), 3);
    // Cancel writes nothing.
    const auto before = Stored();
    // The boxes now hold hour 22 and minute 0 against a stored 1 and 1, so a write on cancel would
    // change the snapshot.
    QTest::mouseClick(d.cmdcancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Stored(), before);
}

TEST_F(ScheduleDialogUi, Picture) {
    Store({"OnTime", "True", "TimeSel", "False", "TimeWeek", "True", "TimeWeekvalue", "星期三", "TimeTimehour", "7",
           "TimeTimeminute", "5"});
    ScopedScriptedPrompts prompts;
    frmConTimePut d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, kWaitLimitMs));  // drawn before it is grabbed
    QApplication::processEvents();
    const QImage image = d.grab().toImage();
    QSet<QRgb> colours;
    // Every second pixel in each direction is enough to tell a drawn dialog from a blank one: a
    // 400 by 300 image gives 30000 samples, and a flat fill would yield a single colour.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    // An unset or empty variable sends the picture to the test's temporary folder. Saving returns
    // false when the file cannot be written, which fails the test.
    ASSERT_TRUE(image.save(QDir(dir.isEmpty() ? TestTempDir() : dir).filePath("update-frmConTimePut.png")));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace
