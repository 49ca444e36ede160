// Text that comes into the authority window without a key at the caret,
// in the strip's content box and in the text editor over the grid: an
// input method's commit that replaces text before the caret (as its
// "delete surrounding text" does), a drop from another program, a middle
// click that pastes the X selection, and selected text dragged with the
// mouse.  The heading's $a holds the record's control characters (UNIMARC's
// non-sort marks and a tab, shown "⦃鲁⦄迅⇥"; a MARC 21 name ending in a
// tab, shown "…⇥"); after the input and Enter, every character the input
// did not touch is what the record held, the ones it brought what they look
// like.  Before, the boxes took such a change (which no caret before the
// event explains) as the whole text as it looks, and stored the signs:
// "|a⦃鲁⦄迅⇥" for "|a" U+0088 "鲁" U+0089 "迅" TAB.  The middle click and
// the drag need a real X server (the suite on a desktop of its own).
#include "formgf_test_support.h"

#include "arriving_text.h"
#include "caret_cases.h"
#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace caretcases;

namespace {

enum class Input { InputMethod, Drop, MiddleClick, Drag };

// Where each input acts, in $a's data (the box shows "|a" before it).
struct ArrivingCase {
    const char* name;
    const char* marc;
    Input input;
    int at;          // the caret (input method), where the text goes (drop, middle click), the first selected (drag)
    int length;      // characters replaced before the caret (input method), selected (drag)
    int to;          // where the drag lets go
    QString text;    // committed, dropped or pasted
    QString stored;  // $a afterwards
};

const QString kLuXun = QStringLiteral("\u0088鲁\u0089迅\t");
const QString kTwain = QStringLiteral("Twain, Mark,\t");

const ArrivingCase kOffscreenCases[] = {
    {"an input method's commit replacing the character before the caret", "cnmarc", Input::InputMethod, 2, 1, 0,
     QStringLiteral("魯"), QStringLiteral("\u0088魯\u0089迅\t")},
    {"an input method deleting the character before the caret", "cnmarc", Input::InputMethod, 4, 1, 0, QString(),
     QStringLiteral("\u0088鲁\u0089\t")},
    {"an input method's commit replacing a word", "usmarc", Input::InputMethod, 11, 4, 0, QStringLiteral("Marc"),
     QStringLiteral("Twain, Marc,\t")},
    {"a drop before the tab", "cnmarc", Input::Drop, 4, 0, 0, QStringLiteral("D"), QStringLiteral("\u0088鲁\u0089迅D\t")},
    {"a drop inside the name", "usmarc", Input::Drop, 5, 0, 0, QStringLiteral("D"), QStringLiteral("TwainD, Mark,\t")},
};

const ArrivingCase kDesktopCases[] = {
    {"a middle click after the first mark", "cnmarc", Input::MiddleClick, 1, 0, 0, QStringLiteral("M"),
     QStringLiteral("\u0088M鲁\u0089迅\t")},
    {"a middle click before the tab", "usmarc", Input::MiddleClick, 12, 0, 0, QStringLiteral(" S."),
     QStringLiteral("Twain, Mark, S.\t")},
    {"a character dragged before the mark", "cnmarc", Input::Drag, 3, 1, 1, QString(),
     QStringLiteral("\u0088迅鲁\u0089\t")},
    {"a word dragged before the tab", "usmarc", Input::Drag, 0, 5, 12, QString(), QStringLiteral(", Mark,Twain\t")},
};

class AuthorityTextWithoutKeys : public authtest::AuthorityInputTest {
protected:
    static QString Heading(const char* marc) {
        return QLatin1String(marc) == QLatin1String("cnmarc") ? QStringLiteral("200") : QStringLiteral("100");
    }
    // An authority record whose heading holds only $a `a`, open in a new
    // window, in the strip layout or the grid layout.
    Formgf* OpenHeading(const char* marc, const QString& a, bool strip) {
        const bool cn = QLatin1String(marc) == QLatin1String("cnmarc");
        auto rec = std::make_shared<colfield>();
        if (cn) {
            rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
            rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
            rec->append("200", " 0", QStringLiteral("|a") + a, "cnmarc", "nothing");
        } else {
            rec->append("000", "", "00000nz  a2200000n  4500", "usmarc", "nothing");
            rec->append("001", "", "n  79021164", "usmarc", "nothing");
            rec->append("100", "1 ", QStringLiteral("|a") + a, "usmarc", "nothing");
        }
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, marc));
        QApplication::processEvents();
        if (!w) return nullptr;
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs)) return nullptr;
        if (strip) {
            ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
            if (w->editor->flag_gridedit != 0) return nullptr;
        }
        return w;
    }
    // The heading's content opened for typing, as a person opens it: its
    // line in the tree clicked (the strip's content box), or its content
    // cell in the grid (the text editor over it).  The box, or null.
    static QWidget* OpenContent(Formgf& w, const char* marc, bool strip) {
        GridNode* node = FieldNode(w, Heading(marc));
        if (!node) return nullptr;
        if (strip) {
            if (!ClickItemByText(*w.tvwdb, Heading(marc))) return nullptr;
            QApplication::processEvents();
            return w.rtx1->hasFocus() ? static_cast<QWidget*>(w.rtx1) : nullptr;
        }
        ClicksAsAPerson(w.fg3->viewport(), CellCentre(w, w.recordGrid().FindNodeRow(node->Key()), 5), 1);
        return w.txt1->hasFocus() ? static_cast<QWidget*>(w.txt1) : nullptr;
    }
    static QString BoxText(QWidget* box) {
        if (auto* t = qobject_cast<QTextEdit*>(box)) return t->toPlainText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(box)) return p->toPlainText();
        return {};
    }
    // Each case in the strip and in the grid's text editor: the input, then
    // Enter; the heading holds "|a" and what the case stores.
    void Run(const ArrivingCase& c) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + " (" + c.marc + (strip ? ", the strip)" : ", the grid's text editor)"));
            ShownBoxes boxes;
            const bool cn = QLatin1String(c.marc) == QLatin1String("cnmarc");
            Formgf* w = OpenHeading(c.marc, cn ? kLuXun : kTwain, strip);
            ASSERT_TRUE(w);
            QWidget* box = OpenContent(*w, c.marc, strip);
            ASSERT_TRUE(box) << FocusedName();
            const QString shown = BoxText(box);
            // "|a" comes first.
            constexpr int kCode = 2;
            switch (c.input) {
            case Input::InputMethod: arriving::CommitReplacing(box, kCode + c.at, c.text, -c.length, c.length); break;
            case Input::Drop: ASSERT_TRUE(arriving::DropFromOutside(box, kCode + c.at, c.text)); break;
            case Input::MiddleClick: arriving::MiddleClickPaste(box, kCode + c.at, c.text); break;
            case Input::Drag: arriving::DragSelection(box, kCode + c.at, c.length, kCode + c.to); break;
            }
            EXPECT_NE(Codes(BoxText(box)), Codes(shown)) << "the input changed nothing";
            ASSERT_TRUE(box->hasFocus()) << FocusedName();
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            GridNode* node = FieldNode(*w, Heading(c.marc));
            ASSERT_TRUE(node && node->boundField);
            EXPECT_EQ(Codes(node->boundField->content), Codes(QStringLiteral("|a") + c.stored));
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
    void TearDown() override {
        QApplication::clipboard()->clear(QClipboard::Selection);
        AuthorityInputTest::TearDown();
    }
};

using AuthorityTextWithoutKeysOnDesktop = AuthorityTextWithoutKeys;

}  // namespace

TEST_F(AuthorityTextWithoutKeys, AnInputMethodsCommitAndADropKeepTheControlCharactersAroundThem) {
    for (const ArrivingCase& c : kOffscreenCases) Run(c);
}

TEST_F(AuthorityTextWithoutKeysOnDesktop, AMiddleClickAndADragKeepTheControlCharactersAroundThem) {
    for (const ArrivingCase& c : kDesktopCases) Run(c);
}

// Text dropped on the strip's content box while another box of the strip
// holds the focus (its tag box, clicked), then a click into the box and
// Enter: the dropped text is stored with the control characters around it.
// Before, the click began the box's edit anew and the dropped text was given
// up, the box still showing it.
TEST_F(AuthorityTextWithoutKeys, ADropOnTheStripWhileAnotherBoxHasTheFocusIsStored) {
    for (const ArrivingCase& c : kOffscreenCases) {
        if (c.input != Input::Drop) continue;
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        const bool cn = QLatin1String(c.marc) == QLatin1String("cnmarc");
        Formgf* w = OpenHeading(c.marc, cn ? kLuXun : kTwain, true);
        ASSERT_TRUE(w);
        QWidget* box = OpenContent(*w, c.marc, true);
        ASSERT_TRUE(box) << FocusedName();
        ClicksAsAPerson(w->maskedbox1, w->maskedbox1->rect().center(), 1);
        ASSERT_FALSE(box->hasFocus()) << FocusedName();
        constexpr int kCode = 2;  // "|a" comes first
        ASSERT_TRUE(arriving::DropFromOutside(box, kCode + c.at, c.text));
        auto* text = qobject_cast<QTextEdit*>(box);
        ASSERT_TRUE(text);
        ClicksAsAPerson(text->viewport(), text->viewport()->rect().center(), 1);
        ASSERT_TRUE(box->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList());
        GridNode* node = FieldNode(*w, Heading(c.marc));
        ASSERT_TRUE(node && node->boundField);
        EXPECT_EQ(Codes(node->boundField->content), Codes(QStringLiteral("|a") + c.stored));
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        QApplication::processEvents();
    }
}

// The leader's tag cell opened in the grid (its text editor over it) takes
// no text: an input method's commit and a drop from outside leave "000"
// standing in the editor, Enter brings no box, and the record's leader is
// the same.  Before, keys were refused there but a drop went into the
// editor and Enter gave it up without a word.
TEST_F(AuthorityTextWithoutKeys, TextArrivingOnTheLeadersTagIsRefusedWhereItArrives) {
    for (const char* marc : {"cnmarc", "usmarc"}) {
        for (const Input input : {Input::InputMethod, Input::Drop}) {
            SCOPED_TRACE(std::string(marc) + (input == Input::Drop ? ", a drop" : ", an input method's commit"));
            ShownBoxes boxes;
            const bool cn = QLatin1String(marc) == QLatin1String("cnmarc");
            Formgf* w = OpenHeading(marc, cn ? kLuXun : kTwain, false);
            ASSERT_TRUE(w);
            GridNode* leader = FieldNode(*w, QStringLiteral("000"));
            ASSERT_TRUE(leader && leader->boundField);
            const QString held = leader->boundField->content;
            ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, w->recordGrid().FindNodeRow(leader->Key()), 2), 1);
            ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
            ASSERT_EQ(w->txt1->toPlainText(), QStringLiteral("000"));
            if (input == Input::Drop) EXPECT_FALSE(arriving::DropFromOutside(w->txt1, 1, QStringLiteral("📚 ")));
            else arriving::CommitReplacing(w->txt1, 3, QStringLiteral("出"), 0, 0);
            EXPECT_EQ(w->txt1->toPlainText(), QStringLiteral("000"));
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            const colfield& rec = w->editor->col_record;
            ASSERT_GE(rec.count(), 1);
            EXPECT_EQ(rec.Item(1).id, QStringLiteral("000"));
            EXPECT_EQ(rec.Item(1).content, held);
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}

// Text dropped into a heading longer than the box shows (the box scrolled
// to its caret at the end), in the strip and in the grid's text editor: it
// goes in where it was let go, the rest as the record held it.
TEST_F(AuthorityTextWithoutKeys, TextDroppedIntoAHeadingLongerThanTheBoxShowsGoesInWhereItFell) {
    const QString tail(1000, QLatin1Char('w'));
    const QString dropped(500, QLatin1Char('D'));
    for (const bool strip : {true, false}) {
        SCOPED_TRACE(strip ? "the strip" : "the grid's text editor");
        ShownBoxes boxes;
        Formgf* w = OpenHeading("cnmarc", kLuXun + tail, strip);
        ASSERT_TRUE(w);
        QWidget* box = OpenContent(*w, "cnmarc", strip);
        ASSERT_TRUE(box) << FocusedName();
        constexpr int kCode = 2;  // "|a" comes first
        // The caret at the heading's end, the box scrolled to it; the text
        // let go at the box's top left corner (its bottom left where the
        // box shows the heading from its start), where the box's own word
        // says it falls.
        arriving::Press(box, Qt::Key_End);
        QWidget* target = arriving::MouseTarget(box);
        const auto* plain = qobject_cast<QPlainTextEdit*>(box);
        const auto* rich = qobject_cast<QTextEdit*>(box);
        const auto fallsAt = [&](QPoint at) { return plain ? plain->cursorForPosition(at).position() : rich->cursorForPosition(at).position(); };
        QPoint p(3, 3);
        if (fallsAt(p) < kCode) p = QPoint(3, target->height() - 4);
        const int fell = fallsAt(p);
        ASSERT_GE(fell, kCode);
        ASSERT_TRUE(arriving::DropAtPoint(box, p, dropped));
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList());
        GridNode* node = FieldNode(*w, Heading("cnmarc"));
        ASSERT_TRUE(node && node->boundField);
        QString expected = QStringLiteral("|a") + kLuXun + tail;
        expected.insert(fell, dropped);
        EXPECT_EQ(Codes(node->boundField->content), Codes(expected));
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        QApplication::processEvents();
    }
}

// An input method's replacement, counted in UTF-16 units from the caret,
// that begins or ends between the two halves of a character outside the
// basic plane (an input method counting in characters, as "delete
// surrounding text" may), in the strip's content box and in the text
// editor over the grid: the character goes whole, or text put in with
// nothing replaced goes in after it.  The heading's $a holds "书😀名" (😀
// two units), the caret put by keys after a number of characters.  Before,
// the box split the pair and the record held a lone half, which no
// character set writes.
TEST_F(AuthorityTextWithoutKeys, AnInputMethodsReplacementNeverSplitsACharacterOutsideTheBasicPlane) {
    struct Case {
        const char* name;
        int caret;  // characters of $a before the caret, put by Right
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
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (strip ? " (the strip)" : " (the grid's text editor)"));
            ShownBoxes boxes;
            Formgf* w = OpenHeading("cnmarc", QStringLiteral("书😀名"), strip);
            ASSERT_TRUE(w);
            QWidget* box = OpenContent(*w, "cnmarc", strip);
            ASSERT_TRUE(box) << FocusedName();
            constexpr int kCode = 2;  // "|a" comes first
            arriving::CommitReplacing(box, kCode + c.caret, c.commit, c.from, c.length);
            ASSERT_TRUE(box->hasFocus()) << FocusedName();
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            GridNode* node = FieldNode(*w, Heading("cnmarc"));
            ASSERT_TRUE(node && node->boundField);
            EXPECT_EQ(Codes(node->boundField->content), Codes(QStringLiteral("|a") + c.stored));
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}

// The indicator cell of the grid takes two characters: a character
// outside the basic plane committed by the input method inside it, past
// its room, goes whole with what follows it, never half of it, and Enter
// stores nothing the rules refuse (the window says the indicators are
// wrong, the field keeps its own).  Before, the cut to the cell's room
// counted UTF-16 units and left the first half standing in the editor.
TEST_F(AuthorityTextWithoutKeys, ACellsRoomNeverSplitsACharacterOutsideTheBasicPlane) {
    struct Case {
        const char* name;
        int caret;      // characters before the caret, put by Right
        QString shown;  // the editor's text after the commit
        bool refused;   // Enter says the indicators are wrong
    } const cases[] = {
        {"after the first", 1, QStringLiteral("_"), true},
        {"before both", 0, QStringLiteral("😀"), true},
        {"after both", 2, QStringLiteral("_0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenHeading("cnmarc", kLuXun, false);
        ASSERT_TRUE(w);
        GridNode* node = FieldNode(*w, Heading("cnmarc"));
        ASSERT_TRUE(node && node->boundField);
        ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, w->recordGrid().FindNodeRow(node->Key()), 3), 1);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->txt1->toPlainText(), QStringLiteral("_0"));
        arriving::CommitReplacing(w->txt1, c.caret, QStringLiteral("😀"), 0, 0);
        EXPECT_EQ(Codes(w->txt1->toPlainText()), Codes(c.shown));
        EXPECT_EQ(Codes(w->recordGrid().EditText), Codes(c.shown));
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(!boxes.texts.isEmpty() && boxes.texts.front().startsWith(QStringLiteral("200指示符输入有误")), c.refused)
            << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(RecordTags(*w), "000,001,200");
        EXPECT_EQ(node->boundField->indicator, QStringLiteral(" 0"));
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        QApplication::processEvents();
    }
}

// The strip's indicator box takes two characters: with one taken away
// (Backspace), a character outside the basic plane committed by the input
// method does not fit, and is left out whole; the box keeps what it held
// and Enter stores the field as it was.  Before, the box cut the commit to
// its room in UTF-16 units and showed the first half of the character
// alone.
TEST_F(AuthorityTextWithoutKeys, TheStripsIndicatorBoxNeverTakesHalfACharacter) {
    ShownBoxes boxes;
    Formgf* w = OpenHeading("cnmarc", kLuXun, true);
    ASSERT_TRUE(w);
    ASSERT_TRUE(OpenContent(*w, "cnmarc", true)) << FocusedName();
    QLineEdit* box = w->maskedbox2;
    ClicksAsAPerson(box, box->rect().center(), 1);
    ASSERT_TRUE(box->hasFocus()) << FocusedName();
    ASSERT_EQ(box->text(), QStringLiteral(" 0"));
    Key(*w, Qt::Key_End);
    Key(*w, Qt::Key_Backspace);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("😀"));
    QApplication::sendEvent(box, &commit);
    QApplication::processEvents();
    EXPECT_EQ(Codes(box->text()), Codes(QStringLiteral(" ")));
    Key(*w, Qt::Key_Return);
    EXPECT_EQ(RecordTags(*w), "000,001,200");
    GridNode* node = FieldNode(*w, Heading("cnmarc"));
    ASSERT_TRUE(node && node->boundField);
    EXPECT_EQ(node->boundField->indicator, QStringLiteral(" 0"));
    EXPECT_EQ(Codes(node->boundField->content), Codes(QStringLiteral("|a") + kLuXun));
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}

// A tag typed over the heading's in the strip that the rules refuse ("1"),
// then text dropped on the content box: the tag box, asked about as the
// drop takes the focus from it, refuses the tag and keeps the focus for its
// correction, and the drop is refused with it.  The content box and the
// record are as before.  Before, the text went into the box that had no
// focus, and leaving the row gave it up without a word.
TEST_F(AuthorityTextWithoutKeys, ADropWhileARefusedTagKeepsTheFocusIsRefused) {
    ShownBoxes boxes;
    Formgf* w = OpenHeading("cnmarc", kLuXun, true);
    ASSERT_TRUE(w);
    QWidget* box = OpenContent(*w, "cnmarc", true);
    ASSERT_TRUE(box) << FocusedName();
    const QString shown = BoxText(box);
    GridNode* node = FieldNode(*w, Heading("cnmarc"));
    ASSERT_TRUE(node && node->boundField);
    const QString held = node->boundField->content;
    ClicksAsAPerson(w->maskedbox1, w->maskedbox1->rect().center(), 1);
    ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
    w->maskedbox1->selectAll();
    QTest::keyClick(w->maskedbox1, Qt::Key_1);
    QApplication::processEvents();
    ASSERT_EQ(w->maskedbox1->text(), QStringLiteral("1"));
    EXPECT_FALSE(arriving::DropAtPoint(box, arriving::MouseTarget(box)->rect().center(), QStringLiteral("D")));
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("是否保存已修改字段"), QStringLiteral("找不到该字段设置")}));
    EXPECT_EQ(BoxText(box), shown);
    EXPECT_EQ(node->boundField->content, held);
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}
