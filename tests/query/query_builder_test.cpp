// The query dialog's strings: basic rows, browse, the complex tree, limits,
// and the basic display read back at the next opening.
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/query_builder.h"
#include "query/query_tree.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <tuple>
#include <utility>

namespace {

// The access points and the captions of the eight basic rows as the settings
// generator seeds them.
const QueryPoints kPoints(QList<SettingPair>{
    {"4", "题名"},     {"1003", "责任者"}, {"2003", "责任者(含规范)"}, {"21", "主题词"},
    {"7", "ISBN"},     {"8", "ISSN"},     {"12", "控制号"},           {"13", "分类号"},
    {"1018", "出版者"}, {"31", "出版日期"}, {"54", "语种"},            {"1031", "文献类型"},
    {"5", "丛编题名"}, {"1016", "任意词"},
});
// The position here is the row index used throughout: 0 is 题名, 3 ISBN, 7 控制号. Rows() appends row 9
// after these eight, at index 8.
const QStringList kRowCaptions{"题名", "责任者", "主题词", "ISBN", "ISSN", "分类号", "出版者", "控制号"};

// Nine rows with the seeded captions, row 9 on `rowNinePoint`, the `values`
// filled and the `captions` changed.
QList<BasicQueryRow> Rows(const QList<std::pair<int, QString>>& values, const QString& rowNinePoint = "丛编题名",
                          const QList<std::pair<int, QString>>& captions = {}) {
    QList<BasicQueryRow> rows;
    for (const QString& c : kRowCaptions) rows.append({c, QString()});
    rows.append({rowNinePoint, QString()});
    // The pairs carry zero-based indexes, which must stay within 0..8 because rows[i] only
    // replaces cells that exist. Captions go in last, so an entry for index 8 would override
    // rowNinePoint.
    for (const auto& [i, v] : values) rows[i].value = v;
    for (const auto& [i, c] : captions) rows[i].accessPoint = c;
    return rows;
}

// Uses EXPECT rather than ASSERT, so one wrong string doesn't hide the other two. A failure is
// reported at a line in here, so callers with several cases set SCOPED_TRACE to tell which one
// failed.
void ExpectQuery(const BuiltQuery& got, const QString& rpn, const QString& unicodeRpn, const QString& display) {
    EXPECT_EQ(got.rpn, rpn);
    EXPECT_EQ(got.unicodeRpn, unicodeRpn);
    EXPECT_EQ(got.display, display);
}

}  // namespace

// Each expected operand is the term followed by slash-separated fields: the use number comes first
// and the truncation fifth, so "t1" with truncation 1 on 题名 gives "t1"/4////1/. The unicodeRpn
// form replaces the quoted term with the uppercase hex of its UTF-8 bytes, t1 becoming 7431.
// Operators are postfix, so n operands are followed by n-1 ands: nine filled rows end in eight.
TEST(QueryBuilder, BasicRowsTruncationAndLimits) {
    struct Case {
        const char* name;
        // List these in ascending row order and give each a non-empty text. The restore check
        // below pairs the k-th restored part with the k-th entry, and the display runs in row
        // order.
        QList<std::pair<int, QString>> values;    // row index (0..8) and cell text
        QString rowNinePoint;
        QList<std::pair<int, QString>> captions;  // rows whose caption differs from the seeded one
        QString truncation;
        // Limits become operands without a truncation, even when the rows have one: with "100" the
        // terms end in ////100/ but CHI in /54/////. They never appear in the display.
        QList<LimitTerm> limits;
        QString rpn, unicodeRpn, display;
    };
    const Case cases[] = {
        {"one row, no truncation", {{0, "中国"}}, "丛编题名", {}, "", {},
         "\"中国\"/4/////", "E4B8ADE59BBD/4/////", "题名=/中国/"},
        {"row 9 comes after row 4; trailing blanks go, leading blanks stay",
         {{0, "t1"}, {4, "1234-5678  "}, {8, "  chi"}}, "语种", {}, "1", {},
         "\"t1\"/4////1/ \"  chi\"/54////1/ \"1234-5678\"/8////1/ and and",
         "7431/4////1/ 2020636869/54////1/ 313233342D35363738/8////1/ and and",
         "题名=/t1/ and ISSN=/1234-5678/ and 语种=/  chi/"},
        {"all nine rows: the display keeps the row order",
         {{0, "v1"}, {1, "v2"}, {2, "v3"}, {3, "v4"}, {4, "v5"}, {5, "v6"}, {6, "v7"}, {7, "v8"}, {8, "2001"}},
         "出版日期", {}, "3", {},
         "\"v1\"/4////3/ \"v2\"/1003////3/ \"v3\"/21////3/ \"v4\"/7////3/ \"2001\"/31////3/ \"v5\"/8////3/ "
         "\"v6\"/13////3/ \"v7\"/1018////3/ \"v8\"/12////3/ and and and and and and and and",
         "7631/4////3/ 7632/1003////3/ 7633/21////3/ 7634/7////3/ 32303031/31////3/ 7635/8////3/ "
         "7636/13////3/ 7637/1018////3/ 7638/12////3/ and and and and and and and and",
         "题名=/v1/ and 责任者=/v2/ and 主题词=/v3/ and ISBN=/v4/ and ISSN=/v5/ and 分类号=/v6/ and "
         "出版者=/v7/ and 控制号=/v8/ and 出版日期=/2001/"},
        {"a cell of blanks shows in the display but gives no operand, so limits restrict nothing",
         {{2, "   "}}, "丛编题名", {}, "", {{"语种", "CHI"}},
         "", "", "主题词=//"},
        {"blanks of every kind end a term and give no operand: ideographic, no-break, tab",
         {{0, "红楼梦\u3000"}, {1, "\u3000\u3000"}, {2, "\u00A0\t "}}, "丛编题名", {}, "", {},
         "\"红楼梦\"/4/////", "E7BAA2E6A5BCE6A2A6/4/////", "题名=/红楼梦/ and 责任者=// and 主题词=//"},
        {"quotes, a slash and a backslash stay inside the quoted term",
         {{0, "a/b \"c\"\\"}}, "丛编题名", {}, "", {},
         "\"a/b \\\"c\\\"\\\\\"/4/////", "612F62202263225C/4/////", "题名=/a/b \"c\"\\/"},
        {"limits follow the last operand, one and each at the end",
         {{0, "t1"}, {1, "王"}}, "丛编题名", {}, "100", {{"语种", "CHI"}, {"文献类型", "a"}},
         "\"t1\"/4////100/ \"王\"/1003////100/ \"CHI\"/54///// \"a\"/1031///// and and and",
         "7431/4////100/ E78E8B/1003////100/ 434849/54///// 61/1031///// and and and",
         "题名=/t1/ and 责任者=/王/"},
        {"a limit without a value is left out",
         {{0, "x"}}, "丛编题名", {}, "", {{"语种", ""}, {"文献类型", "a"}},
         "\"x\"/4///// \"a\"/1031///// and", "78/4///// 61/1031///// and", "题名=/x/"},
        {"the authority variant of the creator row has its own use number",
         {{1, "王"}}, "丛编题名", {{1, "责任者(含规范)"}}, "", {},
         "\"王\"/2003/////", "E78E8B/2003/////", "责任者(含规范)=/王/"},
        {"an access point without a use number stands for itself",
         {{7, "三楼"}}, "丛编题名", {{7, "馆藏地"}}, "100", {},
         "\"三楼\"/馆藏地////100/", "E4B889E6A5BC/馆藏地////100/", "馆藏地=/三楼/"},
    };
    QStringList additionPoints;
    // The variants are left out because RestoreBasicDisplay is given plain captions and reports a
    // variant through authorityVariant.
    for (const SettingPair& p : kPoints.pairs())
        if (!p.second.endsWith(kAuthorityVariant)) additionPoints.append(p.second);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<BasicQueryRow> rows = Rows(c.values, c.rowNinePoint, c.captions);
        // One set of rows serves both the build and the expectations of the restore, so a changed
        // caption such as 馆藏地 is compared with what was really built.
        const BuiltQuery q = BuildBasicQuery(kPoints, rows, c.truncation, c.limits);
        ExpectQuery(q, c.rpn, c.unicodeRpn, c.display);

        // At the next opening the display puts every filled row back, its
        // trailing blanks gone; the creator row's variant turns its switch on.
        QStringList captions;
        // Stops before index 8: the ninth row has no fixed caption and is recognized through
        // additionPoints instead.
        for (int i = 0; i < 8; ++i) {
            QString caption = rows[i].accessPoint;
            // Turns 责任者(含规范) back into 责任者, the caption a row has while its switch is off. The
            // restore must still find row 1 from it.
            if (caption.endsWith(kAuthorityVariant)) caption.chop(kAuthorityVariant.size());
            captions.append(caption);
        }
        const QList<RestoredPart> restored = RestoreBasicDisplay(q.display, captions, additionPoints);
        // Has to be an ASSERT, since the loop indexes c.values by k. Cells of blanks count too: "
        // " in 主题词 is displayed as 主题词=// and comes back as a part with an empty value.
        ASSERT_EQ(restored.size(), c.values.size());
        for (qsizetype k = 0; k < restored.size(); ++k) {
            const int row = c.values[k].first;
            EXPECT_EQ(restored[k].row, row);
            EXPECT_EQ(restored[k].accessPoint, rows[row].accessPoint);
            EXPECT_EQ(restored[k].value,
                      QString(c.values[k].second).replace(QRegularExpression("[ \\t\\x{00A0}\\x{3000}]+$"), ""));
            EXPECT_EQ(restored[k].authorityVariant, rows[row].accessPoint.endsWith(kAuthorityVariant));
        }
    }
}

TEST(QueryBuilder, FilledRowsAndEmptyQueries) {
    // Rows({}) still holds nine rows with captions, so this also shows that a caption alone
    // doesn't count as a term.
    EXPECT_FALSE(AnyBasicRowGivesTerm(Rows({})));
    // Blanks give no term; leading blanks before a character do.
    EXPECT_FALSE(AnyBasicRowGivesTerm(Rows({{8, " "}, {2, "     "}})));
    EXPECT_TRUE(AnyBasicRowGivesTerm(Rows({{8, " "}, {2, "  x"}})));
    // Blanks of every kind are blanks: the ideographic space of a Chinese
    // input method, a no-break space, an em space, a tab, a line break.
    const struct {
        QString value;
        bool blank;
    } terms[] = {
        {"", true},
        {"\u3000\u3000\u3000\u3000\u3000", true},
        {" \u00A0\u2003\t\n", true},
        {"\u3000x", false},
        {"x\u3000", false},
        {"\u3000红楼梦", false},
    };
    // Checks the two functions against each other on the same text: a row gives a term exactly
    // when its cell isn't blank.
    for (const auto& t : terms) {
        SCOPED_TRACE(t.value.toStdString());
        EXPECT_EQ(IsBlankTerm(t.value), t.blank);
        EXPECT_EQ(AnyBasicRowGivesTerm(Rows({{0, t.value}})), !t.blank);
    }
    // Nothing filled has no display: the dialog asks for a condition first.
    EXPECT_THROW(BuildBasicQuery(kPoints, Rows({}), "", {}), RuntimeError);
    // Rows missing at the end count as empty.
    ExpectQuery(BuildBasicQuery(kPoints, {{"ISBN", "7"}}, "1", {}), "\"7\"/7////1/", "37/7////1/", "ISBN=/7/");
}

// Browsing differs from searching in two ways. The value is sent untrimmed, so "中国 " ends in hex
// 20, and an access point without a use number gives no query, where BuildBasicQuery would put the
// caption in its place.
TEST(QueryBuilder, BrowseKeepsTheValueAndTakesNoTruncation) {
    struct Case {
        const char* name;
        QList<std::pair<int, QString>> values;
        QString rowNinePoint;
        QList<std::pair<int, QString>> captions;
        // Zero-based like the values. The 9 in the last case is one past the end, the value
        // FindBrowseRow returns when there is no single row to browse.
        int row;
        bool sent;
        QString rpn, unicodeRpn, display, accessPoint, use;
    } cases[] = {
        {"a trailing blank stays", {{0, "中国 "}}, "丛编题名", {}, 0, true,
         "\"中国 \"/4/////", "E4B8ADE59BBD20/4/////", "题名=/中国 /", "题名", "4"},
        {"row 9 browses its chosen access point", {{8, "2001"}}, "出版日期", {}, 8, true,
         "\"2001\"/31/////", "32303031/31/////", "出版日期=/2001/", "出版日期", "31"},
        {"the creator row's variant", {{1, "王"}}, "丛编题名", {{1, "责任者(含规范)"}}, 1, true,
         "\"王\"/2003/////", "E78E8B/2003/////", "责任者(含规范)=/王/", "责任者(含规范)", "2003"},
        {"no use number: nothing to send", {{7, "三楼"}}, "丛编题名", {{7, "馆藏地"}}, 7, false, {}, {}, {}, {}, {}},
        {"no row", {}, "丛编题名", {}, 9, false, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<BasicQueryRow> rows = Rows(c.values, c.rowNinePoint, c.captions);
        const std::optional<BrowseQuery> b = BuildBrowseQuery(kPoints, rows, c.row);
        ASSERT_EQ(b.has_value(), c.sent);
        // An empty optional is the expected result for unsent cases, and dereferencing it below
        // would be undefined.
        if (!b) continue;
        ExpectQuery(b->query, c.rpn, c.unicodeRpn, c.display);
        EXPECT_EQ(b->accessPoint, c.accessPoint);
        EXPECT_EQ(b->use, c.use);
    }
}

// The result is a zero-based index, or 9 for no usable row. A cell holding one space counts as
// filled here, although AnyBasicRowGivesTerm rejects it, because browsing keeps blanks.
TEST(QueryBuilder, BrowseRowIsTheOnlyFilledOne) {
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(FindBrowseRow(Rows({{8, "x"}})), 8);
    EXPECT_EQ(FindBrowseRow(Rows({{2, " "}})), 2);
    EXPECT_EQ(FindBrowseRow(Rows({})), 9);
    // Checked before the call with two filled rows, which adds a message. An empty form returns 9
    // silently; only the ambiguous one tells the user why.
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(FindBrowseRow(Rows({{0, "x"}, {8, "y"}})), 9);
    EXPECT_EQ(prompts.messages(), QStringList{"只能浏览一个检索点"});
}

TEST(QueryBuilder, ComplexTreeWithRelationsOperatorsAndLimits) {
    // and(or(题名 = 中国, Set2), 责任者 <> 王) as the complex tab builds it.
    QueryTree mixed;
    // With no node to attach to, the operand becomes the root. Adding beside a leaf then puts both
    // under a new operator node, and adding at the root wraps the whole tree, which leaves the
    // first pair at child(0).
    QueryNode* leaf = AddQueryOperand(mixed, nullptr, "题名 = 中国", "中国/4/////");
    AddQueryOperand(mixed, leaf, "Set2", "Set2");
    AddQueryOperand(mixed, mixed.root(), "责任者 <> 王", "王/1003/6////");
    // New operator nodes start as "and", so only the inner one is changed. In leaves the display
    // shows Text and the query strings come from Tag, so an operator needs both set to stay
    // consistent.
    mixed.root()->child(0)->Text = mixed.root()->child(0)->Tag = "or";
    // not(题名 = a/b, Set1)
    QueryTree negated;
    // The inner call runs first and supplies the node that Set1 joins. MakeTermForm gets the term
    // apart from its fields, so the slash in a/b isn't taken for the start of the use number.
    AddQueryOperand(negated, AddQueryOperand(negated, nullptr, "题名 = a/b", MakeTermForm("a/b", "/4/////")), "Set1",
                    "Set1");
    negated.root()->Text = negated.root()->Tag = "not";
    // One term with a relation and a truncation.
    QueryTree single;
    // A lone operand is its own root, so no operator is written and the display has no
    // parentheses. In the tag, 31 is the use, the first 1 the relation and the second the
    // truncation.
    single.addRoot("出版日期 < 2000", "2000/31/1///1/");

    const QList<LimitTerm> two{{"语种", "CHI"}, {"文献类型", "a"}};
    struct Case {
        const char* name;
        // A reference, not a copy, so the trees above must outlive the cases.
        const QueryTree& tree;
        QList<LimitTerm> limits;
        QString rpn, unicodeRpn, display;
    } cases[] = {
        {"operators in postorder, the relation in the tag, each limit followed by and", mixed, {{"语种", "CHI"}},
         "\"中国\"/4///// Set2 or \"王\"/1003/6//// and \"CHI\"/54///// and",
         "E4B8ADE59BBD/4///// Set2 or E78E8B/1003/6//// and 434849/54///// and",
         "((题名 = 中国 or Set2) and 责任者 <> 王)"},
        {"not, a slash in the term, two limits", negated, two,
         "\"a/b\"/4///// Set1 not \"CHI\"/54///// and \"a\"/1031///// and",
         "612F62/4///// Set1 not 434849/54///// and 61/1031///// and", "(题名 = a/b not Set1)"},
        {"one term without limits", single, {}, "\"2000\"/31/1///1/", "32303030/31/1///1/", "出版日期 < 2000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the mixed tree the walk gives 中国, Set2, or, 王, and; the limit then adds CHI and its
        // own and. Basic queries collect their ands at the end instead. Set names pass through
        // unquoted and without hex in both strings.
        ExpectQuery(BuildComplexQuery(c.tree.root(), kPoints, c.limits), c.rpn, c.unicodeRpn, c.display);
    }
}

// 题名 stands both in kRowCaptions and in points, yet must restore to row 0: the fixed rows are
// tried before the additional one. 未配置 is in neither list, so its part is dropped.
TEST(QueryBuilder, RestoringMatchesRowsThenTheAdditionalRow) {
    const QStringList points{"ISBN", "出版日期", "题名", "语种"};
    struct Case {
        QString display;
        // Parts come in the order of the display, not of the rows: 出版日期 before 题名 gives row 8,
        // then row 0. In 题名=/a/b/ only the outer slashes delimit, so the value is a/b.
        QList<std::tuple<int, bool, QString, QString>> parts;  // row, variant, access point, value
    } cases[] = {
        {"责任者(含规范)=/王/ and 语种=/chi/ and 未配置=/x/",
         {{1, true, "责任者(含规范)", "王"}, {8, false, "语种", "chi"}}},
        {"出版日期=/2001/ and 题名=/a/b/", {{8, false, "出版日期", "2001"}, {0, false, "题名", "a/b"}}},
        {"主题词=//", {{2, false, "主题词", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        const QList<RestoredPart> got = RestoreBasicDisplay(c.display, kRowCaptions, points);
        // Stops the case on a count mismatch, because c.parts is indexed by k below.
        ASSERT_EQ(got.size(), c.parts.size());
        for (qsizetype k = 0; k < got.size(); ++k) {
            const auto& [row, variant, point, value] = c.parts[k];
            EXPECT_EQ(got[k].row, row);
            EXPECT_EQ(got[k].authorityVariant, variant);
            EXPECT_EQ(got[k].accessPoint, point);
            EXPECT_EQ(got[k].value, value);
        }
    }
}
