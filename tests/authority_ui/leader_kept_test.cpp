// The leader pseudo-field of an authority record stays whatever the
// cataloguer does to its row: Ctrl+D and the popup's cut, each reached by
// real input on the shown window, leave it in record, grid and tree, so the
// record never goes out with a leader the writer made up.
#include "formgf_test_support.h"

#include "editor/subfield_text.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>

namespace {

class AuthorityLeader : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
};

}  // namespace

TEST_F(AuthorityLeader, CtrlDAndCutLeaveTheLeader) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    const std::string before = RecordTags(*w);
    ASSERT_EQ(before.substr(0, 4), "000,");
    const QString leader = w->editor->col_record.Item(1).content;
    const int row = w->recordGrid().FindNodeRow(FieldNode(*w, "000")->Key());

    // Ctrl+D on the leader's row.
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, row, 2));
    QApplication::processEvents();
    ASSERT_EQ(w->recordGrid().node_current, FieldNode(*w, "000"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && w->isAncestorOf(focus)) << FocusedName();
    PressKey(focus, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(RecordTags(*w), before);
    EXPECT_EQ(TreeTags(*w), before);

    // The popup's cut on the leader's row.
    const QString chosen = ChooseFromGridPopup(*w, CellCentre(*w, row, 2), "剪切(&T)");
    EXPECT_EQ(chosen, "剪切(&T)") << "the popup offered the cut";
    EXPECT_EQ(RecordTags(*w), before) << "cut with " << chosen.toStdString();
    EXPECT_EQ(TreeTags(*w), before);
    EXPECT_EQ(w->editor->col_record.Item(1).id, "000");
    EXPECT_EQ(w->editor->col_record.Item(1).content, leader);
}

// Ctrl+D while a row inserted by Ctrl+A still waits for its tag: the
// waiting row goes and nothing else, as in the bibliographic editor; rows,
// tree and record stay in step.
TEST_F(AuthorityLeader, CtrlDTakesAWaitingInsertedRowAndNothingElse) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    const std::string before = RecordTags(*w);
    RecordGrid& g = w->recordGrid();
    const int r400 = g.FindNodeRow(FieldNode(*w, "400")->Key());
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r400, 2));
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    const int rows = g.Rows();
    PressKey(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+A inserted a row";
    ASSERT_EQ(g.Rows(), rows + 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && w->isAncestorOf(focus)) << FocusedName();
    PressKey(focus, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(RecordTags(*w), before);
    EXPECT_EQ(TreeTags(*w), before);
    EXPECT_EQ(w->editor->flag_newrow, 0);
    EXPECT_EQ(g.Rows(), rows);
    EXPECT_EQ(size_t(g.Rows()), g.Nodes().size() + 1) << "every row shows a node";
}

// The leader row of full-screen editing and the strip's content box, "c8a"
// typed after the leader's seven positions, then Enter: refused, saying
// why, and the record keeps its leader; the leader typed over with five
// positions is kept with the other two blank.  The row, the record and
// what a save writes and reads back hold the same leader.  ("c8a" showed in
// the row and the record while the saved leader held "450 " there.)
TEST_F(AuthorityLeader, TheLeaderRowShowsWhatTheSavedLeaderHolds) {
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "strip" : "full-screen editing");
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "nx  a  ", "cnmarc", "nothing");
        rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
        ASSERT_TRUE(w);
        QApplication::processEvents();
        if (strip) w->mnufullscreen_Click();
        QApplication::processEvents();
        RecordGrid& g = w->recordGrid();
        const int row = g.FindNodeRow(FieldNode(*w, "000")->Key());
        ShownBoxes boxes;
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, row, strip ? 2 : 5));
        QApplication::processEvents();
        QWidget* box = strip ? static_cast<QWidget*>(w->rtx1) : static_cast<QWidget*>(w->txt1);
        if (strip) QTest::mouseClick(w->rtx1->viewport(), Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus()) << FocusedName();
        PressKey(box, Qt::Key_End);
        TypeText(box, QStringLiteral("c8a"));
        PressKey(box, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{kLeaderTooLong});
        EXPECT_EQ(w->editor->col_record.Item(1).content, "nx  a  ");

        // Typed over: five positions.  The box that closed left the
        // offscreen platform with no active window: the frame is made
        // active again, as the window manager does.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        ASSERT_TRUE(box->hasFocus()) << FocusedName();
        PressKey(box, Qt::Key_Home);
        PressKey(box, Qt::Key_End, Qt::ShiftModifier);
        TypeText(box, QStringLiteral("cx  b"));
        PressKey(box, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{kLeaderTooLong});
        const colfield& record = w->editor->col_record;
        EXPECT_EQ(record.Item(1).content, "cx  b  ");
        EXPECT_EQ(g.TextMatrix(row, 5), record.Item(1).content);
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), record, &written);
        ASSERT_TRUE(written.ok) << written.errorText.toStdString();
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), 0, bytes, &read);
        ASSERT_TRUE(read.whole()) << read.errorText.toStdString();
        EXPECT_EQ(back.Item(1).content, record.Item(1).content);
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// Full-screen editing, the leader's content clicked and a leader too long
// for what the record keeps typed at its end (or pasted over it with a line
// break in it); then a right click on the text editor, whose own menu's
// "Select All" is chosen, and Enter.  The commit refuses the text, saying
// why, the record keeps its leader and the editor keeps the text for its
// correction.  Before, the right press went through the editor to the grid
// under it, which took the focus: Enter there drew the cell anew over the
// typing, nothing stored and nothing said.
TEST_F(AuthorityLeader, ALeaderTooLongIsRefusedAfterTheEditorsOwnMenu) {
    struct Case {
        const char* marc;
        const char* leader;
        const char* typed;   // typed at the end of the leader
        const char* pasted;  // else pasted over the whole leader
        const char* message;
    } cases[] = {
        {"cnmarc", "nx  a  ", "a", nullptr, "头标区只保存7个字符（头标05-09、17、18位），请删除多余的字符后再输入"},
        {"usmarc", "cz  an  ", "a", nullptr, "头标区只保存8个字符（头标05-09、17、18、19位），请删除多余的字符后再输入"},
        {"cnmarc", "nx  a  ", nullptr, "nx\n  a  ", "内容不能含有控制字符（子字段标识符、字段结束符、记录结束符、换行符、制表符等），请删除后再输入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + (c.typed ? " typed" : " pasted"));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", c.leader, c.marc, "nothing");
        rec->append("001", "", "CAL n2001000001", c.marc, "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", c.marc, "nothing");
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, c.marc));
        ASSERT_TRUE(w);
        QApplication::processEvents();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        RecordGrid& g = w->recordGrid();
        const int row = g.FindNodeRow(FieldNode(*w, "000")->Key());
        ShownBoxes boxes;
        // The cell's centre, taken once: bringing the wide content cell into
        // view again would scroll the grid, which closes the editor.
        const QPoint cell = CellCentre(*w, row, 5);
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, cell);
        QApplication::processEvents();
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        QString text;
        if (c.typed) {
            PressKey(w->txt1, Qt::Key_End);
            TypeText(w->txt1, QString::fromUtf8(c.typed));
            text = QString::fromUtf8(c.leader) + QString::fromUtf8(c.typed);
        } else {
            text = QString::fromUtf8(c.pasted);
            QApplication::clipboard()->setText(text);
            PressKey(w->txt1, Qt::Key_Home);
            PressKey(w->txt1, Qt::Key_End, Qt::ShiftModifier);
            PressKey(w->txt1, Qt::Key_V, Qt::ControlModifier);
        }
        QApplication::processEvents();
        ASSERT_EQ(w->txt1->toPlainText(), text);

        // The right click through the window, as the platform delivers it;
        // the editor's menu answered with its "Select All".
        const QString chosen = ChooseFromEditorsMenu(*w, cell, QStringLiteral("Select All"));
        EXPECT_TRUE(chosen.startsWith(QStringLiteral("Select All"))) << "the editor's own menu: " << chosen.toStdString();
        // The menu that closed may leave the offscreen platform with no
        // active window: the frame is made active again, as the window
        // manager does.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        PressKey(w->txt1, Qt::Key_Return);
        QApplication::processEvents();

        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(boxes.texts.front(), QString::fromUtf8(c.message));
        EXPECT_EQ(w->editor->col_record.Item(1).content, c.leader);
        EXPECT_EQ(g.TextMatrix(row, 5), c.leader);
        // Kept for its correction.
        EXPECT_TRUE(w->Pictext->isVisible());
        EXPECT_EQ(w->txt1->toPlainText(), text);
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}
