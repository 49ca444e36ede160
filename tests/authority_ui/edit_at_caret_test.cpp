// An edit in the authority window changes the character the caret touched,
// in the strip's content box and in the text editor laid over the grid,
// and the control characters a record holds stay through every edit.  The
// same cases as the bibliographic window's (caret_cases.h: a sign beside
// the control character it shows, a real broken bar beside a data bar;
// Delete, Backspace, a sign typed, a selection typed or pasted over), real
// keys on the shown window, Enter; the heading's $a holds what the
// cataloguer made, its other subfield as it was.  Before, the strip's box
// committed what it showed: the record's tab and non-sort marks were lost
// from the field on any edit ("|a⦃鲁⦄迅⇥" stored as "|a鲁迅"), and in the
// text editor a key inside a run of look-alike characters acted at the end
// of the run.
#include "formgf_test_support.h"

#include "caret_cases.h"
#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace caretcases;

namespace {

class AuthorityEditAtCaret : public authtest::AuthorityInputTest {
protected:
    // An authority record of `marc` whose heading (CNMARC 200, MARC 21
    // 100) holds $a `a` and (with `otherSubfield`) one more subfield, open
    // in a new window, in the strip layout or the grid layout.
    Formgf* OpenHeading(const char* marc, const QString& a, bool strip, bool otherSubfield = true) {
        const bool cn = QLatin1String(marc) == QLatin1String("cnmarc");
        const QString rest = otherSubfield ? (cn ? QStringLiteral("|f1881-1936") : QStringLiteral("|d1835-1910")) : QString();
        auto rec = std::make_shared<colfield>();
        if (cn) {
            rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
            rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
            rec->append("200", " 0", QStringLiteral("|a") + a + rest, "cnmarc", "nothing");
        } else {
            rec->append("000", "", "00000nz  a2200000n  4500", "usmarc", "nothing");
            rec->append("001", "", "n  79021164", "usmarc", "nothing");
            rec->append("100", "1 ", QStringLiteral("|a") + a + rest, "usmarc", "nothing");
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
    static QString Heading(const char* marc) {
        return QLatin1String(marc) == QLatin1String("cnmarc") ? QStringLiteral("200") : QStringLiteral("100");
    }
    static QString Other(const char* marc) {
        return QLatin1String(marc) == QLatin1String("cnmarc") ? QStringLiteral("1881-1936") : QStringLiteral("1835-1910");
    }
    static QString Data(Formgf& w, const QString& tag, const QString& code) {
        GridNode* node = FieldNode(w, tag);
        if (!node || !node->boundField || !node->boundField->subfields) return QStringLiteral("(none)");
        const colsubfield& subs = *node->boundField->subfields;
        for (int k = 1; k <= subs.count(); ++k)
            if (subs.Item(k).subid == code) return subs.Item(k).subcontent;
        return QStringLiteral("(none)");
    }
    // The heading's content opened for typing: its line in the tree clicked
    // (the strip's content box), or its content cell in the grid (the text
    // editor over it); the caret put `caret` characters into $a's data.
    bool OpenAt(Formgf& w, const char* marc, bool strip, int caret) {
        GridNode* node = FieldNode(w, Heading(marc));
        if (!node) return false;
        if (strip) {
            if (!ClickItemByText(*w.tvwdb, Heading(marc))) return false;
            QApplication::processEvents();
            if (!w.rtx1->hasFocus()) return false;
        } else {
            ClicksAsAPerson(w.fg3->viewport(), CellCentre(w, w.recordGrid().FindNodeRow(node->Key()), 5), 1);
            if (!w.txt1->hasFocus()) return false;
        }
        Key(w, Qt::Key_Home);
        // "|a" comes first.
        for (int i = 0; i < caret + 2; ++i) Key(w, Qt::Key_Right);
        return true;
    }
    void Do(Formgf& w, const CaretCase& c) {
        for (int i = 0; i < c.selected; ++i) Key(w, Qt::Key_Right, Qt::ShiftModifier);
        switch (c.act) {
        case Act::Delete: Key(w, Qt::Key_Delete); break;
        case Act::Backspace: Key(w, Qt::Key_Backspace); break;
        case Act::Type:
        case Act::SelectAndType:
            for (const QChar ch : c.text) Committed(w, QString(ch));
            break;
        case Act::SelectAndPaste:
            QApplication::clipboard()->setText(c.text);
            Key(w, Qt::Key_V, Qt::ControlModifier);
            QApplication::clipboard()->clear();
            break;
        }
    }
};

}  // namespace

TEST_F(AuthorityEditAtCaret, TheCharacterTheCaretTouchedChangesWhateverLooksLikeIt) {
    for (const CaretCase& c : kCases) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (strip ? " (the strip)" : " (the grid's text editor)"));
            ShownBoxes boxes;
            Formgf* w = OpenHeading(c.marc, c.held, strip);
            ASSERT_TRUE(w);
            ASSERT_TRUE(OpenAt(*w, c.marc, strip, c.caret)) << FocusedName();
            Do(*w, c);
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(Codes(Data(*w, Heading(c.marc), "|a")), Codes(c.stored));
            EXPECT_EQ(Data(*w, Heading(c.marc), QLatin1String(c.marc) == QLatin1String("cnmarc") ? "|f" : "|d"),
                      Other(c.marc));
            // Closed without saving.
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}

// Headings whose $a holds control characters: UNIMARC's non-sort marks
// and a tab, and a MARC 21 one ending in a tab.
namespace {
struct HeadingWithControls {
    const char* marc;
    QString a;
};
const HeadingWithControls kHeadingsWithControls[] = {
    {"cnmarc", QStringLiteral("\u0088鲁\u0089迅\t")},
    {"usmarc", QStringLiteral("Twain, Mark,\t")},
};
}  // namespace

// A heading whose only subfield ends in a tab the record holds, and holds
// UNIMARC's non-sort marks ("|a" U+0088 "鲁" U+0089 "迅" TAB, shown
// "|a⦃鲁⦄迅⇥"), and a MARC 21 one ending in a tab: a letter typed right
// after "|a", in the strip's box and in the grid's text editor, and Enter.
// The field keeps its tab and marks.  Before, the commit trimmed every kind
// of white space from the ends of a field's typed content, the tab with
// the blanks ("|a⦃鲁⦄迅⇥" stored as "|a鲁迅").
TEST_F(AuthorityEditAtCaret, ATabAtTheEndOfAFieldStaysThroughAnEditOfIt) {
    for (const HeadingWithControls& c : kHeadingsWithControls) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.marc) + (strip ? " (the strip)" : " (the grid's text editor)"));
            ShownBoxes boxes;
            Formgf* w = OpenHeading(c.marc, c.a, strip, false);
            ASSERT_TRUE(w);
            ASSERT_TRUE(OpenAt(*w, c.marc, strip, 0));
            Key(*w, Qt::Key_X);
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            GridNode* node = FieldNode(*w, Heading(c.marc));
            ASSERT_TRUE(node && node->boundField);
            EXPECT_EQ(Codes(node->boundField->content), Codes(QStringLiteral("|ax") + c.a));
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}

// A heading holding a tab and UNIMARC's non-sort marks ("|a" U+0088 "鲁"
// U+0089 "迅" TAB, shown "⦃鲁⦄迅⇥") and a MARC 21 one ending in a tab:
// a letter typed at the end of the other subfield, in the strip's box and
// in the grid's text editor, and Enter; then another.  $a keeps every
// control character.
TEST_F(AuthorityEditAtCaret, AnEditElsewhereKeepsTheControlCharactersTheFieldHolds) {
    for (const HeadingWithControls& c : kHeadingsWithControls) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.marc) + (strip ? " (the strip)" : " (the grid's text editor)"));
            ShownBoxes boxes;
            Formgf* w = OpenHeading(c.marc, c.a, strip);
            ASSERT_TRUE(w);
            // Two edits, one after the other: the box shows the field anew
            // after the first is stored.
            for (const Qt::Key k : {Qt::Key_X, Qt::Key_Y}) {
                ASSERT_TRUE(OpenAt(*w, c.marc, strip, int(c.a.size())));
                Key(*w, Qt::Key_End);
                Key(*w, k);
                Key(*w, Qt::Key_Return);
            }
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(Codes(Data(*w, Heading(c.marc), "|a")), Codes(c.a));
            EXPECT_EQ(Data(*w, Heading(c.marc), QLatin1String(c.marc) == QLatin1String("cnmarc") ? "|f" : "|d"),
                      Other(c.marc) + "xy");
            // Closed without saving.
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}

// A heading whose $a holds a real broken bar, shown "¦" as a data bar is,
// in the grid layout: $a's data cell reached in the text editor over the
// grid (the field's content cell clicked, Enter), a bar typed at its end and Enter, which stores it and leaves the
// editor open on the cell; a letter typed, and a click on another row,
// whose question is answered 确定.  $a holds what was typed after what it
// held, its broken bar as it was.  Before, the typing that went on after
// the store was taken from the look of the text (the store had set the
// edit to its cell's new look, "¦" for the typed bar, while the editor
// still showed "|"), and the record's broken bar became a data bar.
TEST_F(AuthorityEditAtCaret, ARealBrokenBarStaysThroughTypingAfterAStore) {
    const QString held = QStringLiteral("Tom \u00A6 Sawyer");
    for (const char* marc : {"cnmarc", "usmarc"}) {
        SCOPED_TRACE(marc);
        ShownBoxes boxes;
        Formgf* w = OpenHeading(marc, held, false, false);
        ASSERT_TRUE(w);
        // The field's content cell, then Enter: $a's data cell.
        ASSERT_TRUE(OpenAt(*w, marc, false, 0));
        Key(*w, Qt::Key_Return);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->txt1->toPlainText(), held);
        Key(*w, Qt::Key_End);
        Committed(*w, QStringLiteral("|"));
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(Codes(Data(*w, Heading(marc), "|a")), Codes(held + "|"));
        ASSERT_TRUE(w->txt1->hasFocus()) << "the editor stays on the cell: " << FocusedName();
        ASSERT_EQ(w->txt1->toPlainText(), held + "|");
        Committed(*w, QStringLiteral("d"));
        boxes.next = {QStringLiteral("确定")};
        ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, 3, 1), 1);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("是否保存已修改内容")});
        EXPECT_EQ(Codes(Data(*w, Heading(marc), "|a")), Codes(held + "|d"));
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        QApplication::processEvents();
    }
}

// A heading's indicators cell clicked open in the text editor over the
// grid, "0" typed over them, the tab key (the editor takes a tab) and
// Enter: the second indicator is a blank, as a typed blank is.  Before,
// the record's indicators held the tab.
TEST_F(AuthorityEditAtCaret, ATabTypedIntoTheIndicatorsIsABlank) {
    ShownBoxes boxes;
    Formgf* w = OpenHeading("usmarc", QStringLiteral("Twain, Mark,"), false, false);
    ASSERT_TRUE(w);
    GridNode* heading = FieldNode(*w, Heading("usmarc"));
    ASSERT_TRUE(heading && heading->boundField);
    ASSERT_EQ(heading->boundField->indicator.toStdString(), "1 ");
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, w->recordGrid().FindNodeRow(heading->Key()), 3), 1);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_0);
    Key(*w, Qt::Key_Tab);
    ASSERT_EQ(w->txt1->toPlainText().toStdString(), "0\t") << "the editor took the tab";
    Key(*w, Qt::Key_Return);
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(heading->boundField->indicator.toStdString(), "0 ");
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}
