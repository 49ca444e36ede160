// The leader pseudo-field of an authority record stays whatever the
// cataloguer does to its row: Ctrl+D and the popup's cut, each reached by
// real input on the shown window, leave it in record, grid and tree, so the
// record never goes out with a leader the writer made up.
#include "formgf_test_support.h"

#include "platform/user_prompts.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

class AuthorityLeader : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    static std::string Tags(Formgf& w) {
        QStringList tags;
        for (int i = 1; i <= w.editor->col_record.count(); ++i) tags << w.editor->col_record.Item(i).id;
        return tags.join(',').toStdString();
    }
    static std::string GridTags(Formgf& w) {
        QStringList tags;
        for (GridNode* n : w.recordGrid().Root()->children) tags << n->Tag;
        return tags.join(',').toStdString();
    }
};

}  // namespace

TEST_F(AuthorityLeader, CtrlDAndCutLeaveTheLeader) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    const std::string before = Tags(*w);
    ASSERT_EQ(before.substr(0, 4), "000,");
    const QString leader = w->editor->col_record.Item(1).content;
    const int row = w->recordGrid().FindNodeRow(FieldNode(*w, "000")->Key());

    // Ctrl+D on the leader's row.
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, row, 2));
    QApplication::processEvents();
    ASSERT_EQ(w->recordGrid().node_current, FieldNode(*w, "000"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && w->isAncestorOf(focus)) << FocusedName();
    PressKey(focus, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Tags(*w), before);
    EXPECT_EQ(GridTags(*w), before);

    // The popup's cut on the leader's row.
    const QString chosen = ChooseFromGridPopup(*w, CellCentre(*w, row, 2), "剪切(&T)");
    EXPECT_EQ(chosen, "剪切(&T)") << "the popup offered the cut";
    EXPECT_EQ(Tags(*w), before) << "cut with " << chosen.toStdString();
    EXPECT_EQ(GridTags(*w), before);
    EXPECT_EQ(w->editor->col_record.Item(1).id, "000");
    EXPECT_EQ(w->editor->col_record.Item(1).content, leader);
}

// Ctrl+D while a row inserted by Ctrl+A still waits for its tag: the
// waiting row goes and nothing else, as in the bibliographic editor; rows,
// tree and record stay in step.
TEST_F(AuthorityLeader, CtrlDTakesAWaitingInsertedRowAndNothingElse) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    const std::string before = Tags(*w);
    RecordGrid& g = w->recordGrid();
    const int r400 = g.FindNodeRow(FieldNode(*w, "400")->Key());
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r400, 2));
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    const int rows = g.Rows();
    PressKey(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+A inserted a row";
    ASSERT_EQ(g.Rows(), rows + 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && w->isAncestorOf(focus)) << FocusedName();
    PressKey(focus, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Tags(*w), before);
    EXPECT_EQ(GridTags(*w), before);
    EXPECT_EQ(w->editor->flag_newrow, 0);
    EXPECT_EQ(g.Rows(), rows);
    EXPECT_EQ(size_t(g.Rows()), g.Nodes().size() + 1) << "every row shows a node";
}
