// The registry rule checker: message composition, the switches of section
// "checkmarc", the order of the families, the boxes a run shows and its
// answer.  Runs against the seeded settings and rule trees.
#include "validation/rule_checker.h"

#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "validation/rule_check_run.h"
#include "validation_fixture.h"

#include <gtest/gtest.h>

namespace {

// The message boxes of a run, one line each, boxes separated by "/" (UTF-8,
// readable when a comparison fails).
std::string Boxes(const ScriptedPrompts& prompts) { return prompts.messages().join(QLatin1Char('/')).toStdString(); }

TEST(RuleMessages, EachKindComposedFromItsFragments) {
    // The meaning of n depends on the kind. It is the indicator number in 3 to 5, the subfield's
    // ordinal in 11, 13, 14 and 17, and the start position in 16, 18 and 19. In 6 and 15 it picks
    // the wording: 0 gives too short, the non-zero values here give too long.
    struct Case {
        int kind;
        const char* tag;
        int n;
        std::vector<const char*> s;
        const char* expected;
    } cases[] = {
        {1, "245", 0, {}, "必备字段 245 不存在."},
        {1, "200|a", 0, {}, "必备字段 200|a 不存在."},
        {2, "999", 0, {}, "字段 999 在规则中不存在."},
        {3, "245", 1, {"a"}, "字段 245 无指示符1,所以 a 是错误的."},
        {4, "250", 2, {"0"}, "字段 250的指示符2 在规则中未被定义,所以 0 应当是空格."},
        {5, "245", 1, {"2", "01"}, "字段 245的指示符1 的取值范围是 01,所以 2 是错误的."},
        {6, "008", 0, {"40"}, "字段 008的长度小于规定的长度 40."},
        {6, "008", 7, {"40"}, "字段 008的长度大于规定的长度 40."},
        {7, "245", 0, {}, "字段 245 是不可重复的."},
        {8, "100", 0, {"a"}, "字段 100的必备子字段 a 不存在."},
        {9, "008", 0, {}, "字段 008 应当无子字段."},
        {10, "245", 0, {}, "字段 245 应当有子字段."},
        {11, "245", 3, {"|ab"}, "字段 245的第 3 个子字段 |ab标识符 的长度应当是2."},
        {12, "245", 0, {"1"}, "字段 245的指示符 1的长度应当是2."},
        {13, "650", 1, {"|a"}, "字段 650的第 1 个子字段 |a 是不可重复的."},
        {14, "650", 2, {"|9"}, "字段 650的第 2 个子字段 |9 在规则中不存在."},
        {15, "200", 0, {"2", "|a", "4"}, "字段 200的第 2 个子字段 |a的长度小于规定的长度 4."},
        {15, "200", 1, {"3", "|a", "4"}, "字段 200的第 3 个子字段 |a的长度大于规定的长度 4."},
        {16, "008", 7, {"1", "0-9u"}, "字段 008 从起始位置 7 并且区间长度为 1 的一段区间值应当是 0-9u."},
        {17, "041", 1, {"|a", "1", "3", "a-z"},
         "字段 041的第 1 个子字段 |a 从起始位置 1 并且区间长度为 3的一段区间值应当是 a-z."},
        {18, "008", 7, {"1", "m", "14", "1", "0-9u"},
         "字段 008 从起始位置 7 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 14 并且区间长度为 1的一段区间值应当是 0-9u."},
        {19, "100", 9, {"1", "|a", "x", "10", "2", "ab"},
         "字段 100的子字段 |a 从起始位置 9 并且区间长度为 1 的一段区间值是 x,所以 从起始位置 10 并且区间长度为 2的一段区间值应当是 ab."},
        {20, "008", 0, {"7", "1", "m", "260", "1", "4", "0-9"},
         "字段 008 从起始位置 7 并且区间长度为 1 的一段区间值是 m,所以 字段 260 从起始位置 1 并且区间长度为 4的一段区间值应当是 0-9."},
        {21, "008", 0, {"7", "1", "m", "260", "|c", "1", "4", "0-9"},
         "字段 008 从起始位置 7 并且区间长度为 1 的一段区间值是 m,所以 字段 260的子字段 |c 从起始位置 1 并且区间长度为 4的一段区间值应当是 0-9."},
        {22, "100", 0, {"|a", "9", "1", "x", "101", "1", "3", "chi"},
         "字段 100的子字段 |a 从起始位置 9 并且区间长度为 1 的一段区间值是 x,所以 字段 101 从起始位置 1 并且区间长度为 3的一段区间值应当是 chi."},
        {23, "100", 0, {"|a", "9", "1", "x", "101", "|a", "1", "3", "chi"},
         "字段 100的子字段 |a 从起始位置 9 并且区间长度为 1 的一段区间值是 x,所以 字段 101的子字段 |a 从起始位置 1 并且区间长度为 3的一段区间值应当是 chi."},
        {24, "700", 0, {"100"}, "当字段 700 存在时, 100 应当存在."},
        {25, "700", 0, {"100", "|a"}, "当字段 700 存在时, 100的子字段 |a 应当存在."},
        {26, "700", 0, {"|t", "100"}, "当字段 700的子字段 |t 存在时, 字段 100 应当存在."},
        {27, "700", 0, {"|t", "700", "|a"}, "当字段 700的子字段 |t 存在时, 字段 700的子字段 |a 应当存在."},
    };
    for (const Case& c : cases) {
        // Nine slots match the nine text arguments of AddRuleError. Kind 23 fills them all; for
        // the other kinds the rest stay null strings.
        QString s[9];
        for (size_t i = 0; i < c.s.size(); ++i) s[i] = QString::fromUtf8(c.s[i]);
        // A new run for each row keeps the list and the counter from carrying over. The counter
        // starts at 1, so it reads 2 after one message.
        RuleCheckRun run;
        run.AddRuleError(c.kind, QString::fromUtf8(c.tag), c.n, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
        EXPECT_EQ(run.str_errorlist.toStdString(), std::string(c.expected) + "\n") << "kind " << c.kind;
        EXPECT_EQ(run.n_errorno, 2) << "kind " << c.kind;
    }
}

TEST(RuleMessages, EnglishFragmentsKindsOutsideTheTableAndLineEnds) {
    RuleCheckRun run;
    run.english = true;
    run.AddRuleError(1, QStringLiteral("245"));
    run.AddRuleError(26, QStringLiteral("700"), 0, QStringLiteral("|t"), QStringLiteral("100"));
    EXPECT_EQ(run.str_errorlist.toStdString(),
              "necessary field 245 is nothing.\nwhen field 700's subfield |t exits, field 100 should exit.\n");
    run.english = false;
    const QString before = run.str_errorlist;
    // 0 and 28 lie just outside the table of kinds 1 to 27. They add no text but still advance the
    // counter.
    run.AddRuleError(0, QStringLiteral("245"));
    run.AddRuleError(28, QStringLiteral("245"));
    EXPECT_EQ(run.str_errorlist, before);
    EXPECT_EQ(run.n_errorno, 5);  // two lines and two uncounted kinds, from 1
    EXPECT_FALSE(run.str_errorlist.contains(QLatin1Char('\r')));
}

TEST(RuleMessages, FragmentRowsHoldBothLanguagesWithTheirEdgeBlanks) {
    EXPECT_EQ(ResourceTableProblems(), QStringList{});
    // One tab separates the Chinese text from the English. A second tab would make the split
    // ambiguous.
    for (int id = 8000; id <= 8029; ++id) EXPECT_EQ(ResString(id).count(QLatin1Char('\t')), 1) << id;
    // Messages are joined from fragments without added spacing, so the blanks at the edges belong
    // to the text. Trimming them would run the words together.
    EXPECT_EQ(ResString(8028).toStdString(), " 存在时, \t exits, ");
    EXPECT_EQ(ResString(8007), ResString(8021));
}

// A MARC 21 record that passes the seeded rules of families 1, 2 and 5.
colfield CleanUsmarc(bool with008 = true) {
    // Tests reach into this record by position: item 3 is 008, item 5 is 245 and item 6 is 650.
    // Inserting a field before them would make those tests change the wrong one.
    colfield r = MakeRecord(QStringLiteral("usmarc"),
                            {{"000", "", "00000nam a2200000 a 4500"},
                             {"001", "", "ocm00000001"},
                             {"008", "", "200101s2001    xxu           000 0 eng d"},
                             {"040", "  ", "|aDLC|cDLC"},
                             {"245", "10", "|aA title /|cby someone."},
                             {"650", " 0", "|aCataloging."}});
    // Renaming the field instead of removing it leaves 008 missing while the later items keep
    // their positions.
    if (!with008) r.Item(3).id = QStringLiteral("007");
    return r;
}

// Seeds the settings before each test, because both the switches and the rule trees are read from
// them. The scripted prompts record the message boxes of a run so that they can be compared as
// text.
class RuleChecker : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
    }
    ScopedScriptedPrompts prompts;
};

TEST_F(RuleChecker, StoredSwitchesRunFamiliesInOrderAndStopAtTheFirstFailure) {
    EXPECT_EQ(StoredRuleSwitches(), QStringLiteral("11001"));
    // With -1 as third argument the stored switches decide and the string passed is ignored, so
    // "00000" still runs families 1, 2 and 5. With 0 the string decides. The result is 0 when a
    // family finds errors and -1 when none does.
    EXPECT_EQ(CheckMarc(CleanUsmarc(false), QStringLiteral("usmarc"), -1, QStringLiteral("00000")), 0);
    EXPECT_EQ(Boxes(prompts), "必备字段 008 不存在.\n");
    prompts.clear();
    EXPECT_EQ(CheckMarc(CleanUsmarc(), QStringLiteral("usmarc"), -1, {}), -1);
    EXPECT_EQ(Boxes(prompts), "字段必备性检测正确/字段检测正确/字段间必备性约束检测正确");
    // Errors in families 1 and 2: only family 1 speaks.
    prompts.clear();
    colfield both = CleanUsmarc(false);
    // Indicator 2 is outside the range 01 that the rules allow for 245, which is an error for
    // family 2. It must appear neither in the box nor in the error list, since the run ends with
    // family 1.
    both.Item(5).indicator = QStringLiteral("20");
    EXPECT_EQ(CheckMarc(both, QStringLiteral("usmarc"), 0, QStringLiteral("11111")), 0);
    EXPECT_EQ(Boxes(prompts), "必备字段 008 不存在.\n");
    EXPECT_EQ(LastRuleCheck().str_errorlist.toStdString(), "必备字段 008 不存在.\n");
}

// Character i of the string switches family i, and only "1" turns it on here. An x counts as off,
// and families beyond the end of the string stay off. With none selected the run returns -1 and
// shows no box.
TEST_F(RuleChecker, SwitchStringsSelectFamilies) {
    colfield bad245 = CleanUsmarc();
    bad245.Item(5).indicator = QStringLiteral("20");
    struct Case {
        const char* checkstr;
        int result;
        const char* boxes;
    } cases[] = {
        {"", -1, ""},
        {"00000", -1, ""},
        {"1", -1, "字段必备性检测正确"},
        {"x1", 0, "字段 245的指示符1 的取值范围是 01,所以 2 是错误的.\n"},
        {"11", 0, "字段必备性检测正确/字段 245的指示符1 的取值范围是 01,所以 2 是错误的.\n"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        EXPECT_EQ(CheckMarc(bad245, QStringLiteral("usmarc"), 0, QString::fromUtf8(c.checkstr)), c.result) << c.checkstr;
        EXPECT_EQ(Boxes(prompts), c.boxes) << c.checkstr;
    }
}

TEST_F(RuleChecker, StoredSwitchValuesAndTheirAbsence) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"true", true}, {"True", true}, {"TRUE", true}, {"1", true},
                 {"false", false}, {"", false}, {"yes", false}, {"0", false}};
    for (const Case& c : cases) {
        // The key "value" is the third switch, so only the third character of the result may
        // change. The word true counts in each of the three spellings tried, and so does 1; yes
        // and the empty string count as off.
        SaveSetting(kAppMy, QStringLiteral("checkmarc"), QStringLiteral("value"), QString::fromUtf8(c.value));
        EXPECT_EQ(StoredRuleSwitches(), c.on ? QStringLiteral("11101") : QStringLiteral("11001")) << c.value;
    }
    // A key that is not a switch must survive the save below, which shows that saving writes the
    // five switch keys and does not replace the section.
    SaveSetting(kAppMy, QStringLiteral("checkmarc"), QStringLiteral("unrelated"), QStringLiteral("true"));
    // The string is shorter than five and holds an x. Both the x and the absent fifth character
    // are stored as false.
    SaveRuleSwitches(QStringLiteral("01x1"));
    EXPECT_EQ(StoredRuleSwitches(), QStringLiteral("01010"));
    QStringList stored;
    for (const auto& kv : GetAllSettings(kAppMy, QStringLiteral("checkmarc"))) stored << kv.first + '=' + kv.second;
    EXPECT_EQ(stored.join(' ').toStdString(),
              "necessary=false field=true value=false bitlimit=true fieldlimit=false unrelated=true");

    DeleteSetting(kAppMy, QStringLiteral("checkmarc"));
    EXPECT_EQ(StoredRuleSwitches(), QStringLiteral("00000"));
    // No family is switched on any more, so the missing 008 goes unnoticed and the run counts as
    // passed, even though the argument asks for all five.
    EXPECT_EQ(CheckMarc(CleanUsmarc(false), QStringLiteral("usmarc"), -1, QStringLiteral("11111")), -1);
    EXPECT_EQ(Boxes(prompts), "");
}

// Without the member list family 1 cannot tell which fields are mandatory. It shows the registry
// error in place of its own verdict, does not count as failed, and lets family 2 run.
TEST_F(RuleChecker, MissingMemberListShowsOnlyTheRegistryErrorAndTheRunGoesOn) {
    DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc\\member"));
    EXPECT_EQ(CheckMarc(CleanUsmarc(false), QStringLiteral("usmarc"), 0, QStringLiteral("11")), -1);
    EXPECT_EQ(Boxes(prompts), "注册表出错/字段检测正确");
}

TEST_F(RuleChecker, PositionValuesAreNotCheckedForCnmarcAndTheNextFamilyRuns) {
    // The string selects families 3 and 4. The record is empty, so family 4 has nothing to object
    // to.
    EXPECT_EQ(CheckMarc(colfield{}, QStringLiteral("cnmarc"), 0, QStringLiteral("0011")), -1);
    EXPECT_EQ(Boxes(prompts), "暂不能检测/位间约束检测正确");
}

TEST_F(RuleChecker, ConditionalPositionAndInterFieldFamilies) {
    colfield dates = CleanUsmarc();
    QString f008 = dates.Item(3).content;
    f008[6] = QLatin1Char('m');
    // Positions count from 0. The replacement covers 11 to 14, which puts the x at 13, the
    // position the message names; the 5 at 14 fits the range 0-9u. The m at 6 is the condition
    // that brings the rule into play.
    f008.replace(11, 4, QStringLiteral("19x5"));
    dates.Item(3).content = f008;
    EXPECT_EQ(CheckMarc(dates, QStringLiteral("usmarc"), 0, QStringLiteral("00010")), 0);
    EXPECT_EQ(Boxes(prompts),
              "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 13 并且区间长度为 1的一段区间值应当是 0-9u.\n");
    // Switches passed as an argument apply to that run only and are not written to the settings.
    EXPECT_EQ(StoredRuleSwitches(), QStringLiteral("11001"));

    prompts.clear();
    colfield title = CleanUsmarc();
    // The field is built in a record of its own and taken from there. It has |t but no |a, which
    // is the combination the inter-field rule rejects.
    title.append_field(MakeRecord(QStringLiteral("usmarc"), {{"700", "1 ", "|tA work."}}).Item(1));
    EXPECT_EQ(CheckMarc(title, QStringLiteral("usmarc"), 0, QStringLiteral("00001")), 0);
    EXPECT_EQ(Boxes(prompts), "当字段 700的子字段 |t 存在时, 字段 700的子字段 |a 应当存在.\n");
}

// Adds 45 fields whose tags the rules do not know, so there are more messages than the box shows.
// The tags differ from each other, so none counts as a repeated field.
TEST_F(RuleChecker, FortyMessagesInTheBox) {
    colfield record = CleanUsmarc();
    for (int i = 1; i <= 45; ++i) {
        field undefined = record.Item(6);
        undefined.id = QStringLiteral("X%1").arg(i);
        record.append_field(undefined);
    }
    EXPECT_EQ(CheckMarc(record, QStringLiteral("usmarc"), 0, QStringLiteral("01")), 0);
    // Stops the test here if the number of boxes is wrong, because the lines below index the first
    // one.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0].count(QLatin1Char('\n')), 40);
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Brelmio"));
    EXPECT_EQ(prompts.asked()[0].style, int(vbOKOnly));
}

}  // namespace
