// The code list of the authority window's editing strip, driven by real
// clicks and keys: while a code is being chosen it shows the choice; once
// the choice has ended (a click elsewhere, Tab) the list is gone and the
// code box shows the record's code, on whichever row the cataloguer goes
// to.  Offscreen (where a list dropped down and closed again at once
// leaves its own hidden window active, and clicks then move the focus
// without the list losing it) and on a desktop with a window manager.
#include "formgf_test_support.h"
#include "editor_monkey.h"
#include "platform/user_prompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleHints>

namespace {

class StripCodeListTest : public authtest::AuthorityInputTest {
protected:
    // The Twain record (000 001 008 100 400 670) in the strip layout.
    Formgf* OpenTwainInStrip() {
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(TwainRecord(), "usmarc"));
        QApplication::processEvents();
        if (!w) return nullptr;
        if (w->editor->flag_gridedit == -1) ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        return w->editor->flag_gridedit == 0 ? w : nullptr;
    }
    // A click as the window system delivers it: through the window, so an
    // open list takes the press (and closes) when it is up.
    static void ClickThroughWindow(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        QApplication::processEvents();
    }
    static void ClickTreeLine(Formgf& w, GridNode* node) { ClickThroughWindow(w.tvwdb->viewport(), NodeCentre(w, node)); }
    // A double click as a mouse gives it: two presses and releases, what
    // the first did shown before the second comes.
    static void DoubleClickTreeLine(Formgf& w, GridNode* node) { ClicksAsAPerson(w.tvwdb->viewport(), NodeCentre(w, node), 2); }
    static void ClickGridRow(Formgf& w, GridNode* node) {
        ClickThroughWindow(w.fg3->viewport(), CellCentre(w, w.recordGrid().FindNodeRow(node->Key()), 1));
    }
    // A key to whatever has the keyboard focus (the dropped-down list when
    // it is up).
    static void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "no widget has the focus";
        PressKey(focus, key, mods);
        QApplication::processEvents();
    }
    // What the strip shows for the code: the list's text while the list is
    // shown, else the code or indicator box's.
    static std::string ShownCode(Formgf& w) {
        return (w.Combo2->isVisible() ? QStringLiteral("list ") + w.Combo2->currentText()
                                      : QStringLiteral("box ") + w.maskedbox2->text())
            .toStdString();
    }

    // 增加子字段 from the tree's popup on 400 |d: the list drops down over
    // the code box; Esc closes it (the choice goes on, the list shown with
    // the focus); Ctrl+Home shows the first code, "|a", which the record
    // does not hold there; Space drops the list down again.
    void ChooseUnderWay(Formgf& w, GridNode* d400) {
        ClickTreeLine(w, d400);
        ASSERT_EQ(ShownCode(w), "box |d");
        ASSERT_EQ(ChooseFromTreePopup(w, d400, QStringLiteral("增加子字段(&S)")).toStdString(), "增加子字段(&S)");
        ASSERT_TRUE(w.Combo2->isVisible());
        ASSERT_TRUE(w.Combo2->view()->isVisible());
        ASSERT_EQ(w.editor->flag_newrow, -1);
        KeyToFocus(Qt::Key_Escape);
        ASSERT_FALSE(w.Combo2->view()->isVisible());
        ASSERT_TRUE(w.Combo2->isVisible()) << "Esc in the dropped-down list ends no choice";
        ASSERT_TRUE(w.Combo2->hasFocus()) << FocusedName();
        KeyToFocus(Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(ShownCode(w), "list |a");
        KeyToFocus(Qt::Key_Space);
        ASSERT_TRUE(w.Combo2->view()->isVisible());
    }

    void LeavingTheChoice();

    ScopedScriptedPrompts prompts;
};

void StripCodeListTest::LeavingTheChoice() {
    // A click while the list is dropped down closes the list and reaches
    // nothing else (the choice goes on, the list keeps the focus): a second
    // click leaves the choice.
    const auto clickTwice = [](Formgf& w, const std::function<void()>& click) {
        click();
        EXPECT_TRUE(w.Combo2->isVisible() && w.Combo2->hasFocus()) << "the first click only closed the list";
        click();
    };
    const struct {
        const char* way;
        const char* shown;  // what the strip shows for the code afterwards
        std::function<void(Formgf&, GridNode* to)> leave;
    } ways[] = {
        {"a click on another tree line (twice: the first closes the list)", "box ",
         [&](Formgf& w, GridNode* to) { clickTwice(w, [&] { ClickTreeLine(w, to); }); }},
        {"a click on another grid row (twice)", "box ",
         [&](Formgf& w, GridNode* to) { clickTwice(w, [&] { ClickGridRow(w, to); }); }},
        {"a double click on another tree line", "box ", [](Formgf& w, GridNode* to) { DoubleClickTreeLine(w, to); }},
        // The list dropped down and closed again before the window took it:
        // offscreen the list's own (hidden) window is left active, and the
        // click moves the focus without the list losing it.
        {"Esc, then Space and Esc at once, then a click on another tree line", "box ",
         [](Formgf& w, GridNode* to) {
             KeyToFocus(Qt::Key_Escape);
             PressKey(QApplication::focusWidget(), Qt::Key_Space);
             PressKey(QApplication::focusWidget(), Qt::Key_Escape);
             QApplication::processEvents();
             ClickTreeLine(w, to);
         }},
        {"Esc, then Tab", "box |d",
         [](Formgf&, GridNode*) {
             KeyToFocus(Qt::Key_Escape);
             KeyToFocus(Qt::Key_Tab);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        prompts.clear();
        // The frame active, as a window manager leaves it (offscreen, the
        // way before may have left the list's hidden window active).
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        Formgf* w = OpenTwainInStrip();
        ASSERT_TRUE(w);
        const std::string tags = RecordTags(*w);
        GridNode* f400 = FieldNode(*w, "400");
        GridNode* f001 = FieldNode(*w, "001");
        GridNode* f670 = FieldNode(*w, "670");
        ASSERT_TRUE(f400 && f001 && f670 && f400->children.size() == 2u);
        GridNode* d400 = f400->children.back();
        ChooseUnderWay(*w, d400);
        if (HasFatalFailure()) return;

        way.leave(*w, f001);
        // The choice ended: no code taken, no row waiting, and the strip
        // shows the current row's own code in the box.
        EXPECT_FALSE(w->Combo2->isVisible()) << ShownCode(*w);
        EXPECT_EQ(ShownCode(*w), way.shown);
        EXPECT_EQ(w->editor->flag_newrow, 0);
        EXPECT_EQ(RecordTags(*w), tags);
        ASSERT_TRUE(f400->boundField);
        EXPECT_EQ(f400->boundField->content, "|aClemens, Samuel Langhorne,|d1835-1910");
        // Each row the cataloguer goes to next shows its own code, or its
        // indicators (blanks), in the box.
        const struct {
            GridNode* row;
            const char* shown;
        } rows[] = {{d400, "box |d"}, {f400->children.front(), "box |a"}, {f670, "box   "}, {f001, "box "}};
        for (const auto& r : rows) {
            ClickTreeLine(*w, r.row);
            EXPECT_EQ(ShownCode(*w), r.shown) << w->recordGrid().NodeLine(r.row).toStdString();
        }
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    }
}

using StripCodeList = StripCodeListTest;
using StripCodeListOnDesktop = StripCodeListTest;

}  // namespace

TEST_F(StripCodeList, AChoiceLeftTakesTheListAwayAndEveryRowShowsItsOwnCode) { LeavingTheChoice(); }

TEST_F(StripCodeListOnDesktop, AChoiceLeftTakesTheListAwayAndEveryRowShowsItsOwnCode) { LeavingTheChoice(); }

namespace {

monkey::Event CheckKey(Qt::Key k, const char* name) {
    monkey::Event e;
    e.key = k;
    e.text = QString::fromLatin1(name);
    return e;
}

monkey::Event CheckNamed(monkey::Event::Kind kind, const char* text, int clicks = 1) {
    monkey::Event e;
    e.kind = kind;
    e.text = QString::fromUtf8(text);
    e.clicks = clicks;
    return e;
}

monkey::Event CheckGridClick(int row, int col) {
    monkey::Event e;
    e.kind = monkey::Event::GridClick;
    e.row = row;
    e.col = col;
    return e;
}

// The events sent to the MARC 21 authority case in a fresh program.
// The check is quiet on every event, and the record then holds `field`
// (its line as the report shows it).
void ExpectQuietOnTwainHolding(const std::vector<monkey::Event>& events, const QString& field) {
    const monkey::Case* twain = nullptr;
    for (const monkey::Case& c : monkey::Cases())
        if (QLatin1String(c.name) == QLatin1String("AuthorityMarc21")) twain = &c;
    ASSERT_TRUE(twain);
    const monkey::SeededProgram seeded;
    const monkey::Report report =
        monkey::RunInFreshProgram(seeded, *twain, 1, int(events.size()), monkey::Mix::Narrow, false, &events);
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
    ASSERT_FALSE(report.sent.empty());
    EXPECT_TRUE(report.sent.back().after.contains(field)) << report.sent.back().after.toStdString();
}

}  // namespace

// The random-input check on the strip layout of the MARC 21 record: 100's
// tree line, 编辑 › 插入 › 子字段, a code chosen in the strip's code list
// that takes the code box's place, and Enter.  The subfield the add makes
// is the cataloguer's own edit, with no report.  (The check saw no edit
// under way in the strip while the list was chosen in, and reported the
// subfield added to 100 as a change nobody asked for.)
TEST(StripCodeListCheck, ASubfieldAddedThroughTheStripsCodeListIsNoStrayChange) {
    const std::vector<monkey::Event> events = {
        CheckNamed(monkey::Event::MenuItem, "mnufullscreen"),
        CheckNamed(monkey::Event::TreeClick, "100"),
        CheckNamed(monkey::Event::MenuItem, "mnuEditInsertSubword"),
        CheckKey(Qt::Key_End, "End"),
        CheckKey(Qt::Key_Return, "Enter"),
    };
    // The code was taken: 100 holds one subfield more than its two.
    ExpectQuietOnTwainHolding(events, QStringLiteral("field 100 [1 ] |aTwain, Mark,|d1835-1910|"));
}

// The same layout, 100's row clicked in the grid and Enter (its $a shown),
// 100 $d's tree line double-clicked and Tab to its code box, where the
// strip's code list stands: the last code chosen with End
// and Enter stores it, the cataloguer's own edit, with no report.  (The
// check counted the code list as an edit only for a row an add left
// waiting, and reported 100's code changed with no edit under way.)
TEST(StripCodeListCheck, ACodeChosenForASubfieldInTheStripIsTheEdit) {
    const std::vector<monkey::Event> events = {
        CheckNamed(monkey::Event::MenuItem, "mnufullscreen"),
        CheckGridClick(4, 4),
        CheckKey(Qt::Key_Return, "Enter"),
        CheckNamed(monkey::Event::TreeClick, "|d", 2),
        CheckKey(Qt::Key_Tab, "Tab"),
        CheckKey(Qt::Key_End, "End"),
        CheckKey(Qt::Key_Return, "Enter"),
    };
    ExpectQuietOnTwainHolding(events, QStringLiteral("field 100 [1 ] |aTwain, Mark,|z1835-1910"));
}
