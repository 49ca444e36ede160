// A leader copied in one editor window and pasted in another: a record
// holds one leader, so the paste is refused as for any field the rules say
// a record holds once, wherever the leader was copied (another window,
// another format) and whichever row is current -- the leader's own row
// too.  The window's record, grid and saved file keep their one leader.
// Real clicks and keys on two shown editor windows.
#include "tp_test_support.h"

#include "../editor_ui/editor_input_support.h"
#include "editor/field_clipboard.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QToolBar>
#include <QTreeView>

using namespace tptest;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A MARC 21 book record: leader, number, physical description (repeatable)
// and fixed data, title and subject.
colfield Marc21Book() {
    colfield r;
    const QString us = "usmarc";
    r.marctype = us;
    r.append("000", "", "cam a a", us, "nothing");
    r.append("001", "", "ocm00012345", us, "nothing");
    r.append("007", "", "ta", us, "nothing");
    r.append("008", "", "850101s1985    nyu           000 0 eng d", us, "nothing");
    r.append("245", "10", "|aThe leader /|cby A. Writer.", us, "nothing");
    r.append("650", " 0", "|aCataloging.", us, "nothing");
    return r;
}

class LeaderPaste : public EditorFrameFixture {
protected:
    void SetUp() override {
        EditorFrameFixture::SetUp();
        if (HasFatalFailure()) return;
        ResetEditorClipboard();
        frame->resize(1280, 900);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    void TearDown() override {
        EditorFrameFixture::TearDown();
        ResetEditorClipboard();
    }

    // Brings the window to the front, as a click on its title does.
    static void Front(Formbm& w) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
        ASSERT_TRUE(sub && sub->mdiArea());
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
    }
    static int RowOfTag(Formbm& w, const QString& tag) {
        const RecordGrid& g = w.state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag) return r;
        return -1;
    }
    static void ClickCell(Formbm& w, int row, int col) {
        RecordGridControl* g = w.GridControl();
        ASSERT_TRUE(g && row > 0);
        const QModelIndex i = g->GridIndex(row, col);
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
        QApplication::processEvents();
    }
    static void ClickTreeLine(Formbm& w, const QString& line) {
        ASSERT_TRUE(ClickItemByText(*w.tvwdb, line)) << line.toStdString();
        QApplication::processEvents();
    }
    // A right click on the tree's line, then a click on the item `caption`
    // of the popup it shows; false when the popup had no such item enabled
    // (it is closed then).
    static bool ChooseFromTreePopup(Formbm& w, const QString& line, const QString& caption) {
        QPoint at;
        if (!ItemPoint(*w.tvwdb, line, &at)) return false;
        QWidget* port = w.tvwdb->viewport();
        QTest::mouseClick(port, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
        QApplication::sendEvent(port, &menu);
        QApplication::processEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return false;
        for (QAction* a : popup->actions())
            if (a->text() == caption && a->isVisible() && a->isEnabled()) {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                QApplication::processEvents();
                return true;
            }
        popup->close();
        return false;
    }
    static QStringList Leaders(const colfield& r) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == "000") out << QString::number(i) + ":" + r.Item(i).content;
        return out;
    }
    // Types `text` at the end of the leader row's content.
    static void TypeAtEndOfLeader(Formbm& w, const QString& text) {
        const int row = RowOfTag(w, "000");
        ClickCell(w, row, 5);
        QWidget* editor = w.GridControl()->EditorWidget();
        ASSERT_TRUE(editor) << "no editor over the leader's content";
        PressKey(editor, Qt::Key_End);
        QTest::keyClicks(editor, text);
        PressKey(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // yaz-marcdump's lines for a record file in UTF-8.
    static QStringList Dump(const QString& path) {
        QProcess p;
        p.start("yaz-marcdump", {"-f", "utf-8", "-t", "utf-8", path});
        if (!p.waitForFinished(kWaitLimitMs)) return {};
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    ScopedScriptedPrompts prompts;
};

}  // namespace

// Two MARC 21 windows on one record; the first switched to a CNMARC
// template; the second's leader, typed longer, copied and pasted at the
// first's leader.
TEST_F(LeaderPaste, ALeaderPastedInAWindowOfAnotherFormatIsRefusedAndTheFileHoldsOneLeader) {
    Formbm* one = Open(Marc21Book(), "usmarc");
    Formbm* two = Open(Marc21Book(), "usmarc");
    ASSERT_TRUE(one && two && one != two);

    // Window 2: "x" typed at the end of the leader.
    Front(*two);
    TypeAtEndOfLeader(*two, "x");
    ASSERT_EQ(Leaders(two->state.Mcolfield_allRecord), QStringList{"1:cam a ax"});

    // Window 1: 模板 › 切换模板 to the Chinese book template.
    Front(*one);
    prompts.answer(vbOK);  // "所有改动将丢失,是否继续?", when it is asked
    ChooserDriver chooser(ChooseAndOk("中文", "图书(BK)"));
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, one->mnumoduleedit, "切换模板(&C)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.shown == 1 && one->state.Ms_marcstring == "cnmarc"; }, kWaitLimitMs));
    const QStringList templateLeader = Leaders(one->state.Mcolfield_allRecord);
    ASSERT_EQ(templateLeader.size(), 1);
    ASSERT_TRUE(templateLeader[0].startsWith("1:")) << templateLeader[0].toStdString();
    ASSERT_NE(RowOfTag(*one, "106"), -1) << "the template has a 106";
    prompts.clear();

    // Window 2: the leader row, then a tree line's popup › 复制.
    Front(*two);
    ClickCell(*two, RowOfTag(*two, "000"), 1);
    ASSERT_TRUE(ChooseFromTreePopup(*two, "245", "复制(&C)"));
    ASSERT_EQ(EditorClipboard().str_cliptag, "000");
    ASSERT_EQ(EditorClipboard().str_clipcontent, "cam a ax");

    // Window 1: the tree's 000, then 106's popup › 粘贴.
    Front(*one);
    ClickTreeLine(*one, "000");
    ASSERT_EQ(one->state.grid.node_current->Tag, "000");
    ASSERT_TRUE(ChooseFromTreePopup(*one, "106", "粘贴(&P)"));
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复字段"});
    EXPECT_EQ(Leaders(one->state.Mcolfield_allRecord), templateLeader);
    const int leaderRow = RowOfTag(*one, "000");
    EXPECT_EQ(leaderRow, 2);
    EXPECT_EQ("1:" + one->state.grid.TextMatrix(leaderRow, 5), templateLeader[0]);
    int leaderRows = 0;
    for (int r = 2; r < one->state.grid.Rows(); ++r) leaderRows += one->state.grid.TextMatrix(r, 2) == "000";
    EXPECT_EQ(leaderRows, 1);

    // 保存: the file holds one leader, the template's, and no field 000.
    prompts.clear();
    const QString path = AppState().str_apppath + "temp/leader.csf";
    prompts.answerText(path).answer(vbOK);
    QAction* save = one->ToolButton("save");
    ASSERT_TRUE(save);
    QWidget* key = nullptr;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if ((key = bar->widgetForAction(save)) && key->isVisible()) break;
    ASSERT_TRUE(key && key->isVisible());
    QTest::mouseClick(key, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(prompts.messages(), QStringList{"保存到" + path});
    const QStringList dump = Dump(path);
    ASSERT_GT(dump.size(), 3) << dump.join('\n').toStdString();
    // The leader line: /05-09 and /17-18 are the template's.
    const QString kept = templateLeader[0].mid(2);
    EXPECT_EQ(dump[0].mid(5, 5) + dump[0].mid(17, 2), kept) << dump[0].toStdString();
    for (const QString& line : dump) EXPECT_FALSE(line.startsWith("000")) << line.toStdString();
}

// A field the rules give a record once (the leader, 001) pasted at the row
// of that field, in the window it was copied in or another: the record
// keeps its one; a repeatable field (007) pasted so goes in.
TEST_F(LeaderPaste, AFieldARecordHoldsOnceIsRefusedAtItsOwnRowInEveryWindow) {
    Formbm* one = Open(Marc21Book(), "usmarc");
    Formbm* two = Open(Marc21Book(), "usmarc");
    ASSERT_TRUE(one && two && one != two);
    const struct {
        const char* tag;
        bool sameWindow;
        const char* refusal;  // empty: pasted
    } cases[] = {
        {"000", true, "不能添加重复字段"},
        {"000", false, "不能添加重复字段"},
        {"001", false, "不能添加重复字段"},
        {"007", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.sameWindow ? " in its own window" : " in the other window"));
        Formbm* into = c.sameWindow ? two : one;
        const QStringList before = FieldTexts(into->state.Mcolfield_allRecord);
        // Copied with the grid's popup on the field's row in window 2.
        Front(*two);
        ClickCell(*two, RowOfTag(*two, c.tag), 1);
        ASSERT_TRUE(ChooseFromTreePopup(*two, "245", "复制(&C)"));
        ASSERT_EQ(EditorClipboard().str_cliptag, c.tag);
        // Pasted with the field's own row current.
        Front(*into);
        ClickTreeLine(*into, c.tag);
        ASSERT_EQ(into->state.grid.node_current->Tag, c.tag);
        prompts.clear();
        ASSERT_TRUE(ChooseFromTreePopup(*into, "650", "粘贴(&P)"));
        const QStringList after = FieldTexts(into->state.Mcolfield_allRecord);
        if (*c.refusal) {
            EXPECT_EQ(prompts.messages(), QStringList{c.refusal});
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
            EXPECT_EQ(after.filter(QRegularExpression("^" + QString(c.tag))).size(), 2) << after.join('/').toStdString();
            EXPECT_EQ(after.size(), before.size() + 1);
        }
    }
}
