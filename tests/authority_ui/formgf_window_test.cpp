// The authority editor window, offscreen, over a seeded installation:
// opening, the two layouts, grid and tree clicks, the popup, reset, closing.
#include "formgf_test_support.h"
#include "../editor_ui/editor_input_support.h"
#include "ui_input.h"

#include "authority/ui/Formgf.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"
#include "records/iso2709_reader.h"
#include "z_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace {

// Opens authority editors in the main frame, drives them with mouse events, menu calls and direct
// calls into the editor, and reads back the grid, the tree and the strip boxes. The three views
// are compared through GridNode objects: a node is picked by tag, its grid row is looked up from
// it, and a click on either view must make that same node current. Most questions are answered
// from a scripted queue, so an answer has to be queued before the step that asks.
class AuthorityWindow : public authtest::AuthorityWindowTest {
protected:
    // A folded row still counts in the grid's own row numbers but has no index in the view, so an
    // invalid GridIndex means the row is not displayed. Pass grid row numbers here, not view rows.
    static bool RowShown(Formgf& w, int gridRow) {
        return qobject_cast<RecordGridView*>(w.fg3)->GridIndex(gridRow, 0).isValid();
    }
    // The editor sits inside an MDI subwindow, and it is that parent which has to be closed.
    // Events are processed afterwards so that the effects of closing are there when the test
    // looks. Once a close has been accepted, the pointer passed in must not be used again.
    static void Close(QWidget* child) {
        child->parentWidget()->close();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(AuthorityWindow, HandedOverRecordOpensInFullScreenEditing) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "规范编目窗体：1");
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");
    // The item's text names the layout a click would lead to, so "恢复原状" (restore) shows that the
    // window is now in full-screen editing. The strip layout shows "全屏编辑" instead.
    EXPECT_EQ(w->MenuItem("mnufullscreen")->text(), "恢复原状");
    EXPECT_EQ(w->editor->flag_gridedit, -1);
    EXPECT_FALSE(w->tvwdb->isVisible());
    EXPECT_FALSE(w->frame1->isVisible());
    EXPECT_EQ(w->recordGrid().TextMatrix(1, 0), "*");
    EXPECT_EQ(w->recordGrid().TextMatrix(1, 1), "编目字段");
    EXPECT_EQ(w->recordGrid().ColWidth(2), 600);
    // The menus as set up, the hidden ones hidden.
    EXPECT_EQ(w->MenuItem("pop_addzd")->text(), "增加字段(&A)");
    EXPECT_EQ(w->MenuItem("mnuEditInsertWord")->text(), "字段(&A)");
    EXPECT_FALSE(w->MenuItem("mnumodulesave")->isVisible());
    EXPECT_FALSE(w->MenuItem("mnuEditReset")->isVisible());
    EXPECT_TRUE(w->MenuItem("mnuSubmit")->isVisible());
    // The timer belongs to the upload: opening a window sets its interval but must not start it.
    EXPECT_EQ(w->Timer1->interval(), 5000);
    EXPECT_FALSE(w->Timer1->isActive());
    Snap(*w, "authority-fullscreen.png");
}

// The logo sits at the right end of the toolbar, 600 twips from the
// window's right edge, and stays there when the window is made wider.
TEST_F(AuthorityWindow, LogoAtTheRightOfTheToolbar) {
    // Seeded before the window is opened, so that the logo is already there when the toolbar is
    // built.
    SeedLogo(SeedOptions{});
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->pic2);
    EXPECT_EQ(w->pic2->parentWidget(), static_cast<QWidget*>(w->Toolbar1));
    EXPECT_TRUE(w->pic2->isVisible());
    EXPECT_GT(w->pic2->pixmap().toImage().width(), 0);
    for (int width : {TwipsToPixels(9000), TwipsToPixels(12000)}) {
        SCOPED_TRACE(width);
        w->parentWidget()->resize(width, w->parentWidget()->height());
        QApplication::processEvents();
        // The logo is a child of the toolbar, so its own x would be relative to that; mapTo gives
        // it in window coordinates. The distance checked runs from the logo's left edge to the
        // window's right edge. At 15 twips to the pixel, the ratio the splitter test uses, the
        // limits are 29 and 40 + 8 = 48 pixels.
        const int left = w->pic2->mapTo(w, QPoint(0, 0)).x();
        EXPECT_LE(w->width() - left, TwipsToPixels(600) + 8);
        EXPECT_GE(w->width() - left, TwipsToPixels(435));
    }
}

// A CNMARC authority record fetched over Z39.50 from the test union
// catalogue server (demo_gf, GBK) and handed over: the grid shows each field
// with its folded subfield rows, and every row's node is the one its row
// data names.
TEST_F(AuthorityWindow, RecordFetchedFromTheServerOpensWithEveryFieldAndSubfieldRow) {
    using namespace ztest;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
    ZClient z;
    // Attached before connecting, so that the events of the whole exchange are recorded and
    // waitFor can find the answers to the search and the present.
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_gf"),
                         QStringLiteral("鲁迅/1016/111")));
    const Event* found = rec.waitFor(QStringLiteral("SearchResponse"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->i(1), 1);
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PresentResponse")));
    // The parser reports through this result as well as returning a record, so ok() is checked
    // before the record is handed to a window.
    Iso2709ReadResult read;
    auto record = std::make_shared<colfield>(
        ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), 0, CurrentRecord(z), &read));
    ASSERT_TRUE(read.ok());

    Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(record, "cnmarc"));
    QApplication::processEvents();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "规范编目窗体：1");
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");
    EXPECT_EQ(w->MenuItem("mnufullscreen")->text(), "恢复原状");
    const RecordGrid& g = w->recordGrid();
    EXPECT_EQ(g.TextMatrix(1, 0), "*");
    EXPECT_EQ(g.TextMatrix(1, 1), "编目字段");
    // Rows from 2 on: tag, caption, indicators, code, content; subfield rows folded.
    struct Row {
        const char* tag;
        const char* caption;
        const char* indicators;
        const char* code;
        const char* content;
        bool shown;
    };
    // A field row carries the tag and the whole field, and its subfield rows follow with an empty
    // tag. Blank indicators appear as underscores, so " 0" reads "_0". Field 200 with
    // "|a鲁迅|f1881-1936" therefore takes three rows: itself, |a and |f. The control fields 000 and
    // 001 have no subfield rows.
    const Row expected[] = {
        {"000", "头标区", "", "", nullptr, true},
        {"001", "记录标识号", "", "", "CALA01200000001", true},
        {"100", nullptr, "__", "", nullptr, true},
        {"", nullptr, "", "|a", nullptr, false},
        {"200", nullptr, "_0", "", "|a鲁迅|f1881-1936", true},
        {"", "款目要素", "", "|a", "鲁迅", false},
        {"", "年代", "", "|f", "1881-1936", false},
        {"400", nullptr, "_0", "", "|a周树人|f1881-1936", true},
        {"", nullptr, "", "|a", "周树人", false},
        {"", nullptr, "", "|f", "1881-1936", false},
        {"810", nullptr, "__", "", "|a中国大百科全书", true},
        {"", nullptr, "", "|a", "中国大百科全书", false},
    };
    // Two rows come before the record's first field, so the 12 expected rows make 14 in all,
    // numbered 2 to 13 here.
    ASSERT_EQ(g.Rows(), 2 + int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const Row& e = expected[i];
        const int r = 2 + i;
        SCOPED_TRACE(r);
        EXPECT_EQ(g.TextMatrix(r, 2), e.tag);
        if (e.caption) EXPECT_EQ(g.TextMatrix(r, 1), e.caption);
        EXPECT_EQ(g.TextMatrix(r, 3), e.indicators);
        EXPECT_EQ(g.TextMatrix(r, 4), e.code);
        if (e.content) EXPECT_EQ(g.TextMatrix(r, 5), e.content);
        // Height 0 marks a folded row; an unfolded one has some other value, which may be -1, so
        // the test is for "not 0" rather than "greater than 0".
        EXPECT_EQ(g.RowHeight(r) != 0, e.shown);
        // The row's node: key "u" + its row data, found back at this row.
        const int n = g.RowData(r);
        ASSERT_GT(n, 1);
        GridNode* node = g.NodeByKey(QStringLiteral("u%1").arg(n));
        ASSERT_TRUE(node);
        EXPECT_EQ(g.FindNodeRow(node->Key()), r);
    }
}

TEST_F(AuthorityWindow, StripLayoutFollowsGridAndTreeClicks) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    EXPECT_EQ(w->MenuItem("mnufullscreen")->text(), "全屏编辑");
    EXPECT_TRUE(w->tvwdb->isVisible());
    EXPECT_TRUE(w->frame1->isVisible());
    EXPECT_EQ(w->recordGrid().ColWidth(2), 500);

    // A click on the 200 row fills the strip.
    GridNode* f200 = FieldNode(*w, "200");
    // The row is looked up from the node rather than written as a number, since it depends on how
    // many fields and subfields come before 200. Its subfields follow directly: $a at r200 + 1 and
    // $f at r200 + 2.
    const int r200 = w->recordGrid().FindNodeRow(f200->Key());
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r200, 2));
    QApplication::processEvents();
    EXPECT_EQ(w->maskedbox1->text(), "200");
    EXPECT_EQ(w->maskedbox2->text(), " 0");
    EXPECT_EQ(w->Label1->text(), "指示符1:UN 指示符2:01");
    EXPECT_EQ(w->rtx1->toPlainText(), "|a鲁迅|f1881-1936");
    EXPECT_EQ(w->recordGrid().node_current, f200);

    // A double-click unfolds $a and $f, another folds them.
    QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r200, 2));
    QApplication::processEvents();
    // -1 is the height of an unfolded row and 0 that of a folded one. The grid's height and the
    // view's index are both checked, since the model and the display have to agree.
    EXPECT_EQ(w->recordGrid().RowHeight(r200 + 1), -1);
    EXPECT_TRUE(RowShown(*w, r200 + 2));
    QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r200, 2));
    QApplication::processEvents();
    EXPECT_EQ(w->recordGrid().RowHeight(r200 + 1), 0);
    EXPECT_FALSE(RowShown(*w, r200 + 2));

    // Clicking the $f node shows that row only.
    w->tvwdb->expandAll();
    // The children stand in record order, so for "|a鲁迅|f1881-1936" index 0 is $a and index 1 is
    // $f. The field was folded again above, so selecting $f must bring out its own row and leave
    // $a folded.
    GridNode* f = f200->children.at(1);
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f));
    QApplication::processEvents();
    EXPECT_EQ(w->recordGrid().node_current, f);
    EXPECT_TRUE(RowShown(*w, r200 + 2));
    EXPECT_FALSE(RowShown(*w, r200 + 1));
    EXPECT_EQ(w->maskedbox2->text(), "|f");
    EXPECT_EQ(w->Label3->text(), "子字段");
    // Adding a field is not offered while a subfield is selected; the popup's item follows the
    // same rule in full-screen editing.
    EXPECT_FALSE(w->MenuItem("mnuEditInsertWord")->isEnabled());

    // Unfold 200 for the picture.
    w->editor->editing().tvwdb_NodeClick(f200);
    w->editor->events().DblClick();
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r200, 2));
    Snap(*w, "authority-strip.png");
}

TEST_F(AuthorityWindow, SplitterIsClampedAndPopupFollowsTheSelection) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    // 200 is below the least width of the tree pane, so it is raised to 1300 twips; 1300 / 15
    // gives 86 pixels in whole numbers.
    w->SizeControls(200);
    EXPECT_EQ(w->splitter->sizes().value(0), 1300 / 15);

    // A right-click on the tree's root shows no menu.
    bool shown = false;
    // Queued before ShowPopup, because an open menu may hold the event loop and nothing after the
    // call would run until it closed. When no menu comes, the processEvents below lets this timer
    // run out, so it cannot close the menu of the second half.
    QTimer::singleShot(0, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            shown = true;
            p->close();
        }
    });
    w->editor->editing().tvwdb_NodeClick(w->recordGrid().Root());
    w->ShowPopup(w->editor->TreeMouseUp(2), QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(shown);

    // On a subfield row in full-screen editing: add field off, edit shown.
    w->mnufullscreen_Click();
    GridNode* a = FieldNode(*w, "200")->children.front();
    w->editor->editing().tvwdb_NodeClick(a);
    QTimer::singleShot(50, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            shown = true;
            p->close();
        }
    });
    w->ShowPopup(w->editor->GridMouseUp(2), QPoint(10, 10));
    // Checked without processing events first: the timer must already have found and closed the
    // menu while ShowPopup was running.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w->MenuItem("pop_addzd")->isEnabled());
    EXPECT_TRUE(w->MenuItem("pop_edit")->isVisible());
}

TEST_F(AuthorityWindow, ResetAsksAndShowsTheRecordAsHandedOver) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    AuthorityEditor& e = *w->editor;
    // Stands in for typing in the grid: with 400 as the current node and the grid in its editing
    // state, the edit text "410" is committed as the new tag. The field is renamed, not added, so
    // after the reset 410 must be gone and 400 back.
    e.editing().tvwdb_NodeClick(FieldNode(*w, "400"));
    e.flag_gridedit = -1;
    e.grid().EditText = "410";
    e.CommitTypedTag();
    ASSERT_TRUE(FieldNode(*w, "410"));
    prompts.answer(vbCancel);
    w->mnuEditReset_Click();
    EXPECT_TRUE(FieldNode(*w, "410"));
    prompts.answer(vbOK);
    w->mnuEditReset_Click();
    EXPECT_FALSE(FieldNode(*w, "410"));
    EXPECT_TRUE(FieldNode(*w, "400"));
    EXPECT_EQ(prompts.messages(), QStringList({"所有改动将丢失,是否继续?", "所有改动将丢失,是否继续?"}));
}

TEST_F(AuthorityWindow, ClosingAsksAndCancelKeeps) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    // The answers are used in the order queued: the first close is cancelled and the window stays,
    // the second is confirmed.
    prompts.answer(vbCancel).answer(vbOK);
    Close(w);
    EXPECT_TRUE(AuthorityEditorWindowAt(1));
    Close(w);
    EXPECT_FALSE(AuthorityEditorWindowAt(1));
    // -1 marks window number 1 as free again, the same value it has when no editor was opened.
    EXPECT_EQ(AppState().flag_gfwinfree.value(1), -1);
    EXPECT_EQ(prompts.messages(), QStringList({"是否要关闭窗口?", "是否要关闭窗口?"}));
}

TEST_F(AuthorityWindow, NewRecordFromTheDefaultTemplateOrNone) {
    // No default template: the chooser asks; Cancel opens nothing.
    DeleteSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule");
    ScopedScriptedPrompts prompts;
    prompts.answerCancel();
    EditorOpenRequest request;
    request.newAuthorityRecord = true;
    // Cancelling the chooser must give a null window and leave number 1 free, so that the next
    // open can take it.
    EXPECT_FALSE(OpenAuthorityEditorWindow(request));
    EXPECT_EQ(AppState().flag_gfwinfree.value(1), -1);

    prompts.answerText(AppState().str_apppath + "module/cnbk.cml");
    Formgf* w = OpenAuthorityEditorWindow(request);
    ASSERT_TRUE(w);
    QStringList tags;
    for (GridNode* n : w->recordGrid().Root()->children) tags << n->Tag;
    EXPECT_EQ(tags, QStringList({"000", "100", "152", "200", "400", "801", "810"}));
    // The next close still asks.
    prompts.answer(vbCancel);
    Close(w);
    EXPECT_TRUE(AuthorityEditorWindowAt(1));
    // The chooser's question is not among the messages, so the closing question comes first
    // although the chooser was shown twice before it.
    EXPECT_EQ(prompts.messages().value(0), "是否要关闭窗口?");
}

TEST_F(AuthorityWindow, ExitClosesThisWindowUnaskedAndTheOthersAsk) {
    Formgf* a1 = OpenLuXun();
    Formgf* a2 = OpenLuXun();
    ASSERT_TRUE(a1 && a2);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);  // the other window's question: keep the program
    // Exit closes a1 without a question and then tries the rest. The Cancel queued above is used
    // up by a2, which keeps both that window and the main frame open. a1 is not to be used after
    // this call.
    a1->mnuExit_Click();
    QApplication::processEvents();
    EXPECT_FALSE(AuthorityEditorWindowAt(1));
    EXPECT_TRUE(AuthorityEditorWindowAt(2));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(prompts.messages().value(0), "是否要关闭窗口?");
    EXPECT_EQ(prompts.messages().count("是否要关闭窗口?"), 1);
    // That window's next close still asks.
    prompts.clear();
    prompts.answer(vbCancel);
    Close(a2);
    EXPECT_EQ(prompts.messages(), QStringList({"是否要关闭窗口?"}));
    EXPECT_TRUE(AuthorityEditorWindowAt(2));
}

TEST_F(AuthorityWindow, GridReportsScrolling) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    auto* grid = qobject_cast<RecordGridControl*>(w->fg3);
    ASSERT_TRUE(grid);
    int scrolls = 0;
    QObject::connect(grid, &RecordGridControl::Scroll, [&] { ++scrolls; });
    // Made small enough that the rows do not fit. Without a scroll range, scrollToBottom would
    // move nothing and no signal would come, hence the check on the scroll bar's maximum.
    w->parentWidget()->resize(500, 260);
    QApplication::processEvents();
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(scrolls, 0);
}

// The 窗口 menu opened from the menu bar, again and again: each open window
// is listed once.
TEST_F(AuthorityWindow, TheWindowMenuListsEachWindowOnceHoweverOftenItOpens) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    QMenu* windowMenu = w->Menu("mnuWindow");
    ASSERT_TRUE(windowMenu);
    const QString title = w->parentWidget()->windowTitle();
    for (int opening = 1; opening <= 4; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(edinput::OpenMenu(*frame, windowMenu));
        // An entry has some text and a space before the window's title, so entries are matched by
        // their ending. Entries left over from an earlier opening would push the count above 1 on
        // the second round.
        int listed = 0;
        for (QAction* a : windowMenu->actions())
            if (a->text().endsWith(QLatin1Char(' ') + title)) ++listed;
        EXPECT_EQ(listed, 1);
        // Closes the menu so that the next round really opens it again, which is when a repeated
        // entry could appear.
        PressKey(windowMenu, Qt::Key_Escape);
        QApplication::processEvents();
    }
}

namespace {

// The pixels of a shown label drawn in pure blue.
int BluePixels(QLabel& label) {
    const QImage image = label.grab().toImage();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The limits keep to strong blue: (0, 0, 255) counts, while black text, a white ground
            // and a pale edge pixel such as (128, 128, 255) do not. Thin strokes thus give fewer
            // pixels than they cover, and callers compare with a low figure such as 10.
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 90 && c.green() < 90) ++blue;
        }
    return blue;
}

}  // namespace

// The strip layout: the captions "字段" and "指示符" are drawn in blue, and
// "子字段" too once a subfield node is clicked; the boxes' texts are not.
TEST_F(AuthorityWindow, TheStripCaptionsAreBlue) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnuedit"), "恢复原状"));
    GridNode* f200 = FieldNode(*w, "200");
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f200));
    QApplication::processEvents();
    // Label3 is shared by both kinds of node: "指示符" for a field and "子字段" for a subfield. The text
    // is asserted before the colour, so that the blue pixels counted belong to the caption meant.
    ASSERT_EQ(w->Label3->text(), "指示符");
    EXPECT_GT(BluePixels(*w->Label2), 10);
    EXPECT_GT(BluePixels(*w->Label3), 10);
    EXPECT_GT(w->Label2->font().pointSizeF(), w->maskedbox1->font().pointSizeF());
    w->tvwdb->expandAll();
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f200->children.front()));
    QApplication::processEvents();
    ASSERT_EQ(w->Label3->text(), "子字段");
    EXPECT_GT(BluePixels(*w->Label3), 10);
    EXPECT_EQ(BluePixels(*w->Label1), 0);
}
