// The frame's child windows under a real window manager, as a cataloguer
// works with them maximized: the windows an editor opens (新建查询, the
// authority lookup of Ctrl+L, a new authority record from the lookup's 新建)
// and the local-records window of 查看临时库记录 fill the client area and
// leave the others maximized; 层叠 keeps every window inside the frame; the
// frame's close box answered 取消 keeps every window; every way a lookup
// ends gives the editor back, with no closed window left in 窗口.  These run
// on a desktop of their own (the suite name's "OnDesktop", see
// tests/CMakeLists.txt); offscreen they are skipped.
#include "../editoraids_ui/aids_window_fixture.h"
#include "../search/z_test_support.h"
#include "app/install_commands.h"
#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "ui_input.h"
#include "menu_input.h"
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "search_window_widgets.h"
#include "wait_limits.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QCloseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using celltest::FieldSpec;

// How long the window manager may take to answer on a busy machine.
constexpr int kWindowManagerMs = kWaitLimitMs;

const std::initializer_list<FieldSpec> kHongloumeng = {
    {"001", "", "CAL 012005000001"},
    {"200", "1 ", "|a红楼梦|f曹雪芹, 高鹗著"},
    {"701", " 0", "|a曹雪芹|f约1715-约1763|4著"},
    {"701", " 0", "|a高鹗|4续"},
};

QString WithoutAccelerator(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return text.remove(QLatin1Char('&'));
}

QMdiSubWindow* SubOf(QWidget* child) { return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr; }

class FrameWindowsOnDesktop : public EditorAidsFixture {
protected:
    void SetUp() override {
        EditorAidsFixture::SetUp();
        RegisterWindowCommands();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on a desktop with a window manager (ctest -L desktop)";
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWindowManagerMs));
        ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
        SaveSetting(kAppMain, "Hosts\\UnionGF", "port", QString::number(server.port()));
    }
    void TearDown() override {
        UnregisterWindowCommands();
        EditorAidsFixture::TearDown();
    }

    QMdiArea* Area() const { return frame->mdiArea(); }

    // The window manager's close of the frame (its close box): a close
    // event to the frame's native window.
    void CloseBox() {
        QCloseEvent close;
        QApplication::sendEvent(frame->windowHandle(), &close);
    }

    // Whether `child` is maximized and fills the client area.
    bool Fills(QWidget* child) const {
        QMdiSubWindow* sub = SubOf(child);
        return sub && sub->isVisible() && sub->isMaximized() && sub->geometry() == Area()->viewport()->rect();
    }
    ::testing::AssertionResult WaitUntilFills(QWidget* child) const {
        if (QTest::qWaitFor([&] { return Fills(child); }, kWindowManagerMs)) return ::testing::AssertionSuccess();
        QMdiSubWindow* sub = SubOf(child);
        if (!sub) return ::testing::AssertionFailure() << "no sub-window";
        const QRect g = sub->geometry(), c = Area()->viewport()->rect();
        return ::testing::AssertionFailure()
               << qPrintable(child->windowTitle()) << ": maximized " << sub->isMaximized() << ", " << g.x() << ","
               << g.y() << " " << g.width() << "x" << g.height() << " in a client area of " << c.width() << "x"
               << c.height();
    }

    // A click on the menu of the frame's menu bar titled `menu`, then on its
    // item `item` (captions compared without their accelerators).
    bool ClickMenuItem(const QString& menu, const QString& item) {
        QMenuBar* bar = frame->menuBar();
        QAction* title = nullptr;
        for (QAction* a : bar->actions())
            if (a->menu() && WithoutAccelerator(a->menu()->title()) == menu) title = a;
        if (!title) return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu* m = title->menu();
        if (!QTest::qWaitFor([&] { return m->isVisible(); }, kWindowManagerMs)) return false;
        for (QAction* a : m->actions()) {
            // A window list entry reads "&N caption".
            const QString text = WithoutAccelerator(a->text());
            if (a->isVisible() && (text == item || (a->isCheckable() && text.section(QLatin1Char(' '), 1) == item))) {
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
                QApplication::processEvents();
                return true;
            }
        }
        m->close();
        return false;
    }

    // A click on the toolbar key `key` of a search window.
    static bool ClickKey(frmqueryresult& s, const char* key) {
        QAction* a = s.Button(QLatin1String(key));
        if (!a) return false;
        for (QToolBar* bar : s.findChildren<QToolBar*>()) {
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // Ctrl+L on the first 701's $a; the lookup window, once it lists rows.
    frmqueryresult* LookUp() {
        ClickCell(Row("701", "|a"), 2);
        PressKey(C(), Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        frmqueryresult* found = nullptr;
        for (const auto& s : frame->frm_querywin)
            if (s && s->IsLoaded() && s->winstate.startsWith("gf_default")) found = s;
        if (!found) return nullptr;
        QPointer<frmqueryresult> s = found;
        if (!QTest::qWaitFor([&] { return !s || (s->rows().RowCount() == 1 && s->n_currecord > 0); }, kWaitLimitMs)) return nullptr;
        return s;
    }

    // The captions 窗口 lists.
    QStringList WindowList() {
        QMenu menu;
        frame->FillWindowList(&menu);
        QStringList out;
        for (QAction* a : menu.actions()) out << a->text().section(QLatin1Char(' '), 1);
        return out;
    }

    // The editor is given back: enabled, the active window, maximized over
    // the client area; no window of the lookup is left in 窗口.
    void ExpectEditorGivenBack(const QPointer<frmqueryresult>& lookup) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lookup || !lookup->IsLoaded(); }, kWindowManagerMs));
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Area()->currentSubWindow() == SubOf(w); }, kWindowManagerMs));
        EXPECT_TRUE(WaitUntilFills(w));
        for (const QString& caption : WindowList()) {
            EXPECT_FALSE(caption.startsWith(QStringLiteral("规范查找窗体"))) << caption.toStdString();
            EXPECT_FALSE(caption.startsWith(QStringLiteral("规范编目窗体"))) << caption.toStdString();
        }
        // The editor's menus are its own and take clicks: 窗口 opens.
        EXPECT_TRUE(ClickMenuItem(QStringLiteral("窗口"), QStringLiteral("层叠")));
    }

    ChineseFont font;
    ztest::TestServer server;
};

TEST_F(FrameWindowsOnDesktop, WindowsOpenedFromAMaximizedEditorFillTheClientArea) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ASSERT_TRUE(WaitUntilFills(w));

    // 文件 › 新建查询: a search window, maximized like the editor.
    const int before = Area()->subWindowList().size();
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("文件"), QStringLiteral("新建查询")));
    ASSERT_EQ(Area()->subWindowList().size(), before + 1);
    auto* search = qobject_cast<frmqueryresult*>(Area()->currentSubWindow()->widget());
    ASSERT_TRUE(search);
    EXPECT_TRUE(WaitUntilFills(search));
    Snap(*frame, "frame-newquery-maximized.png");

    // 查看临时库记录 from that window (the user holds a record in the local
    // database): the local-records window likewise.
    RequireLocalDatabase()->Execute(
        "insert into table_marc (recordid, editid, editstatus, marctype, language) values (1, ?, 0, 'cnmarc', 'GBK')",
        {QString::number(AppState().n_userid)});
    ASSERT_TRUE(ClickKey(*search, "edit"));
    auto* local = qobject_cast<frmqueryresult*>(Area()->currentSubWindow()->widget());
    ASSERT_TRUE(local);
    EXPECT_NE(local, search);
    EXPECT_EQ(local->flag_localwin, -1);
    EXPECT_TRUE(WaitUntilFills(local));

    // Back to the editor through 窗口: it fills the frame as before.
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
    EXPECT_TRUE(WaitUntilFills(w));
    // The search window restores to the size it chose, at the top left.
    EXPECT_EQ(SubOf(search)->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GE(SubOf(search)->width(), frmqueryresult::MinimumWindowSize().width());
    EXPECT_LT(SubOf(search)->width(), Area()->viewport()->width());
}

TEST_F(FrameWindowsOnDesktop, TheLookupAndItsNewAuthorityWindowFillTheClientArea) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ASSERT_TRUE(WaitUntilFills(w));
    const QRect searchOneRestored = SubOf(frame->frm_querywin[1])->geometry();
    QPointer<frmqueryresult> s = LookUp();
    ASSERT_TRUE(s) << prompts.messages().join('|').toStdString();
    EXPECT_TRUE(WaitUntilFills(s));
    Snap(*frame, "frame-lookup-maximized.png");

    // 新建: the authority window, maximized too.
    ASSERT_TRUE(ClickKey(*s, "newgf"));
    auto* gf = qobject_cast<Formgf*>(Area()->currentSubWindow()->widget());
    ASSERT_TRUE(gf);
    EXPECT_TRUE(WaitUntilFills(gf));
    // The other windows kept their place.
    EXPECT_EQ(SubOf(frame->frm_querywin[1])->geometry(), searchOneRestored);
}

TEST_F(FrameWindowsOnDesktop, CascadeKeepsEveryWindowInsideTheFrame) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("文件"), QStringLiteral("新建查询")));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
    ASSERT_TRUE(WaitUntilFills(w));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), QStringLiteral("层叠")));
    const QRect client = Area()->viewport()->rect();
    const QList<QMdiSubWindow*> windows = Area()->subWindowList();
    ASSERT_GE(windows.size(), 3);
    QSet<int> tops;
    for (QMdiSubWindow* sub : windows) {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_TRUE(client.contains(sub->geometry())) << sub->x() << "," << sub->y() << " " << sub->width() << "x"
                                                      << sub->height();
        EXPECT_GE(sub->height(), client.height() / 2);
        tops << sub->y();
    }
    EXPECT_EQ(tops.size(), windows.size());  // stacked, each title bar in sight
    EXPECT_EQ(Area()->currentSubWindow(), SubOf(w));
    Snap(*frame, "frame-cascade.png");
}

TEST_F(FrameWindowsOnDesktop, FrameCloseBoxAnsweredCancelKeepsEveryWindow) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("文件"), QStringLiteral("新建查询")));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
    const QStringList windows = WindowList();
    ASSERT_EQ(windows.size(), 3);
    // The window manager's close of the frame; the editor asks, 取消.
    prompts.answer(vbCancel);
    CloseBox();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{Message(32)});
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(WindowList(), windows);
    for (QMdiSubWindow* sub : Area()->subWindowList()) {
        auto* child = qobject_cast<MdiChildForm*>(sub->widget());
        ASSERT_TRUE(child);
        EXPECT_TRUE(child->IsLoaded()) << child->windowTitle().toStdString();
        EXPECT_TRUE(sub->isVisible()) << child->windowTitle().toStdString();
    }
    // The editor's closing question is asked again next time, and OK ends
    // the program.
    EXPECT_EQ(w->state.flag_closing, 0);
    prompts.clear();
    prompts.answer(vbOK);
    CloseBox();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{Message(32)});
    EXPECT_TRUE(ProgramEndRequested());
}

// The four ends of a lookup: 确认, 取消, 新建 and the new window closed, the
// lookup window closed.
TEST_F(FrameWindowsOnDesktop, EveryEndOfALookupGivesTheEditorBack) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ASSERT_TRUE(WaitUntilFills(w));
    for (const char* end : {"确认", "取消", "新建, the authority window closed", "the lookup window closed"}) {
        SCOPED_TRACE(end);
        QPointer<frmqueryresult> s = LookUp();
        ASSERT_TRUE(s) << prompts.messages().join('|').toStdString();
        EXPECT_FALSE(w->isEnabled());
        const QString which = QString::fromUtf8(end);
        if (which == QStringLiteral("确认")) {
            ASSERT_TRUE(ClickMenuItem(QStringLiteral("编辑记录"), QStringLiteral("确认")));
        } else if (which == QStringLiteral("取消")) {
            ASSERT_TRUE(ClickKey(*s, "gfcancel"));
        } else if (which.startsWith(QStringLiteral("新建"))) {
            ASSERT_TRUE(ClickKey(*s, "newgf"));
            QPointer<Formgf> gf = qobject_cast<Formgf*>(Area()->currentSubWindow()->widget());
            ASSERT_TRUE(gf);
            // Picked from 窗口, the waiting editor comes forward like any
            // window; its menus wait with it and the frame's stand in, whose
            // 窗体 brings the lookup back.
            ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Area()->currentSubWindow() == SubOf(w); }, kWindowManagerMs));
            ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗体"), s->windowTitle()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Area()->currentSubWindow() == SubOf(s); }, kWindowManagerMs))
                << Area()->currentSubWindow()->windowTitle().toStdString();
            // The authority window's close box; its question answered OK.
            prompts.answer(vbOK);
            SubOf(gf)->close();
        } else {
            SubOf(s)->close();
        }
        QApplication::processEvents();
        ExpectEditorGivenBack(s);
        // Maximized again for the next lookup.
        if (QMdiSubWindow* sub = SubOf(w); !sub->isMaximized()) sub->showMaximized();
        ASSERT_TRUE(WaitUntilFills(w));
        prompts.clear();
    }
}

// The window a command opens or asks about is the one in front, with real
// message boxes answered by a click: "是否下载记录？" › 是 in the lookup
// opens the authority record in front of the lookup, and closing it brings
// the lookup back; while the lookup waits,
// 窗口 › the editor brings the editor forward, and 退出 asks the editor's
// "所有改动将丢失,是否继续?" with the editor in front.
class LookupFrontWindowOnDesktop : public FrameWindowsOnDesktop {
protected:
    void SetUp() override {
        FrameWindowsOnDesktop::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        previous = SetPrompts(&qt);
    }
    void TearDown() override {
        if (previous) SetPrompts(previous);
        FrameWindowsOnDesktop::TearDown();
    }
    // Answers the next message box with the button captioned `button`,
    // once it is the active window; records its text and the frame's front
    // window at that moment.
    void AnswerBox(const QString& button) {
        AnswerModal<QMessageBox>([this, button](QMessageBox& box) { Answer(box, button); });
    }
    // Answers `box`, shown, in that way.
    void Answer(QMessageBox& box, const QString& button) {
        (void)QTest::qWaitForWindowActive(&box, kWindowManagerMs);
        QApplication::processEvents();
        asked << box.text();
        QMdiSubWindow* sub = Area()->currentSubWindow();
        frontWhenAsked << (sub ? sub->widget()->windowTitle() : QString());
        bool clicked = false;
        for (QAbstractButton* b : box.buttons())
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                clicked = true;
            }
        EXPECT_TRUE(clicked) << "no button " << button.toStdString() << " on \"" << box.text().toStdString() << "\"";
    }
    // An edit not saved: the 200's title changed.
    void EditWithoutSaving() {
        colfield& working = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= working.count(); ++i)
            if (working.Item(i).id == QLatin1String("200")) working.Item(i).content = QStringLiteral("|a石头记");
    }
    // The caption of the frame's front window once `child` is in front, or
    // when the deadline ends the wait.
    QString FrontOnceIs(QWidget* child) {
        (void)QTest::qWaitFor([&] { return Area()->currentSubWindow() == SubOf(child); }, kWindowManagerMs);
        QApplication::processEvents();
        QMdiSubWindow* sub = Area()->currentSubWindow();
        return sub ? sub->widget()->windowTitle() : QString();
    }

    QtPrompts qt;
    UserPrompts* previous = nullptr;
    QStringList asked;
    QStringList frontWhenAsked;
};

TEST_F(LookupFrontWindowOnDesktop, TheAuthorityRecordOpenedFromTheLookupIsInFront) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp();
    ASSERT_TRUE(s);
    ASSERT_TRUE(WaitUntilFills(s));
    AnswerBox(QStringLiteral("是(&Y)"));
    swtest::ClickCell(*s, 1, 1, Qt::LeftButton, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->frm_gfwin.isEmpty() && frame->frm_gfwin.back(); }, kWindowManagerMs));
    QPointer<Formgf> gf;
    for (const auto& g : frame->frm_gfwin)
        if (g && g->IsLoaded()) gf = g;
    ASSERT_TRUE(gf);
    EXPECT_EQ(asked, QStringList{QStringLiteral("是否下载记录？")});
    EXPECT_EQ(FrontOnceIs(gf), gf->windowTitle());
    // The lookup still waits for the editor's heading.
    EXPECT_TRUE(s && s->IsLoaded());
    EXPECT_FALSE(w->isEnabled());

    // Closing the authority record (its question answered 确定) gives the
    // front back to the lookup it came from, not to the first window made.
    AnswerBox(QStringLiteral("确定"));
    SubOf(gf)->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gf || !gf->IsLoaded(); }, kWindowManagerMs));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(FrontOnceIs(s), s->windowTitle());
}

TEST_F(LookupFrontWindowOnDesktop, TheWaitingEditorIsReachedThroughTheWindowMenuAndAskedAboutInFront) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    EditWithoutSaving();
    QPointer<frmqueryresult> s = LookUp();
    ASSERT_TRUE(s);
    ASSERT_EQ(FrontOnceIs(s), s->windowTitle());

    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
    EXPECT_EQ(FrontOnceIs(w), w->windowTitle());

    // The waiting editor's menus wait with it: the frame's 窗体 stands in.
    // The lookup's 退出: the editor's question, over the editor; 取消 keeps
    // the program.
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗体"), s->windowTitle()));
    ASSERT_EQ(FrontOnceIs(s), s->windowTitle());
    AnswerBox(QStringLiteral("取消"));
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuExit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, kWindowManagerMs));
    EXPECT_EQ(asked, QStringList{Message(35)});
    ASSERT_EQ(frontWhenAsked.size(), 1);
    EXPECT_EQ(frontWhenAsked[0], w->windowTitle());
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_TRUE(s && s->IsLoaded());
}

// The cataloguer's steps: an editor with an unsaved edit, Ctrl+L on 701, the
// found row double clicked and 是 (authority window 1), its 文件 › 原编
// (authority window 2), 窗口 › the editor, 窗体 › authority window 2, then
// its 文件 › 退出(E), each question answered 确定: each question stands over
// the window it is about.  Before, closing authority window 2 made the
// waiting editor the active window for a moment, and the frame's hand-over
// of that activation to the lookup came while the editor's question was
// open: "所有改动将丢失,是否继续?" stood over the lookup, with its menus.
TEST_F(LookupFrontWindowOnDesktop, EveryExitQuestionStandsOverTheWindowItIsAbout) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    EditWithoutSaving();
    QPointer<frmqueryresult> s = LookUp();
    ASSERT_TRUE(s);
    AnswerBox(QStringLiteral("是(&Y)"));
    swtest::ClickCell(*s, 1, 1, Qt::LeftButton, true);
    auto loadedAuthorityWindows = [&] {
        QList<QPointer<Formgf>> out;
        for (const auto& g : frame->frm_gfwin)
            if (g && g->IsLoaded()) out << g;
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAuthorityWindows().size() == 1; }, kWindowManagerMs));
    QPointer<Formgf> first = loadedAuthorityWindows().first();
    ASSERT_EQ(FrontOnceIs(first), first->windowTitle());
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("文件"), QStringLiteral("原编")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAuthorityWindows().size() == 2; }, kWindowManagerMs));
    QPointer<Formgf> second = loadedAuthorityWindows().last();
    ASSERT_NE(first, second);
    ASSERT_EQ(FrontOnceIs(second), second->windowTitle());

    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗口"), w->windowTitle()));
    ASSERT_EQ(FrontOnceIs(w), w->windowTitle());
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("窗体"), second->windowTitle()));
    ASSERT_EQ(FrontOnceIs(second), second->windowTitle());

    // Every question answered 确定 (Answer).
    asked.clear();
    frontWhenAsked.clear();
    ModalAnswer answers(QString(), [this](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_TRUE(box) << dialog.metaObject()->className();
        Answer(*box, QStringLiteral("确定"));
    });
    const QString editorCaption = w->windowTitle(), firstCaption = first->windowTitle();
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("文件"), QStringLiteral("退出")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProgramEndRequested(); }, kWindowManagerMs))
        << asked.join('|').toStdString();
    EXPECT_EQ(asked, (QStringList{Message(35), Message(32)}));
    EXPECT_EQ(frontWhenAsked, (QStringList{editorCaption, firstCaption}));
}

}  // namespace
