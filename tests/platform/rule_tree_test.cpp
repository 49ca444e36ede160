/*
 * Writes rule settings into the process-wide settings store and checks what the rule lookups make
 * of them. A lookup goes from a format name and field tag, with a subfield code if given, to a
 * section under "configuration", and reads one value or a member list there. Subfield codes pass
 * through a conversion that keeps upper and lower case apart. The checks for absent rules need a
 * store in which those names were not written before.
 */
#include "platform/rule_tree.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleTree, ConvertSubfieldKey) {
    // Mode 0 turns a code into its stored key: "|A" becomes "|A1", because section names ignore
    // case and "|A" would otherwise meet "|a". Mode -1 takes the 1 off again. Codes already in the
    // wanted form stay as they are.
    struct Case {
        int mode;
        const char* code;
        const char* expected;
    } cases[] = {
        {0, "|A", "|A1"}, {0, "|A1", "|A1"}, {0, "|a", "|a"}, {0, "|9", "|9"}, {0, "|Z", "|Z1"},
        {-1, "|A1", "|A"}, {-1, "|A", "|A"}, {-1, "|a", "|a"}, {0, "", ""},     {-1, "", ""},
        {0, "A", "|A1"},  {0, "a", "a"},     {0, "|", "|"},   {1, "|B", "|B1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertSubfieldKey(c.mode, QString::fromUtf8(c.code)), QString::fromUtf8(c.expected))
            << c.mode << " " << c.code;
}

TEST(RuleTree, GetRuleValueReadsFieldAndSubfieldRules) {
    SaveSetting("d3950urodir\\myapp", "configuration\\usmarc\\245", "caption", "题名说明");
    // Saved under the converted key "|A1"; the lookup below asks for "|A" and must arrive here,
    // not at "|a".
    SaveSetting("d3950urodir\\myapp", "configuration\\usmarc\\245\\|A1", "caption", "大写A");
    SaveSetting("d3950urodir\\myapp", "configuration\\usmarc\\245\\|a", "caption", "题名");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "caption", "|A"), "大写A");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "caption", "|a"), "题名");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "caption"), "题名说明");
    EXPECT_EQ(GetRuleValue("USMARC", "245", "CAPTION", ""), "题名说明");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "repeat"), "");
}

TEST(RuleTree, NoSubfieldFlagReadsFalseWhenAbsentOrEmpty) {
    EXPECT_EQ(GetRuleValue("usmarc", "001", "nosubfieldflag"), "False");
    SaveSetting("d3950urodir\\myapp", "configuration\\usmarc\\001", "nosubfieldflag", "");
    EXPECT_EQ(GetRuleValue("usmarc", "001", "nosubfieldflag"), "False");
    SaveSetting("d3950urodir\\myapp", "configuration\\usmarc\\001", "nosubfieldflag", "True");
    EXPECT_EQ(GetRuleValue("usmarc", "001", "nosubfieldflag"), "True");
    // The "False" default belongs to nosubfieldflag; another absent rule of the same field still
    // reads empty.
    EXPECT_EQ(GetRuleValue("usmarc", "001", "length"), "");
}

TEST(RuleTree, ChangesShowAtTheNextLookup) {
    SaveSetting(kAppMy, "configuration\\cnmarc\\200", "necessary", "O");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "necessary"), "O");
    SaveSetting(kAppMy, "configuration\\cnmarc\\200", "necessary", "M");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "necessary"), "M");
}

TEST(RuleTree, MemberListsInStoredOrder) {
    // 245 stands before 100, so a sorted list would fail.
    for (const char* t : {"001", "245", "100"})
        SaveSetting(kAppMy, "configuration\\usmarc\\member", t, t);
    for (const char* k : {"|a", "|A1", "|b"})
        SaveSetting(kAppMy, "configuration\\usmarc\\245\\member", k, k);
    EXPECT_EQ(RuleFieldMembers("usmarc"), (QStringList{"001", "245", "100"}));
    EXPECT_EQ(RuleSubfieldMembers("usmarc", "245"), (QStringList{"|a", "|A1", "|b"}));
    EXPECT_TRUE(RuleFieldMembers("gfcnmarc").isEmpty());
}

}  // namespace
