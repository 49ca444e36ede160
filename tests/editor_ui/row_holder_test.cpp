// The current row's holder of the editor window (the strip's boxes that the
// window never shows), filled by a click on the grid and by a click on the
// field tree, through the real controls, offscreen.
#include "cell_editing_support.h"

#include "editor/ui/record_grid_views.h"
#include "ui_input.h"

#include <QTreeView>

using celltest::CellEditing;

// The grid's Click holds the indicators as the grid shows them ("1_"); the
// tree's click holds them with a blank for each "_".
TEST_F(CellEditing, HeldIndicatorsAfterAGridClickAreAsTheGridShowsThem) {
    ASSERT_TRUE(Open("cnmarc", celltest::kHongloumeng));
    const int r200 = Row("200");
    ASSERT_EQ(G().TextMatrix(r200, 3), "1_");
    ClickCell(r200, 1);
    EXPECT_EQ(G().holder.maskedbox1, "200");
    EXPECT_EQ(G().holder.maskedbox2, "1_");

    auto* tree = w->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    ClickCell(Row("210"), 1);
    ASSERT_TRUE(ClickItemByText(*tree, "200"));
    QApplication::processEvents();
    EXPECT_EQ(G().holder.maskedbox1, "200");
    EXPECT_EQ(G().holder.maskedbox2, "1 ");
}
