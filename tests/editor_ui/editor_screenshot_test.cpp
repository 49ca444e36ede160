// Pictures of the bibliographic editor for a person to look at: a CNMARC
// record fetched from the demo catalogue and a USMARC record, each in a
// maximised editor window with one field's subfield rows unfolded.  They are
// written to the test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when it
// is set (docs/screenshots/ holds the committed ones).
#include "editor/record_grid.h"
#include "editor/ui/record_grid_views.h"
#include "screenshot.h"
#include "editor_ui_support.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QSet>
#include <QSplitter>
#include <QTableView>

namespace {

class EditorScreenshots : public testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        SeedDefaults();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        frame->resize(1280, 800);
    }
    void TearDown() override {
        frame.reset();
        QApplication::setFont(m_oldFont);
    }

    // Opens the record maximised, unfolds the subfield rows of the field
    // `tag` and makes that field the current row.
    Formbm* OpenUnfolded(const colfield& record, const QString& type, const QString& tag) {
        Formbm* w = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type));
        if (!w) return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
        // The tree narrow at the side, the grid taking the rest.
        if (auto* split = w->findChild<QSplitter*>()) split->setSizes({200, 1060});
        RecordGrid& g = w->state.grid;
        const int row = g.FindTagRow(tag, 2);
        EXPECT_LT(row, g.Rows());
        int unfolded = 0;
        for (int r = row + 1; r < g.Rows() && g.TextMatrix(r, 2).isEmpty(); ++r, ++unfolded) g.SetRowHeight(r, -1);
        EXPECT_GT(unfolded, 1);
        g.SetCursor(row, 5);
        QApplication::processEvents();
        // Row 2 is the leader row: the leader field "000" holds the seven
        // leader characters a record keeps (leader/05-09 and 17-18), the
        // rest of the leader is made when the record is written.
        EXPECT_EQ(g.TextMatrix(2, 2), "000");
        EXPECT_EQ(g.TextMatrix(2, 5), record.Item(1).content);
        EXPECT_EQ(g.TextMatrix(2, 5).size(), 7);
        return w;
    }

    // Saves a picture of the frame and checks that it shows the grid's text.
    void Snap(const QString& name) { ::Snap(*frame, name, nullptr, 8); }

    std::unique_ptr<MDIMainForm> frame;
    QFont m_oldFont = QApplication::font();
};

TEST_F(EditorScreenshots, CnmarcRecord) {
    const colfield record = edtest::FetchHongloumeng();
    ASSERT_GT(record.count(), 10);
    Formbm* w = OpenUnfolded(record, "cnmarc", "200");
    ASSERT_TRUE(w);
    // The unfolded rows are shown by the view too.
    const int row = w->state.grid.FindTagRow("200", 2);
    auto* view = qobject_cast<RecordGridView*>(w->fg3);
    ASSERT_TRUE(view);
    EXPECT_GT(view->rowHeight(view->GridIndex(row, 0).row()), 0);
    EXPECT_GT(view->rowHeight(view->GridIndex(row + 1, 0).row()), 0);
    EXPECT_FALSE(view->GridIndex(w->state.grid.FindTagRow("210", 2) + 1, 0).isValid()) << "210's subfields stay folded";
    Snap("editor-cnmarc.png");
}

TEST_F(EditorScreenshots, UsmarcRecord) {
    colfield record;
    const QString us = "usmarc";
    // The leader "00000cam a2200000 a 4500" as a record keeps it.
    record.append("000", "", "cam a a", us, "nothing");
    record.append("001", "", "us0000000001", us, "nothing");
    record.append("008", "", "970304s1997    maua     b    001 0 eng  ", us, "nothing");
    record.append("020", "  ", "|a0201896834", us, "nothing");
    record.append("100", "1 ", "|aKnuth, Donald Ervin,|d1938-", us, "nothing");
    record.append("245", "14", "|aThe art of computer programming /|cDonald E. Knuth.", us, "nothing");
    record.append("260", "  ", "|aReading, Mass. :|bAddison-Wesley,|c1997.", us, "nothing");
    record.append("300", "  ", "|a3 v. ;|c25 cm.", us, "nothing");
    record.append("650", " 0", "|aComputer programming.", us, "nothing");
    record.append("650", " 0", "|a计算机程序设计", us, "nothing");
    Formbm* w = OpenUnfolded(record, us, "260");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->state.Ms_marcstring, us);
    Snap("editor-usmarc.png");
}

}  // namespace
