// The grid's layout in a maximised editor on a desktop with a window
// manager (the suite name's "OnDesktop" asks for one, see
// tests/CMakeLists.txt): the content column reaches the grid's right edge
// also after 恢复原记录, and a long note wraps inside its tall row.
#include "grid_pixels.h"
#include "../editor_ui/editor_input_support.h"
#include "editor/ui/record_grid_control.h"
#include "editorwindow/ui/Formbm.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "shown_boxes.h"
#include "screenshot.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// How long the window manager may take to answer on a busy machine.
constexpr int kWindowManagerMs = kWaitLimitMs;

class GridLayoutOnDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on a desktop with a window manager (ctest -L desktop)";
        SeedDefaults();
        frame = std::make_unique<MDIMainForm>();
        frame->showMaximized();
        ASSERT_TRUE(frame->Load());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWindowManagerMs));
    }
    void TearDown() override { frame.reset(); }

    // A cnmarc record opened in a maximised editor, laid out.
    Formbm* OpenMaximised(const std::vector<std::pair<QString, QString>>& fields) {
        auto rec = std::make_shared<colfield>();
        rec->marctype = "cnmarc";
        rec->append("000", "", "nam0 22", "cnmarc", "nothing");
        for (const auto& [tag, content] : fields) rec->append(tag, "  ", content, "cnmarc", "nothing");
        EditorOpenRequest request = EditorOpenRequest::HandedOver(rec, "cnmarc");
        request.forEditing = true;
        Formbm* w = OpenEditorWindow(request);
        if (!w) return nullptr;
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (!sub) return nullptr;
        sub->showMaximized();
        QMdiArea* area = frame->mdiArea();
        if (!QTest::qWaitFor([&] { return sub->isMaximized() && sub->geometry().size() == area->viewport()->size(); },
                             kWindowManagerMs))
            return nullptr;
        QApplication::processEvents();
        return w;
    }
    // Where the content column ends, in the grid's viewport.
    static int ContentRight(Formbm& w) {
        RecordGridControl* g = w.GridControl();
        return g->columnViewportPosition(5) + g->columnWidth(5);
    }

    std::unique_ptr<MDIMainForm> frame;
};

TEST_F(GridLayoutOnDesktop, RestoringTheRecordKeepsTheContentColumnToTheRightEdge) {
    Formbm* w = OpenMaximised({{"200", "|a红楼梦|f曹雪芹著"}, {"210", "|a北京|c人民文学出版社|d1982"}});
    ASSERT_TRUE(w);
    RecordGridControl* g = w->GridControl();
    const int right = g->viewport()->width();
    const int before = ContentRight(*w);
    EXPECT_GE(before, right - 2) << "content column ends at " << before << " of " << right;

    ShownBoxes boxes;
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, QStringLiteral("恢复原记录")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, kWaitLimitMs));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("所有改动将丢失,是否继续?")});
    QApplication::processEvents();
    EXPECT_EQ(g->viewport()->width(), right);
    EXPECT_EQ(ContentRight(*w), before) << "content column ends at " << ContentRight(*w) << " of " << right;
    Snap(*frame, "editor_restored_maximised.png");
}

TEST_F(GridLayoutOnDesktop, ALongNoteWrapsInsideItsTallRow) {
    QString note = QStringLiteral("|a");
    while (note.size() < 602) note += QStringLiteral("A long summary note of the record. ");
    note.truncate(602);
    Formbm* w = OpenMaximised({{"200", "|a红楼梦"}, {"330", note}});
    ASSERT_TRUE(w);
    RecordGridControl* g = w->GridControl();
    RecordGrid& grid = w->state.grid;
    int row = -1;
    for (int r = 2; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, 2) == "330" && grid.TextMatrix(r, 4).isEmpty()) row = r;
    ASSERT_GT(row, 0);
    const QModelIndex cell = g->GridIndex(row, 5);
    g->scrollTo(cell);
    QApplication::processEvents();
    const QRect rect = g->visualRect(cell);
    const int lineHeight = g->fontMetrics().height();
    ASSERT_GT(rect.height(), 4 * lineHeight) << "a tall row";
    // The part of the cell in view, less the grid line.
    const QRect shown = rect.intersected(g->viewport()->rect()).adjusted(0, 1, -1, -1);
    const QImage image = g->viewport()->grab().toImage();
    const int lines = InkedLines(image, shown);
    EXPECT_GE(lines, 4) << "the note shows on " << lines << " line(s) in a row of " << rect.height() << " px";
    // The whole note is in view: the last visible column of pixels of the
    // cell (right of the text) is blank on every line.
    const int rightInk = [&] {
        int n = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y) n += qGray(image.pixel(shown.right() - 1, y)) < 96;
        return n;
    }();
    EXPECT_EQ(rightInk, 0) << "text runs past the right edge";
    Snap(*frame, "editor_long_note.png");
}

}  // namespace
