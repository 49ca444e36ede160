// The authority window on the editor windows' frame, driven as a person
// drives it: every action of its command table runs its command once (the
// check the bibliographic editor runs too); 关闭(&C) closes its MDI child and
// frees its slot; Ctrl+A adds a field from the grid, the tree and each box
// of the strip; the 窗口 menu lists the open windows; a splitter drag stops
// at 1300 twips and at the window's width - 1500.
#include "formgf_test_support.h"
#include "ui_input.h"

#include "../editor_ui/every_action.h"
#include "authority/authority_command_registry.h"
#include "authority/authority_window_commands.h"
#include "editor/ui/record_grid_views.h"
#include "platform/process_state.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace {

class AuthorityFrame : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        AuthorityWindowTest::SetUp();
        saved = AuthorityCommandRegistry();
    }
    void TearDown() override {
        AuthorityCommandRegistry() = saved;
        AuthorityWindowTest::TearDown();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The authority windows among the frame's MDI children, by title.
    QStringList ChildTitles() const {
        QStringList out;
        for (QMdiSubWindow* s : frame->mdiArea()->subWindowList())
            if (s->windowTitle().startsWith(QStringLiteral("规范"))) out << s->windowTitle();
        return out;
    }
    static QStringList Tags(Formgf& w) {
        QStringList out;
        for (const GridNode* n : w.recordGrid().Root()->children) out << n->Tag;
        return out;
    }

    AuthorityCommands saved;
};

}  // namespace

TEST_F(AuthorityFrame, EveryActionRunsItsCommandExactlyOnce) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    const auto registeredIdOf = [](const QString& id) {
        if (id == QLatin1String("pop_edit")) return QStringLiteral("mnueditedit");
        return AuthorityEditorCommands().RegisteredCaption(id).isEmpty() ? QString() : id;
    };
    every_action::Counter counter(*w, registeredIdOf, [](const QString& id, auto count) {
        AuthorityCommandRegistry().Register(id, [count](AuthorityWindowContext&) { count(); });
    });
    const QStringList recordBefore = Tags(*w);
    int fired = 0;
    const auto expectOneRun = [&](const QString& what, const QString& id, const std::function<void()>& fire) {
        SCOPED_TRACE(what.toStdString());
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(counter.RunsOf(fire).toStdString(), counter.Expected(id).toStdString())
            << what.toStdString() << " -> " << id.toStdString();
        EXPECT_EQ(Tags(*w), recordBefore);  // nothing ran past the table
        ++fired;
    };
    // Menu items, popup items, toolbar keys and the window's Ctrl keys.
    for (const every_action::Route& r : every_action::TableRoutes(*w)) expectOneRun(r.what, r.id, r.fire);
    // The Ctrl keys from the grid, and, in the strip layout, from the tree
    // and the strip's boxes.
    const QString keys = QStringLiteral("ADSM");
    const auto fromWidget = [&](QWidget* target, const QString& where) {
        for (QChar letter : keys) {
            const int key = Qt::Key_A + (letter.unicode() - 'A');
            target->setFocus();
            expectOneRun(where + " Ctrl+" + letter, AuthorityEditorCommands().CtrlKeyCommand(letter, true),
                         [target, key] { PressKey(target, Qt::Key(key), Qt::ControlModifier); });
        }
    };
    w->editor->editing().tvwdb_NodeClick(FieldNode(*w, "400"));
    fromWidget(w->fg3, "grid");
    w->mnufullscreen_Click();  // the strip layout
    Settle();
    fromWidget(w->tvwdb, "tree");
    w->editor->editing().tvwdb_NodeClick(FieldNode(*w, "400"));
    w->ShowStrip();
    fromWidget(w->maskedbox1, "tag box");
    fromWidget(w->maskedbox2, "indicator box");
    EXPECT_GT(fired, 40);
}

TEST_F(AuthorityFrame, CloseFromTheFileMenuRemovesTheWindowAndFreesItsSlot) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ASSERT_EQ(ChildTitles(), QStringList{"规范编目窗体：1"});
    ScopedScriptedPrompts prompts;  // "是否要关闭窗口?" answered OK
    QMenu* file = w->Menu("mnuFile");
    ASSERT_TRUE(file);
    // 文件 › 关闭(&C) by its accelerator, in the open menu.
    QTimer::singleShot(0, [file] { PressKey(file, Qt::Key_C); });
    file->exec(QPoint(10, 10));
    Settle();
    EXPECT_EQ(prompts.messages(), QStringList{"是否要关闭窗口?"});
    EXPECT_TRUE(ChildTitles().isEmpty()) << ChildTitles().join(',').toStdString();
    EXPECT_EQ(AppState().flag_gfwinfree.value(1), -1);
    EXPECT_FALSE(AuthorityEditorWindowAt(1));
    // The next window takes slot 1 again, and stands alone.
    Formgf* next = OpenLuXun();
    ASSERT_TRUE(next);
    EXPECT_EQ(ChildTitles(), QStringList{"规范编目窗体：1"});
}

TEST_F(AuthorityFrame, CtrlAAddsAFieldFromGridTreeAndEveryStripBox) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    // Full-screen editing: from the grid, the empty tag row waits over the
    // current field with the tag editor open on it.
    const int before = w->recordGrid().Rows();
    w->editor->editing().tvwdb_NodeClick(FieldNode(*w, "400"));
    w->fg3->setFocus();
    PressKey(w->fg3, Qt::Key_A, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(w->recordGrid().Rows(), before + 1);
    EXPECT_EQ(w->editor->flag_newrow, -1);
    EXPECT_TRUE(w->txt1->isVisible());
    // Typing the tag and Enter make the field.
    QTest::keyClicks(w->txt1, "410");
    PressKey(w->txt1, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(FieldNode(*w, "410"));

    // The strip layout: from the tree and from each box of the strip, the
    // tag box is emptied and takes the focus, waiting for the new tag.
    w->mnufullscreen_Click();
    Settle();
    QList<QWidget*> sources{w->tvwdb, w->maskedbox1, w->maskedbox2, w->rtx1};
    for (QWidget* source : sources) {
        SCOPED_TRACE(source->objectName().toStdString());
        w->editor->flag_newrow = 0;
        w->editor->editing().tvwdb_NodeClick(FieldNode(*w, "400"));
        w->ShowStrip();
        source->setFocus();
        Settle();
        PressKey(source, Qt::Key_A, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(w->editor->flag_newrow, -1);
        EXPECT_TRUE(w->maskedbox1->text().isEmpty());
        EXPECT_TRUE(w->maskedbox1->hasFocus());
    }
    // The tag typed into the tag box and Enter add the field.
    QTest::keyClicks(w->maskedbox1, "801");
    PressKey(w->maskedbox1, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(FieldNode(*w, "801"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

TEST_F(AuthorityFrame, WindowMenuListsTheOpenWindows) {
    Formgf* first = OpenLuXun();
    Formgf* second = OpenLuXun();
    ASSERT_TRUE(first && second);
    QMenu* windows = second->Menu("mnuWindow");
    ASSERT_TRUE(windows);
    // Every open window of the frame, numbered, the authority windows among
    // them.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        for (QAction* a : windows->actions()) listed << a->text();
        windows->close();
    });
    windows->exec(QPoint(10, 10));
    ASSERT_EQ(listed.size(), frame->mdiArea()->subWindowList().size());
    EXPECT_EQ(listed.filter("规范编目窗体").size(), 2) << listed.join(',').toStdString();
    EXPECT_TRUE(listed.last().endsWith("规范编目窗体：2")) << listed.join(',').toStdString();
    // Choosing one makes it the active window.
    QAction* toFirst = nullptr;
    QTimer::singleShot(0, [&] {
        for (QAction* a : windows->actions())
            if (a->text().endsWith("规范编目窗体：1")) toFirst = a;
        if (toFirst) toFirst->trigger();
        windows->close();
    });
    windows->exec(QPoint(10, 10));
    Settle();
    ASSERT_TRUE(toFirst);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget(), first);
}

TEST_F(AuthorityFrame, SplitterDragStopsAtItsBounds) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();  // the tree beside the grid
    Settle();
    QSplitterHandle* handle = w->splitter->handle(1);
    ASSERT_TRUE(handle);
    const auto drag = [&](int toX) {
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        const QPoint target = handle->mapFromGlobal(w->splitter->mapToGlobal(QPoint(toX, start.y())));
        QTest::mouseMove(handle, target);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
        Settle();
        return w->splitter->sizes().value(0);
    };
    // Dragged to the left edge: the tree keeps 1300 twips.
    EXPECT_EQ(drag(0), TwipsToPixels(1300));
    // Dragged to the right edge: the grid keeps what the window's width
    // less 1500 twips leaves it.
    const int right = drag(w->splitter->width());
    EXPECT_EQ(right, TwipsToPixels(PixelsToTwips(w->width()) - 1500));
    EXPECT_GT(w->splitter->sizes().value(1), 0);
    // In between, the tree takes the place it was dragged to.
    const int middle = TwipsToPixels(3000);
    EXPECT_NEAR(drag(middle), middle, 2);
}
