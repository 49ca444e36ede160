// Refusals while typing in the authority window, offscreen, with real keys:
// indicators the rules refuse open for their correction instead of
// refusing every key of the content, one typed indicator position is that
// position and a blank, an emptied content box (or blanks before the bar)
// never erases a field, and separators or line breaks pasted into a content
// box never reach the record.
#include "formgf_test_support.h"

#include "ui_input.h"

#include "editor/subfield_text.h"
#include "platform/user_prompts.h"
#include "shown_boxes.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace {

const char* kRefused300 = "300指示符输入有误\n指示符1取值范围:01\n指示符2取值范围:UN\n";

class AuthorityTypingRefusal : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        QApplication::processEvents();
    }
    void TearDown() override {
        prompts.clear();
        frame.reset();
    }

    // 鲁迅 with a general note whose indicators its rules refuse (the first
    // must be 0 or 1).
    Formgf* OpenWithBadNote() {
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
        rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
        rec->append("300", "  ", "|a附注", "cnmarc", "nothing");
        rec->append("400", " 0", "|a周树人|c作家", "cnmarc", "nothing");
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
        QApplication::processEvents();
        return w;
    }
    static const field* RecordField(Formgf& w, const QString& tag) {
        for (int i = 1; i <= w.editor->col_record.count(); ++i)
            if (w.editor->col_record.Item(i).id == tag) return &w.editor->col_record.Item(i);
        return nullptr;
    }
    static int RowOf(Formgf& w, const QString& tag) { return w.recordGrid().FindNodeRow(FieldNode(w, tag)->Key()); }
    static void ClickCell(Formgf& w, int gridRow, int col) {
        QTest::mouseClick(w.fg3->viewport(), Qt::LeftButton, {}, CellCentre(w, gridRow, col));
        QApplication::processEvents();
    }
    // A key with its keyboard text to the widget that has the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w) << "no widget has the focus";
        PressKey(w, key, mods);
        QApplication::processEvents();
    }

    ScopedScriptedPrompts prompts;
};

}  // namespace

// Full-screen editing: a key typed into the content of a field whose
// indicators the rules refuse says so once and opens the indicator cell;
// "0" there is "0" and a blank, and the content can then be typed.
TEST_F(AuthorityTypingRefusal, InGridRefusedIndicatorsOpenForCorrection) {
    Formgf* w = OpenWithBadNote();
    ASSERT_TRUE(w);
    AuthorityEditor& e = *w->editor;
    const int r300 = RowOf(*w, "300");
    ClickCell(*w, r300, 5);
    ASSERT_TRUE(w->txt1->hasFocus());
    Press(Qt::Key_End);
    Press(Qt::Key_X);
    EXPECT_EQ(prompts.messages(), QStringList{kRefused300});
    EXPECT_EQ(RecordField(*w, "300")->content, "|a附注");
    // The indicator cell is open, its text selected for overtyping.
    EXPECT_EQ(e.grid().n_editrow, r300);
    EXPECT_EQ(e.grid().n_editcol, 3);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    EXPECT_EQ(w->txt1->textCursor().selectedText(), "__");

    // The next key is the correction, not another refusal.
    Press(Qt::Key_0);
    EXPECT_EQ(w->txt1->toPlainText(), "0");
    Press(Qt::Key_Return);
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join("; ").toStdString();
    EXPECT_EQ(RecordField(*w, "300")->indicator, "0 ");
    EXPECT_EQ(e.grid().TextMatrix(r300, 3), "0_");
    EXPECT_EQ(e.grid().n_editcol, 5);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    TypeIntoFocus("|b", Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "300")->content, "|a附注|b");
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join("; ").toStdString();
}

// The strip: the same refusal gives the focus to the indicator box, where
// "1" is taken as "1" and a blank.
TEST_F(AuthorityTypingRefusal, StripRefusedIndicatorsOpenForCorrection) {
    Formgf* w = OpenWithBadNote();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    ClickCell(*w, RowOf(*w, "300"), 2);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    Press(Qt::Key_X);
    EXPECT_EQ(prompts.messages(), QStringList{kRefused300});
    ASSERT_TRUE(w->maskedbox2->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_1);
    Press(Qt::Key_Return);
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join("; ").toStdString();
    EXPECT_EQ(RecordField(*w, "300")->indicator, "1 ");
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    TypeIntoFocus("|b", Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "300")->content, "|a附注|b");
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join("; ").toStdString();
}

// The strip's content box of a 400 emptied (select all, Delete), or with
// blanks before its bar: Enter asks for the bar and the field keeps its
// content, in the record and in the grid.
TEST_F(AuthorityTypingRefusal, StripEmptiedOrIndentedContentIsRefused) {
    Formgf* w = OpenWithBadNote();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    const int r400 = RowOf(*w, "400");
    for (const char* how : {"emptied", "indented"}) {
        SCOPED_TRACE(how);
        // Leaving the refused text: "是否保存已修改内容", Cancel puts the
        // field's content back into the box.
        prompts.answer(vbCancel);
        ClickCell(*w, r400, 2);
        prompts.clear();
        ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->rtx1->toPlainText(), "|a周树人|c作家");
        if (QString(how) == "emptied") {
            Press(Qt::Key_End);
            Press(Qt::Key_Home, Qt::ShiftModifier);
            Press(Qt::Key_Delete);
            ASSERT_EQ(w->rtx1->toPlainText(), "");
        } else {
            Press(Qt::Key_Home);
            Press(Qt::Key_Space);
            Press(Qt::Key_Space);
            ASSERT_EQ(w->rtx1->toPlainText(), "  |a周树人|c作家");
        }
        Press(Qt::Key_Return);
        EXPECT_EQ(prompts.messages(), QStringList{"请输入|符"});
        EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人|c作家");
        EXPECT_EQ(w->recordGrid().TextMatrix(r400, 5), "|a周树人|c作家");
        EXPECT_EQ(w->recordGrid().node_current, FieldNode(*w, "400"));
        EXPECT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    }
}

// Enter in the strip's content box commits without painting the row as
// changed (the grid's own editor does paint it): a field's row and a
// subfield's row keep their status word.
TEST_F(AuthorityTypingRefusal, StripCommitKeepsTheRowsStatus) {
    Formgf* w = OpenWithBadNote();
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    // Full-screen editing: the commit marks the row "update".
    const int r200 = RowOf(*w, "200");
    ClickCell(*w, r200, 5);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    TypeIntoFocus("|c作家", Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "200")->content, "|a鲁迅|f1881-1936|c作家");
    EXPECT_EQ(g.TextMatrix(r200, 6), "update");

    w->mnufullscreen_Click();
    QApplication::processEvents();
    const int r400 = RowOf(*w, "400");
    const QString fieldStatus = g.TextMatrix(r400, 6);
    ClickCell(*w, r400, 2);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    TypeIntoFocus("|f1881", Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人|c作家|f1881");
    EXPECT_EQ(g.TextMatrix(r400, 6), fieldStatus);
    // Enter moved on to the field's first subfield: its data.
    GridNode* a = FieldNode(*w, "400")->children.front();
    ASSERT_EQ(g.node_current, a);
    const int ra = g.FindNodeRow(a->Key());
    const QString subfieldStatus = g.TextMatrix(ra, 6);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(Qt::Key_End);
    TypeIntoFocus("x", Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人x|c作家|f1881");
    EXPECT_EQ(g.TextMatrix(ra, 6), subfieldStatus);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

// Pasted at the end of the strip's content box or of the in-grid editor of
// full-screen editing, then Enter: a real message box says why, and the
// record keeps what it held.  So for every other control character (tab,
// vertical tab, NEL, form feed).
TEST_F(AuthorityTypingRefusal, PastedSeparatorsAndLineBreaksAreRefused) {
    struct Case {
        bool strip;         // the strip's content box, or the in-grid editor
        const char* code;   // the 400's row: its field row or $a's
        const char* paste;  // pasted at the end of the box's text
    };
    const Case cases[] = {
        {true, "", "|a甲\n乙"},
        {true, "", "|b甲\x1E" "乙"},
        {true, "|a", "甲\x1F" "a乙"},
        {false, "", "|b甲\n乙"},
        {false, "", "|b甲\x1D"},
        {false, "|a", "甲\r\n乙"},
        {true, "|a", "甲\t乙"},
        {true, "", "|b甲\x0B" "乙"},
        {false, "|a", "甲\xC2\x85" "乙"},
        {false, "", "|b甲\x0C" "乙"},
    };
    auto fields = [](Formgf& w) {
        QStringList out;
        for (int i = 1; i <= w.editor->col_record.count(); ++i)
            out << w.editor->col_record.Item(i).id + '\t' + w.editor->col_record.Item(i).content;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArray(c.paste).toHex().toStdString() + (c.strip ? " strip" : " grid"));
        // The frame is the active window again after the last case's box.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        Formgf* w = OpenLuXun();
        ASSERT_TRUE(w);
        if (c.strip) w->mnufullscreen_Click();
        QApplication::processEvents();
        GridNode* f400 = FieldNode(*w, "400");
        ASSERT_TRUE(f400);
        GridNode* node = *c.code ? f400->children.front() : f400;
        const QStringList before = fields(*w);
        ShownBoxes boxes;
        ClickCell(*w, w->recordGrid().FindNodeRow(node->Key()), c.strip ? 2 : 5);
        QWidget* box = c.strip ? static_cast<QWidget*>(w->rtx1) : static_cast<QWidget*>(w->txt1);
        ASSERT_TRUE(box->hasFocus()) << FocusedName();
        QApplication::clipboard()->setText(QString::fromUtf8(c.paste));
        Press(Qt::Key_End);
        Press(Qt::Key_V, Qt::ControlModifier);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
        EXPECT_EQ(fields(*w), before);
    }
}
