// The windows under a real window manager: a child window opened
// maximized fills the frame's client area, and the editor's field tree is
// at least its default width and takes clicks.  The offscreen platform hides
// what a window manager does, so these tests run on a desktop of their own
// (an X server with openbox: the suite name's "OnDesktop" asks for it, see
// tests/CMakeLists.txt).
#include "editor/record_grid.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/twips.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>

namespace {

// How long the window manager may take to answer on a busy machine.
constexpr int kWindowManagerMs = kWaitLimitMs;

TEST(FrameOnDesktop, MaximizedEditorFillsTheClientAreaWithItsTree) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a desktop with a window manager (ctest -L desktop)";
    SeedDefaults();
    MDIMainForm frame;
    frame.showMaximized();
    ASSERT_TRUE(frame.Load());
    // The window manager maps, maximizes and activates the frame.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, kWindowManagerMs));
    QMdiArea* area = frame.mdiArea();
    // The first child maximized, as a cataloguer works; the next ones open
    // maximized after it.
    if (QMdiSubWindow* first = area->currentSubWindow()) {
        first->showMaximized();
        // The window manager answers in its own time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return first->geometry().size() == area->viewport()->size(); },
                                    kWindowManagerMs));
    }
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        Formbm* w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        if (!sub->isMaximized()) sub->showMaximized();
        // Waits for the layout the checks below ask for; on a fault the
        // checks say what came instead.
        (void)QTest::qWaitFor([&] {
            return sub->isMaximized() && sub->geometry().size() == area->viewport()->size() && w->tvwdb->isVisible();
        }, kWindowManagerMs);
        EXPECT_TRUE(sub->isMaximized());
        const QRect client = area->viewport()->rect();
        EXPECT_EQ(sub->geometry().size(), client.size())
            << "sub-window " << sub->width() << "x" << sub->height() << ", client area " << client.width() << "x"
            << client.height();
        EXPECT_GE(w->width(), client.width() - 16);
        EXPECT_GE(w->height(), client.height() - 60);
        EXPECT_GE(w->tvwdb->width(), TwipsToPixels(Formbm::DefaultTreeWidthTwips()) - 1);
        EXPECT_TRUE(w->tvwdb->isVisible());

        // A click on a field of the tree puts the grid's cursor on that
        // field: the last field, then the first.
        RecordGrid& grid = w->state.grid;
        ASSERT_TRUE(grid.Root());
        ASSERT_GE(grid.Root()->children.size(), 2u);
        for (const GridNode* field : {grid.Root()->children.back(), grid.Root()->children.front()}) {
            SCOPED_TRACE(field->text.toStdString());
            ASSERT_TRUE(ClickItemByText(*w->tvwdb, field->text));
            EXPECT_EQ(grid.node_current, field);
            EXPECT_EQ(grid.Row(), grid.FindNodeRow(field->Key()));
        }
    }
}

}  // namespace
