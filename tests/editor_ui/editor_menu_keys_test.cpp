// The grid's line editor's own menu, opened as a person opens it (a right
// click on the editor): its items show no key that the window takes for a
// command of its own.  In the grid Ctrl+Z adds a subfield (增加子字段) and
// Ctrl+A a field (增加字段), so 撤消 and 全选 show no key; a key an item
// does show does what the item does (恢复's, where the platform gives it one
// the window leaves to the editor).  Before, the menu offered "撤消 Ctrl+Z",
// and Ctrl+Z added a subfield.
// On a desktop of its own (the suite's name): a real window manager gives
// the focus back to the editor as the menu closes, where the offscreen
// platform may leave no window active.
#include "cell_editing_support.h"

#include "wait_limits.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QStyleHints>
#include <QTimer>

using celltest::CellEditing;

namespace {

class EditorMenuKeysOnDesktop : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    // A right click on the open line editor through its window; `item` is
    // handed the menu's item captions and gives the place of the one to
    // click (-1: none, the menu is closed).  The captions, once the menu
    // has gone.
    QStringList RightClickMenu(QLineEdit* line, const std::function<int(const QStringList&)>& item) {
        QStringList captions;
        QTimer pick;
        pick.setInterval(10);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            pick.stop();
            for (QAction* a : menu->actions()) captions << a->text();
            const int chosen = item(captions);
            QAction* a = menu->actions().value(chosen);
            if (a && a->isEnabled()) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            else menu->close();
        });
        pick.start();
        QWidget* top = line->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, line->mapTo(top, line->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pick.isActive() && !QApplication::activePopupWidget(); }, kWaitLimitMs));
        QApplication::processEvents();
        // The next click is a click of its own, not the second of a double click.
        QTest::lastMouseTimestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        return captions;
    }
};

// The key Qt writes after a tab in an item's caption; empty when none.
QKeySequence ShownKey(const QString& caption) {
    const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QKeySequence() : QKeySequence::fromString(caption.mid(tab + 1), QKeySequence::NativeText);
}

}  // namespace

TEST_F(EditorMenuKeysOnDesktop, TheLineEditorsMenuShowsNoKeyTheWindowTakes) {
    for (const char* marc : {"cnmarc", "usmarc"}) {
        SCOPED_TRACE(marc);
        const bool cn = QLatin1String(marc) == QLatin1String("cnmarc");
        if (cn) ASSERT_TRUE(Open(marc, {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"200", "1 ", "|ared|cthe rest"}}));
        else ASSERT_TRUE(Open(marc, {{"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", "|ared|cthe rest"}}));
        const QString tag = cn ? QStringLiteral("200") : QStringLiteral("245");
        const int rows = G().Rows();
        ClickCell(Row(tag, "|a"), 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        Key(Qt::Key_End);
        Key(Qt::Key_X);
        ASSERT_EQ(line->text(), "redx");
        // 撤消, the menu's first item.
        const QStringList captions = RightClickMenu(line, [](const QStringList&) { return 0; });
        ASSERT_GE(captions.size(), 2);
        for (const QString& caption : captions) {
            const QKeySequence key = ShownKey(caption);
            EXPECT_NE(key, QKeySequence(Qt::CTRL | Qt::Key_Z)) << caption.toStdString();
            EXPECT_NE(key, QKeySequence(Qt::CTRL | Qt::Key_A)) << caption.toStdString();
        }
        EXPECT_EQ(line->text(), "red") << "undone from the menu";
        // 恢复, the second: by its key when the menu shows one, else from the menu.
        const QKeySequence redoKey = ShownKey(captions.at(1));
        if (redoKey.isEmpty()) {
            RightClickMenu(line, [](const QStringList&) { return 1; });
        } else {
            ASSERT_EQ(redoKey.count(), 1);
            Key(redoKey[0].key(), redoKey[0].keyboardModifiers());
        }
        EXPECT_EQ(line->text(), "redx") << "redone by " << redoKey.toString().toStdString();
        EXPECT_EQ(G().Rows(), rows) << "no row was added";
        Key(Qt::Key_Return);
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        w = nullptr;
    }
}
