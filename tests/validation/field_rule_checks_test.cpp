// The mandatory-field and per-field rule families of the rule checker, the
// value-list matcher they share with the position rules, and the indicator
// test: exact message lines against the seeded MARC 21 tree and against small
// trees written by the test.
#include "validation/field_rule_checks.h"

#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "validation/rule_check_run.h"
#include "rule_values_fixture.h"
#include "validation_fixture.h"

#include <gtest/gtest.h>

namespace {

// Writes the default settings, which include the USMARC and CNMARC rule trees that the seeded
// tests judge records by. The iteration count concerns passwords, and no test here checks one.
void SeedRules() {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
}

// A MARC 21 008 of 40 characters.
const char* k008 = "200101s2001    xxu           000 0 eng d";

// A MARC 21 record that passes the seeded mandatory and per-field rules.
colfield CleanUsmarc() {
    // The order matters: tests change fields by their 1-based number, where 3 is the 008, 5 the
    // 245 and 6 the 250. A field inserted before these would make those cases alter the wrong one.
    return MakeRecord(QStringLiteral("usmarc"),
                      {{"000", "", "00000nam a2200000 a 4500"},
                       {"001", "", "ocm00000001"},
                       {"008", "", k008},
                       {"040", "  ", "|aDLC|cDLC"},
                       {"245", "10", "|aA title /|cby someone."},
                       {"250", "  ", "|a2nd ed."},
                       {"650", " 0", "|aCataloging."}});
}

// Builds a one-field record in the same format and appends its only field, so the addition comes
// last. A second 245 therefore stands apart from the first, with the 250 and 650 between them.
// Calls can be nested to add several fields.
colfield WithField(colfield record, const char* tag, const char* indicators, const char* content) {
    const colfield extra = MakeRecord(record.marctype, {{tag, indicators, content}});
    record.append_field(extra.Item(1));
    return record;
}

// The messages a family adds on a fresh run, as UTF-8 (readable when a
// comparison fails); the family's answer must agree with them.
std::string Messages(bool (*family)(RuleCheckRun&, const colfield&), const colfield& record,
                      const QString& marc = QStringLiteral("usmarc")) {
    // The message list and error count belong to the run, so a new one for each call keeps one
    // case from using up the message limit of the next.
    RuleCheckRun run(marc);
    const bool found = family(run, record);
    EXPECT_EQ(found, !run.str_errorlist.isEmpty());
    return run.str_errorlist.toStdString();
}

// Each item between commas is read as if wrapped in brackets, and the whole value must match one
// item. Thus "a-z][a-z][a-z" becomes [a-z][a-z][a-z], which takes "eng" but neither "en", one
// character short, nor "En1", with its capital and digit.
TEST(MatchValueList, ItemsAreBracketListsOfOneCharacterEach) {
    struct Case {
        const char* list;
        const char* value;
        // 1 when some item matches, 4 when none does.
        int expected;
    } cases[] = {
        {"0-9u", "5", 1},
        {"0-9u", "u", 1},
        {"0-9u", "x", 4},
        {"0-9u", "55", 4},            // one list matches one character
        {"a-z][a-z][a-z", "eng", 1},  // an item that reopens brackets
        {"a-z][a-z][a-z", "en", 4},
        {"a-z][a-z][a-z", "En1", 4},
        {"0,1", "1", 1},
        {"0,1", ",", 4},              // the comma separates, it is no member
        {"0123", "2", 1},
        {"01", "2", 4},
        {"a-z", "A", 4},              // letter case matters
        {"!0", "a", 1},               // "!" first negates the list
        {"!0", "0", 4},
        {"a(1)", "a", 4},             // "x(...)" never matches
        {"a(1),b", "b", 1},
        {"b,a(1", "a", 1},            // no closing parenthesis: an ordinary list
        {"", "", 1},                  // "[]" is the empty string
        {"0-9", "", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchValueList(QString::fromUtf8(c.list), QString::fromUtf8(c.value)), c.expected)
            << c.list << " / '" << c.value << "'";
}

// The answer tells which message applies: 1 is correct, 2 a character where the rule is empty, 3
// something other than a blank under UN, 4 a character outside the list. A missing character and a
// blank differ: "" satisfies the empty rule but not UN, and " " the reverse.
TEST(CheckIndicatorValue, EmptyUndefinedAndListedRules) {
    struct Case {
        const char* rule;
        const char* c;
        int expected;
    } cases[] = {
        {"", "", 1},     {"", " ", 2},  // only a missing character satisfies an empty rule
        {"", "0", 2},    {"UN", " ", 1}, {"UN", "0", 3}, {"UN", "", 3},
        {"0-9", "a", 4}, {"0-9", "7", 1}, {"0,1", "1", 1}, {" 012", " ", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckIndicatorValue(QString::fromUtf8(c.rule), QString::fromUtf8(c.c)), c.expected)
            << "'" << c.rule << "' / '" << c.c << "'";
}

class SeededFieldRules : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the rules are in the store before a run is created.
    void SetUp() override { SeedRules(); }
};

// The baseline for the cases below: since the unchanged record gives no message, whatever they
// report comes from their one alteration.
TEST_F(SeededFieldRules, CleanRecordPassesBothFamilies) {
    EXPECT_EQ(Messages(CheckMandatory, CleanUsmarc()), "");
    EXPECT_EQ(Messages(CheckFieldRules, CleanUsmarc()), "");
}

// Each repeat of a non-repeatable field gives its own message, so three 245s give two. The third
// has indicators 99, outside the range 01, yet draws nothing more: a field refused as a repeat is
// not examined further.
TEST_F(SeededFieldRules, PerFieldFindings) {
    struct Case {
        const char* name;
        colfield record;
        const char* expected;
    } cases[] = {
        {"245 indicators out of range", [] {
             colfield r = CleanUsmarc();
             r.Item(5).indicator = QStringLiteral("20");
             return r;
         }(),
         "字段 245的指示符1 的取值范围是 01,所以 2 是错误的.\n"},
        {"non-repeatable subfield repeated", WithField(CleanUsmarc(), "650", " 0", "|aOne|aTwo"),
         "字段 650的第 1 个子字段 |a 是不可重复的.\n"},
        {"tag without a rule", WithField(CleanUsmarc(), "999", "  ", "|aLocal"), "字段 999 在规则中不存在.\n"},
        {"non-repeatable field apart", WithField(CleanUsmarc(), "245", "10", "|aAgain"), "字段 245 是不可重复的.\n"},
        {"non-repeatable field three times", WithField(WithField(CleanUsmarc(), "245", "10", "|aB"), "245", "99", "|aC"),
         "字段 245 是不可重复的.\n字段 245 是不可重复的.\n"},
        {"undefined indicator not blank", [] {
             colfield r = CleanUsmarc();
             r.Item(6).indicator = QStringLiteral("1 ");
             return r;
         }(),
         "字段 250的指示符1 在规则中未被定义,所以 1 应当是空格.\n"},
        {"fixed length", [] {
             colfield r = CleanUsmarc();
             // Leaves 39 of the 40 characters.
             r.Item(3).content.chop(1);
             return r;
         }(),
         "字段 008的长度小于规定的长度 40.\n"},
        {"control field given indicators", [] {
             colfield r = CleanUsmarc();
             // Two blanks are still two characters, and the 008 has empty indicator rules, so each
             // is refused. The third message follows from the indicators too: their presence makes
             // the field count as one with subfields, though its content is unchanged.
             r.Item(3).indicator = QStringLiteral("  ");
             return r;
         }(),
         "字段 008 无指示符1,所以   是错误的.\n字段 008 无指示符2,所以   是错误的.\n字段 008 应当无子字段.\n"},
        {"undefined subfield", WithField(CleanUsmarc(), "650", " 0", "|aTerm|9x"),
         "字段 650的第 2 个子字段 |9 在规则中不存在.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(CheckFieldRules, c.record), std::string(c.expected)) << c.name;
}

// The marks the authority lookup writes into a heading ("|=" with the
// authority record's number, an empty "|?" when none was found) have no
// subfield rule; in the fields the lookup links (the seeded trees' name and
// title headings of both formats) they are passed over, while the same marks
// in any other field, and every other undefined code beside them, are still
// reported.
TEST_F(SeededFieldRules, AuthorityLinkMarksPassInTheHeadingsTheLookupLinks) {
    // A mark that is passed over still counts in the numbering: in the 701 with |a, |= and |9, the
    // undefined |9 is reported as subfield 3.
    struct Case {
        const char* marc;
        std::array<const char*, 3> field;
        const char* expected;
    } cases[] = {
        {"cnmarc", {"701", " 0", "|a罗贯中|f约1330-约1400|4著|=CALA01200000003"}, ""},
        {"cnmarc", {"701", " 0", "|a罗贯中|4著|?"}, ""},
        {"cnmarc", {"702", " 0", "|a某人|4编|?"}, ""},
        {"cnmarc", {"711", "02", "|a某学会|=CALA01200000009"}, ""},
        {"cnmarc", {"200", "1 ", "|a三国演义|=CALA01200000003"}, "字段 200的第 2 个子字段 |= 在规则中不存在.\n"},
        {"cnmarc", {"701", " 0", "|a罗贯中|=CALA01200000003|9x"}, "字段 701的第 3 个子字段 |9 在规则中不存在.\n"},
        {"usmarc", {"100", "1 ", "|aSmith, John.|=n 00000001"}, ""},
        {"usmarc", {"700", "1 ", "|aSmith, John.|?"}, ""},
        {"usmarc", {"245", "10", "|aA title /|cby someone.|?"}, "字段 245的第 3 个子字段 |? 在规则中不存在.\n"},
    };
    for (const Case& c : cases) {
        const QString marc = QString::fromLatin1(c.marc);
        // The 001 and one heading are enough because the mandatory family, which would ask for
        // other fields, is not run here.
        const colfield record = MakeRecord(marc, {{"001", "", "1"}, c.field});
        EXPECT_EQ(Messages(CheckFieldRules, record, marc), std::string(c.expected)) << c.field[2];
    }
}

TEST_F(SeededFieldRules, FortyMessagesAtMostAndTheNextCheckEndsTheFamily) {
    colfield record = CleanUsmarc();
    for (int i = 1; i <= 45; ++i) {
        record = WithField(record, "999", "  ", "|aLocal");
        // Renames the field just appended, giving tags X01 to X45. None has a rule, so each would
        // bring one message, and the distinct tags show which messages were kept.
        record.Item(record.count()).id = QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    RuleCheckRun run(QStringLiteral("usmarc"));
    EXPECT_TRUE(CheckFieldRules(run, record));
    EXPECT_EQ(run.str_errorlist.count(QLatin1Char('\n')), 40);
    EXPECT_EQ(run.str_errorlist.section(QLatin1Char('\n'), 0, 0).toStdString(), "字段 X01 在规则中不存在.");
    EXPECT_EQ(run.str_errorlist.section(QLatin1Char('\n'), 39, 39).toStdString(), "字段 X40 在规则中不存在.");
    // The count goes one past the lines written: the 41st finding raises it to 41 but adds no
    // text, and the family stops there.
    EXPECT_EQ(run.n_errorno, 41);
}

// A field or subfield holding only blanks counts as absent, as the 008 and 040 |a cases show. A
// mandatory subfield is asked for only where its field occurs: the clean record has no 920 and
// passes, but adding one with just |a brings the message for 920|z.
TEST_F(SeededFieldRules, MandatoryFieldsAndSubfields) {
    struct Case {
        const char* name;
        colfield record;
        const char* expected;
    } cases[] = {
        {"008 missing", [] {
             colfield r = CleanUsmarc();
             r.Item(3).id = QStringLiteral("007");
             return r;
         }(),
         "必备字段 008 不存在.\n"},
        {"blank 008", [] {
             colfield r = CleanUsmarc();
             r.Item(3).content = QStringLiteral("   ");
             return r;
         }(),
         "必备字段 008 不存在.\n"},
        {"empty mandatory subfield", MakeRecord(QStringLiteral("usmarc"),
                                                {{"000", "", "00000nam a2200000 a 4500"},
                                                 {"008", "", k008},
                                                 {"040", "  ", "|a |cDLC"},
                                                 {"245", "10", "|bsub"}}),
         "必备字段 040|a 不存在.\n必备字段 245|a 不存在.\n"},
        {"every field with the tag", WithField(CleanUsmarc(), "920", "  ", "|aX"), "必备字段 920|z 不存在.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(CheckMandatory, c.record), std::string(c.expected)) << c.name;
}

// The tree has rules for 245 but no member list naming the tags to go through. The false returned
// here does not mean that the record passed: family_not_run tells the two apart, and the error
// goes to a message box instead of the list.
TEST(MandatoryRules, NoMemberListShowsRegistryErrorAndReportsNothing) {
    ScopedScriptedPrompts prompts;
    WriteRuleValues(QStringLiteral("test"), {{"245", "field", "245"}, {"245", "necessary", "M"}});
    RuleCheckRun run(QStringLiteral("test"));
    EXPECT_FALSE(CheckMandatory(run, MakeRecord(QStringLiteral("test"), {{"100", "  ", "|ax"}})));
    EXPECT_EQ(prompts.messages().join(QLatin1Char('/')).toStdString(), "注册表出错");
    EXPECT_TRUE(run.family_not_run);
    EXPECT_TRUE(run.str_errorlist.isEmpty());
}

// A small tree: field 100 with an upper-case code stored in key form, field
// 200 with subfield lengths (its own length is no number), field 300 without
// indicators and with a fixed length.
class WrittenFieldRules : public ::testing::Test {
protected:
    void SetUp() override {
        // The two lists of necessary subfields differ in effect: "a,A" makes both codes required
        // in the 100, while "(b)" requires nothing, so a 200 without |b passes. No repeat value is
        // given for 200 or 300, and those fields may occur several times.
        WriteRuleValues(QStringLiteral("test"),
                        {{"member", "100", "100"},
                         {"member", "200", "200"},
                         {"member", "300", "300"},
                         {"100", "field", "100"},
                         {"100", "repeat", "NR"},
                         {"100", "indicator1", "0-9"},
                         {"100", "indicator2", ""},
                         {"100", "subnecessary", "a,A"},
                         {"100\\member", "|a", "|a"},
                         {"100\\member", "|A1", "|A1"},
                         {"100\\|a", "subfield", "|a"},
                         {"100\\|a", "repeat", "NR"},
                         {"100\\|A1", "subfield", "|A1"},
                         {"100\\|A1", "repeat", "NR"},
                         {"100\\|A1", "necessary", "M"},
                         {"200", "field", "200"},
                         {"200", "indicator1", "UN"},
                         {"200", "indicator2", "01"},
                         {"200", "subnecessary", "(b)"},
                         {"200", "length", "x5"},
                         {"200\\|a", "subfield", "|a"},
                         {"200\\|a", "repeat", "R"},
                         {"200\\|a", "length", "4"},
                         {"200\\|b", "subfield", "|b"},
                         {"200\\|b", "repeat", "NR"},
                         {"200\\|b", "length", "2"},
                         {"300", "field", "300"},
                         {"300", "length", "8"}});
    }
    static colfield Record(std::initializer_list<std::array<const char*, 3>> fields) {
        return MakeRecord(QStringLiteral("test"), fields);
    }
    // The format name must be the one SetUp wrote the tree under, as in Record above.
    static std::string Fields(const colfield& r) { return Messages(CheckFieldRules, r, QStringLiteral("test")); }
};

// Two indicators are required only where both have a rule: "1" is right for the 100, whose second
// rule is empty, but "0" is too short for the 200. Upper and lower case are separate codes, so a
// 100 with just |b lacks both a and A. A repeated subfield is reported at its first place: in
// |aX|AY|AZ that is number 2. Lengths leave out the mark, so |aabc measures 3 against 4.
TEST_F(WrittenFieldRules, IndicatorsLengthsAndSubfieldCodes) {
    struct Case {
        const char* name;
        colfield record;
        const char* expected;
    } cases[] = {
        {"clean", Record({{"100", "1", "|aX|AY"}, {"200", " 0", "|aabcd|bxy"}, {"300", "", "12345678"}}), ""},
        {"indicators too long", Record({{"200", " 01", "|aabcd"}}), "字段 200的指示符  01的长度应当是2.\n"},
        {"one indicator with both rules set", Record({{"200", "0", "|aabcd"}}),
         "字段 200的指示符 0的长度应当是2.\n"},
        {"rule UN with a digit, second outside", Record({{"200", "12", "|aabcd"}}),
         "字段 200的指示符1 在规则中未被定义,所以 1 应当是空格.\n字段 200的指示符2 的取值范围是 01,所以 2 是错误的.\n"},
        {"empty rule with a blank", Record({{"100", "1 ", "|aX|AY"}}), "字段 100 无指示符2,所以   是错误的.\n"},
        {"necessary subfields, one upper-case", Record({{"100", "1", "|bX"}}),
         "字段 100的必备子字段 a 不存在.\n字段 100的必备子字段 A 不存在.\n字段 100的第 1 个子字段 |b 在规则中不存在.\n"},
        {"no indicators where the rule has them", Record({{"100", "", "|aX|AY"}}),
         "字段 100的指示符1 的取值范围是 0-9,所以  是错误的.\n字段 100的必备子字段 a 不存在.\n"
         "字段 100的必备子字段 A 不存在.\n字段 100 应当有子字段.\n"},
        {"fixed field lengths", Record({{"300", "", "123456789"}, {"300", "", "1234567"}}),
         "字段 300的长度大于规定的长度 8.\n字段 300的长度小于规定的长度 8.\n"},
        {"upper-case code repeated", Record({{"100", "1", "|aX|AY|AZ"}}), "字段 100的第 2 个子字段 |A 是不可重复的.\n"},
        {"non-repeatable marks and measures once", Record({{"200", " 0", "|bx|aabcd|bxy"}}),
         "字段 200的第 1 个子字段 |b 是不可重复的.\n字段 200的第 1 个子字段 |b的长度小于规定的长度 2.\n"},
        {"repeatable code measured each time", Record({{"200", " 0", "|aabcd|aabc|aabcde"}}),
         "字段 200的第 2 个子字段 |a的长度小于规定的长度 4.\n"
         "字段 200的第 3 个子字段 |a的长度大于规定的长度 4.\n"},
        {"code of three characters is not looked up", [] {
             colfield r = Record({{"200", " 0", "|aabcd"}});
             // Added directly because written content cannot produce this code: "|abx" would be
             // read as |a with the value "bx". The wrong length is the sole message, with none
             // about a missing rule.
             r.Item(1).subfields->append(QStringLiteral("|ab"), QStringLiteral("x"));
             return r;
         }(),
         "字段 200的第 2 个子字段 |ab标识符 的长度应当是2.\n"},
        {"a data field holding only the empty placeholder", [] {
             colfield r = Record({{"200", " 0", "|aabcd"}});
             // The subfield left behind has an empty code, which fails the same test of two
             // characters and is reported as number 1.
             r.Item(1).subfields->Delete(1, false);
             return r;
         }(),
         "字段 200的第 1 个子字段 标识符 的长度应当是2.\n"},
        {"adjacent NR field skips its checks", Record({{"100", "1", "|aX|AY"}, {"100", "xx", "|b"}}),
         "字段 100 是不可重复的.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(c.record), std::string(c.expected)) << c.name;
}

// The rules of a tag are read once and kept for the runs that follow: every
// field of the tag is still judged by its own indicators and codes, in a
// first run and again in a second one that finds them kept.
TEST_F(WrittenFieldRules, FieldsOfOneTagEachJudgedByTheirOwnIndicatorsAndCodes) {
    // Field by field: the first is correct; the second has both indicators wrong; the third has
    // "abc", 3 characters against 4; the fourth has 1 where a blank belongs and a blank where 0 or
    // 1 does; the fifth has "xyz", 3 against 2, and an unknown |c. The sixth has a second
    // indicator outside ASCII, which must appear whole in its message.
    const colfield record = Record({{"200", " 0", "|aabcd"},
                                    {"200", "12", "|aabcd"},
                                    {"200", " 1", "|aabc"},
                                    {"200", "1 ", "|aabcd|bxy"},
                                    {"200", " 0", "|bxyz|cq"},
                                    {"200", " \u4e2d", "|aabcd"}});
    const std::string expected =
        "字段 200的指示符1 在规则中未被定义,所以 1 应当是空格.\n字段 200的指示符2 的取值范围是 01,所以 2 是错误的.\n"
        "字段 200的第 1 个子字段 |a的长度小于规定的长度 4.\n"
        "字段 200的指示符1 在规则中未被定义,所以 1 应当是空格.\n字段 200的指示符2 的取值范围是 01,所以   是错误的.\n"
        "字段 200的第 1 个子字段 |b的长度大于规定的长度 2.\n字段 200的第 2 个子字段 |c 在规则中不存在.\n"
        "字段 200的指示符2 的取值范围是 01,所以 \u4e2d 是错误的.\n";
    EXPECT_EQ(Fields(record), expected);
    EXPECT_EQ(Fields(record), expected);
}

// The rule is stored under |A1, but the record and the message use |A. A second |a does not stand
// in for it. This family goes by the "necessary" value of each subfield, not by the field's
// "subnecessary" list that the per-field family reads.
TEST_F(WrittenFieldRules, UpperCaseMandatoryMemberMetByItsDisplayCode) {
    EXPECT_EQ(Messages(CheckMandatory, Record({{"100", "1", "|aX|AY"}}), QStringLiteral("test")), "");
    EXPECT_EQ(Messages(CheckMandatory, Record({{"100", "1", "|aX|aY"}}), QStringLiteral("test")),
              "必备字段 100|A 不存在.\n");
}

}  // namespace
