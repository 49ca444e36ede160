// The search window's modes: menus and toolbar by mode, the load step's
// hand-over flags and missing display columns, the window's own commands
// (select all, colour legend, sort switch, display settings, close).
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "records/iso2709_writer.h"
#include "search_window_widgets.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace swtest;

// Seeds three display columns, numbered from "1", which the load step counts into n_dispcols, so a
// window opened after this reports 3. A test must call it before Open: with no columns saved, the
// load stops with a message box instead of setting up the window.
void SeedColumns() {
    SaveSetting(kAppMain, "lstcustomdisplay", "1", "题名");
    SaveSetting(kAppMain, "lstcustomdisplay", "2", "责任者");
    SaveSetting(kAppMain, "lstcustomdisplay", "3", "出版日期");
}

// A window as its opener makes it: the winstate and the mode set before the
// load step.
std::unique_ptr<frmqueryresult> Open(const QString& winstate, int localmode = 0, int localedit = 0) {
    auto w = std::make_unique<frmqueryresult>();
    w->winstate = winstate;
    w->flag_localwin = localmode;
    w->flag_ownrecords = localedit;
    // The flags above must already be in place here. True is expected even when the load finds no
    // display columns, since the test of that case opens its windows through this helper too.
    EXPECT_TRUE(w->SetTag(QStringLiteral("2")));
    w->show();
    // Delivers the pending show and layout events, so that callers can read visibility and sizes
    // at once.
    QApplication::processEvents();
    return w;
}

// Reads the action's own visible flag, which does not depend on its menu being open, so menu items
// can be checked without popping anything up.
bool Shown(QAction* a) { return a->isVisible(); }

}  // namespace

TEST(SearchWindowModes, RemoteAndLocalWindowsShowTheirOwnMenus) {
    SeedColumns();
    auto remote = Open(QStringLiteral("select"));
    EXPECT_EQ(remote->mnuSession->title(), "连接");
    EXPECT_EQ(remote->mnuQueryBuilder->text(), "新建查询");
    EXPECT_EQ(remote->mnuSearch->text(), "重新查询");
    EXPECT_EQ(remote->mnuNextBatch->text(), "取下一批数据");
    EXPECT_EQ(remote->mnuDisconnect->text(), "关闭所有连接");
    EXPECT_EQ(remote->mnuOnlineUpdate->text(), "在线升级");
    for (QAction* a : {remote->mnuselecthost, remote->mnuhistory, remote->mnuExport, remote->mnuDisconnect,
                       remote->mnuconnect, remote->mnuQuery->menuAction()})
        EXPECT_TRUE(Shown(a)) << a->objectName().toStdString();
    for (QAction* a : {remote->mnudeletedata, remote->mnushow, remote->mnuPrintSetup, remote->mnufee})
        EXPECT_FALSE(Shown(a)) << a->objectName().toStdString();
    // The colour key belongs to local windows: it is disabled here and enabled in the local window
    // further down.
    EXPECT_FALSE(remote->Button("colorexp")->isEnabled());
    EXPECT_EQ(remote->StatusImageFile(), "ravozo.ico");
    // Nothing to search or connect again before a connection is up.
    for (const char* key : {"connect", "query", "search"}) EXPECT_FALSE(remote->Button(key)->isEnabled()) << key;
    EXPECT_FALSE(remote->mnuQueryBuilder->isEnabled());
    // The lookup's own buttons stay out of sight.
    for (const char* key : {"newgf", "gfok", "gfcancel"}) EXPECT_FALSE(remote->Button(key)->isVisible()) << key;
    // 登录远程服务器 is no menu item a user sees, but its key shows and works.
    EXPECT_FALSE(remote->mnulogremote->isVisible());
    EXPECT_TRUE(remote->Button("login")->isVisible());
    EXPECT_TRUE(remote->Button("login")->isEnabled());
    EXPECT_EQ(remote->n_dispcols(), 3);
    EXPECT_EQ(remote->n_connections(), 1);

    // The mode flags use -1 for on and 0 for off, so this is a local window with the own-records
    // flag on.
    auto local = Open(QStringLiteral("select"), -1, -1);
    EXPECT_EQ(local->flag_localwin, -1);
    EXPECT_EQ(local->flag_ownrecords, -1);
    for (QAction* a : {local->mnuQuery->menuAction(), local->mnuDisconnect, local->mnuconnect})
        EXPECT_FALSE(Shown(a)) << a->objectName().toStdString();
    for (QAction* a : {local->mnudeletedata, local->mnushow, local->mnuFile->menuAction()})
        EXPECT_TRUE(Shown(a)) << a->objectName().toStdString();
    EXPECT_EQ(local->mnudeletedata->text(), "删除记录");
    EXPECT_EQ(local->mnushow->text(), "对比记录");
    EXPECT_TRUE(local->Button("colorexp")->isEnabled());
}

TEST(SearchWindowModes, AuthorityLookupMenus) {
    // The lookup reads its columns from its own gf_tree key. Only one is saved there and none
    // under the main key, so the count of 1 at the end shows which key was used.
    SaveSetting(kAppMain + "\\gf_tree", "lstcustomdisplay", "1", "标目");
    auto w = Open(QStringLiteral("gf_default1"));
    EXPECT_EQ(w->mnuSession->title(), "编辑记录");
    EXPECT_EQ(w->mnuNew->text(), "新建");
    EXPECT_EQ(w->mnuClose->text(), "确认");
    EXPECT_EQ(w->mnuCloseAll->text(), "取消");
    EXPECT_TRUE(Shown(w->mnuCloseAll));
    EXPECT_TRUE(w->mnuCloseAll->isEnabled());
    for (QAction* a : {w->mnuFile->menuAction(), w->mnuOption->menuAction(), w->mnuselecthost, w->mnuDisconnect})
        EXPECT_FALSE(Shown(a)) << a->objectName().toStdString();
    for (QAction* a : {w->mnuQuery->menuAction(), w->mnuPrint, w->mnuClose}) EXPECT_TRUE(Shown(a));
    EXPECT_EQ(w->n_dispcols(), 1);
}

TEST(SearchWindowModes, MissingDisplayColumnsStopTheLoadWithTheMessage) {
    // Has to exist before Open, because the message comes up while the window is loading. No
    // SeedColumns call here: the test depends on the settings holding no display columns.
    ScopedScriptedPrompts prompts;
    auto w = Open(QStringLiteral("select"), 0, -1);
    EXPECT_EQ(prompts.messages(), QStringList{"注册表为空，请运行注册表生成程序"});
    // Both counts stay at 0, where a completed load with the three seeded columns gives 3 columns
    // and 1 connection.
    EXPECT_EQ(w->n_dispcols(), 0);
    EXPECT_EQ(w->n_connections(), 0);
    // The mode its opener gave it stands all the same.
    EXPECT_EQ(w->flag_ownrecords, -1);
    // Search window 1, opened at start-up, says it the same way.
    auto first = Open(QString());
    // The list of messages accumulates over both windows, hence the same text twice: once from
    // each load.
    EXPECT_EQ(prompts.messages(), (QStringList{"注册表为空，请运行注册表生成程序", "注册表为空，请运行注册表生成程序"}));
    EXPECT_EQ(first->n_dispcols(), 0);
}

TEST(SearchWindowModes, SelectAllMarksAndClearsEveryRow) {
    SeedColumns();
    SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
    auto w = Open(QStringLiteral("select"));
    w->SetupRecordGrid(true);
    colfield record;
    record.append("200", "1 ", "|a书", "cnmarc", "nothing");
    // One record is delivered three times; duplicates are not merged, so each copy gets a row of
    // its own.
    const PresentedRecord delivered{WriteIso2709Record("GBK", "cnmarc", record), "demo_cn", 0};
    // Fatal on failure, because the checks below read rows 1 to 3.
    ASSERT_EQ(w->rows().ListPresentedRecords(3, {delivered, delivered, delivered}, {0, "GBK", false}), 3);
    const int marker = w->rows().MarkerColumn();
    QAction* select = w->Button("select");
    EXPECT_EQ(select->toolTip(), "全选");
    // The same action marks and clears in turn, and its tooltip names what the next click will do,
    // so it flips after each trigger.
    select->trigger();
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(w->rows().Text(row, marker), "*") << row;
    EXPECT_EQ(w->rows().MarkedRows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(select->toolTip(), "取消选择");
    select->trigger();
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(w->rows().Text(row, marker), "") << row;
    EXPECT_EQ(select->toolTip(), "全选");

    // A browse list is no list of records: nothing is marked.
    w->session().flag_scanmode = -1;
    w->session().flag_scanrecords = 0;
    select->trigger();
    EXPECT_EQ(w->rows().Text(1, marker), "");
    EXPECT_EQ(select->toolTip(), "全选");
}

TEST(SearchWindowModes, ColourLegendShowsAndTheTimerHidesIt) {
    SeedColumns();
    const struct {
        int own;
        const char* text;
    } cases[] = {
        {-1, "白色     可以编辑兰色     正在编辑绿色     编辑完成红色     正在校对黄色     校对完成黑色     重新编辑"},
        {0, "白色     可以校对兰色     正在校对绿色     校对完成"},
    };
    for (const auto& c : cases) {
        auto w = Open(QStringLiteral("select"), -1, c.own);
        // Shortened to 30 ms to keep the wait brief. Setting the interval of a running QTimer also
        // starts a new period.
        LegendTimer(*w)->setInterval(30);
        w->Toolbar1_ButtonClick("colorexp");
        // Checked straight after the click, before the wait below runs the event loop in which the
        // timer can fire.
        EXPECT_TRUE(Legend(*w)->isVisible());
        EXPECT_EQ(LegendText(*w)->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Legend(*w)->isVisible(); }, kWaitLimitMs));  // the legend's timer
    }
    // In a remote window the key does nothing.
    auto remote = Open(QStringLiteral("select"));
    remote->Toolbar1_ButtonClick("colorexp");
    EXPECT_FALSE(Legend(*remote)->isVisible());
}

// The legend key does not restart the legend's timer: the legend goes at
// the timer's next tick, wherever that falls.
TEST(SearchWindowModes, TheLegendKeyLeavesTheTimersTickWhereItWas) {
    SeedColumns();
    auto w = Open(QStringLiteral("select"), -1, -1);
    // Starts a fresh period of 10 s, long enough that the legend cannot be hidden again before the
    // checks below.
    LegendTimer(*w)->setInterval(10000);
    ASSERT_TRUE(LegendTimer(*w)->isActive());
    // Some of the interval goes by, so that a restart would show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LegendTimer(*w)->remainingTime() < 9800; }, kWaitLimitMs));
    // At most 9799 here. A restart by the key would put the remaining time back near 10000, and
    // the comparison at the end would fail.
    const int before = LegendTimer(*w)->remainingTime();
    w->Toolbar1_ButtonClick("colorexp");
    EXPECT_TRUE(Legend(*w)->isVisible());
    EXPECT_TRUE(LegendTimer(*w)->isActive());
    EXPECT_LE(LegendTimer(*w)->remainingTime(), before);
}

TEST(SearchWindowModes, SortSwitchIsHiddenAndSaysItsState) {
    SeedColumns();
    auto w = Open(QStringLiteral("select"));
    EXPECT_FALSE(w->mnusort->isVisible());
    EXPECT_FALSE(w->mnusort->isEnabled());
    EXPECT_EQ(w->flag_sort, 0);
    ScopedScriptedPrompts prompts;
    // The handler is called directly: the action is disabled, and trigger() on a disabled QAction
    // does nothing.
    w->mnusort_Click();
    EXPECT_EQ(w->flag_sort, -1);
    EXPECT_TRUE(w->mnusort->isChecked());
    w->mnusort_Click();
    EXPECT_EQ(w->flag_sort, 0);
    EXPECT_FALSE(w->mnusort->isChecked());
    EXPECT_EQ(prompts.messages(), (QStringList{"排序打开", "排序关闭"}));
}

TEST(SearchWindowModes, CloseAsksAndCancelKeepsTheWindow) {
    SeedColumns();
    auto w = Open(QStringLiteral("select"));
    ScopedScriptedPrompts prompts;
    // The answer is queued before the trigger, since the question is asked and answered inside it.
    prompts.answer(vbCancel);
    w->mnuClose->trigger();
    EXPECT_FALSE(w->Unloaded());
    // Fatal on failure, as asked()[0] is read next.
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].text, "是否关闭本窗体");
    EXPECT_EQ(prompts.asked()[0].title, "提示");
    prompts.answer(vbOK);
    w->mnuClose->trigger();
    // The window object is still owned by w after closing, so its state can be read here.
    EXPECT_TRUE(w->Unloaded());
}

TEST(SearchWindowModes, SplittersKeepBothPanesAtLeast1500Twips) {
    SeedColumns();
    auto w = Open(QStringLiteral("select"));
    w->resize(1000, 700);
    QApplication::processEvents();
    // 15 twips to the pixel: 1500 / 15 = 100 pixels.
    const int margin = 1500 / 15;
    // Asks for a divider at the far left; the first pane must still keep its 100 pixels, give or
    // take one.
    w->SizeControls(0);
    EXPECT_GE(Splitter(*w, "Image1")->sizes().at(0), margin - 1);
    // Far beyond the right edge, so the second pane is the one squeezed. The bound allows for two
    // handle widths: with a 5 pixel handle it is 100 - 10 = 90.
    w->SizeControls(1000000);
    EXPECT_GE(Splitter(*w, "Image1")->sizes().at(1), margin - 2 * Splitter(*w, "Image1")->handleWidth());
    // The other splitter gets a negative position, which must be held at the same minimum.
    w->SizeControl1(-50);
    EXPECT_GE(Splitter(*w, "Image2")->sizes().at(0), margin - 1);
    w->SizeControl1(1000000);
    EXPECT_GE(Splitter(*w, "Image2")->sizes().at(1), margin - 2 * Splitter(*w, "Image2")->handleWidth());
    // Never smaller than 12800 x 4000 twips.
    w->resize(100, 100);
    QApplication::processEvents();
    // Integer division: at least 853 pixels wide and, below, 266 high, although 100 x 100 was
    // asked for.
    EXPECT_GE(w->width(), 12800 / 15);
    EXPECT_GE(w->height(), 4000 / 15);
}

// The print key shows a printer, not the save image its neighbours use.
TEST(SearchWindowModes, PrintKeyShowsItsOwnImage) {
    SeedColumns();
    auto w = Open(QStringLiteral("select"));
    QAction* print = w->Button("print");
    ASSERT_TRUE(print);
    EXPECT_EQ(print->toolTip(), "打印记录");
    // A missing icon would give an empty image, which also differs from the save image, and the
    // last check would pass for the wrong reason.
    ASSERT_FALSE(print->icon().isNull());
    const QImage shown = print->icon().pixmap(16, 16).toImage();
    const QImage save = w->style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(16, 16).toImage();
    // Both are brought to one pixel format first, since images in different formats can compare
    // unequal even when they look the same.
    EXPECT_NE(shown.convertToFormat(QImage::Format_ARGB32), save.convertToFormat(QImage::Format_ARGB32));
}
