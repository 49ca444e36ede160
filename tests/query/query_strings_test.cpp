/*
 * Tests the helpers that work on queries as plain text: one operand is built for a dialog row, the
 * operands are joined in postfix order, and limit terms are added behind them. Other tests go the
 * opposite way, from a display string back to names and terms, or find the row to browse. Captions
 * are turned into use numbers through the stored settings, so a test has to save its settings
 * before it calls the code. Where a message box is expected, scripted prompts record it.
 */
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/query_strings.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The setting's name is the use number and its value is the caption, so the tests look up from
// value to name: 题名 gives 4 and 责任者 gives 1003.
void SeedPoints() {
    SaveSetting(kAppMain, "Query_Points", "4", "题名");
    SaveSetting(kAppMain, "Query_Points", "1003", "责任者");
    SaveSetting(kAppMain, "Query_Points", "7", "ISBN");
    SaveSetting(kAppMain, "Query_Points", "54", "语种");
}

// Gives nine cells, numbered from 0 to 8, with an empty string in those not listed. An index
// outside that range is not caught here.
QStringList Rows(std::initializer_list<std::pair<int, QString>> filled) {
    QStringList rows(9);
    for (const auto& [i, v] : filled) rows[i] = v;
    return rows;
}

}  // namespace

// An operand is the term, then the use number, then the attribute fields between slashes, with the
// truncation in the last but one. With quote set, the term is put in quotes and inner quotes are
// escaped; with "unicode" and no quote it becomes UTF-8 hex. An empty term gets no quotes, so the
// operand starts with the slash.
TEST(QueryStrings, BuildRowTermInEachVariant) {
    SeedPoints();
    // Has to follow the seeding, because the captions in the cases are resolved through this
    // object.
    const QueryPoints p = QueryPoints::Load();
    struct Case {
        QString truncation, term, caption, charset;
        bool quote;
        QString expected;
    } cases[] = {
        {"1", "中国", "题名", "", true, "\"中国\"/4////1/"},
        {"1", "中国", "题名", "unicode", false, "E4B8ADE59BBD/4////1/"},
        {"", "a/b", "题名", "", true, "\"a/b\"/4/////"},  // the whole typed term in the quotes
        {"100", "x", "未知点", "", true, "\"x\"/未知点////100/"},  // no use number: the caption stands
        {"3", "", "题名", "", true, "/4////3/"},
        {"3", "", "题名", "unicode", false, "/4////3/"},
        {"", "say \"hi\"", "题名", "", true, "\"say \\\"hi\\\"\"/4/////"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRowTerm(p, c.truncation, c.term, c.caption, c.charset, c.quote), c.expected);
}

// Operands come first and the operators follow, one "and" fewer than there are operands. Rows 1, 5
// and 9 give t1 t9 t5 and and: the cell at index 8 is placed right after index 3.
TEST(QueryStrings, JoinRowTermsTakesRowNineAfterRowFour) {
    EXPECT_EQ(JoinRowTerms(Rows({{0, "t1/u1////1/"}, {8, "t9/u9////1/"}})), "t1/u1////1/ t9/u9////1/ and");
    EXPECT_EQ(JoinRowTerms(Rows({{0, "t1/u////1/"}, {4, "t5/u////1/"}, {8, "t9/u////1/"}})),
              "t1/u////1/ t9/u////1/ t5/u////1/ and and");
    QStringList all;
    // The terms count from 1 while the cells count from 0, so t9 sits at index 8.
    for (int i = 1; i <= 9; ++i) all << QStringLiteral("t%1/u////1/").arg(i);
    EXPECT_EQ(JoinRowTerms(all), "t1/u////1/ t2/u////1/ t3/u////1/ t4/u////1/ t9/u////1/ t5/u////1/ t6/u////1/ "
                                 "t7/u////1/ t8/u////1/ and and and and and and and and");
    EXPECT_EQ(JoinRowTerms(Rows({{2, "t3/u////1/"}})), "t3/u////1/");
    EXPECT_EQ(JoinRowTerms(Rows({{2, "/u////1/"}})), "");  // a cell of blanks gives no operand
    EXPECT_EQ(JoinRowTerms(QStringList(9)), "");
}

// In a basic query the operators at the end are all "and", so limits can go in before them: t1 t2
// L1 L2 and and and. A complex query may end in "or" or "not", which must stay next to its own
// operands, so there each limit is followed by its own "and". An "and" inside a quoted term is
// text and not an operator.
TEST(QueryStrings, LimitsOnBasicAndComplexQueries) {
    const QStringList l1{"L1/a/////"}, l12{"L1/a/////", "L2/b/////"};
    struct Case {
        QString query;
        QStringList limits;
        bool basic;
        QString expected;
    } cases[] = {
        {"t1/4////1/", l1, true, "t1/4////1/ L1/a///// and"},
        {"t1/4////1/ t2/4////1/ and", l12, true, "t1/4////1/ t2/4////1/ L1/a///// L2/b///// and and and"},
        {"t1/4////1/ t2/4////1/ or", l12, false, "t1/4////1/ t2/4////1/ or L1/a///// and L2/b///// and"},
        {"t1/4////1/ Set2 not", l1, false, "t1/4////1/ Set2 not L1/a///// and"},
        {"\"x and\"/4////1/", l1, true, "\"x and\"/4////1/ L1/a///// and"},
        {"t1/4////1/", {}, true, "t1/4////1/"},
        {"t1/4////1/", {"/a/////"}, true, "t1/4////1/"},  // an empty limit term is left out
        {"", l1, true, ""},                               // nothing to restrict
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeLimitForms(c.query, c.limits, c.basic), c.expected) << c.query.toStdString();
}

TEST(QueryStrings, LimitsInForceAndChoices) {
    SaveSetting(kAppMain, kLimitInForceSection, "语种", "CHI");
    // Saved with the names written out instead of the constants; as both entries must come back,
    // this also pins the place where limits are stored.
    SaveSetting("d3950urodir", "limit_field_selection\\limitfield", "文献类型", "a");
    const QList<LimitTerm> limits = LimitsInForce();
    ASSERT_EQ(limits.size(), 2);
    EXPECT_EQ(limits[0].caption, "语种");
    EXPECT_EQ(limits[0].value, "CHI");
    EXPECT_EQ(limits[1].caption, "文献类型");
    // The value is the part before "--"; without that mark the whole choice is the value.
    EXPECT_EQ(LimitValueOfChoice("CHI--中文"), "CHI");
    EXPECT_EQ(LimitValueOfChoice("ENG"), "ENG");
    EXPECT_EQ(LimitValueOfChoice("--x"), "");
}

TEST(QueryStrings, FindBrowseRow) {
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(FindBrowseRow(Rows({{3, "x"}})), 3);
    EXPECT_EQ(FindBrowseRow(Rows({{8, "x"}})), 8);
    // 9 is one past the last cell, so a caller must test for it before using the result as an
    // index. It stands both for no filled row and for several, and only the second case shows a
    // message.
    EXPECT_EQ(FindBrowseRow(QStringList(9)), 9);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(FindBrowseRow(Rows({{1, "x"}, {5, "y"}})), 9);
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].text, "只能浏览一个检索点");
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
}

// Parts are split at " and ", and each term loses just its outer slashes, so /a/b/ gives a/b. A
// part without "=" is dropped, while one with an empty term is kept; leading blanks survive.
TEST(QueryStrings, ParseBasicDisplay) {
    struct Case {
        QString display;
        QList<std::pair<QString, QString>> parts;
    } cases[] = {
        {"题名=/中国/ and 责任者=/王/", {{"题名", "中国"}, {"责任者", "王"}}},
        {"题名=/中国/", {{"题名", "中国"}}},
        {"题名=// and 责任者=/  王/", {{"题名", ""}, {"责任者", "  王"}}},
        {"题名=/a/b/", {{"题名", "a/b"}}},  // a "/" inside the term survives
        {"没有等号/ and 题名=/x/", {{"题名", "x"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const QList<DisplayPart> got = ParseBasicDisplay(c.display);
        // Stops the test on a wrong count, as the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.parts.size()) << c.display.toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.parts[i].first);
            EXPECT_EQ(got[i].term, c.parts[i].second);
        }
    }
}

TEST(QueryStrings, CreatetagLooksUpUseAndAttributes) {
    SeedPoints();
    SaveSetting(kAppMain, "relation", "not equal", "3");
    SaveSetting(kAppMain, "relation", "equal", "3");
    // Replaces the 3 saved under the same name above. The full tag below expects 6, so the later
    // save has to win.
    SaveSetting(kAppMain, "relation", "not equal", "6");
    SaveSetting(kAppMain, "trunction", "right", "1");
    SaveSetting(kAppMain, "structure", "word", "2");
    SaveSetting(kAppMain, "position", "first", "1");
    SaveSetting(kAppMain, "completeness", "complete", "3");

    // Passed in as a caption and changed by the call into the use number, which is why it is set
    // again before the next calls. A caption that is not found stays as it is.
    QString ap = "题名";
    EXPECT_EQ(Createtag("中国", ap, "", "", "", "", "").value(), "中国/4/////");
    EXPECT_EQ(ap, "4");
    ap = "题名";
    // After the use number the fields follow in argument order: relation 6, position 1, structure
    // 2, truncation 1, completeness 3.
    EXPECT_EQ(Createtag("中国", ap, "not equal", "first", "word", "right", "complete").value(), "中国/4/6/1/2/1/3");
    ap = "没有的点";
    EXPECT_EQ(Createtag("x", ap, "no such", "", "", "", "").value(), "x/没有的点/////");
    ap = "题名";
    // The slash in the term is escaped, so the first bare slash still marks the end of the term.
    EXPECT_EQ(Createtag("a/b", ap, "", "", "", "", "").value(), "a\\/b/4/////");

    EXPECT_EQ(RelationSymbol(""), "=");
    EXPECT_EQ(RelationSymbol("equal"), "=");
    EXPECT_EQ(RelationSymbol("not equal"), "<>");
    EXPECT_EQ(RelationSymbol("greater or equal"), ">=");
    EXPECT_EQ(RelationSymbol("less than or equal"), "<=");
    EXPECT_EQ(RelationSymbol("less than"), "<");
    EXPECT_EQ(RelationSymbol("phonetic"), "phonetic");
}

// Nothing is seeded here, and the test depends on that: without access points the result has no
// value and a message is shown.
TEST(QueryStrings, CreatetagWithoutQueryPoints) {
    ScopedScriptedPrompts prompts;
    QString ap = "题名";
    EXPECT_FALSE(Createtag("x", ap, "", "", "", "", "").has_value());
    EXPECT_EQ(prompts.messages(), QStringList{"注册表为空"});
}
