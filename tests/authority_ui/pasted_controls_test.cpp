// Separators and line breaks pasted into the authority window's content
// boxes (the strip's content box and the in-grid editor of full-screen
// editing) never reach the record: Enter says why, with a real message box,
// and the record keeps what it held.
#include "formgf_test_support.h"

#include "editor/subfield_text.h"
#include "shown_boxes.h"
#include "ui_input.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace {

class AuthorityPastedControls : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    static QStringList Fields(Formgf& w) {
        QStringList out;
        for (int i = 1; i <= w.editor->col_record.count(); ++i) {
            const field& f = w.editor->col_record.Item(i);
            out << f.id + '\t' + f.indicator + '\t' + f.content;
        }
        return out;
    }
    static void ClickCell(Formgf& w, int gridRow, int col) {
        QTest::mouseClick(w.fg3->viewport(), Qt::LeftButton, {}, CellCentre(w, gridRow, col));
        QApplication::processEvents();
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f) << "no widget has the focus";
        PressKey(f, key, mods);
        QApplication::processEvents();
    }
};

TEST_F(AuthorityPastedControls, PastedSeparatorsAndLineBreaksAreRefused) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArray(c.paste).toHex().toStdString() + (c.strip ? " strip" : " grid"));
        // The frame is the active window again after the last case's box.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        Formgf* w = OpenLuXun();
        ASSERT_TRUE(w);
        if (c.strip) w->mnufullscreen_Click();
        QApplication::processEvents();
        GridNode* f400 = FieldNode(*w, "400");
        ASSERT_TRUE(f400);
        int row = w->recordGrid().FindNodeRow(f400->Key());
        if (*c.code) {
            for (GridNode* s : f400->children)
                if (s->Tag.startsWith(QString::fromLatin1(c.code))) row = w->recordGrid().FindNodeRow(s->Key());
        }
        const QStringList before = Fields(*w);
        ShownBoxes boxes;
        ClickCell(*w, row, c.strip ? 2 : 5);
        QWidget* box = c.strip ? static_cast<QWidget*>(w->rtx1) : static_cast<QWidget*>(w->txt1);
        ASSERT_TRUE(box->hasFocus()) << FocusedName();
        QApplication::clipboard()->setText(QString::fromUtf8(c.paste));
        Press(Qt::Key_End);
        Press(Qt::Key_V, Qt::ControlModifier);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
        EXPECT_EQ(Fields(*w), before);
    }
}

}  // namespace
