// SetFieldValue over the record grid model and the seeded rules: control
// numbers that update or add, pinyin subfields that update the following
// pinyin or go directly after their source (the same place in record, rows
// and tree for every code), holdings and fields inserted at the current node.
#include "edit_fixture.h"

#include "platform/runtime_error.h"

namespace {

// The codes of a field node's children in tree order and the codes of their
// rows in grid order below the field row; both must agree.
QString ChildCodes(RecordGrid& grid, GridNode* fieldNode) {
    QStringList nodes, rows;
    for (GridNode* c : fieldNode->children) nodes << ConvertSubfieldKey(-1, c->Tag);
    const int row = grid.FindNodeRow(fieldNode->Key());
    for (int r = row + 1; r < grid.Rows() && !grid.TextMatrix(r, 4).isEmpty(); ++r) rows << grid.TextMatrix(r, 4);
    EXPECT_EQ(nodes, rows);
    return nodes.join(QString());
}

TEST_F(EditFixture, ControlNumberReplacesA099WithItsSubfield) {
    Open(QStringLiteral("usmarc"), {{"001", "", "ocm1"}, {"099", "  ", "|aOLD|bx"}, {"245", "10", "|aTitle"}});
    GridNode* f099 = FieldNode(QStringLiteral("099"));
    Click(f099);
    edits->SetFieldValue(QStringLiteral("099"), QStringLiteral("|a"), QStringLiteral("2026000123  "),
                         QStringLiteral("controlnumber"), 1, f099->Key(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("001,099,245"));
    EXPECT_EQ(FieldWith(QStringLiteral("099"))->content, QStringLiteral("|a2026000123"));
    const int row = RowOf(f099);
    EXPECT_EQ(grid->TextMatrix(row, 5), QStringLiteral("|a2026000123"));
    EXPECT_EQ(grid->TextMatrix(row, 6), QStringLiteral("update"));
    EXPECT_EQ(f099->image, QStringLiteral("update"));
    EXPECT_EQ(ChildCodes(*grid, f099), QStringLiteral("|a"));
    EXPECT_EQ(grid->TextMatrix(row + 1, 5), QStringLiteral("2026000123"));
    EXPECT_EQ(grid->node_current, f099);
}

TEST_F(EditFixture, ControlNumberAddsA099BeforeTheCurrentNodeWhenNoneHasTheSubfield) {
    Open(QStringLiteral("usmarc"), {{"001", "", "ocm1"}, {"099", "  ", "|bx"}, {"245", "10", "|aTitle"}});
    GridNode* f245 = FieldNode(QStringLiteral("245"));
    const int row245 = RowOf(f245);
    Click(f245);
    edits->SetFieldValue(QStringLiteral("099"), QStringLiteral("|a"), QStringLiteral("2026000123"),
                         QStringLiteral("controlnumber"), 1, f245->Key(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("001,099,099,245"));
    EXPECT_EQ(FieldWith(QStringLiteral("099"), 1)->content, QStringLiteral("|bx"));
    EXPECT_EQ(FieldWith(QStringLiteral("099"), 2)->content, QStringLiteral("|a2026000123"));
    // Row and node stand directly before 245; the new field is current.
    GridNode* added = FieldNode(QStringLiteral("099"), 2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->IndexInParent() + 1, f245->IndexInParent());
    EXPECT_EQ(RowOf(added), row245);
    EXPECT_EQ(grid->TextMatrix(row245, 6), QStringLiteral("add"));
    EXPECT_EQ(added->image, QStringLiteral("add"));
    EXPECT_EQ(grid->node_current, added);
    EXPECT_EQ(added->boundField, FieldWith(QStringLiteral("099"), 2));
    EXPECT_EQ(ChildCodes(*grid, added), QStringLiteral("|a"));
}

TEST_F(EditFixture, ControlNumberUpdates001AndShowsItAtOnce) {
    Open(QStringLiteral("usmarc"), {{"001", "", "ocm1"}, {"245", "10", "|aTitle"}});
    GridNode* f001 = FieldNode(QStringLiteral("001"));
    Click(f001);
    edits->SetFieldValue(QStringLiteral("001"), QString(), QStringLiteral("CN42"), QStringLiteral("controlnumber"), 1,
                         f001->Key(), QString());
    EXPECT_EQ(FieldWith(QStringLiteral("001"))->content, QStringLiteral("CN42"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f001), 5), QStringLiteral("CN42"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f001), 6), QStringLiteral("update"));
}

TEST_F(EditFixture, PinyinUpdatesTheFollowingPinyinOrGoesDirectlyAfterItsSource) {
    struct Case {
        const char* what;
        const char* tag;
        const char* content;
        const char* source;
        const char* code;
        const char* record;  // the field's content afterwards
        const char* rows;    // the codes of its rows and nodes
        const char* status;  // column 6 of the pinyin row
    };
    const Case cases[] = {
        {"a following |A is updated", "200", "|a红楼梦|Aold|f曹雪芹", "|a", "|A", "|a红楼梦|AHong Lou Meng|f曹雪芹",
         "|a|A|f", "update"},
        {"no |A: a new one follows |a", "200", "|a红楼梦|f曹雪芹", "|a", "|A", "|a红楼梦|AHong Lou Meng|f曹雪芹", "|a|A|f",
         "add"},
        {"|X follows its source on both sides", "606", "|a中国|x历史|y清代", "|x", "|X",
         "|a中国|x历史|XHong Lou Meng|y清代", "|a|x|X|y", "add"},
        {"a hidden link after the source stays after the pinyin", "701", "|a曹雪芹|7ba|4著", "|a", "|A",
         "|a曹雪芹|AHong Lou Meng|7ba|4著", "|a|A|4", "add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(QStringLiteral("cnmarc"), {{"001", "", "CAL1"}, {c.tag, "1 ", c.content}});
        GridNode* fieldNode = FieldNode(QString::fromUtf8(c.tag));
        GridNode* source = SubNode(fieldNode, QString::fromUtf8(c.source));
        ASSERT_NE(source, nullptr);
        Click(source);
        edits->SetFieldValue(QString::fromUtf8(c.tag), QString::fromUtf8(c.code), QStringLiteral("Hong Lou Meng"),
                             QStringLiteral("py"), 1, QString(), QString());
        EXPECT_EQ(FieldWith(QString::fromUtf8(c.tag))->content, QString::fromUtf8(c.record));
        EXPECT_EQ(ChildCodes(*grid, fieldNode), QString::fromUtf8(c.rows));
        GridNode* pinyin = SubNode(fieldNode, QString::fromUtf8(c.code));
        ASSERT_NE(pinyin, nullptr);
        EXPECT_EQ(pinyin->IndexInParent(), source->IndexInParent() + 1);
        EXPECT_EQ(grid->TextMatrix(RowOf(pinyin), 5), QStringLiteral("Hong Lou Meng"));
        EXPECT_EQ(grid->TextMatrix(RowOf(pinyin), 6), QString::fromUtf8(c.status));
        EXPECT_EQ(pinyin->image, QString::fromUtf8(c.status));
        EXPECT_EQ(fieldNode->image, QStringLiteral("update"));
        EXPECT_EQ(grid->node_lastsub, pinyin);
        EXPECT_EQ(grid->node_current, source);  // the source stays current
        // The node is bound to the record subfield it shows.
        EXPECT_EQ(pinyin->boundSubfield->subcontent, QStringLiteral("Hong Lou Meng"));
        // The field row shows the record content as the grid draws it.
        const QString shown = grid->TextMatrix(RowOf(fieldNode), 5);
        EXPECT_TRUE(shown.contains(QStringLiteral("|AHong Lou Meng")) || shown.contains(QStringLiteral("|XHong")));
        EXPECT_EQ(shown, grid->ShownFieldContent(*fieldNode->boundField));
    }
}

TEST_F(EditFixture, PinyinOfALastSubfieldWithAnotherCodeChangesNothing) {
    Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a红楼梦|f曹雪芹"}});
    GridNode* fieldNode = FieldNode(QStringLiteral("200"));
    Click(SubNode(fieldNode, QStringLiteral("|f")));
    const int rows = grid->Rows();
    edits->SetFieldValue(QStringLiteral("200"), QStringLiteral("|A"), QStringLiteral("Cao"), QStringLiteral("py"), 1,
                         QString(), QString());
    EXPECT_EQ(FieldWith(QStringLiteral("200"))->content, QStringLiteral("|a红楼梦|f曹雪芹"));
    EXPECT_EQ(grid->Rows(), rows);
}

TEST_F(EditFixture, FieldModesAtTheCurrentNode) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle"}, {"920", "  ", "|aOLD"}});
    // The holdings field at the current occurrence takes the value.
    GridNode* f920 = FieldNode(QStringLiteral("920"));
    Click(f920);
    edits->SetFieldValue(QStringLiteral("920"), QString(), QStringLiteral("|aLIB|bmain"),
                         QStringLiteral("addrelate_gc"), 1, QString(), QStringLiteral("  "));
    EXPECT_EQ(FieldWith(QStringLiteral("920"))->content, QStringLiteral("|aLIB|bmain"));
    EXPECT_EQ(ChildCodes(*grid, f920), QStringLiteral("|a|b"));
    // No 920 at that occurrence: nothing is added.
    edits->SetFieldValue(QStringLiteral("920"), QString(), QStringLiteral("|aLIB"), QStringLiteral("addrelate_gc"), 2,
                         QString(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("245,920"));

    // With the root current a new field goes to the end of grid and tree;
    // an authority-controlled one is stored and shown without its links.
    Click(grid->Root());
    edits->SetFieldValue(QStringLiteral("700"), QString(), QStringLiteral("|aSmith|7n1|7n2"),
                         QStringLiteral("addnewfield"), 1, grid->Root()->Key(), QStringLiteral("1 "));
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    ASSERT_NE(f700, nullptr);
    EXPECT_EQ(f700, grid->Root()->children.back());
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f700), 5), QStringLiteral("|aSmith"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f700), 3), QStringLiteral("1_"));
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->indicator, QStringLiteral("1 "));

    // A subfield current: an existing field is updated through its field; a
    // new one is not added.
    GridNode* a = SubNode(FieldNode(QStringLiteral("245")), QStringLiteral("|a"));
    Click(a);
    edits->SetFieldValue(QStringLiteral("245"), QString(), QStringLiteral("|aNew title"),
                         QStringLiteral("addnewfield"), 1, a->Key(), QStringLiteral("10"));
    EXPECT_EQ(FieldWith(QStringLiteral("245"))->content, QStringLiteral("|aNew title"));
    EXPECT_EQ(grid->node_current, FieldNode(QStringLiteral("245")));
    Click(SubNode(FieldNode(QStringLiteral("245")), QStringLiteral("|a")));
    edits->SetFieldValue(QStringLiteral("500"), QString(), QStringLiteral("|aNote"), QStringLiteral("addnewfield"), 1,
                         grid->node_current->Key(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("245,700,920"));

    // Nothing current: nothing changes.
    grid->node_current = nullptr;
    edits->SetFieldValue(QStringLiteral("500"), QString(), QStringLiteral("|aNote"), QStringLiteral("addnewfield"), 1,
                         QString(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("245,700,920"));
}

// A node key that names no node is a run-time error of the field modes that
// show a value at once; it comes before any change, so grid, tree and record
// stay as they were.  The pinyin and holdings modes do not read the key.
TEST_F(EditFixture, AKeyThatNamesNoNodeIsARunTimeErrorAndChangesNothing) {
    Open(QStringLiteral("usmarc"), {{"001", "", "ocm1"}, {"245", "10", "|aTitle"}});
    GridNode* f001 = FieldNode(QStringLiteral("001"));
    const int rows = grid->Rows();
    for (const QString& mode : {QStringLiteral("controlnumber"), QStringLiteral("addnewfield")}) {
        for (const QString& key : {QString(), QStringLiteral("u999"), QStringLiteral("x1")}) {
            SCOPED_TRACE((mode + " " + key).toStdString());
            Click(f001);
            try {
                edits->SetFieldValue(QStringLiteral("001"), QString(), QStringLiteral("CN42"), mode, 1, key, QString());
                ADD_FAILURE() << "no error";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number(), ErrNo::ElementNotFound);
            }
            EXPECT_EQ(FieldWith(QStringLiteral("001"))->content, QStringLiteral("ocm1"));
            EXPECT_EQ(grid->TextMatrix(RowOf(f001), 5), QStringLiteral("ocm1"));
            EXPECT_EQ(grid->Rows(), rows);
            EXPECT_EQ(Tags(), QStringLiteral("001,245"));
        }
    }
    edits->SetFieldValue(QStringLiteral("920"), QString(), QStringLiteral("|aLIB"), QStringLiteral("addrelate_gc"), 1,
                         QStringLiteral("u999"), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("001,245"));
}

TEST_F(EditFixture, RussianCataloguingCaptionsNewRowsOnlyForRussianRules) {
    Open(QStringLiteral("usmarc"), {{"001", "", "1"}, {"245", "10", "|aTitle"}});
    grid->context().language = 3;
    struct Case {
        const char* tag;
        const char* caption;
    };
    // 010 and its subfields carry Rusupdate; 006 has neither rule.
    const Case cases[] = {{"010", "美国国会图书馆控制号"}, {"006", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Click(FieldNode(QStringLiteral("245")));
        edits->SetFieldValue(QString::fromUtf8(c.tag), QString(), QStringLiteral("|ax"), QStringLiteral("addnewfield"),
                             1, FieldNode(QStringLiteral("245"))->Key(), QStringLiteral("  "));
        GridNode* added = FieldNode(QString::fromUtf8(c.tag));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(grid->TextMatrix(RowOf(added), 1), QString::fromUtf8(c.caption));
    }
}

}  // namespace
