// Selection, folding, arrow keys, the popup's states and the indicator
// description, on the core alone.
#include "authority_fixture.h"

#include "editor/key_codes.h"

TEST_F(AuthorityFixture, GridClickFillsTheStripAndSelectsTheNode) {
    AuthorityEditor& e = Load(LuXun());
    const int r200 = RowOf(FieldNode("200"));

    ClickRow(r200);
    EXPECT_EQ(grid().n_rowkind, 2);
    EXPECT_EQ(grid().n_currow, r200);
    EXPECT_EQ(grid().node_current, FieldNode("200"));
    EXPECT_EQ(e.grid().holder.maskedbox1, "200");
    EXPECT_EQ(e.grid().holder.maskedbox2, " 0");
    EXPECT_EQ(e.grid().holder.rtx1, "|a鲁迅|f1881-1936");
    EXPECT_EQ(e.grid().holder.Label1, "指示符1:UN 指示符2:01");
    EXPECT_EQ(grid().statusText, "指示符1:UN 指示符2:01");
    EXPECT_EQ(e.grid().holder.Label3, "指示符");
    EXPECT_TRUE(e.grid().holder.maskedbox2Enabled);
    EXPECT_EQ(e.grid().holder.rtx1BackColor, CurrentRowHolder::kWhite);
    EXPECT_EQ(view->contentFocused, 1);

    // A subfield row: the field's tag, the code, the data; Label1 kept.
    ClickRow(r200 + 2);
    EXPECT_EQ(grid().n_rowkind, 3);
    EXPECT_EQ(grid().node_current, SubNode("200", "|f"));
    EXPECT_EQ(e.grid().holder.maskedbox1, "200");
    EXPECT_EQ(e.grid().holder.maskedbox2, "|f");
    EXPECT_EQ(e.grid().holder.rtx1, "1881-1936");
    EXPECT_EQ(e.grid().holder.Label3, "子字段");
    EXPECT_EQ(e.grid().holder.Label1, "指示符1:UN 指示符2:01");
    EXPECT_FALSE(e.grid().holder.maskedbox1Enabled);

    // The root row: empty, disabled boxes, greyed with the title bar colour.
    ClickRow(1);
    EXPECT_EQ(grid().n_rowkind, 1);
    EXPECT_EQ(grid().node_current, grid().Root());
    EXPECT_FALSE(e.grid().holder.rtx1Enabled);
    EXPECT_EQ(e.grid().holder.rtx1BackColor, CurrentRowHolder::kInactiveTitleBar);

    // The header row and an inserted empty row change nothing.
    const int pending = grid().AddItem(GridRowKind::Waiting, QString(), r200);
    ClickRow(pending);
    ClickRow(0);
    EXPECT_EQ(grid().n_rowkind, 1);
    EXPECT_EQ(grid().node_current, grid().Root());

    // In full-screen editing the content box is not focused; the cell
    // editor is placed instead.
    e.flag_gridedit = -1;
    view->contentFocused = 0;
    view->placed = 0;
    ClickRow(RowOf(FieldNode("400")));
    EXPECT_EQ(view->contentFocused, 0);
    EXPECT_EQ(view->placed, 1);
}

TEST_F(AuthorityFixture, NodeClickMakesTheNodeCurrentAndShowsItsRow) {
    AuthorityEditor& e = Load(LuXun());
    GridNode* f = SubNode("200", "|f");
    const int row = RowOf(f);
    ASSERT_EQ(grid().RowHeight(row), 0);
    e.editing().tvwdb_NodeClick(f);
    EXPECT_EQ(grid().node_current, f);
    EXPECT_EQ(grid().n_rowkind, 3);
    EXPECT_EQ(grid().n_currow, row);
    EXPECT_EQ(grid().Row(), row);
    // Only that subfield row shows.
    EXPECT_EQ(grid().RowHeight(row), -1);
    EXPECT_EQ(grid().RowHeight(row - 1), 0);
    EXPECT_EQ(e.grid().holder.Label1, "规范标目—个人名称");
    EXPECT_EQ(e.grid().holder.maskedbox1, "200");
    EXPECT_EQ(e.grid().holder.maskedbox2, "|f");
    EXPECT_FALSE(view->addFieldEnabled);

    e.editing().tvwdb_NodeClick(grid().Root());
    EXPECT_EQ(e.grid().holder.Label1, "编目字段");
    EXPECT_TRUE(e.grid().holder.maskedbox1.isEmpty());
    EXPECT_FALSE(e.grid().holder.rtx1Enabled);
    EXPECT_EQ(e.grid().holder.rtx1BackColor, CurrentRowHolder::kInactiveBorder);
    EXPECT_TRUE(view->addFieldEnabled);

    // Every CNMARC field takes indicators in the strip.
    e.editing().tvwdb_NodeClick(FieldNode("001"));
    EXPECT_TRUE(e.grid().holder.maskedbox2Enabled);
}

TEST_F(AuthorityFixture, MarcTwentyOneControlFieldsDisableTheIndicatorBox) {
    AuthorityEditor& e = Load({{"001", "", "n 79021164"}, {"100", "1 ", "|aTwain, Mark"}}, QStringLiteral("usmarc"));
    e.editing().tvwdb_NodeClick(FieldNode("001"));
    EXPECT_FALSE(e.grid().holder.maskedbox2Enabled);
    e.editing().tvwdb_NodeClick(FieldNode("100"));
    EXPECT_TRUE(e.grid().holder.maskedbox2Enabled);
    // A grid click leaves the box enabled.
    ClickRow(RowOf(FieldNode("001")));
    EXPECT_TRUE(e.grid().holder.maskedbox2Enabled);
}

TEST_F(AuthorityFixture, DoubleClickFoldsAndUnfoldsTheSubfieldRows) {
    AuthorityEditor& e = Load(LuXun());
    const int r200 = RowOf(FieldNode("200"));
    ClickRow(r200);
    e.events().DblClick();
    EXPECT_EQ(grid().RowHeight(r200 + 1), -1);
    EXPECT_EQ(grid().RowHeight(r200 + 2), -1);
    EXPECT_EQ(grid().RowHeight(r200 + 3), -1);  // the 400 row, untouched
    // From a subfield row the whole field folds again.
    ClickRow(r200 + 2);
    e.events().DblClick();
    EXPECT_EQ(grid().RowHeight(r200 + 1), 0);
    EXPECT_EQ(grid().RowHeight(r200 + 2), 0);
    // The root row and a field without subfields change nothing.
    std::vector<int> before;
    for (int r = 0; r < grid().Rows(); ++r) before.push_back(grid().RowHeight(r));
    for (int row : {1, RowOf(FieldNode("001"))}) {
        ClickRow(row);
        e.events().DblClick();
        for (int r = 0; r < grid().Rows(); ++r) EXPECT_EQ(grid().RowHeight(r), before[static_cast<size_t>(r)]) << r;
    }
}

TEST_F(AuthorityFixture, ArrowKeysInTheStripLayoutWalkTheRows) {
    AuthorityEditor& e = Load(LuXun());
    e.editing().tvwdb_NodeClick(FieldNode("000"));
    GridKey(vk::Up);
    EXPECT_EQ(grid().node_current, grid().Root());
    GridKey(vk::Up);  // nothing above the root
    EXPECT_EQ(grid().node_current, grid().Root());
    GridKey(vk::Down);
    EXPECT_EQ(grid().node_current, FieldNode("000"));
    // Down onto a folded subfield row shows it.
    e.editing().tvwdb_NodeClick(FieldNode("200"));
    GridKey(vk::Down);
    EXPECT_EQ(grid().node_current, SubNode("200", "|a"));
    EXPECT_EQ(grid().RowHeight(grid().n_currow), -1);
    EXPECT_EQ(e.grid().node_lastsub, SubNode("200", "|a"));
    // The last row: nothing below.
    GridNode* last = grid().NodeOfRow(grid().Rows() - 1);
    e.editing().tvwdb_NodeClick(last);
    GridKey(vk::Down);
    EXPECT_EQ(grid().node_current, last);
    // Full-screen editing leaves the keys to the in-grid editors.
    e.flag_gridedit = -1;
    GridKey(vk::Up);
    EXPECT_EQ(grid().node_current, last);
}

TEST_F(AuthorityFixture, PopupStatesByWhereAndWhat) {
    AuthorityEditor& e = Load(LuXun());
    struct Case {
        bool tree;
        bool fullScreen;
        const char* node;  // "root", a tag, or "200|a"
        bool show;
        std::optional<bool> addField;
        std::optional<bool> addSubfield;
        std::optional<bool> editVisible;
    } cases[] = {
        {true, true, "root", false, {}, {}, {}},
        {true, false, "root", false, {}, {}, {}},
        {true, false, "200", true, true, true, {}},
        {true, true, "001", true, true, false, {}},  // 001 takes no subfields
        {true, false, "200|a", true, false, {}, true},
        {false, true, "root", true, true, {}, false},
        {false, true, "200", true, true, true, true},
        {false, true, "200|a", true, false, {}, true},
        {false, false, "200", false, {}, {}, {}},  // the strip layout: no menu from the grid
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.node);
        GridNode* node = name == "root" ? grid().Root()
                         : name.contains('|') ? SubNode(name.left(3), name.mid(3))
                                              : FieldNode(name);
        e.flag_gridedit = c.fullScreen ? -1 : 0;
        e.editing().tvwdb_NodeClick(node);
        const PopupRequest p = c.tree ? e.TreeMouseUp(2) : e.GridMouseUp(2);
        SCOPED_TRACE(std::string(c.tree ? "tree " : "grid ") + c.node + (c.fullScreen ? " full" : " strip"));
        EXPECT_EQ(p.show, c.show);
        EXPECT_EQ(p.addFieldEnabled, c.addField);
        EXPECT_EQ(p.addSubfieldEnabled, c.addSubfield);
        EXPECT_EQ(p.editVisible, c.editVisible);
        // The left button never asks for the menu.
        EXPECT_FALSE((c.tree ? e.TreeMouseUp(1) : e.GridMouseUp(1)).show);
    }
}

TEST_F(AuthorityFixture, IndicatorDescriptionAndEnterCell) {
    AuthorityEditor& e = Load(LuXun());
    EXPECT_EQ(GetIndicatorCaption(e.str_gfmarc, "200"), "指示符1:UN 指示符2:01");
    EXPECT_EQ(GetIndicatorCaption(e.str_gfmarc, "410"), "指示符1:01 指示符2:012");
    EXPECT_TRUE(GetIndicatorCaption(e.str_gfmarc, "001").isEmpty());
    ClickRow(RowOf(FieldNode("001")));
    EXPECT_TRUE(grid().statusText.isEmpty());
    EXPECT_TRUE(e.grid().holder.Label1.isEmpty());

    grid().SetCursor(5, 3);
    e.Fg3EnterCell();
    EXPECT_EQ(grid().n_editrow, 5);
    EXPECT_EQ(grid().n_editcol, 3);
    // An unfinished edit in txt1 keeps its cell.
    e.txt1Tag = "1";
    grid().SetCursor(6, 5);
    e.Fg3EnterCell();
    EXPECT_EQ(grid().n_editrow, 5);
    EXPECT_EQ(grid().n_editcol, 3);
}

TEST_F(AuthorityFixture, CollapseAndExpandSetTheNodeImage) {
    AuthorityEditor& e = Load(LuXun());
    GridNode* n = FieldNode("200");
    e.Expand(n);
    EXPECT_EQ(n->image, "open");
    e.Collapse(n);
    EXPECT_EQ(n->image, "closed");
}
