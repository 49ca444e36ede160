/*
 * Tests the tree behind a complex query, in which leaves are operands and inner nodes are
 * operators with two children. A node holds two strings: Text goes into the display in
 * parentheses, Tag into the postfix search string. The tests grow trees with AddQueryOperand and
 * InsertOperatorNode, shrink them with DeleteQueryOperand, and compare the resulting shape through
 * Dump. These calls can change what an earlier node pointer stands for, so the tests often start
 * again from the root.
 */
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/query_tree.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Writes the tree as Text[Tag](children...) for comparisons.
QString Dump(const QueryNode* n) {
    // Tag is added only where it differs from Text, so operators and set names show as a bare
    // word.
    QString s = n->Text;
    if (n->Tag != n->Text) s += "[" + n->Tag + "]";
    if (n->hasChildren()) {
        s += "(";
        // Children are written left to right, because their order carries meaning under "not".
        for (int i = 0; i < n->childCount(); ++i) s += (i ? "," : "") + Dump(n->child(i));
        s += ")";
    }
    return s;
}

// Roots are separated by a bar, so a stray second root shows up in a comparison; an empty tree
// gives an empty string.
QString Dump(const QueryTree& t) {
    QString s;
    for (int i = 0; i < t.rootCount(); ++i) s += (i ? " | " : "") + Dump(t.rootAt(i));
    return s;
}

}  // namespace

TEST(QueryTree, SingleLeafGivesBothVariantsAndTheDisplay) {
    QueryTree t;
    QueryNode* leaf = t.addRoot("题名 = 中国", "中国/4/3///1/");
    EXPECT_EQ(BuildRpnString(leaf, "GBK"), "\"中国\"/4/3///1/");
    EXPECT_EQ(BuildRpnString(leaf, "unicode"), "E4B8ADE59BBD/4/3///1/");
    EXPECT_EQ(BuildQueryDisplay(leaf), "题名 = 中国");

    // A second root in the same tree does no harm, since the builders start from the node they are
    // given. A set name has no slash and therefore no term to quote or encode.
    QueryNode* set = t.addRoot("Set3", "Set3");
    EXPECT_EQ(BuildRpnString(set, "GBK"), "Set3");
    EXPECT_EQ(BuildRpnString(set, "unicode"), "Set3");
}

TEST(QueryTree, OperatorsInPostorderAndDisplayInParentheses) {
    QueryTree t;
    QueryNode* leaf = AddQueryOperand(t, nullptr, "题名 = 中国", "中国/4/////");
    // The leaf's content moves down into a new first child and the new operand becomes the second.
    // The pointer held in leaf remains usable but now means the "and" node.
    QueryNode* op = AddQueryOperand(t, leaf, "Set2", "Set2");
    EXPECT_EQ(op, leaf);  // the leaf became the operator
    EXPECT_EQ(BuildQueryDisplay(t.root()), "(题名 = 中国 and Set2)");
    EXPECT_EQ(BuildRpnString(t.root(), "GBK"), "\"中国\"/4///// Set2 and");

    // A third operand on the selected root: a new root "and" above the old tree.
    QueryNode* root = AddQueryOperand(t, t.root(), "责任者 = 王", "王/1003/////");
    EXPECT_EQ(root, t.root());
    EXPECT_EQ(t.rootCount(), 1);
    EXPECT_EQ(Dump(t), "and(and(题名 = 中国[中国/4/////],Set2),责任者 = 王[王/1003/////])");
    // Both strings are changed together: the display reads Text and the search string reads Tag,
    // so changing one alone would show a different query from the one sent.
    root->child(0)->Text = root->child(0)->Tag = "or";
    EXPECT_EQ(BuildQueryDisplay(t.root()), "((题名 = 中国 or Set2) and 责任者 = 王)");
    EXPECT_EQ(BuildRpnString(t.root(), "GBK"), "\"中国\"/4///// Set2 or \"王\"/1003///// and");
    EXPECT_EQ(BuildRpnString(t.root(), "unicode"), "E4B8ADE59BBD/4///// Set2 or E78E8B/1003///// and");
}

// Two ways of escaping meet here. In the tag, "/" and "\" are escaped; in the quoted form, the
// quote and "\" are. The term ends in a backslash, so its tag has two of them right before the
// dividing slash; they must be read as a pair, or the divider would seem to be escaped.
TEST(QueryTree, SlashesAndQuotesInTermsKeepTheOperandStructure) {
    QueryTree t;
    const QString tag = MakeTermForm("a/b \"c\\", "/4/////");
    EXPECT_EQ(tag, "a\\/b \"c\\\\/4/////");
    SplitTerm s = SplitTermForm(tag);
    ASSERT_TRUE(s.hasTerm);
    EXPECT_EQ(s.term, "a/b \"c\\");
    EXPECT_EQ(s.rest, "/4/////");
    QueryNode* leaf = t.addRoot("题名 = a/b", tag);
    EXPECT_EQ(BuildRpnString(leaf, "GBK"), "\"a/b \\\"c\\\\\"/4/////");
    // The hex is made from the term itself, with no escapes in it: 2F is the slash, 22 the quote
    // and 5C the backslash.
    EXPECT_EQ(BuildRpnString(leaf, "unicode"), "612F622022635C/4/////");
    EXPECT_FALSE(SplitTermForm("Set3").hasTerm);
}

TEST(QueryTree, MalformedOperatorsAreReported) {
    ScopedScriptedPrompts prompts;
    QueryTree t;
    QueryNode* root = t.addRoot("and", "and");
    QueryNode* one = t.addChild(root, "or", "or");
    t.addChild(one, "A", "a/4/////");
    t.addChild(root, "B", "b/4/////");
    // An operator with one child as the left operand: a leading blank.
    EXPECT_EQ(BuildRpnString(root, "GBK"), " \"b\"/4///// and");
    // One message is shown and the string is still built, with nothing in the place of the bad
    // operand.
    EXPECT_EQ(prompts.messages(), QStringList{"程序出错"});
    // ... and as the right operand: two blanks in a row.
    QueryTree t2;
    QueryNode* r2 = t2.addRoot("and", "and");
    t2.addChild(r2, "B", "b/4/////");
    QueryNode* bad = t2.addChild(r2, "or", "or");
    t2.addChild(bad, "A", "a/4/////");
    EXPECT_EQ(BuildRpnString(r2, "GBK"), "\"b\"/4/////  and");
    EXPECT_EQ(BuildQueryDisplay(r2), "(B and )");

    // Deleting a node with three children: "Isn't two child tree", nothing removed.
    prompts.clear();
    QueryTree t3;
    QueryNode* three = t3.addRoot("and", "and");
    for (QString x : {"x", "y", "z"}) t3.addChild(three, x, x + "/4/////");
    DeleteQuerySubtree(three, t3);
    EXPECT_EQ(prompts.messages(), QStringList{"Isn't two child tree"});
    // Four is the operator plus its three children, so the refusal left the tree whole.
    EXPECT_EQ(t3.count(), 4);
}

// Empty parts are skipped, but "a=//" counts as a part although its term is empty. With no part
// left the call throws error 5 instead of returning an empty string.
TEST(QueryTree, JoinTermsWithAnd) {
    EXPECT_EQ(JoinTermsWithAnd({"题名=/中国/", "", "", "", "", "", "", "", "责任者=/王/"}),
              "题名=/中国/ and 责任者=/王/");
    EXPECT_EQ(JoinTermsWithAnd({"", "a=//", "", "", "", "", "", "", ""}), "a=//");
    try {
        JoinTermsWithAnd(QStringList(9));
        FAIL() << "nine empty parts must fail";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST(QueryTree, DeletingOperandsLetsTheOtherOperandTakeThePlace) {
    // Two-level tree: deleting a leaf whose parent is the root.
    {
        QueryTree t;
        QueryNode* a = AddQueryOperand(t, nullptr, "A", "a/4/////");
        AddQueryOperand(t, a, "B", "b/4/////");
        // An operator left with one operand would be malformed, so the "and" disappears together
        // with A.
        DeleteQueryOperand(t, t.root()->child(0));
        EXPECT_EQ(Dump(t), "B[b/4/////]");
    }
    // The other operand has children: the root takes them over.
    {
        QueryTree t;
        QueryNode* a = AddQueryOperand(t, nullptr, "A", "a/4/////");
        AddQueryOperand(t, a, "B", "b/4/////");
        QueryNode* b = t.root()->child(1);
        AddQueryOperand(t, b, "C", "c/4/////");
        // The node at this place was B and is an operator since C was added beside it, so it is
        // fetched again from the root.
        t.root()->child(1)->Text = t.root()->child(1)->Tag = "or";
        EXPECT_EQ(Dump(t), "and(A[a/4/////],or(B[b/4/////],C[c/4/////]))");
        DeleteQueryOperand(t, t.root()->child(0));
        EXPECT_EQ(Dump(t), "or(B[b/4/////],C[c/4/////])");
    }
    // Deeper: the sibling takes the parent's place.
    {
        QueryTree t;
        QueryNode* a = AddQueryOperand(t, nullptr, "A", "a/4/////");
        AddQueryOperand(t, a, "B", "b/4/////");
        AddQueryOperand(t, t.root(), "C", "c/4/////");
        ASSERT_EQ(Dump(t), "and(and(A[a/4/////],B[b/4/////]),C[c/4/////])");
        DeleteQueryOperand(t, t.root()->child(0)->child(1));
        EXPECT_EQ(Dump(t), "and(A[a/4/////],C[c/4/////])");
    }
    // The root: the tree is empty.
    {
        QueryTree t;
        QueryNode* a = AddQueryOperand(t, nullptr, "A", "a/4/////");
        AddQueryOperand(t, a, "B", "b/4/////");
        // Deleting the root takes its operands along; no sibling exists to move up.
        DeleteQueryOperand(t, t.root());
        EXPECT_TRUE(t.isEmpty());
    }
}

TEST(QueryTree, InsertOperatorNodeCopiesTheSubtree) {
    QueryTree t;
    QueryNode* a = AddQueryOperand(t, nullptr, "A", "a/4/////");
    AddQueryOperand(t, a, "B", "b/4/////");
    // The test goes on from the returned node and not from a, which was taken before the subtree
    // was copied.
    QueryNode* made = InsertOperatorNode("not", t.root(), t);
    // The search string is built from Tag, so the operator has to be set there too.
    made->Tag = "not";
    // Goes in after the copied subtree and so becomes the right operand, the one that "not"
    // excludes.
    t.addNext(made->firstChild(), "Set1", "Set1");
    EXPECT_EQ(Dump(t), "not(and(A[a/4/////],B[b/4/////]),Set1)");
    EXPECT_EQ(BuildRpnString(t.root(), "GBK"), "\"a\"/4///// \"b\"/4///// and Set1 not");
}
