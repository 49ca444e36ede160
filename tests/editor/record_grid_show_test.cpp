// ShowRecord: rows, nodes, captions, status and folding of a shown record,
// the authority-controlled $7 and CNMARC 4xx display, the entry-date stamp,
// and the occurrence lookups over the tree.
#include "record_grid_fixture.h"

#include "platform/rule_tree.h"

namespace {

// The caption expected on the root row and, after ShowRecord, in the holder's Label1; both are
// checked against this one text.
const QString kCatalogued = QStringLiteral("编目字段");

class ShowRecordTest : public RecordGridFixture {};

// Each field brings in a case the row test needs: 001 has no indicators or subfields, 100 starts
// $a with eight blanks where the entry date goes, 200 carries both $a and $A, and 701 has a blank
// first indicator.
std::vector<FieldSpec> CnmarcBook() {
    return {
        {QStringLiteral("001"), {}, QStringLiteral("CAL012345")},
        {QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a        d2026    em y0chiy0110    ea")},
        {QStringLiteral("200"), QStringLiteral("1 "), QStringLiteral("|a红楼梦|Ahong lou meng|f曹雪芹著")},
        {QStringLiteral("701"), QStringLiteral(" 0"), QStringLiteral("|a曹雪芹|4著")},
    };
}

TEST_F(ShowRecordTest, CnmarcRecordGivesARowAndNodePerFieldAndSubfield) {
    RecordGrid& g = Show(QStringLiteral("cnmarc"), CnmarcBook());

    // Root row and node.
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("*"));
    EXPECT_EQ(g.TextMatrix(1, 1), kCatalogued);
    EXPECT_EQ(g.RowData(1), 1);
    ASSERT_NE(g.Root(), nullptr);
    EXPECT_EQ(g.Root()->Key(), QStringLiteral("u1"));
    EXPECT_EQ(g.Root()->Tag, QStringLiteral(" "));
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("说明"));
    EXPECT_EQ(g.TextMatrix(0, 5), QStringLiteral("内容"));

    // Fields and subfields in record order: 001; 100 + $a; 200 + $a $A $f; 701 + $a $4.
    const QStringList tags = {"001", "100", "", "200", "", "", "", "701", "", ""};
    // Runs parallel to tags, with index r - 2 for row r. An empty tag marks a subfield row and an
    // empty code a field row, so row 6 (index 4) is the $a of 200.
    const QStringList codes = {"", "", "|a", "", "|a", "|A", "|f", "", "|a", "|4"};
    // Must stop the test on a mismatch, because the loop indexes both lists by row. Ten entries
    // plus the header row 0 and the root row 1 give 12 rows.
    ASSERT_EQ(g.Rows(), 2 + tags.size());
    for (int r = 2; r < g.Rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g.TextMatrix(r, 2), tags[r - 2]);
        EXPECT_EQ(g.TextMatrix(r, 4), codes[r - 2]);
        // Node "u" & r on row r, bound to the record object it shows.
        EXPECT_EQ(g.RowData(r), r);
        // Row and node numbers agree here because the root is u1 on row 1 and nodes are numbered
        // in the order the rows appear. Inserting a row later breaks that match, so code should go
        // through RowData instead.
        GridNode* node = g.NodeOfRow(r);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Key(), QStringLiteral("u%1").arg(r));
        EXPECT_EQ(node->image, QStringLiteral("closed"));
        const bool isField = !tags[r - 2].isEmpty();
        EXPECT_EQ(node->Kind(), isField ? 2 : 3);
        EXPECT_EQ(node->text, isField ? tags[r - 2] : codes[r - 2]);
        // Height 0 means folded. Comparing the two conditions checks both directions: a subfield
        // row must be 0 and a field row must not be.
        EXPECT_EQ(g.RowHeight(r) == 0, !isField) << "subfield rows come folded, field rows are fitted";
        ASSERT_NE(g.FieldOfRow(r), nullptr);
        // A subfield row reports the field of its parent node, so FieldOfRow gives the same field
        // for a field row and the subfield rows under it.
        EXPECT_EQ(g.FieldOfRow(r), isField ? node->boundField : node->parent->boundField);
        if (!isField) {
            ASSERT_NE(g.SubfieldOfRow(r), nullptr);
            EXPECT_EQ(g.SubfieldOfRow(r)->subid, codes[r - 2]);
        }
    }
    EXPECT_EQ(g.Root()->children.size(), 4u);
    // The fit counts characters, not display cells: the 200 content has 26 characters, under the
    // 31 of a line, although it would be 33 cells with Chinese counted double.
    EXPECT_EQ(g.RowHeight(5), 300) << "one line";
    // 38 characters need a second line, and two lines at 280 each make 560. The stamped date
    // leaves the length as it was, since it replaces eight blanks.
    EXPECT_EQ(g.RowHeight(3), 560) << "the 100 content takes 38 of 31 characters a line";
    EXPECT_EQ(g.FieldOfRow(2), &record.Item(1));
    // Record items count from 1 and rows include the subfields: rows 3 and 4 belong to field 100,
    // so the third field starts on row 5.
    EXPECT_EQ(g.FieldOfRow(5), &record.Item(3));

    // Captions from the seeded CNMARC rules.
    EXPECT_EQ(g.TextMatrix(5, 1), QStringLiteral("题名与责任说明"));
    EXPECT_EQ(g.TextMatrix(6, 1), QStringLiteral("正题名"));
    EXPECT_EQ(g.TextMatrix(7, 1), QStringLiteral("正题名汉语拼音"));
    // Compared with the rule itself rather than a literal, so this check follows whatever caption
    // the seed gives 100.
    EXPECT_EQ(g.TextMatrix(3, 1), GetRuleValue("cnmarc", "100", "caption"));

    // Indicators with "_" for a blank; the upper-case code's node Tag in settings form.
    EXPECT_EQ(g.TextMatrix(5, 3), QStringLiteral("1_"));
    EXPECT_EQ(g.TextMatrix(9, 3), QStringLiteral("_0"));
    // For an upper-case code the Tag has a trailing 1 while the text keeps the bare code, so the
    // two can't be used interchangeably when matching a node to the code in column 4.
    EXPECT_EQ(g.NodeOfRow(7)->Tag, QStringLiteral("|A1"));
    EXPECT_EQ(g.NodeOfRow(7)->text, QStringLiteral("|A"));

    // Status words and colours: 001 is edited separately.
    const RecordGridColours c = RecordGridColours::FromAppState();
    EXPECT_EQ(g.TextMatrix(2, 6), QStringLiteral("unmodify"));
    EXPECT_EQ(g.CellBackColor(2, 3), c.n_unmodifycolor);
    EXPECT_EQ(g.TextMatrix(5, 6), QStringLiteral("zd"));
    EXPECT_EQ(g.CellBackColor(5, 1), c.n_zdcolor);
    // nullopt means no colour was set: the status paint leaves column 0 alone.
    EXPECT_EQ(g.CellBackColor(5, 0), std::nullopt);
    // A subfield row holds "1" in the status column, not a status word, until something such as a
    // reload gives it one.
    EXPECT_EQ(g.TextMatrix(6, 6), QStringLiteral("1"));
    EXPECT_EQ(g.CellBackColor(6, 1), std::nullopt) << "subfield rows get no status";

    // Content and data.
    EXPECT_EQ(g.TextMatrix(5, 5), QStringLiteral("|a红楼梦|Ahong lou meng|f曹雪芹著"));
    EXPECT_EQ(g.TextMatrix(8, 5), QStringLiteral("曹雪芹著"));
    EXPECT_EQ(g.n_rowkind, 1);
    EXPECT_EQ(g.ColAlignment(3), 1);
    EXPECT_EQ(g.ColAlignment(5), 1);
    EXPECT_EQ(g.holder.Label1, kCatalogued);
    EXPECT_FALSE(g.holder.rtx1Enabled);
}

// The stamp runs inside ShowRecord through the fixture's callback, which records the tag and then
// uses the grid member. That works because Show assigns the grid before it calls ShowRecord.
TEST_F(ShowRecordTest, EntryDateIsStampedInRecordFieldRowAndSubfieldRow) {
    RecordGrid& g = Show(QStringLiteral("cnmarc"), CnmarcBook());
    EXPECT_EQ(stampCalls, QStringList{"100"});
    // The date has to reach three places: the record's subfield, the field row with its "|a" in
    // front, and the subfield row without it. If one were missed, the grid and the record would
    // disagree.
    EXPECT_TRUE(record.Item(2).subfields->Item(1).subcontent.startsWith("20261212d2026"));
    EXPECT_TRUE(g.TextMatrix(3, 5).startsWith(QStringLiteral("|a20261212d2026")));
    EXPECT_TRUE(g.TextMatrix(4, 5).startsWith(QStringLiteral("20261212d2026")));

    // The list belongs to the fixture and grows across calls to Show, so it is emptied before each
    // exact comparison.
    stampCalls.clear();
    // Show replaces the grid, which leaves g dangling; from here on the checks go through the grid
    // member.
    Show(QStringLiteral("usmarc"), {{QStringLiteral("008"), {}, QStringLiteral("      s2026")}});
    EXPECT_EQ(stampCalls, QStringList{"008"}) << "USMARC stamps 008";
    // USMARC takes a six-digit date: the fixed clock's 2026-12-12 becomes 261212 and fills the six
    // leading blanks, so s2026 keeps its position.
    EXPECT_EQ(record.Item(1).content, QStringLiteral("261212s2026"));
    EXPECT_EQ(grid->TextMatrix(2, 5), QStringLiteral("261212s2026"));

    // A date already there stays.
    Show(QStringLiteral("cnmarc"), {{QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a19990101d")}});
    EXPECT_EQ(grid->TextMatrix(3, 5), QStringLiteral("19990101d"));

    stampCalls.clear();
    Show(QStringLiteral("usmarc"), {});
    EXPECT_TRUE(stampCalls.isEmpty()) << "a record without fields is not stamped";
    // The header and root rows remain, and the root is the sole node.
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Nodes().size(), 1u);
}

TEST_F(ShowRecordTest, UsmarcCaptionsAndRussianCaptions) {
    const std::vector<FieldSpec> f = {
        {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aTitle\tone :|bsub")},
    };
    RecordGrid& g = Show(QStringLiteral("usmarc"), f);
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("Title statement"));
    // A tab shows by its sign, which a commit turns back into the tab.
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("|aTitle⇥one :|bsub"));
    EXPECT_EQ(g.TextMatrix(2, 6), QStringLiteral("zd"));
    EXPECT_EQ(g.TextMatrix(3, 5), QStringLiteral("Title⇥one :"));

    // Language 3 is the Russian mode, which shows the Chinese captions even for a USMARC record.
    // The earlier g is no longer valid after this call.
    RecordGrid& r = Show(QStringLiteral("usmarc"), f, 3);
    EXPECT_EQ(r.TextMatrix(2, 1), QStringLiteral("题名与责任说明"));
    EXPECT_EQ(r.TextMatrix(3, 1), QStringLiteral("题名"));
}

TEST_F(ShowRecordTest, AuthorityControlledFieldHidesItsScriptSubfields) {
    // 700 is authority-controlled in the seeded rules.
    RecordGrid& g = Show(QStringLiteral("usmarc"),
                         {{QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aSmith|7ba|eed.")},
                          {QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aX|7y|bZ|7w")}});
    // The hiding of $7 depends on this rule. Checking it first makes a changed seed fail here
    // instead of in the row checks below.
    ASSERT_FALSE(GetRuleValue("usmarc", "700", "guifan_attr").isEmpty());
    // |aSmith|7ba|eed.: rows $a and $e, the field row unchanged (the last code is not $7).
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("|aSmith|7ba|eed."));
    // $7 gets no row, so $e follows $a directly although it is the third subfield of the record
    // field. Positions in the record can't be counted from the shown rows.
    EXPECT_EQ(g.TextMatrix(3, 4), QStringLiteral("|a"));
    EXPECT_EQ(g.TextMatrix(4, 4), QStringLiteral("|e"));
    // a, 7, b, 7: only $a in the field row, rows for $a and $b.
    EXPECT_EQ(g.TextMatrix(5, 2), QStringLiteral("700"));
    // The field row also loses $b, which still has its own row 7, so the field row's text is not
    // simply its shown subfields joined together.
    EXPECT_EQ(g.TextMatrix(5, 5), QStringLiteral("|aX"));
    EXPECT_EQ(g.TextMatrix(6, 4), QStringLiteral("|a"));
    EXPECT_EQ(g.TextMatrix(7, 4), QStringLiteral("|b"));
    // Header, root, two field rows and four subfield rows; either $7 of the second field would
    // have made it more.
    EXPECT_EQ(g.Rows(), 8);
}

TEST_F(ShowRecordTest, CnmarcLinkFieldLeavesOutItsScriptPieces) {
    // Saved before Show because the rows are built during that call.
    SaveSetting(AppState().str_appname, QStringLiteral("configuration\\cnmarc\\410"), QStringLiteral("guifan_attr"),
                QStringLiteral("title"));
    RecordGrid& g = Show(QStringLiteral("cnmarc"),
                         {{QStringLiteral("410"), QStringLiteral(" 0"), QStringLiteral("|12001 |aSeries|3A01|7ba")},
                          {QStringLiteral("200"), QStringLiteral("1 "), QStringLiteral("|aT|3x|7y")}});
    // The link is one $1 holding the embedded field.
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("|12001 |aSeries|3A01"));
    EXPECT_EQ(g.TextMatrix(3, 4), QStringLiteral("|1"));
    // The embedded $a and $3 stay inside the content of $1 and get no rows of their own, and the
    // trailing $7 is dropped here as well as in the field row. Row 4 is therefore already the 200
    // field.
    EXPECT_EQ(g.TextMatrix(3, 5), QStringLiteral("2001 |aSeries|3A01"));
    // Outside 4xx nothing is left out.
    EXPECT_EQ(g.TextMatrix(4, 5), QStringLiteral("|aT|3x|7y"));
}

// ---------------------------------------------------------------------------
// GetFieldOrdinal and CountTagFields

TEST_F(ShowRecordTest, FieldOrdinalCountsMatchingFieldsBeforeTheCurrentOne) {
    RecordGrid& g = Show(QStringLiteral("usmarc"),
                         {{QStringLiteral("001"), {}, QStringLiteral("1")},
                          {QStringLiteral("100"), QStringLiteral("1 "), QStringLiteral("|aA")},
                          {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aT")},
                          {QStringLiteral("246"), QStringLiteral("1 "), QStringLiteral("|aV1")},
                          {QStringLiteral("246"), QStringLiteral("1 "), QStringLiteral("|aV2")},
                          {QStringLiteral("650"), QStringLiteral(" 0"), QStringLiteral("|aS")}});
    struct Case {
        QString current;  // key of the current node: tag and occurrence, or a subfield of it
        int occurrence;
        bool subfield;
        QString tag;
        int expected;
    } cases[] = {
        {"245", 1, false, "245", 1},
        {"246", 2, false, "246", 3},  // 245 is in the same 2xx block
        {"246", 1, false, "246", 2},
        {"246", 2, true, "246", 3},   // a subfield current: its field counts
        {"650", 1, false, "650", 1},
        {"001", 1, false, "001", 1},  // compared as a whole tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.current + QString::number(c.occurrence)).toStdString());
        GridNode* f = FieldNode(c.current, c.occurrence);
        ASSERT_NE(f, nullptr);
        // GetFieldOrdinal takes its position from node_current, so this has to be set before each
        // call.
        g.node_current = c.subfield ? f->children.front() : f;
        // The result is one more than the matching fields before the current one: for the second
        // 246, 245 and the first 246 precede it, giving 3.
        EXPECT_EQ(g.GetFieldOrdinal(c.tag), c.expected);
    }
    EXPECT_EQ(g.CountTagFields("246", -1), 2);
    // Unlike the ordinal, this count compares whole tags, so neither a prefix nor a neighbour in
    // the same block counts.
    EXPECT_EQ(g.CountTagFields("24", -1), 0);
    EXPECT_EQ(g.CountTagFields("700", -1), 0);

    // The root current counts every matching field.
    RecordGrid& two = Show(QStringLiteral("usmarc"), {{QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aA")},
                                                      {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aB")}});
    two.node_current = two.Root();
    // The root is not a field, so the count never meets a current field to stop at: two matches
    // plus one give 3.
    EXPECT_EQ(two.GetFieldOrdinal("245"), 3);
}

TEST_F(ShowRecordTest, CnmarcBlocksStartAtTwo) {
    RecordGrid& g = Show(QStringLiteral("cnmarc"), {{QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a")},
                                                    {QStringLiteral("101"), QStringLiteral("0 "), QStringLiteral("|achi")},
                                                    {QStringLiteral("200"), QStringLiteral("1 "), QStringLiteral("|aT")},
                                                    {QStringLiteral("210"), QStringLiteral("  "), QStringLiteral("|aP")}});
    g.node_current = FieldNode("101");
    // Field 100 stands before 101, so matching by block would have given 2.
    EXPECT_EQ(g.GetFieldOrdinal("101"), 1) << "1xx compares whole tags in CNMARC";
    g.node_current = FieldNode("210");
    // From 2xx on the first digit is enough: 200 precedes 210 and counts, which makes 2.
    EXPECT_EQ(g.GetFieldOrdinal("210"), 2);
}

}  // namespace
