// Text that comes into the bibliographic grid's line editor without a key
// at the caret: an input method's commit that replaces text before the
// caret (as its "delete surrounding text" does), a drop from another
// program, a middle click that pastes the X selection, and the mouse
// dragged over selected text.  The title's $a holds the record's control
// characters beside signs that look like them (MARC 21: "x" TAB "⇥"
// U+0098 "y", shown "x⇥⇥⟪y"; CNMARC: U+0088 "鲁" U+0089 "迅" TAB, shown
// "⦃鲁⦄迅⇥"); after the input and Enter, every character the input did not
// touch is what the record held, the ones it brought what they look like.
// Each case runs in the subfield's own row and in the field's row.  Before,
// an input method's replacing commit, which no caret explains, was taken as
// the whole text as it looks: "x⇥⇥⟪y" lost its tab and non-sort mark.  The
// middle click and the drag need a real X server (the suite on a desktop of
// its own).
#include "cell_editing_support.h"

#include "arriving_text.h"
#include "caret_cases.h"
#include "shown_boxes.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>

using celltest::CellEditing;
using namespace caretcases;

namespace {

enum class Input { InputMethod, Drop, MiddleClick, Drag };

// Where each input acts, in $a's data.
struct ArrivingCase {
    const char* name;
    const char* marc;
    Input input;
    int at;          // the caret (input method), where the text goes (drop, middle click), the first selected (drag)
    int length;      // characters replaced before the caret (input method), selected (drag)
    int to;          // where the mouse is let go (drag)
    QString text;    // committed, dropped or pasted
    QString stored;  // $a afterwards
};

const QString kTitle21 = "x" + kTab + kTabSign + kMark + "y";
const QString kTitleCn = QStringLiteral("\u0088鲁\u0089迅\t");

const ArrivingCase kOffscreenCases[] = {
    {"an input method's commit replacing the last character", "usmarc", Input::InputMethod, 5, 1, 0,
     QStringLiteral("Y"), "x" + kTab + kTabSign + kMark + "Y"},
    {"an input method deleting the character before the caret", "usmarc", Input::InputMethod, 1, 1, 0, QString(),
     kTab + kTabSign + kMark + "y"},
    {"an input method's commit replacing the character before the caret", "cnmarc", Input::InputMethod, 2, 1, 0,
     QStringLiteral("魯"), QStringLiteral("\u0088魯\u0089迅\t")},
    {"a drop between the tab and the real ⇥", "usmarc", Input::Drop, 2, 0, 0, QStringLiteral("D"),
     "x" + kTab + "D" + kTabSign + kMark + "y"},
    {"a drop before the tab", "cnmarc", Input::Drop, 4, 0, 0, QStringLiteral("D"), QStringLiteral("\u0088鲁\u0089迅D\t")},
};

// The grid's line editor does not drag text: the mouse pressed on the
// selection and moved selects anew, and changes nothing.
const ArrivingCase kDesktopCases[] = {
    {"a middle click before the mark", "usmarc", Input::MiddleClick, 3, 0, 0, QStringLiteral("M"),
     "x" + kTab + kTabSign + "M" + kMark + "y"},
    {"a middle click after the first mark", "cnmarc", Input::MiddleClick, 1, 0, 0, QStringLiteral("M"),
     QStringLiteral("\u0088M鲁\u0089迅\t")},
    {"the mouse dragged over the selected signs", "usmarc", Input::Drag, 1, 2, 4, QString(), kTitle21},
    {"the mouse dragged over the selected name", "cnmarc", Input::Drag, 3, 1, 1, QString(), kTitleCn},
};

class TextWithoutKeys : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    void TearDown() override {
        QApplication::clipboard()->clear(QClipboard::Selection);
        CellEditing::TearDown();
    }
    QString Data(const QString& tag, const QString& code) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag && rec.Item(i).subfields)
                for (int k = 1; k <= rec.Item(i).subfields->count(); ++k)
                    if (rec.Item(i).subfields->Item(k).subid == code) return rec.Item(i).subfields->Item(k).subcontent;
        return QStringLiteral("(none)");
    }
    void Run(const ArrivingCase& c) {
        const bool cn = QLatin1String(c.marc) == QLatin1String("cnmarc");
        const QString tag = cn ? QStringLiteral("200") : QStringLiteral("245");
        for (const bool fieldRow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + " (" + c.marc + (fieldRow ? ", the field's row)" : ", the subfield's row)"));
            const QByteArray bytes = (QStringLiteral("|a") + (cn ? kTitleCn : kTitle21) + "|cthe rest").toUtf8();
            if (cn) ASSERT_TRUE(Open(c.marc, {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"200", "1 ", bytes.constData()}}));
            else ASSERT_TRUE(Open(c.marc, {{"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", bytes.constData()}}));
            ShownBoxes boxes;
            const int row = fieldRow ? Row(tag) : Row(tag, "|a");
            ASSERT_GT(row, 0);
            ClickCell(row, 5);
            auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(line);
            const QString shown = line->text();
            // In the field's row $a's data follows "|a".
            const int code = fieldRow ? 2 : 0;
            switch (c.input) {
            case Input::InputMethod: arriving::CommitReplacing(line, code + c.at, c.text, -c.length, c.length); break;
            case Input::Drop: ASSERT_TRUE(arriving::DropFromOutside(line, code + c.at, c.text)); break;
            case Input::MiddleClick: arriving::MiddleClickPaste(line, code + c.at, c.text); break;
            case Input::Drag: arriving::DragSelection(line, code + c.at, c.length, code + c.to); break;
            }
            if (c.input != Input::Drag) EXPECT_NE(Codes(line->text()), Codes(shown)) << "the input changed nothing";
            ASSERT_EQ(C()->EditorWidget(), line);
            Key(Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(Codes(Data(tag, "|a")), Codes(c.stored));
            EXPECT_EQ(Data(tag, "|c"), "the rest");
            frame->mdiArea()->closeAllSubWindows();
            QApplication::processEvents();
            w = nullptr;
        }
    }
};

using TextWithoutKeysOnDesktop = TextWithoutKeys;

}  // namespace

TEST_F(TextWithoutKeys, AnInputMethodsCommitAndADropKeepTheControlCharactersAroundThem) {
    for (const ArrivingCase& c : kOffscreenCases) Run(c);
}

TEST_F(TextWithoutKeysOnDesktop, AMiddleClickAndAMouseDragKeepTheControlCharactersAroundThem) {
    for (const ArrivingCase& c : kDesktopCases) Run(c);
}

// An input method's replacement, counted in UTF-16 units from the caret,
// that begins or ends between the two halves of a character outside the
// basic plane (an input method counting in characters, as "delete
// surrounding text" may): the character goes whole, or text put in with
// nothing replaced goes in after it.  $a holds "书😀名" (😀 two units), the
// caret put by keys after a number of characters.  Before, the editor
// split the pair and the record held a lone half, which no character set
// writes.
TEST_F(TextWithoutKeys, AnInputMethodsReplacementNeverSplitsACharacterOutsideTheBasicPlane) {
    struct Case {
        const char* name;
        int caret;  // characters before the caret, put by Right
        int from;   // the replacement's start, in units from the caret
        int length; // units replaced
        QString commit;
        QString stored;
    } const cases[] = {
        {"the second half deleted", 2, -1, 1, QString(), QStringLiteral("书名")},
        {"the second half and the next replaced", 2, -1, 2, QStringLiteral("X"), QStringLiteral("书X")},
        {"the first half replaced", 1, 0, 1, QStringLiteral("Y"), QStringLiteral("书Y名")},
        {"a commit between the halves", 2, -1, 0, QStringLiteral("Z"), QStringLiteral("书😀Z名")},
    };
    for (const Case& c : cases) {
        for (const bool fieldRow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fieldRow ? " (the field's row)" : " (the subfield's row)"));
            ASSERT_TRUE(Open("usmarc", {{"000", "", "cam a a"}, {"001", "", "us0000000001"},
                                        {"245", "10", QStringLiteral("|a书😀名|cthe rest").toUtf8().constData()}}));
            ShownBoxes boxes;
            const int row = fieldRow ? Row("245") : Row("245", "|a");
            ASSERT_GT(row, 0);
            ClickCell(row, 5);
            auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(line);
            const int code = fieldRow ? 2 : 0;  // "|a" before $a's data in the field's row
            arriving::CommitReplacing(line, code + c.caret, c.commit, c.from, c.length);
            ASSERT_EQ(C()->EditorWidget(), line);
            Key(Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(Codes(Data("245", "|a")), Codes(c.stored));
            EXPECT_EQ(Data("245", "|c"), "the rest");
            frame->mdiArea()->closeAllSubWindows();
            QApplication::processEvents();
            w = nullptr;
        }
    }
}

// A title near the length the line editor once held (32767 UTF-16 units):
// a character outside the basic plane committed at its end by the input
// method goes in whole.  Before, the editor cut what came to its room in
// units and the record held the first half of the character alone.
TEST_F(TextWithoutKeys, ALongTitleTakesACharacterOutsideTheBasicPlaneWhole) {
    const QString title(32766, QLatin1Char('x'));
    ASSERT_TRUE(Open("usmarc", {{"000", "", "cam a a"}, {"001", "", "us0000000001"},
                                {"245", "10", (QStringLiteral("|a") + title).toUtf8().constData()}}));
    ShownBoxes boxes;
    const int row = Row("245", "|a");
    ASSERT_GT(row, 0);
    ClickCell(row, 5);
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->text().size(), title.size());
    arriving::Press(line, Qt::Key_End);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("😀"));
    QApplication::sendEvent(line, &commit);
    QApplication::processEvents();
    ASSERT_EQ(C()->EditorWidget(), line);
    Key(Qt::Key_Return);
    EXPECT_EQ(Codes(Data("245", "|a").right(3)), Codes(QStringLiteral("x😀")));
    EXPECT_EQ(Data("245", "|a").size(), title.size() + 2);
}
