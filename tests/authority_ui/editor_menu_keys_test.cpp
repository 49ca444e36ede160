// The authority window's text boxes' own menus, opened as a person opens
// them (a right click on the strip's content box, and on the text editor
// over the grid): their items show no key that the window takes for a
// command of its own.  There Ctrl+Z is the window's 增加子字段 and Ctrl+A
// its 增加字段, so 撤消 and 全选 show no key; a key an item does show does
// what the item does (恢复's, where the platform gives it one the window
// leaves to the box).  Before, the menu offered "撤消 Ctrl+Z", which in the
// strip did nothing.
// On a desktop of its own (the suite's name): a real window manager gives
// the focus back to the editor as the menu closes, where the offscreen
// platform may leave no window active.
#include "formgf_test_support.h"

#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QMenu>
#include <QStyleHints>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

class AuthorityEditorMenuKeysOnDesktop : public authtest::AuthorityInputTest {
protected:
    // A right click in the middle of `box`'s viewport through its window;
    // the item at `item` clicked (-1: none, the menu is closed).  The
    // menu's item captions, once it has gone.
    static QStringList RightClickMenu(QAbstractScrollArea* box, int item) {
        QStringList captions;
        QTimer pick;
        pick.setInterval(10);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            pick.stop();
            for (QAction* a : menu->actions()) captions << a->text();
            QAction* a = menu->actions().value(item);
            if (a && a->isEnabled()) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            else menu->close();
        });
        pick.start();
        QWidget* top = box->window();
        QWidget* port = box->viewport();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, port->mapTo(top, port->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pick.isActive() && !QApplication::activePopupWidget(); }, kWaitLimitMs));
        QApplication::processEvents();
        // The next click is a click of its own, not the second of a double click.
        QTest::lastMouseTimestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        return captions;
    }
    static QString BoxText(QAbstractScrollArea* box) {
        if (auto* t = qobject_cast<QTextEdit*>(box)) return t->toPlainText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(box)) return p->toPlainText();
        return {};
    }
    static QKeySequence ShownKey(const QString& caption) {
        const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
        return tab < 0 ? QKeySequence() : QKeySequence::fromString(caption.mid(tab + 1), QKeySequence::NativeText);
    }
};

}  // namespace

TEST_F(AuthorityEditorMenuKeysOnDesktop, TheBoxesMenusShowNoKeyTheWindowTakes) {
    for (const bool marc21 : {false, true}) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(marc21 ? "usmarc" : "cnmarc") + (strip ? " (the strip)" : " (the grid's text editor)"));
            Formgf* w = strip ? OpenInStripLayout(marc21) : OpenInActiveFrame(marc21);
            ASSERT_TRUE(w);
            GridNode* heading = FieldNode(*w, marc21 ? QStringLiteral("100") : QStringLiteral("200"));
            ASSERT_TRUE(heading);
            QAbstractScrollArea* box = nullptr;
            if (strip) {
                ASSERT_TRUE(ClickItemByText(*w->tvwdb, heading->text));
                box = w->rtx1;
            } else {
                ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, w->recordGrid().FindNodeRow(heading->Key()), 5), 1);
                box = w->txt1;
            }
            QApplication::processEvents();
            ASSERT_TRUE(box->hasFocus()) << FocusedName();
            const int rows = w->recordGrid().Rows();
            Key(*w, Qt::Key_End);
            const QString before = BoxText(box);
            Key(*w, Qt::Key_X);
            ASSERT_EQ(BoxText(box), before + "x");
            // 撤消, the menu's first item.
            const QStringList captions = RightClickMenu(box, 0);
            ASSERT_GE(captions.size(), 2);
            for (const QString& caption : captions) {
                const QKeySequence key = ShownKey(caption);
                EXPECT_NE(key, QKeySequence(Qt::CTRL | Qt::Key_Z)) << caption.toStdString();
                EXPECT_NE(key, QKeySequence(Qt::CTRL | Qt::Key_A)) << caption.toStdString();
            }
            EXPECT_EQ(BoxText(box), before) << "undone from the menu";
            ASSERT_TRUE(box->hasFocus()) << FocusedName();
            // 恢复, the second: by its key when the menu shows one, else from the menu.
            const QKeySequence redoKey = ShownKey(captions.at(1));
            if (redoKey.isEmpty()) {
                RightClickMenu(box, 1);
            } else {
                ASSERT_EQ(redoKey.count(), 1);
                Key(*w, redoKey[0].key(), redoKey[0].keyboardModifiers());
            }
            EXPECT_EQ(BoxText(box), before + "x") << "redone by " << redoKey.toString().toStdString();
            EXPECT_EQ(w->recordGrid().Rows(), rows) << "no row was added";
            ShownBoxes boxes;
            Key(*w, Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
            w->close();
            QApplication::processEvents();
        }
    }
}
