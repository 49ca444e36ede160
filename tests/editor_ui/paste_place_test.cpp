// A field pasted with the popup goes into the record where the record's
// order puts it, and grid and tree show it at that same place: rows, tree
// and record keep one order, so what is shown is what is saved and each
// row edits the field it shows.  Both editor windows, by real clicks.
#include "cell_editing_support.h"

#include "../authority_ui/formgf_test_support.h"
#include "platform/user_prompts.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QMenu>
#include <QTimer>

using celltest::kHongloumengWithHeadings;

namespace {

// Right-clicks `at` in `viewport` and clicks the popup's item `caption`
// (the popup either runs its own loop or stays up after the click); true
// when the item was there to click.
bool PopupItem(QWidget* viewport, QPoint at, const QString& caption) {
    bool clicked = false;
    auto choose = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        for (QAction* a : menu->actions())
            if (a->text() == caption && a->isVisible() && a->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                clicked = true;
                return true;
            }
        menu->close();
        return true;
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (choose()) poll.stop();
    });
    poll.start();
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QApplication::processEvents();
    if (poll.isActive()) {
        poll.stop();
        choose();
    }
    QApplication::processEvents();
    return clicked;
}

std::string Order(const colfield& record) {
    QStringList tags;
    for (int i = 1; i <= record.count(); ++i) tags << record.Item(i).id;
    return tags.join(',').toStdString();
}

std::string Order(RecordGrid& g, const colfield& record) {
    QStringList tree, rows;
    for (GridNode* n : g.Root()->children) {
        tree << n->Tag;
        if (n->boundField && g.RecordIndexOf(n->boundField) <= 0) tree.last() += "(not in record)";
    }
    for (int r = 2; r < g.Rows(); ++r)
        if (const GridNode* n = g.NodeOfRow(r); n && n->Kind() == 2) rows << g.TextMatrix(r, 2);
    // The fields the nodes are bound to, in tree order, as the record numbers them.
    QStringList bound;
    for (GridNode* n : g.Root()->children) bound << QString::number(g.RecordIndexOf(n->boundField));
    (void)record;
    return "tree " + tree.join(',').toStdString() + " rows " + rows.join(',').toStdString() + " record places " +
           bound.join(',').toStdString();
}

class PastePlace : public celltest::CellEditing {};

class AuthorityPastePlace : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
};

}  // namespace

TEST_F(PastePlace, APastedFieldStandsWhereTheRecordPutsIt) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("701"), 1);
    ASSERT_TRUE(PopupItem(C()->viewport(), CellRect(Row("701"), 1).center(), "复制(&C)"));
    ClickCell(Row("200"), 1);
    ASSERT_TRUE(PopupItem(C()->viewport(), CellRect(Row("200"), 1).center(), "粘贴(&P)"));
    const colfield& rec = w->state.Mcolfield_allRecord;
    EXPECT_EQ(Order(rec), "000,001,010,200,210,215,606,701,701,701");
    EXPECT_EQ(Order(G(), rec), "tree 000,001,010,200,210,215,606,701,701,701 rows 000,001,010,200,210,215,606,701,701,701"
                               " record places 1,2,3,4,5,6,7,8,9,10");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

TEST_F(AuthorityPastePlace, APastedFieldStandsWhereTheRecordPutsIt) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    RecordGrid& g = w->recordGrid();
    auto rowOf = [&](const char* tag) { return g.FindNodeRow(FieldNode(*w, tag)->Key()); };
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, rowOf("400"), 1));
    ASSERT_TRUE(PopupItem(w->fg3->viewport(), CellCentre(*w, rowOf("400"), 1), "复制(&C)"));
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, rowOf("200"), 1));
    ASSERT_TRUE(PopupItem(w->fg3->viewport(), CellCentre(*w, rowOf("200"), 1), "粘贴(&P)"));
    const colfield& rec = w->editor->col_record;
    EXPECT_EQ(Order(rec), "000,001,100,200,400,400,810");
    EXPECT_EQ(Order(g, rec), "tree 000,001,100,200,400,400,810 rows 000,001,100,200,400,400,810"
                             " record places 1,2,3,4,5,6,7");
}
