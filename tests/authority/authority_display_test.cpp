// Showing an authority record in grid and tree, row status, the occurrence
// lookups, and reset.
#include "authority_fixture.h"

#include "platform/rule_tree.h"

TEST_F(AuthorityFixture, HandedOverRecordShowsInGridAndTree) {
    AuthorityEditor& e = Load(LuXun());
    EXPECT_EQ(e.str_gfmarc, "gfcnmarc");
    EXPECT_EQ(e.str_marctype, "cnmarc");
    RecordGrid& g = grid();
    EXPECT_EQ(g.TextMatrix(1, 0), "*");
    EXPECT_EQ(g.TextMatrix(1, 1), "编目字段");
    EXPECT_EQ(g.Root()->Key(), "u1");
    EXPECT_EQ(g.Root()->Tag, " ");
    EXPECT_EQ(GridTags(), QStringList({"000", "001", "100", "200", "400", "810"}));
    EXPECT_EQ(TreeTags(), GridTags());
    EXPECT_EQ(g.TextMatrix(RowOf(FieldNode("000")), 1), "头标区");
    EXPECT_EQ(g.TextMatrix(RowOf(FieldNode("001")), 1), "记录标识号");

    const int r200 = RowOf(FieldNode("200"));
    EXPECT_EQ(g.TextMatrix(r200, 3), "_0");  // a blank indicator shows as "_"
    EXPECT_EQ(g.TextMatrix(r200, 5), "|a鲁迅|f1881-1936");
    EXPECT_EQ(g.TextMatrix(r200 + 1, 4), "|a");
    EXPECT_EQ(g.TextMatrix(r200 + 1, 1), "款目要素");
    EXPECT_EQ(g.TextMatrix(r200 + 2, 4), "|f");
    EXPECT_EQ(g.TextMatrix(r200 + 2, 1), "年代");
    EXPECT_EQ(g.TextMatrix(r200 + 2, 5), "1881-1936");
    EXPECT_EQ(g.RowHeight(r200 + 1), 0);
    EXPECT_EQ(g.RowHeight(r200 + 2), 0);
    EXPECT_NE(g.RowHeight(r200), 0);
    // Right after the display, row n shows node "u" & n; no row has a status.
    for (int r = 1; r < g.Rows(); ++r) {
        EXPECT_EQ(g.RowData(r), r);
        EXPECT_EQ(g.NodeOfRow(r)->Key(), QStringLiteral("u%1").arg(r));
        EXPECT_TRUE(g.TextMatrix(r, 6).isEmpty());
    }
    EXPECT_EQ(g.ColWidth(6), 0);
    // Indicators and contents read from the left; the other columns keep the view's alignment.
    EXPECT_EQ(g.ColAlignment(3), 1);
    EXPECT_EQ(g.ColAlignment(5), 1);
    EXPECT_EQ(g.ColAlignment(2), 0);
    EXPECT_EQ(e.grid().holder.Label1, "编目字段");
    EXPECT_FALSE(e.grid().holder.rtx1Enabled);
    ExpectInStep();
}

TEST_F(AuthorityFixture, UpperCaseCodesAndEmptyCodes) {
    AuthorityEditor& e = Load({{"200", " 0", "|a鲁迅|ALu Xun"}});
    GridNode* upper = SubNode("200", "|A");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->Tag, "|A1");
    EXPECT_EQ(grid().TextMatrix(RowOf(upper), 4), "|A");
    EXPECT_EQ(grid().TextMatrix(RowOf(upper), 1), "款目要素汉语拼音");

    // A field whose only subfield has no code shows as a field row alone.
    e.col_record = colfield();
    e.col_record.marctype = "cnmarc";
    field* f = e.col_record.append("810", "  ", "|a来源", "cnmarc", "nothing");
    ASSERT_NE(f, nullptr);
    f->subfields->Item(1).subid.clear();
    e.ShowRecord();
    EXPECT_EQ(grid().Rows(), 3);
    EXPECT_EQ(grid().Root()->children.front()->children.size(), 0u);
}

TEST_F(AuthorityFixture, EmptyRecordShowsOnlyTheRoot) {
    Load({});
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Nodes().size(), 1u);
}

TEST_F(AuthorityFixture, MarcTwentyOneRecordReadsItsOwnRules) {
    AuthorityEditor& e = Load({{"001", "", "n 79021164"}, {"100", "1 ", "|aTwain, Mark,|d1835-1910"}},
                              QStringLiteral("usmarc"));
    EXPECT_EQ(e.str_gfmarc, "gfusmarc");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("001")), 1),
              GetRuleValue("gfusmarc", "001", "caption"));
    EXPECT_FALSE(grid().TextMatrix(RowOf(FieldNode("001")), 1).isEmpty());
}

TEST_F(AuthorityFixture, KindFromTemplateName) {
    struct Case {
        const char* name;
        const char* kind;
        const char* marc;
    } cases[] = {{"module/cnbk.cml", "gfcnmarc", "cnmarc"},
                 {"module/usbk.uml", "gfusmarc", "usmarc"},
                 {"a.usu", "gfusmarc", "usmarc"},
                 {"a.csl", "gfcnmarc", "cnmarc"},
                 // The last three characters decide, not the extension.
                 {"tpl.u", "gfcnmarc", "cnmarc"},
                 {"x.umu", "gfusmarc", "usmarc"}};
    AuthorityEditor e;
    for (const Case& c : cases) {
        e.SetAuthorityKind(QString::fromUtf8(c.name));
        EXPECT_EQ(e.str_gfmarc, c.kind) << c.name;
        EXPECT_EQ(e.str_marctype, c.marc) << c.name;
    }
}

TEST_F(AuthorityFixture, FieldOrdinalCountsTheGroupBeforeTheCurrentField) {
    struct Case {
        const char* marc;
        std::vector<AuthField> fields;
        const char* current;  // tag of the current field; "" the root
        int currentOccurrence;
        const char* tag;
        int expected;
    } cases[] = {
        // CNMARC 2xx-9xx count by block: the 200 before the 210 counts.
        {"cnmarc", {{"200", " 0", "|a甲"}, {"210", "01", "|a乙"}}, "210", 1, "210", 2},
        // MARC 21 0xx compare whole tags: the 010 before the 035 does not.
        {"usmarc", {{"010", "  ", "|a1"}, {"035", "  ", "|a2"}}, "035", 1, "035", 1},
        {"usmarc", {{"035", "  ", "|a1"}, {"035", "  ", "|a2"}}, "035", 2, "035", 2},
        // MARC 21 1xx-9xx by block.
        {"usmarc", {{"100", "1 ", "|a1"}, {"110", "2 ", "|a2"}}, "110", 1, "100", 2},
        // The root counts every matching field.
        {"cnmarc", {{"200", " 0", "|a1"}, {"400", " 0", "|a2"}, {"410", "01", "|a3"}}, "", 1, "400", 3},
        {"cnmarc", {{"200", " 0", "|a1"}}, "200", 1, "400", 1},
    };
    for (const Case& c : cases) {
        Load(c.fields, QString::fromUtf8(c.marc));
        GridNode* node = *c.current ? FieldNode(QString::fromUtf8(c.current), c.currentOccurrence) : grid().Root();
        ASSERT_NE(node, nullptr);
        ed->editing().tvwdb_NodeClick(node);
        EXPECT_EQ(grid().GetFieldOrdinal(QString::fromUtf8(c.tag)), c.expected) << c.current << " " << c.tag;
        // A subfield of that field counts as its field.
        if (node != grid().Root() && !node->children.empty()) {
            ed->editing().tvwdb_NodeClick(node->children.front());
            EXPECT_EQ(grid().GetFieldOrdinal(QString::fromUtf8(c.tag)), c.expected) << c.current << " sub";
        }
    }
}

TEST_F(AuthorityFixture, NodePositionAmongSiblings) {
    Load(LuXun());
    EXPECT_EQ(AuthorityEditor::GetNodePosition(grid().Root()), -1);
    EXPECT_EQ(AuthorityEditor::GetNodePosition(FieldNode("000")), 1);
    EXPECT_EQ(AuthorityEditor::GetNodePosition(FieldNode("200")), 4);
    EXPECT_EQ(AuthorityEditor::GetNodePosition(SubNode("200", "|f")), 2);
}

TEST_F(AuthorityFixture, FindNodeRowOfAnEmptyKeyShowsAnEmptyBox) {
    Load(LuXun());
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(ed->FindNodeRow(QString()), 0);
    EXPECT_EQ(prompts.messages(), QStringList({QString()}));
    EXPECT_EQ(ed->FindNodeRow("u999"), 0);
}

TEST_F(AuthorityFixture, RowStatusColoursByItsWordAndAddedRowsStayAdded) {
    RecordGridColours colours;  // the seeded colours: add and update white, as the grid
    colours.n_addcolor = 0xFFFFFF;
    colours.n_updatecolor = 0x00FFFF;  // yellow
    colours.n_unmodifycolor = 0xFDC7BB;
    colours.n_zdcolor = 0xC0C0C0;
    Load(LuXun(), QStringLiteral("cnmarc"), colours);
    RecordGrid& g = grid();
    const int r400 = RowOf(FieldNode("400"));
    const int r810 = RowOf(FieldNode("810"));
    const int sub = r400 + 1;

    struct Step {
        int row;
        int level;
        const char* status;
        const char* word;                  // column 6 afterwards
        std::optional<quint32> colour;     // column 1..5 colour afterwards
        bool bold;
    } steps[] = {
        {r810, 2, "update", "update", 0x00FFFF, true},     // an edited shown row turns yellow
        {r400, 2, "add", "add", 0xFFFFFF, true},
        {r400, 2, "update", "add", 0xFFFFFF, true},        // added stays added
        {r400, 2, "zd", "add", 0xFFFFFF, true},
        {r400, 2, "unmodify", "unmodify", 0xFDC7BB, true}, // until "unmodify"
        {r400, 2, "update", "update", 0x00FFFF, true},
        {sub, 3, "zd", "", std::nullopt, false},          // "zd" leaves a subfield row alone
        {sub, 3, "add", "add", 0xFFFFFF, false},           // subfield rows are never bold
    };
    for (const Step& s : steps) {
        grid().SetRowStatus(s.row, s.level, QString::fromUtf8(s.status));
        EXPECT_EQ(g.TextMatrix(s.row, 6), QString::fromUtf8(s.word)) << s.status << " on " << s.row;
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.CellBackColor(s.row, c), s.colour) << s.status << " col " << c;
        EXPECT_FALSE(g.CellBackColor(s.row, 0).has_value());
        EXPECT_EQ(ed->IsRowBold(s.row), s.bold) << s.status;
    }
    // A field row given no word keeps its colour and gets the default height.
    g.SetRowHeight(r810, 900);
    grid().SetRowStatus(r810, 2, QString());
    EXPECT_EQ(g.RowHeight(r810), -1);
    EXPECT_EQ(g.CellBackColor(r810, 1), std::optional<quint32>(0x00FFFF));
}

TEST_F(AuthorityFixture, RepeatabilityAgainstTheGrid) {
    Load(LuXun());
    ScopedScriptedPrompts prompts;
    const QString key200 = FieldNode("200")->Key();
    const QString key400 = FieldNode("400")->Key();
    struct Case {
        const char* repeat;
        const char* value;
        QString fieldKey;
        int ownRow;
        int expected;
        const char* message;
    } cases[] = {
        {"NR", "100", {}, -1, -1, "不能添加重复字段"},
        {"nr", "100", {}, -1, 0, ""},  // case counts: "nr" is repeatable
        {"R", "100", {}, -1, 0, ""},
        {"NR", "999", {}, -1, 0, ""},
        {"NR", "100", {}, RowOf(FieldNode("100")), 0, ""},  // the row being changed never counts
        {"NR", "|f", key200, -1, -1, "不能添加重复子字段"},
        {"NR", "|f", key400, -1, 0, ""},  // only the given field's rows
        {"NR", "|F", key200, -1, 0, ""},
    };
    for (const Case& c : cases) {
        prompts.clear();
        EXPECT_EQ(ed->CheckRepeatable(c.repeat, c.value, c.fieldKey, c.ownRow), c.expected) << c.repeat << c.value;
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(prompts.messages(), expected) << c.repeat << c.value;
    }
}

TEST_F(AuthorityFixture, ResetShowsTheRecordAsHandedOver) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.editing().tvwdb_NodeClick(FieldNode("400"));
    e.grid().holder.maskedbox1 = "410";
    e.CommitTypedTag();
    ASSERT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "410", "810"}));
    e.ResetRecord();
    EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "400", "810"}));
    EXPECT_EQ(GridTags(), RecordTags());
    EXPECT_EQ(RecordField("400")->content, "|a周树人|c作家");
    ExpectInStep();
}
