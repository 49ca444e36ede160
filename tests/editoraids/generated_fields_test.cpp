// Fields put at their place in the tag order, and the holdings field 920.
#include "editoraids/generated_fields.h"
#include "editoraids_fixture.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class GeneratedFields : public AidsGridFixture {};

TEST_F(GeneratedFields, FieldsLandWhereTheTagOrderPutsThem) {
    Open("cnmarc", {{"000", "", "00000nam0 2200000   450 "}, {"001", "", "012000000001"}, {"200", "1 ", "|a书"},
                    {"701", " 0", "|a甲"}, {"702", " 0", "|a乙"}, {"801", " 0", "|aCN"}, {"998", "  ", "|aX"}});
    // The blanks around the content are trimmed, and the number says which 701 this becomes: 2
    // puts 丙 after 甲, then 3 puts 丁 after 丙.
    InsertFieldInOrder(*window, "701", "  |a丙 ", " 0", 2, "relate");
    InsertFieldInOrder(*window, "701", "|a丁", " 0", 3, "relate");
    InsertFieldInOrder(*window, "920", "|a110001|z1", "  ", 1, "");
    // The place follows the tag order in use, not the size of the number: 920 and then 003 end up
    // after 998.
    InsertFieldInOrder(*window, "003", "http://x", "", 1, "");
    // The grid shows the fields in this order.
    EXPECT_EQ(FieldRows(), (QStringList{"000 00000nam0 2200000   450 ", "001 012000000001", "200 |a书", "701 |a甲",
                                        "701 |a丙", "701 |a丁", "702 |a乙", "801 |aCN", "998 |aX",
                                        "920 |a110001|z1", "003 http://x"}));
    // The record holds the 7XX block in the same order.
    QStringList sevens;
    for (const QString& f : Fields())
        if (f.startsWith('7')) sevens << f;
    EXPECT_EQ(sevens, (QStringList{"701 _0 |a甲", "701 _0 |a丙", "701 _0 |a丁", "702 _0 |a乙"}));
    EXPECT_TRUE(Fields().contains("920 __ |a110001|z1"));
    // The second 701 is now 丙, and its indicator cell shows the blank as an underscore.
    EXPECT_EQ(grid->TextMatrix(RowOf(FieldNode("701", 2)), 3), "_0");
}

TEST_F(GeneratedFields, AnExisting099KeepsItsRecordNumber) {
    Open("cnmarc", {{"001", "", "1"}, {"099", "  ", "|aVSKS123|bu"}, {"200", "1 ", "|a书"}});
    InsertFieldInOrder(*window, "099", "|aCAL 012|bx", "  ", 1, "");
    // The new $a goes in front of the old one, which stays as a second $a, while $b is replaced.
    EXPECT_EQ(Fields()[1], "099 __ |aCAL 012|aVSKS123|bx");
    InsertFieldInOrder(*window, "099", "|aCAL 013", "  ", 1, "");
    // Only VSKS123 outlives the next insertion: CAL 012 gives way to CAL 013, and $b goes because
    // the new content has none.
    EXPECT_EQ(Fields()[1], "099 __ |aCAL 013|aVSKS123");
}

TEST_F(GeneratedFields, HoldingsKeyAddsA920BeforeTheFieldsAboveIt) {
    Open("cnmarc", {{"001", "", "1"}, {"200", "1 ", "|a书"}, {"920", "  ", "|a110001|z0"}, {"998", "  ", "|aX"}});
    SaveLibraryCode("100010");
    ScopedScriptedPrompts prompts;
    int commits = 0;
    // Stands in for the window's commit of an open cell and counts the calls; adding a holdings
    // field must ask for it once.
    window->commitCellEdit = [&] { return ++commits, -1; };
    AddHoldingsField(*window);
    EXPECT_EQ(commits, 1);
    // The new 920 takes its $a from the saved library code and stands after the existing 920 but
    // before 998.
    EXPECT_EQ(Fields(), (QStringList{"001 1", "200 1_ |a书", "920 __ |a110001|z0", "920 __ |a100010|z1", "998 __ |aX"}));
    EXPECT_EQ(FieldRows()[3], "920 |a100010|z1");
    EXPECT_TRUE(prompts.messages().isEmpty());

    // No library code: said, and the 920 gets an empty $a.
    SaveSetting(kAppMain, "institution", "name", "");
    Open("cnmarc", {{"200", "1 ", "|a书"}, {"920", "  ", "|a110001|z0"}});
    AddHoldingsField(*window);
    EXPECT_EQ(prompts.messages(), (QStringList{"没找到馆代码"}));
    // Open does not reset this count, so it covers both calls of the test.
    EXPECT_EQ(focusCount, 1);
    EXPECT_EQ(Fields(), (QStringList{"200 1_ |a书", "920 __ |a110001|z0", "920 __ |a|z1"}));
}

TEST_F(GeneratedFields, HoldingsIndicatorCommitKeepsTheOtherSubfields) {
    Open("cnmarc", {{"200", "1 ", "|a书"}, {"920", " 1", "|a999999|b0012345|dI247/1|z3"}});
    SaveLibraryCode("100010");
    Click(FieldNode("920"));
    AddRelatedHoldingsField(*window, RowOf(FieldNode("920")), "1");
    // $a takes the library code and $z is emptied, while $b and $d keep their data.
    EXPECT_EQ(Fields()[1], "920 _1 |a100010|b0012345|dI247/1|z");
    EXPECT_EQ(SubRows(FieldNode("920")), (QStringList{"|a100010", "|b0012345", "|dI247/1", "|z"}));
    // Only with a field current.
    Click(SubNode(FieldNode("920"), "|b"));
    // The code is changed first so that a write would show: with a subfield row current, $a must
    // still be 100010.
    SaveLibraryCode("200020");
    AddRelatedHoldingsField(*window, 0, "1");
    EXPECT_EQ(Fields()[1], "920 _1 |a100010|b0012345|dI247/1|z");
}

}  // namespace
