/*
 * Checks the editing of MARC field and subfield rules, which are kept in the settings store under
 * configuration, then format, tag and subfield key. WriteRules seeds two formats; the tests then
 * call the editor functions and read the store back through the fixtures, so that returned results
 * and written settings are both compared. Messages meant for the user are collected by
 * ScopedScriptedPrompts while it is in scope. A member section beside the rules holds the order of
 * tags and subfield keys, and adding or deleting a rule must keep it in step.
 */
#include "config/rule_editor.h"
#include "config_fixtures.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A seeded USMARC 245 with two subfields, a control field 001, and a CNMARC 200.
void WriteRules() {
    // No update value is stored for this rule. The tests that expect changes to repeat and
    // necessary to be refused rely on that, so adding one here would break them.
    WriteFieldRule("usmarc", "245", {{"field", "245"}, {"caption", "题名"}, {"repeat", "NR"}, {"necessary", "M"},
                                     {"indicator1", "0-1"}, {"indicator2", "0-9"}, {"cncaption", "Заглавие"}});
    WriteSubfieldRule("usmarc", "245", "|a", {{"subfield", "|a"}, {"caption", "正题名"}, {"repeat", "NR"}});
    WriteSubfieldRule("usmarc", "245", "|b", {{"subfield", "|b"}, {"caption", "副题名"}});
    WriteFieldRule("usmarc", "001", {{"field", "001"}, {"nosubfieldflag", "True"}, {"caption", "控制号"},
                                     {"indicator1", ""}, {"indicator2", ""}});
    // This rule mixes a Chinese value name, 名称, with English ones such as repeat, and the reader
    // has to find a row's value under either spelling.
    WriteFieldRule("cnmarc", "200", {{"field", "200"}, {"名称", "题名与责任说明"}, {"repeat", "NR"},
                                     {"Rusupdate", "True"}, {"cncaption", "x"}, {"indicator1", "0-1"}});
    WriteSubfieldRule("cnmarc", "200", "|a", {{"caption", "正题名"}, {"必备性", "M"}});
    // The flag is written in lower case here and as True for the USMARC 001; the tests expect both
    // spellings to mark a field without subfields.
    WriteFieldRule("cnmarc", "001", {{"nosubfieldflag", "true"}});
}

TEST(RuleEditor, CaptionNamesTheFormat) {
    EXPECT_EQ(RuleEditorCaption("usmarc"), "MARC设置－[USMARC]");
    EXPECT_EQ(RuleEditorCaption("cnmarc"), "MARC设置－[CNMARC]");
}

// The tree keeps the order of the member section, so 245 comes before 001 because it was written
// first, not by number. No rule is written for gfusmarc, and memberListPresent reports that the
// list itself is absent.
TEST(RuleEditor, TreeContentFollowsMemberOrder) {
    WriteRules();
    RuleTreeContent c = LoadRuleTreeContent("usmarc");
    EXPECT_TRUE(c.memberListPresent);
    ASSERT_EQ(c.fields.size(), 2);
    EXPECT_EQ(c.fields[0].tag, "245");
    EXPECT_EQ(c.fields[0].subfieldKeys, (QStringList{"|a", "|b"}));
    EXPECT_TRUE(c.fields[1].subfieldKeys.isEmpty());
    EXPECT_FALSE(LoadRuleTreeContent("gfusmarc").memberListPresent);
}

// Two choices decide the rows. CNMARC uses Chinese row names and has no Russian or cncaption row,
// and a subfield loses the two indicator rows, which takes USMARC from seven rows to five and
// CNMARC from five to three.
TEST(RuleEditor, PropertyRowsByFormatAndKind) {
    EXPECT_EQ(RulePropertyRows("usmarc", RuleNodeKind::Field),
              (QStringList{"caption", "repeat", "necessary", "indicator1", "indicator2", "Russian", "cncaption"}));
    EXPECT_EQ(RulePropertyRows("usmarc", RuleNodeKind::Subfield),
              (QStringList{"caption", "repeat", "necessary", "Russian", "cncaption"}));
    EXPECT_EQ(RulePropertyRows("cnmarc", RuleNodeKind::Field),
              (QStringList{"名称", "可重复性", "必备性", "指示符1", "指示符2"}));
    EXPECT_EQ(RulePropertyRows("cnmarc", RuleNodeKind::Subfield), (QStringList{"名称", "可重复性", "必备性"}));
}

// Joins name and value, as in repeat=NR, so that one list comparison checks row order, names and
// values together. A row with nothing stored ends in a bare equals sign.
QStringList Texts(const QList<RuleProperty>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.row + "=" + r.value;
    return out;
}

TEST(RuleEditor, PropertiesShowStoredValuesUnderEitherName) {
    WriteRules();
    // An empty third argument reads the field itself; passing |a reads the subfield rule below it.
    EXPECT_EQ(Texts(ReadRuleProperties("usmarc", "245", {})),
              (QStringList{"caption=题名", "repeat=NR", "necessary=M", "indicator1=0-1", "indicator2=0-9", "Russian=",
                           "cncaption=Заглавие"}));
    // Under CNMARC, Rusupdate and cncaption have no row; 名称 fills the caption row.
    EXPECT_EQ(Texts(ReadRuleProperties("cnmarc", "200", {})),
              (QStringList{"名称=题名与责任说明", "可重复性=NR", "必备性=", "指示符1=0-1", "指示符2="}));
    EXPECT_EQ(Texts(ReadRuleProperties("cnmarc", "200", "|a")), (QStringList{"名称=正题名", "可重复性=", "必备性=M"}));
    // A control field shows no indicator rows.
    EXPECT_EQ(Texts(ReadRuleProperties("usmarc", "001", {})),
              (QStringList{"caption=控制号", "repeat=", "necessary=", "Russian=", "cncaption="}));
    // The five CNMARC field rows minus the two indicators leave three.
    EXPECT_EQ(ReadRuleProperties("cnmarc", "001", {}).size(), 3);
}

// A stored Rusdefine overrides Rusupdate in the display: tag 100 holds False for both, yet Russian
// reads True. The value of Rusdefine then decides about changes, with False allowing them and True
// refusing them with a message.
TEST(RuleEditor, RusdefineShowsRussianTrueAndDecidesWhetherItMayChange) {
    WriteFieldRule("usmarc", "100", {{"Rusupdate", "False"}, {"Rusdefine", "False"}});
    WriteFieldRule("usmarc", "110", {{"Rusdefine", "True"}});
    // Index 5 is the Russian row, since caption, repeat, necessary and the two indicators take 0
    // to 4. A change in the row order moves it.
    EXPECT_EQ(ReadRuleProperties("usmarc", "100", {})[5].value, "True");
    ScopedScriptedPrompts p;
    EXPECT_TRUE(CanChangeProperty("usmarc", "100", {}, "Russian"));
    EXPECT_FALSE(CanChangeProperty("usmarc", "110", {}, "Russian"));
    EXPECT_EQ(p.messages(), QStringList{"该属性不可修改"});
}

TEST(RuleEditor, SeededRulesRefuseRepeatAndNecessaryChanges) {
    WriteRules();
    ScopedScriptedPrompts p;
    // The Chinese names are refused as well, although the format is USMARC. Each refusal adds one
    // message, hence the count of four below.
    for (const char* row : {"repeat", "necessary", "可重复性", "必备性"})
        EXPECT_FALSE(CanChangeProperty("usmarc", "245", {}, row)) << row;
    EXPECT_TRUE(CanChangeProperty("usmarc", "245", {}, "caption"));
    EXPECT_TRUE(CanChangeProperty("usmarc", "245", {}, "indicator1"));
    EXPECT_EQ(p.messages().size(), 4);
    // Setting update unlocks the row that was refused above. Upper case is enough here, while
    // AddFieldRule stores the value as True.
    SaveSetting(AppState().str_appname, "configuration\\usmarc\\245", "update", "TRUE");
    EXPECT_TRUE(CanChangeProperty("usmarc", "245", {}, "repeat"));
}

TEST(RuleEditor, PropertiesSaveUnderTheirEnglishNames) {
    WriteRules();
    const QPair<QString, QString> rows[] = {{"名称", "caption"},     {"可重复性", "repeat"},
                                            {"必备性", "necessary"}, {"指示符1", "indicator1"},
                                            {"指示符2", "indicator2"}, {"Russian", "Rusupdate"},
                                            {"cncaption", "cncaption"}, {"caption", "caption"}};
    // The value carries the expected English name, so a write to the wrong place would show. For
    // example, 指示符1 must leave v-indicator1 under indicator1 in the cnmarc 200 key.
    for (const auto& r : rows) {
        EXPECT_EQ(PropertyValueName(r.first), r.second);
        SaveRuleProperty("cnmarc", "200", {}, r.first, "v-" + r.second);
        EXPECT_EQ(Rule("cnmarc\\200", r.second), "v-" + r.second);
    }
    SaveRuleProperty("usmarc", "245", "|a", "caption", "新标题");
    EXPECT_EQ(Rule("usmarc\\245\\|a", "caption"), "新标题");
}

TEST(RuleEditor, AddFieldWritesDefaultsAndMember) {
    WriteRules();
    ScopedScriptedPrompts p;
    EXPECT_EQ(AddFieldRule("usmarc", "999"), AddRuleResult::Added);
    EXPECT_TRUE(p.messages().isEmpty());
    // Names and texts are compared by position, so the two lists have to be read side by side: the
    // fourth name, update, pairs with the fourth text, True, and necessary pairs with O. A new
    // default needs an entry at the same index in both.
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\999"),
              (QStringList{"field", "nosubfieldflag", "caption", "update", "selfdefine", "materialstyle", "repeat",
                           "specialflag", "necessary", "length", "value", "indicator1", "indicator2", "subnecessary"}));
    EXPECT_EQ(ValueTexts(AppState().str_appname, "configuration\\usmarc\\999"),
              (QStringList{"999", "", "", "True", "True", "GN", "NR", "", "O", "0", "", "UN", "UN", ""}));
    // The new tag goes to the end of the member list, whatever its number, and the tree follows
    // that order.
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\member"), (QStringList{"245", "001", "999"}));
}

// Empty input is refused without a message, unlike the other cases. The last name consists of
// full-width digits, which Unicode classes as digits, so a general digit test would wrongly let it
// through.
TEST(RuleEditor, AddFieldRefusals) {
    WriteRules();
    struct Case {
        const char* name;
        AddRuleResult result;
        QStringList messages;
    } cases[] = {
        {"245", AddRuleResult::Duplicate, {"不可添加重复字段"}},
        {"", AddRuleResult::Empty, {}},
        {"24", AddRuleResult::InvalidName, {"字段名输入有误"}},
        {"2a5", AddRuleResult::InvalidName, {"字段名输入有误"}},
        {"２４５", AddRuleResult::InvalidName, {"字段名输入有误"}},
    };
    // Taken once before the loop, so that a single comparison afterwards shows that none of the
    // refusals touched the member list.
    const auto before = GetAllSettings(AppState().str_appname, "configuration\\usmarc\\member");
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        EXPECT_EQ(AddFieldRule("usmarc", QString::fromUtf8(c.name)), c.result) << c.name;
        EXPECT_EQ(p.messages(), c.messages) << c.name;
    }
    EXPECT_EQ(GetAllSettings(AppState().str_appname, "configuration\\usmarc\\member"), before);
    // The duplicate attempt must not reset the existing rule to the empty default caption.
    EXPECT_EQ(Rule("usmarc\\245", "caption"), "题名");
}

// An upper-case code is stored with a 1 appended, so |A gets the key |A1 and can stand beside |a.
// The subfield value inside the rule holds that key too, not the code as typed.
TEST(RuleEditor, AddSubfieldKeysUpperCaseCodes) {
    WriteRules();
    ScopedScriptedPrompts p;
    EXPECT_EQ(AddSubfieldRule("usmarc", "245", "|A"), AddRuleResult::Added);
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\245\\member"),
              (QStringList{"|a", "|b", "|A1"}));
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\245\\|A1"),
              (QStringList{"subfield", "caption", "update", "repeat", "specialflag", "necessary", "length", "value",
                           "bitlimitbit", "exclude"}));
    EXPECT_EQ(ValueTexts(AppState().str_appname, "configuration\\usmarc\\245\\|A1"),
              (QStringList{"|A1", "", "True", "NR", "", "O", "0", "", "", "True"}));
    // The lower-case rule is untouched.
    EXPECT_EQ(Rule("usmarc\\245\\|a", "caption"), "正题名");
    // This time |A is refused because |A1 is now there. The presence of |a did not stop the first
    // attempt, so the duplicate check has to work on the converted key.
    EXPECT_EQ(AddSubfieldRule("usmarc", "245", "|A"), AddRuleResult::Duplicate);
    EXPECT_EQ(AddSubfieldRule("usmarc", "245", "|a"), AddRuleResult::Duplicate);
    EXPECT_EQ(p.messages(), (QStringList{"不可添加重复子字段", "不可添加重复子字段"}));
}

// The first two cases fail on the field, whose flag rules out subfields, and the others on the
// code. A bar with one backslash has the right length, but the backslash separates key levels in
// setting paths and cannot serve as a code.
TEST(RuleEditor, AddSubfieldRefusals) {
    WriteRules();
    struct Case {
        const char* format;
        const char* tag;
        const char* code;
        AddRuleResult result;
        const char* message;
    } cases[] = {
        {"usmarc", "001", "|a", AddRuleResult::NoSubfields, "该字段不可增加子字段"},
        {"cnmarc", "001", "|a", AddRuleResult::NoSubfields, "该字段不可增加子字段"},
        {"usmarc", "245", "|", AddRuleResult::InvalidName, "子字段名输入有误"},
        {"usmarc", "245", "a", AddRuleResult::InvalidName, "子字段名输入有误"},
        {"usmarc", "245", "|\\", AddRuleResult::InvalidName, "子字段名输入有误"},
    };
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        EXPECT_EQ(AddSubfieldRule(c.format, c.tag, c.code), c.result) << c.code;
        EXPECT_EQ(p.messages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\245\\member"), (QStringList{"|a", "|b"}));
}

// A field can go only after its subfields: 998 is refused while |a and |B exist and is deleted
// once both are gone. The seeded rules are refused at either level.
TEST(RuleEditor, OnlyLocalRulesAreDeleted) {
    WriteRules();
    ScopedScriptedPrompts p;
    EXPECT_EQ(DeleteFieldRule("usmarc", "245"), DeleteRuleResult::NotLocal);
    EXPECT_EQ(DeleteSubfieldRule("usmarc", "245", "|a"), DeleteRuleResult::NotLocal);
    EXPECT_EQ(p.messages(), (QStringList{"该字段不可删除", "该子字段不可删除"}));

    ASSERT_EQ(AddFieldRule("usmarc", "998"), AddRuleResult::Added);
    ASSERT_EQ(AddSubfieldRule("usmarc", "998", "|a"), AddRuleResult::Added);
    ASSERT_EQ(AddSubfieldRule("usmarc", "998", "|B"), AddRuleResult::Added);
    // Messages accumulate in the collector, so the two refusals above are dropped before the next
    // comparison.
    p.clear();
    EXPECT_EQ(DeleteFieldRule("usmarc", "998"), DeleteRuleResult::HasSubfields);
    EXPECT_EQ(p.messages(), QStringList{"该字段有子字段，不可删除"});
    EXPECT_EQ(DeleteSubfieldRule("usmarc", "998", "|a"), DeleteRuleResult::Deleted);
    EXPECT_TRUE(SettingKeyExists(AppState().str_appname, "configuration\\usmarc\\998\\member"));
    // Deletion takes the stored key |B1, whereas adding took the code |B.
    EXPECT_EQ(DeleteSubfieldRule("usmarc", "998", "|B1"), DeleteRuleResult::Deleted);
    // The last subfield takes the member section with it.
    EXPECT_FALSE(SettingKeyExists(AppState().str_appname, "configuration\\usmarc\\998\\member"));
    EXPECT_EQ(DeleteFieldRule("usmarc", "998"), DeleteRuleResult::Deleted);
    EXPECT_FALSE(SettingKeyExists(AppState().str_appname, "configuration\\usmarc\\998"));
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\member"), (QStringList{"245", "001"}));
}

TEST(ValueInput, ChoiceListsAndLimits) {
    EXPECT_EQ(ValueChoiceItems("repeat"), (QStringList{"R", "NR"}));
    EXPECT_EQ(ValueChoiceItems("可重复性"), (QStringList{"R", "NR"}));
    EXPECT_EQ(ValueChoiceItems("必备性"), (QStringList{"M", "A", "O"}));
    EXPECT_EQ(ValueChoiceItems("Russian"), (QStringList{"True", "False"}));
    // The row name is matched with regard to case, so russian gets no choices although Russian
    // does.
    EXPECT_TRUE(ValueChoiceItems("russian").isEmpty());
    EXPECT_TRUE(ValueChoiceItems("caption").isEmpty());
    EXPECT_EQ(ValueTextLimit("新增字段名"), 3);
    EXPECT_EQ(ValueTextLimit("新增子字段名"), 2);
    EXPECT_EQ(ValueTextLimit("caption"), 0);
    // The width does not shrink in proportion to the text: ten characters give 2600 but three give
    // 2000, where three tenths of 2600 would be only 780.
    EXPECT_EQ(ValueTextBoxWidth("0123456789"), 2600);
    EXPECT_EQ(ValueTextBoxWidth("abc"), 2000);
}

// A valid name is a bar followed by one character that is not a space. A second bar counts as such
// a character, so || passes.
TEST(ValueInput, NewSubfieldNames) {
    const QPair<QString, bool> cases[] = {{"|a", true}, {"|A", true}, {"||", true}, {"|", false},
                                          {"a", false}, {"", false},  {" |", false}, {"| ", false}};
    for (const auto& c : cases) EXPECT_EQ(IsValidNewSubfieldName(c.first), c.second) << c.first.toStdString();
}

}  // namespace
