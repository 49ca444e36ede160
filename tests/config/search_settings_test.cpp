/*
 * Checks how the search settings are loaded, applied one tab at a time and edited as lists, and
 * how display rules are validated, composed, parsed and stored. Loading runs in stages and stops
 * with a message when query points or rules are missing. ApplySearchSettings stores the section of
 * the current tab and then needs a batch size before it reports success. A display rule is spread
 * over the rule, tree_us and tree_cn sections under one name, so code that adds or deletes a rule
 * must treat the three together.
 */
#include "config/search_settings.h"
#include "config_fixtures.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

TEST(SearchSettings, LoadReadsEverythingInStoredOrder) {
    WriteSearchConfiguration();
    // The name is in lower case here, while saving writes cboCustomKey2; the value must still land
    // in the second slot, index 1. The other seven slots come back empty rather than being left
    // out.
    SaveSetting(kAppMain, "searchfield", "cbocustomkey2", "ISBN");
    SaveSetting(kAppMain, "institution", "Email", "a@b.cn");
    ScopedScriptedPrompts p;
    SearchSettingsLoad l = LoadSearchSettings();
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(l.stage, SearchSettingsLoad::Complete);
    EXPECT_EQ(l.captions, (QStringList{"题名", "责任者", "ISBN", "主题", "出版日期"}));
    EXPECT_EQ(l.keys, (QStringList{"", "ISBN", "", "", "", "", "", ""}));
    EXPECT_EQ(l.display, (QStringList{"题名", "责任者"}));
    // Stops the test here if the count is wrong, because the lines below index into the list. A
    // loaded rule joins the name with its US and CN values.
    ASSERT_EQ(l.rules.size(), 3);
    EXPECT_EQ(l.rules[1].name, "责任者");
    EXPECT_EQ(l.rules[1].us, "245 |c 100 |a");
    EXPECT_EQ(l.rules[1].cn, "200 |f 701 |a");
    EXPECT_EQ(l.batch, "10");
    EXPECT_EQ(l.email, "a@b.cn");
}

// The first part depends on a store without query points, so nothing is seeded before it. The
// inner block also ends the first message collector before the second one is created.
TEST(SearchSettings, LoadStopsEarlyWithoutQueryPointsOrRules) {
    {
        ScopedScriptedPrompts p;
        SearchSettingsLoad l = LoadSearchSettings();
        EXPECT_EQ(l.stage, SearchSettingsLoad::NoQueryPoints);
        EXPECT_EQ(p.messages(), QStringList{"检索注册表为空，请用配置窗体添加检索点"});
        EXPECT_TRUE(l.keys.isEmpty());
    }
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    WriteSection(kAppMain, "lstCustomDisplay", {{"题名", "题名"}});
    ScopedScriptedPrompts p;
    SearchSettingsLoad l = LoadSearchSettings();
    EXPECT_EQ(l.stage, SearchSettingsLoad::NoRules);
    EXPECT_EQ(p.messages(), QStringList{"显示配置注册表为空"});
    EXPECT_EQ(l.display, QStringList{"题名"});
    // The keys were read before the stop: there are eight slots although none is stored. In the
    // NoQueryPoints case above the list is still empty, so that stop comes earlier.
    EXPECT_EQ(l.keys.size(), 8);
    EXPECT_TRUE(l.batch.isEmpty());
}

TEST(SearchSettings, SortListFromStoredPositions) {
    // Four names give the valid positions 0 to 3, which is why a stored 5 is out of range. Slots
    // left unfilled are closed up in the result, and a name that loses its slot is dropped, not
    // moved.
    const QStringList display{"A", "B", "C", "D"};
    struct Case {
        Values stored;
        QStringList sort;
    } cases[] = {
        {{}, display},                                            // nothing stored: a copy
        {{{"C", "0"}, {"A", "1"}}, {"C", "A"}},                    // positions give the order
        {{{"A", "0"}, {"B", "1"}, {"C", "1"}}, {"A", "C"}},        // the later value wins slot 1
        {{{"X", "0"}, {"B", "1"}}, {"B"}},                         // names no longer displayed are dropped
        {{{"A", "1.7"}, {"B", "0"}}, {"B", "A"}},                  // the integer part counts
        {{{"A", "5"}, {"B", "x"}, {"C", "0"}}, {"C"}},             // out of range and non-numbers are skipped
    };
    for (const Case& c : cases) {
        // Clears the positions of the previous case, which would otherwise mix with the new ones.
        // The first case stores nothing and so needs an empty section.
        DeleteSetting(kAppMain, "lstCustomOrder");
        WriteSection(kAppMain, "lstCustomOrder", c.stored);
        EXPECT_EQ(BuildSortList(display), c.sort);
    }
}

SearchSettingsForm Form(int tab) {
    // A form that can be applied once the current tab's own data is valid: eight empty keys and a
    // batch size. The 20 differs from the 10 expected by the load test, so a saved batch can be
    // told from a loaded one.
    SearchSettingsForm f;
    f.tab = tab;
    f.keys = QStringList(8);
    f.batch = "20";
    return f;
}

TEST(SearchSettings, OkOnTheBatchTabStoresOnlyBatchAndChangedEmail) {
    WriteSearchConfiguration();
    SaveSetting(kAppMain, "institution", "Email", "same@x.cn");
    ScopedScriptedPrompts p;
    SearchSettingsForm f = Form(kTabBatch);
    f.keys[0] = "题名";  // keys of another tab are not stored
    f.display = {"ISBN"};
    // The address is trimmed before it is compared with the stored one, so the spaces alone do not
    // count as a change.
    f.email = "  same@x.cn ";
    EXPECT_TRUE(ApplySearchSettings(f));
    EXPECT_EQ(GetSetting(kAppMain, "batch", "batch"), "20");
    EXPECT_FALSE(SettingKeyExists(kAppMain, "searchfield"));
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomDisplay"), (QStringList{"题名", "责任者"}));
    // The unchanged address is not written again: it keeps its place and text.
    EXPECT_EQ(GetSetting(kAppMain, "institution", "Email"), "same@x.cn");
    f.email = "   ";
    EXPECT_TRUE(ApplySearchSettings(f));
    // A blank address is stored as an empty value and not removed. GetSetting alone could not show
    // this, since it also yields an empty text for a missing value, so the store is asked
    // directly.
    EXPECT_TRUE(SettingsStore::instance().contains(kAppMain, "institution", "Email"));
    EXPECT_EQ(GetSetting(kAppMain, "institution", "Email"), "");
}

// With no key filled in, the call fails before anything is written, the batch size included. One
// key is enough to pass, and then all eight slots are stored, the empty ones too: index 4 becomes
// cboCustomKey5.
TEST(SearchSettings, OkOnTheKeyTabStoresAllEightKeys) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    SearchSettingsForm f = Form(kTabQuery);
    EXPECT_FALSE(ApplySearchSettings(f));
    EXPECT_EQ(p.messages(), QStringList{"没有合法的检索点"});
    EXPECT_FALSE(SettingKeyExists(kAppMain, "searchfield"));
    EXPECT_FALSE(SettingKeyExists(kAppMain, "batch"));
    f.keys[4] = "主题";
    EXPECT_TRUE(ApplySearchSettings(f));
    EXPECT_EQ(ValueNames(kAppMain, "searchfield"),
              (QStringList{"cboCustomKey1", "cboCustomKey2", "cboCustomKey3", "cboCustomKey4", "cboCustomKey5",
                           "cboCustomKey6", "cboCustomKey7", "cboCustomKey8"}));
    EXPECT_EQ(ValueTexts(kAppMain, "searchfield"), (QStringList{"", "", "", "", "主题", "", "", ""}));
}

TEST(SearchSettings, OkOnDisplayAndSortTabsRewritesTheirSectionsInListOrder) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    SearchSettingsForm f = Form(kTabDisplay);
    // The seeded section holds 题名 and 责任者. Afterwards 责任者 is gone and 题名 follows ISBN, so old
    // entries have to be removed before the new list is written; overwriting by name would keep
    // both the leftover and the old order.
    f.display = {"ISBN", "题名"};
    EXPECT_TRUE(ApplySearchSettings(f));
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomDisplay"), (QStringList{"ISBN", "题名"}));
    // Unlike the key tab, the display tab accepts an empty list and leaves its section empty.
    f.display = {};
    EXPECT_TRUE(ApplySearchSettings(f));
    EXPECT_TRUE(GetAllSettings(kAppMain, "lstCustomDisplay").isEmpty());

    f = Form(kTabSort);
    f.sort = {"责任者", "题名"};
    EXPECT_TRUE(ApplySearchSettings(f));
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomOrder"), (QStringList{"责任者", "题名"}));
    // The list index is stored as the value, which is the form BuildSortList reads back.
    EXPECT_EQ(ValueTexts(kAppMain, "lstCustomOrder"), (QStringList{"0", "1"}));
}

// The batch size is checked after the tab has been stored, so a false result does not mean that
// nothing was written. A missing key differs: it stops the call before the tab is stored.
TEST(SearchSettings, NoBatchSizeKeepsTheWindowOpenButTheTabIsStored) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    SearchSettingsForm f = Form(kTabQuery);
    f.keys[0] = "题名";
    f.batch.clear();
    EXPECT_FALSE(ApplySearchSettings(f));
    EXPECT_EQ(p.messages(), QStringList{"请添入批量下载的参数"});
    EXPECT_EQ(GetSetting(kAppMain, "searchfield", "cboCustomKey1"), "题名");
}

// The deletion reaches the store and the caller's list directly, without a later
// ApplySearchSettings. Leaving the name in one of the sections would give a rule with only some of
// its parts.
TEST(SearchSettings, DeletingARuleRemovesItEverywhereAtOnce) {
    WriteSearchConfiguration();
    QStringList display{"题名", "责任者"};
    DeleteDisplayRule("题名", display);
    EXPECT_EQ(display, QStringList{"责任者"});
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomDisplay"), QStringList{"责任者"});
    EXPECT_EQ(ValueNames(kAppMain, "rule"), (QStringList{"责任者", "ISBN"}));
    EXPECT_EQ(ValueNames(kAppMain, "tree_us"), (QStringList{"责任者", "ISBN"}));
    EXPECT_EQ(ValueNames(kAppMain, "tree_cn"), (QStringList{"责任者", "ISBN"}));
}

// The four messages at the end belong, in order, to the four calls that return false. Excluding
// with index -1 asks for a selection, while index 0 on a list that has become empty reports the
// empty list instead.
TEST(SearchSettings, IncludeAndExclude) {
    ScopedScriptedPrompts p;
    QStringList display{"题名"};
    EXPECT_FALSE(IncludeDisplayField("", false, display));
    EXPECT_FALSE(IncludeDisplayField("题名", true, display));
    EXPECT_TRUE(IncludeDisplayField("ISBN", true, display));
    EXPECT_EQ(display, (QStringList{"题名", "ISBN"}));
    EXPECT_FALSE(ExcludeDisplayField(-1, display));
    EXPECT_TRUE(ExcludeDisplayField(0, display));
    EXPECT_TRUE(ExcludeDisplayField(0, display));
    EXPECT_FALSE(ExcludeDisplayField(0, display));
    EXPECT_EQ(p.messages(), (QStringList{"请选择显示字段", "字段名重复", "请选择删除条目", "选择字段为空"}));
}

// A move returns the new index of the item so that the selection can follow it: c goes from 2 to 1
// to 0 and back to 1. With nothing selected, -1 is returned and the list stays as it was.
TEST(SearchSettings, MovingItemsAndTheirButtons) {
    ScopedScriptedPrompts p;
    QStringList l{"a", "b", "c"};
    EXPECT_EQ(MoveListItemUp(l, 2), 1);
    EXPECT_EQ(l, (QStringList{"a", "c", "b"}));
    EXPECT_EQ(MoveListItemUp(l, 1), 0);
    EXPECT_EQ(l, (QStringList{"c", "a", "b"}));
    EXPECT_EQ(MoveListItemDown(l, 0), 1);
    EXPECT_EQ(l, (QStringList{"a", "c", "b"}));
    EXPECT_EQ(MoveListItemDown(l, -1), -1);
    EXPECT_EQ(p.messages(), QStringList{"请选择条目"});

    // With several items and no selection both buttons stay enabled, and it is the move itself
    // that asks for a selection. One item or none disables both.
    struct Case {
        int count, selected;
        bool up, down;
    } cases[] = {{3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false},
                 {3, -1, true, true}, {1, 0, false, false}, {0, -1, false, false}};
    for (const Case& c : cases) {
        MoveButtons b = MoveButtonsFor(c.count, c.selected);
        EXPECT_EQ(b.up, c.up) << c.count << "," << c.selected;
        EXPECT_EQ(b.down, c.down) << c.count << "," << c.selected;
    }
}

// --- display rules ------------------------------------------------------------------

DisplayRuleForm Ordinary(const QString& us, const QString& cn) {
    // Name and field numbers are fixed and filled in, so only the two subfield texts can make the
    // check fail.
    DisplayRuleForm f;
    f.name = "题名";
    f.usField = "245";
    f.usSub = us;
    f.cnField = "200";
    f.cnSub = cn;
    return f;
}

// An empty message means the rule passes. A bar with nothing after it is accepted, as in | and
// |a||, but text before the first bar, two characters after a bar or a space is refused. An empty
// box gives the fill-in message, not the format one.
TEST(DisplayRules, ChecksOfAnOrdinaryRule) {
    WriteSearchConfiguration();
    const QString us = "US子字段格式不符合要求，请重新输入";
    const QString cn = "CN子字段格式不符合要求，请重新输入";
    const QString fill = "请全部填写域值";
    struct Case {
        QString us, cn, message;
    } cases[] = {
        {"|a|b", "|a", ""},     {"|a", "|a|e", ""},   {"|", "|a", ""},    {"|a||", "|a", ""},
        {"a", "|a", us},        {"|ab", "|a", us},    {"|a", " |a", cn},  {"", "|a", fill},
        {"|a", "", fill},       {"|a b", "|a", us},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidateDisplayRule(Ordinary(c.us, c.cn)), c.message) << c.us.toStdString();
    DisplayRuleForm f = Ordinary("|a", "|a");
    f.name.clear();
    EXPECT_EQ(ValidateDisplayRule(f), fill);
    EXPECT_EQ(ComposeUsValue(Ordinary("|a|b", "|a")), "245 |a|b");
    EXPECT_EQ(ComposeCnValue(Ordinary("|a|b", "|a|e")), "200 |a|e");
}

DisplayRuleForm Pair() {
    // A rule with two fields on each side; its parts are joined with single spaces, giving 245 |a
    // 100 |a for the US value.
    DisplayRuleForm f;
    f.name = "责任者";
    f.usField = "245";
    f.usSub = "|a";
    f.usField2 = "100";
    f.usSub2 = "|a";
    f.cnField = "200";
    f.cnSub = "|f";
    f.cnField2 = "701";
    f.cnSub2 = "|a";
    return f;
}

// Here a subfield box holds a single subfield, so |a|b, which an ordinary rule accepts, is
// refused. The messages for the second boxes carry a 2, which tells the user which box to correct.
TEST(DisplayRules, ChecksOfThe1003Rule) {
    WriteSearchConfiguration();
    EXPECT_TRUE(IsPairRule("责任者"));
    EXPECT_FALSE(IsPairRule("题名"));
    EXPECT_EQ(ValidateDisplayRule(Pair()), "");
    EXPECT_EQ(ComposeUsValue(Pair()), "245 |a 100 |a");
    EXPECT_EQ(ComposeCnValue(Pair()), "200 |f 701 |a");
    struct Case {
        // Pointer to the one box that a case spoils. The loop starts from a fresh valid form each
        // time, so a message can come only from that box.
        QString DisplayRuleForm::*box;
        QString text;
        QString message;
    } cases[] = {
        {&DisplayRuleForm::usSub, "|a|b", "US子字段格式不符合要求，请重新输入"},
        {&DisplayRuleForm::cnSub, "|a|b", "CN子字段格式不符合要求，请重新输入"},
        {&DisplayRuleForm::usSub2, "|a|b", "US子字段2格式不符合要求，请重新输入"},
        {&DisplayRuleForm::cnSub2, "|a|b", "CN子字段2格式不符合要求，请重新输入"},
        {&DisplayRuleForm::usSub2, "a", "US子字段2格式不符合要求，请重新输入"},
        {&DisplayRuleForm::cnSub2, "x|", "CN子字段2格式不符合要求，请重新输入"},
        {&DisplayRuleForm::usField2, "", "请全部填写域值"},
        {&DisplayRuleForm::cnSub2, "", "请全部填写域值"},
    };
    for (const Case& c : cases) {
        DisplayRuleForm f = Pair();
        f.*c.box = c.text;
        EXPECT_EQ(ValidateDisplayRule(f), c.message) << c.text.toStdString();
    }
}

// An ordinary value is split into the tag and the rest, while a pair value is cut by position: in
// 245 |c 100 |a the tags start at 0 and 7 and the first subfield at 4.
TEST(DisplayRules, ParsingStoredValues) {
    WriteSearchConfiguration();
    DisplayRuleForm f;
    ASSERT_TRUE(ParseDisplayRule("题名", "245 |a|b", "200 |a|e", f));
    EXPECT_EQ(f.usField, "245");
    EXPECT_EQ(f.usSub, "|a|b");
    EXPECT_EQ(f.cnSub, "|a|e");
    DisplayRuleForm g;
    ASSERT_TRUE(ParseDisplayRule("责任者", "245 |c 100 |a", "200 |f 701 |a", g));
    EXPECT_EQ(QStringList({g.usField, g.usSub, g.usField2, g.usSub2}), (QStringList{"245", "|c", "100", "|a"}));
    EXPECT_EQ(QStringList({g.cnField, g.cnSub, g.cnField2, g.cnSub2}), (QStringList{"200", "|f", "701", "|a"}));
    // Short field numbers are read at the fixed positions all the same.
    DisplayRuleForm h;
    // In 24 |c 10 |a the same cuts give "24 " from 0, "c " from 4 and "0 |" from 7, and the last
    // two characters give |a. The empty CN value does not make the call fail.
    ASSERT_TRUE(ParseDisplayRule("责任者", "24 |c 10 |a", "", h));
    EXPECT_EQ(QStringList({h.usField, h.usSub, h.usField2, h.usSub2}), (QStringList{"24 ", "c ", "0 |", "|a"}));
    DisplayRuleForm bad;
    // An ordinary value without a subfield part is rejected.
    EXPECT_FALSE(ParseDisplayRule("题名", "245", "200 |a", bad));
}

// The rule section stores the name as its own value; the composed US and CN values go to the two
// tree sections.
TEST(DisplayRules, StoreWritesAllThreeSections) {
    StoreDisplayRule("主题", "650 |a", "606 |a");
    EXPECT_EQ(GetSetting(kAppMain, "rule", "主题"), "主题");
    EXPECT_EQ(GetSetting(kAppMain, "tree_us", "主题"), "650 |a");
    EXPECT_EQ(GetSetting(kAppMain, "tree_cn", "主题"), "606 |a");
}

}  // namespace
