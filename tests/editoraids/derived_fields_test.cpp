// 210 and 102 from the ISBNs, 701 and 702 from 200 $f and $g.
#include "editoraids/derived_fields.h"
#include "editoraids_fixture.h"
#include "platform/user_prompts.h"

namespace {

// Each test opens a small record, runs a command on it and compares the record with what the grid
// and its tree show, because a derived value has to reach all of them. The inherited SetUp seeds
// the settings and reference data before each test.
class DerivedFields : public AidsGridFixture {
protected:
    // The order of the fields fixes the indexes the tests read from Fields(): 102 is at 2 and 210
    // at 4. 210 starts with $d alone, so a place or publisher found there later was derived.
    void OpenIsbn(const char* isbn, const char* f102 = "|aCN") {
        Open("cnmarc", {{"001", "", "1"}, {"010", "  ", isbn}, {"102", "  ", f102}, {"200", "1 ", "|a书"},
                        {"210", "  ", "|d2008"}});
    }
};

TEST_F(DerivedFields, IsbnGivesPlacePublisherAndPlaceCode) {
    OpenIsbn("|a978-7-111-23456-7");
    ScopedScriptedPrompts prompts;
    CreateRelatedFields(*window, "all");
    // 102 keeps its $a and gains a $b with the place code; 210 gets $a and $c ahead of the $d it
    // had.
    EXPECT_EQ(Fields()[2], "102 __ |aCN|b110000");
    EXPECT_EQ(Fields()[4], "210 __ |a北京|c机械工业出版社|d2008");
    EXPECT_EQ(FieldRows()[2], "102 |aCN|b110000");
    EXPECT_EQ(SubRows(FieldNode("210")), (QStringList{"|a北京", "|c机械工业出版社", "|d2008"}));
    EXPECT_EQ(NodeTexts(FieldNode("102")), (QStringList{"|a", "|b"}));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Again: replaced, not added.
    CreateRelatedFields(*window, "all");
    EXPECT_EQ(Fields()[4], "210 __ |a北京|c机械工业出版社|d2008");
    EXPECT_EQ(Fields()[2], "102 __ |aCN|b110000");
}

// A bar in the data of a subfield the lookup keeps (210 $d "2008|再版") is
// data after 210 is written anew; it started a subfield "|再" before.
TEST_F(DerivedFields, ABarInAKeptSubfieldsDataStaysData) {
    OpenIsbn("|a978-7-111-23456-7");
    field* f210 = FieldNode("210")->boundField;
    ASSERT_TRUE(f210 && f210->subfields && f210->subfields->count() == 1);
    // The bar is set on the subfield itself, since content text given to Open is split into
    // subfields at bars.
    f210->subfields->Item(1).subcontent = QStringLiteral("2008|再版");
    f210->content = f210->contentrefresh();
    CreateRelatedFields(*window, "all");
    // The field is fetched from its node again, as the call may have written 210 anew.
    f210 = FieldNode("210")->boundField;
    ASSERT_TRUE(f210 && f210->subfields);
    QStringList subfields;
    for (int i = 1; i <= f210->subfields->count(); ++i)
        subfields << f210->subfields->Item(i).subid + "=" + f210->subfields->Item(i).subcontent;
    EXPECT_EQ(subfields, (QStringList{"|a=北京", "|c=机械工业出版社", "|d=2008|再版"}));
}

TEST_F(DerivedFields, WithoutAResult102And210Stay) {
    OpenIsbn("|a12345", "|aCN|b000000");
    ScopedScriptedPrompts prompts;
    CreateRelatedFields(*window, "all");
    // An ISBN that can't be read is reported once, and the $b 000000 already in 102 is not
    // cleared.
    EXPECT_EQ(prompts.messages(), (QStringList{"ISBN号输入有误"}));
    EXPECT_EQ(Fields()[2], "102 __ |aCN|b000000");
    EXPECT_EQ(Fields()[4], "210 __ |d2008");

    OpenIsbn("|a978-7-5678-1234-5");
    prompts.clear();
    // This ISBN is readable but its prefix is not registered, so the user is asked; after No the
    // registration dialog must not open.
    prompts.answer(vbNo);
    CreateRelatedFields(*window, "isbn");
    EXPECT_EQ(prompts.messages(), (QStringList{"没找到出版地和出版社,是否现在增加？"}));
    EXPECT_TRUE(dialogs.prefixes.isEmpty());
    EXPECT_EQ(Fields()[2], "102 __ |aCN");
    EXPECT_EQ(Fields()[4], "210 __ |d2008");
}

TEST_F(DerivedFields, RegisteredPrefixFillsTheFields) {
    OpenIsbn("|a978-7-5678-1234-5");
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    // The committed 010 $a: its follow-up looks every ISBN up.
    GridNode* a010 = SubNode(FieldNode("010"), "|a");
    Click(a010);
    CreateDependentFields(*window, RowOf(FieldNode("010")), "");
    // The dialog is handed group and publisher number without hyphens: 978-7-5678-1234-5 gives
    // 75678. The fake then stores the place with code 999999, which is where the $b of 102 comes
    // from.
    EXPECT_EQ(dialogs.prefixes, (QStringList{"75678"}));
    EXPECT_EQ(Fields()[2], "102 __ |aCN|b999999");
    EXPECT_EQ(Fields()[4], "210 __ |a演示城|c演示出版社|d2008");
}

TEST_F(DerivedFields, TwoIsbnsGiveTwoPairs) {
    Open("cnmarc", {{"010", "  ", "|a7-111-23456-7"}, {"010", "  ", "|a978-7-5321-2345-6"}, {"102", "  ", "|b1"},
                    {"210", "  ", "|a旧|c旧社|d2008"}});
    CreateRelatedFields(*window, "all");
    // There is no 001 here, so 102 is at 2 and 210 at 3. The old $b, $a and $c give way to one
    // value or pair for each ISBN, in the order of the 010 fields, while $d stays last.
    EXPECT_EQ(Fields()[2], "102 __ |b110000|b310000");
    EXPECT_EQ(Fields()[3], "210 __ |a北京|c机械工业出版社|a上海|c上海文艺出版社|d2008");
}

TEST_F(DerivedFields, StatementsOfResponsibilityGiveAddedEntriesOnce) {
    Open("cnmarc", {{"200", "1 ", "|a书|f张三，李四, 王五,赵六|g钱七"}, {"702", " 0", "|a孙八"}});
    GridNode* f200 = FieldNode("200");
    Click(SubNode(f200, "|f"));
    CreateDependentFields(*window, RowOf(f200), "");
    // $f is split at full-width and plain commas and the blanks around a name are dropped. Of the
    // four names the first three get a 701, 赵六 gets none, and the new fields stand before the 702
    // already there.
    const QStringList once{"200 1_ |a书|f张三，李四, 王五,赵六|g钱七", "701 _0 |a张三", "701 _0 |a李四", "701 _0 |a王五",
                           "702 _0 |a孙八"};
    EXPECT_EQ(Fields(), once);
    EXPECT_EQ(FieldRows()[1], "701 |a张三");
    Click(SubNode(f200, "|f"));
    CreateDependentFields(*window, RowOf(f200), "");
    // A second commit of the same $f finds its names in the 701 fields and adds nothing.
    EXPECT_EQ(Fields(), once);
    Click(SubNode(f200, "|g"));
    CreateDependentFields(*window, RowOf(f200), "");
    EXPECT_EQ(Fields().last(), "702 _0 |a钱七");
    const QStringList both = Fields();
    CreateRelatedFields(*window, "all");
    EXPECT_EQ(Fields(), both);
}

TEST_F(DerivedFields, EmptyPiecesAndUsmarcGiveNothing) {
    Open("cnmarc", {{"200", "1 ", "|a书|f , ，|g"}});
    GridNode* f200 = FieldNode("200");
    Click(SubNode(f200, "|f"));
    CreateDependentFields(*window, RowOf(f200), "");
    Click(SubNode(f200, "|g"));
    CreateDependentFields(*window, RowOf(f200), "");
    // Blanks and commas alone leave no name, and neither does an empty $g, so 200 remains the only
    // field.
    EXPECT_EQ(Fields().size(), 1);
    Open("usmarc", {{"245", "10", "|aBook|cSmith"}, {"200", "1 ", "|a书|f张三"}});
    Click(SubNode(FieldNode("200"), "|f"));
    CreateDependentFields(*window, RowOf(FieldNode("200")), "");
    // The same 200 $f that gives a 701 in a cnmarc record gives none in a usmarc one.
    EXPECT_EQ(Fields().size(), 2);
}

TEST_F(DerivedFields, RebuildOnlyRemovesWithoutAField) {
    Open("cnmarc", {{"102", "  ", "|aCN|b110000"}, {"200", "1 ", "|a书"}});
    GridNode* f102 = FieldNode("102");
    // With -1 the rows and tree nodes below the field go, but the node stays bound to its field,
    // so the call with 1 can build them again from the record.
    RebuildSubfieldRows(*grid, RowOf(f102), f102, -1);
    EXPECT_TRUE(SubRows(f102).isEmpty());
    EXPECT_TRUE(f102->children.empty());
    EXPECT_EQ(f102->boundField, &record.Item(1));
    RebuildSubfieldRows(*grid, RowOf(f102), f102, 1);
    EXPECT_EQ(SubRows(f102), (QStringList{"|aCN", "|b110000"}));
    EXPECT_EQ(grid->TextMatrix(RowOf(f102) + 1, 6), "update");
    // The rebuilt rows have height 0: they exist and can be read, but are not displayed.
    EXPECT_EQ(grid->RowHeight(RowOf(f102) + 1), 0);
}

}  // namespace
