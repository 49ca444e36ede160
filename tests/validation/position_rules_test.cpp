// The position value rules and the conditional position rules of the rule
// checker: ranges, units, chosen subfields, "in" and "cross" rules, every
// field of a tag wherever it stands, condition values compared as text, the
// message limit, and the seeded rules of both formats.
#include "validation/position_rules.h"

#include "rule_values_fixture.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

namespace {

// 008 with `text` written over it at 0-based `pos`.
QString With008(int pos, const QString& text) {
    // Starts from the fixture's 008, so a case states just the characters it cares about and the
    // rest stays as in kBook008.
    QString s = kBook008;
    // As many characters go out as come in, so text that fits leaves each later position where it
    // was. Text running past the end would make the field longer and move the point where a range
    // meets the end of the data.
    s.replace(pos, text.size(), text);
    return s;
}

// Each message ends in one line feed, as the checker's own output does, so the joined text can be
// compared with a family's whole output and shows a missing, extra or reordered message. The
// literals hold Chinese text, hence fromUtf8.
QString Lines(std::initializer_list<const char*> lines) {
    QString out;
    for (const char* l : lines) out += QString::fromUtf8(l) + u'\n';
    return out;
}

// ---- ParseRange.

TEST(ParseRange, StartIsOneBasedAndMalformedTextsGiveNoRange) {
    struct Case {
        const char* text;
        int start, length;
    };
    // Positions in a rule count from 0 and the parsed start from 1: "7-10" gives start 7 + 1 = 8
    // and length 10 - 7 + 1 = 4. The same sum on "10-7" gives start 11 and length 7 - 10 + 1 = -2.
    // A text that can't be read gives 0 for both.
    const Case cases[] = {
        {"6", 7, 1},    {"0", 1, 1},      {"7-10", 8, 4}, {"06-08", 7, 3}, {"0-39", 1, 40},
        {"10-7", 11, -2},  // a second number below the first: no usable range
        {"", 0, 0},     {"a", 0, 0},      {"5-", 0, 0},   {"-5", 0, 0},    {"1-2-3", 0, 0},
        {"|", 0, 0},    {"1|2", 0, 0},    {"1 ", 0, 0},   {"123456", 0, 0},  // more digits than a count has
        // Leading zeros pad a number; only its significant digits count.
        {"000005", 6, 1}, {"0000007-00000010", 8, 4}, {"0000000", 1, 1}, {"000123456", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PositionRange r = ParseRange(QString::fromUtf8(c.text));
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.length, c.length);
        // Usability hangs on the length alone. "10-7" keeps a start of 11 and is still unusable,
        // so a caller has to ask usable() and not test the start.
        EXPECT_EQ(r.usable(), c.length > 0);
    }
}

// ---- Position value rules.

// One rule over 008 (content) with one test; the test's values are given per case.
RuleValues Rule008(const char* position, const char* unitlen, const char* value) {
    // The keys form three levels: the family, its rules and their sub-rules, each with a "total"
    // for the level below. Rules and sub-rules are numbered from 0 in the path, but tests from 1
    // in the value name, as in "position1". Other tests overwrite entries 0, 2 and 4, the three
    // totals, by index, so the order of this list must not change.
    return {{"bitvalue", "total", "1"},          {"bitvalue\\0", "field", "008"},
            {"bitvalue\\0", "total", "1"},       {"bitvalue\\0\\0", "subfield", ""},
            {"bitvalue\\0\\0", "total", "1"},    {"bitvalue\\0\\0", "position1", position},
            {"bitvalue\\0\\0", "unitlen1", unitlen}, {"bitvalue\\0\\0", "value1", value}};
}

// One rule over the subfields of 041 that `pattern` chooses: three-letter codes.
RuleValues Rule041(const char* pattern) {
    // The value lacks its outermost brackets. With them it reads [a-z][a-z][a-z], one letter class
    // for each of the three characters in a unit, and so "EN1" fails while "eng" passes.
    return {{"bitvalue", "total", "1"},           {"bitvalue\\0", "field", "041"},
            {"bitvalue\\0", "total", "1"},        {"bitvalue\\0\\0", "subfield", pattern},
            {"bitvalue\\0\\0", "total", "1"},     {"bitvalue\\0\\0", "position1", "0-2"},
            {"bitvalue\\0\\0", "unitlen1", "3"},  {"bitvalue\\0\\0", "value1", "a-z][a-z][a-z"}};
}

TEST(PositionValues, UnitsOfARangeAreTestedAgainstTheValueList) {
    struct Case {
        const char* name;
        RuleValues tree;
        RecordFields fields;
        // The whole message text of the family, where an empty string means that the rule passed
        // or was skipped. The two can't be told apart here, so the skip cases use a value that the
        // data would fail if the rule ran.
        QString expected;
    };
    // A range is cut into units and each failing unit gives its own message with its own start.
    // "7-10" in units of 2 over "20x9" gives "20" at 7, which 20][0-2 allows, and "x9" at 9, which
    // fails. "200101s2" ends at position 7, so "6-8" tests "s", "2" and an empty unit at 8. With
    // "s," the empty item after the comma accepts such empty units, however far the range runs on.
    const Case cases[] = {
        {"the unit at 0-based 8 fails", Rule008("6-8", "1", "a,b"), {{"008", "", With008(6, "abx")}},
         Lines({"字段 008 从起始位置 8 并且区间长度为 1 的一段区间值应当是 a,b."})},
        {"every unit allowed", Rule008("6-8", "1", "a,b"), {{"008", "", With008(6, "aab")}}, {}},
        {"an empty unit length is 1", Rule008("6", "", "a-z"), {{"008", "", With008(6, "7")}},
         Lines({"字段 008 从起始位置 6 并且区间长度为 1 的一段区间值应当是 a-z."})},
        {"units of two", Rule008("7-10", "2", "19][0-9,20][0-2"), {{"008", "", With008(7, "20x9")}},
         Lines({"字段 008 从起始位置 9 并且区间长度为 2 的一段区间值应当是 19][0-9,20][0-2."})},
        {"a stretch past the end is short, then empty, and fails", Rule008("6-8", "1", "s"),
         {{"008", "", "200101s2"}},
         Lines({"字段 008 从起始位置 7 并且区间长度为 1 的一段区间值应当是 s.",
                "字段 008 从起始位置 8 并且区间长度为 1 的一段区间值应当是 s."})},
        {"an empty item allows the empty stretch past the end", Rule008("6-999", "1", "s,"),
         {{"008", "", "200101s"}}, {}},
        {"a range not a multiple of the unit is skipped", Rule008("6-10", "2", "x"), {{"008", "", kBook008}}, {}},
        {"a unit length with a non-digit is skipped", Rule008("6", "1a", "x"), {{"008", "", kBook008}}, {}},
        {"an empty value list is skipped", Rule008("6", "1", ""), {{"008", "", kBook008}}, {}},
        {"a malformed position is skipped", Rule008("6-", "1", "x"), {{"008", "", kBook008}}, {}},
        {"a rule whose tag is absent does nothing", Rule008("6", "1", "x"), {{"006", "", kBook008}}, {}},
        {"chosen subfields: place and pattern in the message", Rule041("[ah],"),
         {{"041", "0 ", "|aeng|bxx|hfr1"}},
         Lines({"字段 041的第 3 个子字段 [ah], 从起始位置 0 并且区间长度为 3的一段区间值应当是 a-z][a-z][a-z."})},
        {"a pattern of the letter alone chooses nothing", Rule041("a"), {{"041", "0 ", "|aEN1"}}, {}},
        {"a comma first chooses too", Rule041(",a"), {{"041", "0 ", "|aEN1"}},
         Lines({"字段 041的第 1 个子字段 ,a 从起始位置 0 并且区间长度为 3的一段区间值应当是 a-z][a-z][a-z."})},
        {"a subfield rule skips a control field", Rule041("[ah],"), {{"041", "", "EN1"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WriteRuleValues adds to the rules already stored, as the message limit test below relies
        // on. Without this deletion a value written for one case could still be in force in the
        // next.
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", c.tree);
        const FamilyOutcome out = RunFamily(CheckPositionValues, "usmarc", BuildRecord("usmarc", c.fields));
        EXPECT_EQ(out.messages, c.expected);
        // The found flag has to agree with the messages: set when at least one unit fails, clear
        // when the rule passes or is skipped.
        EXPECT_EQ(out.found, !c.expected.isEmpty());
    }
}

// Counts and positions padded with zeros to six or more digits are read as
// their numbers.
TEST(PositionValues, CountsAndPositionsPaddedWithZerosAreRead) {
    // The entries are overwritten by their index in Rule008's list, so all three totals as well as
    // the position and the unit length carry leading zeros. If one of them were refused, the rule
    // would be skipped and the message below would be missing.
    RuleValues tree = Rule008("0000006-000008", "000001", "a,b");
    tree[0].value = "000001";   // the tree's count of rules
    tree[2].value = "0000001";  // the rule's count of sub-rules
    tree[4].value = "000001";   // the sub-rule's count of tests
    WriteRuleValues("usmarc", tree);
    const FamilyOutcome out =
        RunFamily(CheckPositionValues, "usmarc", BuildRecord("usmarc", {{"008", "", With008(6, "abx")}}));
    // The message shows the numbers as read, 8 and 1, and not the padded texts of the rule.
    EXPECT_EQ(out.messages, Lines({"字段 008 从起始位置 8 并且区间长度为 1 的一段区间值应当是 a,b."}));
    EXPECT_TRUE(out.found);
}

TEST(PositionValues, MalformedCountsSkipSilently) {
    // An empty text, a letter, zero, a sign and a decimal point each make the count of rules
    // unusable, and the family then ends without a message.
    for (const char* top : {"", "x", "0", "-1", "1.0"}) {
        SCOPED_TRACE(top);
        // The fixture's 008 holds "s" at position 6, so this rule would report a fault if it ran.
        // That is what gives a count of 0 its meaning: the rule was skipped, not passed.
        RuleValues tree = Rule008("6", "1", "x");
        tree[0].value = top;
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", tree);
        EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", BuildRecord("usmarc", {{"008", "", kBook008}})).counted, 0);
    }
    // The same holds one level down: the top total is good here, but the rule's own count of
    // sub-rules can't be used.
    for (const char* sub : {"", "x", "0"}) {
        SCOPED_TRACE(sub);
        RuleValues tree = Rule008("6", "1", "x");
        tree[2].value = sub;  // the rule's count of sub-rules
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", tree);
        EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", BuildRecord("usmarc", {{"008", "", kBook008}})).counted, 0);
    }
}

// Equal tags need not stand together: 245, 250, 245 is a USMARC record in
// block order.  Every 245 is examined, and a field repeated three times is
// examined three times.
TEST(PositionValues, EveryFieldWithTheTagIsExamined) {
    // With no "subfield" value the position counts in the field's whole content, so 2 is the first
    // character after "|a". With no "unitlen1" the unit is one character. "|a2nd" therefore fails
    // with "2" at place 0 of $a, and "|aTitle" passes with "T".
    WriteRuleValues("usmarc", {{"bitvalue", "total", "1"},
                               {"bitvalue\\0", "field", "245"},
                               {"bitvalue\\0", "total", "1"},
                               {"bitvalue\\0\\0", "total", "1"},
                               {"bitvalue\\0\\0", "position1", "2"},
                               {"bitvalue\\0\\0", "value1", "A-Z"}});
    const QString line = QStringLiteral("字段 245的第 1 个子字段 |a 从起始位置 0 并且区间长度为 1的一段区间值应当是 A-Z.\n");
    // The 250 holds the same faulty text as the second 245. One message in all shows both that the
    // later 245 was reached and that the field between was left alone.
    const colfield apart =
        BuildRecord("usmarc", {{"245", "10", "|aTitle"}, {"250", "  ", "|a2nd"}, {"245", "10", "|a2nd"}});
    // Guards the setup. Items count from 1, and if the record had been put into tag order the two
    // 245 fields would stand together and the test would prove nothing.
    ASSERT_EQ(apart.Item(3).id, "245");
    EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", apart).messages, line);
    const colfield three = BuildRecord("usmarc", {{"245", "10", "|a1"}, {"245", "10", "|a2"}, {"245", "10", "|a3"}});
    // Exactly three lines: a search that started again from the first 245 for each repeat would
    // report some fields more than once.
    EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", three).messages, line + line + line);
}

TEST(PositionValues, TheFortyFirstFailingUnitEndsTheFamily) {
    // The range 0-44 has 45 units and each of them fails, five more than the limit of 40 messages,
    // so the limit is met inside this one rule.
    WriteRuleValues("usmarc", Rule008("0-44", "1", "q"));  // no "q" in the 008
    // This second write leaves rule 0 in place, raises the total from 1 to 2 and adds rule 1,
    // which would fail at position 0.
    WriteRuleValues("usmarc", {{"bitvalue", "total", "2"},
                               {"bitvalue\\1", "field", "008"},
                               {"bitvalue\\1", "total", "1"},
                               {"bitvalue\\1\\0", "total", "1"},
                               {"bitvalue\\1\\0", "position1", "0"},
                               {"bitvalue\\1\\0", "value1", "q"}});
    const FamilyOutcome out = RunFamily(CheckPositionValues, "usmarc", BuildRecord("usmarc", {{"008", "", kBook008}}));
    EXPECT_TRUE(out.found);
    // The 41st failure stops the run but is itself neither counted nor written, so the count and
    // the number of lines both stay at 40.
    EXPECT_EQ(out.counted, 40);
    EXPECT_EQ(out.messages.count(u'\n'), 40);
    // The second rule never ran: the last message is the 40th unit of the first.
    EXPECT_TRUE(out.messages.endsWith(QStringLiteral("字段 008 从起始位置 39 并且区间长度为 1 的一段区间值应当是 q.\n")));
}

// A rule written against a data field's content counts 1-based in "|a..."
// with every bar and code; its messages count as the position editor does,
// from 0 in the data of the subfield the place lies in, that subfield named.
TEST(PositionValues, PlacesInAFieldsContentAreNamedInTheirSubfield) {
    struct Case {
        const char* name;
        const char* position;
        const char* content;
        const char* expected;
    };
    // In "|aTitle|cby x" the bar is at 0, the code at 1 and the data of $a at 2 to 6. Position 3
    // is thus place 3 - 2 = 1 in $a. The second bar is at 7 and its code at 8, so position 9 is
    // place 0 in $c. In "|aAB" the data ends at 3, and position 5 counts on to place 5 - 2 = 3 of
    // $a.
    const Case cases[] = {
        {"in the second subfield", "9", "|aTitle|cby x",
         "字段 245的第 2 个子字段 |c 从起始位置 0 并且区间长度为 1的一段区间值应当是 A-Z."},
        {"in the first subfield", "3", "|aTitle",
         "字段 245的第 1 个子字段 |a 从起始位置 1 并且区间长度为 1的一段区间值应当是 A-Z."},
        {"past the end counts on in the last subfield", "5", "|aAB",
         "字段 245的第 1 个子字段 |a 从起始位置 3 并且区间长度为 1的一段区间值应当是 A-Z."},
        {"on a bar: no subfield's place, the content's", "7", "|aTitle|cby x",
         "字段 245 从起始位置 7 并且区间长度为 1 的一段区间值应当是 A-Z."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", {{"bitvalue", "total", "1"},
                                   {"bitvalue\\0", "field", "245"},
                                   {"bitvalue\\0", "total", "1"},
                                   {"bitvalue\\0\\0", "total", "1"},
                                   {"bitvalue\\0\\0", "position1", c.position},
                                   {"bitvalue\\0\\0", "value1", "A-Z"}});
        const colfield record = BuildRecord("usmarc", {{"245", "10", QString::fromUtf8(c.content)}});
        // Each case has one position and so expects one line. The character tested is a small
        // letter, a bar or nothing, none of which A-Z allows.
        EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", record).messages, Lines({c.expected}));
    }
}

// ---- Conditional position rules.

// An "in" rule over 008: when 0-based 6 holds one of `value`, date 2 must be digits.
RuleValues InRule(const char* value) {
    // "identy" says where the condition stands: a subfield code, a dash and a range. Nothing
    // before the dash, as in "-6", means the field's own content. "identy1" is the range to test
    // once the condition holds. The limit test below overwrites entries 7 and 9 by index, so the
    // order of this list must be kept.
    return {{"bitcurvalue", "total", "1"},           {"bitcurvalue\\0", "field", "008"},
            {"bitcurvalue\\0", "total", "1"},        {"bitcurvalue\\0", "type", "in"},
            {"bitcurvalue\\0", "identy", "-6"},      {"bitcurvalue\\0\\0", "value", value},
            {"bitcurvalue\\0\\0", "total", "1"},     {"bitcurvalue\\0\\0", "identy1", "11-14"},
            {"bitcurvalue\\0\\0", "unitlen1", "1"},  {"bitcurvalue\\0\\0", "identyvalue1", "0-9"}};
}

// The condition value is compared as text with each comma-separated item of
// `value`: no wildcard in the record's character, every item counts, one
// item alone too.
TEST(ConditionalPositions, ASubRuleAppliesWhenAnItemEqualsTheCondition) {
    struct Case {
        const char* value;
        const char* at6;
        bool applies;
    };
    // The comparison has no wildcards on either side: "*" in the record doesn't match the item
    // "a", and the item "*" doesn't match "a" in the record. Case counts, so "A" is not "a". "[,c"
    // shows that a bracket is an ordinary character here, unlike in the value lists of the tests.
    const Case cases[] = {
        {"a,c", "a", true},  {"a,c", "c", true},  {"a,c", "b", false}, {"a", "a", true},
        {"b,a,c", "a", true}, {"s,", "s", true},  {"a,c", "*", false}, {"a,c", "?", false},
        {"a,c", "#", false}, {"a,c", "[", false}, {"[,c", "[", true},  {"*", "a", false},
        {"a*,c", "a", false}, {"A,c", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.at6);
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", InRule(c.value));
        // The tested character goes to 6, "1999" to 7-10 and "x999" to 11-14. Of the four units in
        // 11-14 just the "x" at 11 fails, so an applied sub-rule gives exactly one message and a
        // skipped one gives none.
        const colfield record = BuildRecord("usmarc", {{"008", "", With008(6, QString::fromUtf8(c.at6) + "1999x999")}});
        const QString expected = QStringLiteral("字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 ") +
                                 QString::fromUtf8(c.at6) +
                                 QStringLiteral(",所以 从起始位置 11 并且区间长度为 1的一段区间值应当是 0-9.\n");
        EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", record).messages,
                  c.applies ? expected : QString());
    }
}

// One "in" or "cross" rule with a condition in field 650 $2 or in 008, and a
// target in 245 $h, 005 or the condition's own text: each of kinds 18 to 23.
TEST(ConditionalPositions, EachKindNamesConditionAndTarget) {
    // An "in" rule tests the text that held the condition. A "cross" rule names another field in
    // "identy1" as tag, code and range with dashes between, such as "245-|h-0-1". An empty code,
    // as in "005--3-4", means that field's content.
    struct Case {
        const char* name;
        const char* field;
        const char* type;
        const char* identy;
        const char* value;
        const char* identy1;
        const char* identyvalue1;
        RecordFields fields;
        const char* expected;
    };
    // Each target has one unit that passes and one that fails, except in kind 18, where both fail.
    // In 005 "4" at 3 is a digit and "x" at 4 is not. In 650 $2 "lc" meets the condition, then "S"
    // at 2 fails a-z and "h" at 3 passes. In 245 $h "[" at 0 fails a-z, and "]" at 4 is allowed
    // while 5 lies past the end.
    const RecordFields book = {{"005", "", "2024x101"}, {"008", "", With008(6, "m1999")},
                         {"245", "10", "|aTitle|h[map]"}, {"650", " 0", "|aMaps|2lcSh"}};
    // The first six cases cover the message forms, named by their kind. The others expect nothing,
    // mostly with values that would report a fault if the rule were applied. In the last one the
    // 008 starts with "2", which equals the condition value, but the identy asks for subfield 2
    // and a control field has none.
    const Case cases[] = {
        {"18", "008", "in", "-6", "m,q", "11-12", "0-9u", book,
         "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 11 并且区间长度为 1的一段区间值应当是 0-9u.\n"
         "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 12 并且区间长度为 1的一段区间值应当是 0-9u.\n"},
        {"19", "650", "in", "2-0-1", "lc", "2-3", "a-z", book,
         "字段 650的子字段 |2 从起始位置 0 并且区间长度为 2 的一段区间值是 lc,所以 从起始位置 2 并且区间长度为 1的一段区间值应当是 a-z.\n"},
        {"20", "008", "cross", "-6", "m,", "005--3-4", "0-9", book,
         "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 字段 005 从起始位置 4 并且区间长度为 1的一段区间值应当是 0-9.\n"},
        {"21", "008", "cross", "-6", "m,", "245-|h-0-1", "a-z", book,
         "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 字段 245的子字段 |h 从起始位置 0 并且区间长度为 1的一段区间值应当是 a-z.\n"},
        {"22", "650", "cross", "2-0-1", "lc", "005--3-4", "0-9", book,
         "字段 650的子字段 |2 从起始位置 0 并且区间长度为 2 的一段区间值是 lc,所以 字段 005 从起始位置 4 并且区间长度为 1的一段区间值应当是 0-9.\n"},
        {"23", "650", "cross", "2-0-1", "lc", "245-|h-4-5", "]", book,
         "字段 650的子字段 |2 从起始位置 0 并且区间长度为 2 的一段区间值是 lc,所以 字段 245的子字段 |h 从起始位置 5 并且区间长度为 1的一段区间值应当是 ].\n"},
        {"a cross target without the code gives nothing", "008", "cross", "-6", "m,", "245-|h-0-1", "a-z",
         {{"008", "", With008(6, "m1999")}, {"245", "10", "|aTitle"}}, ""},
        {"the first target field decides whether the code is there", "008", "cross", "-6", "m,", "245-|h-0-1",
         "a-z", {{"008", "", With008(6, "m1999")}, {"245", "10", "|aTitle"}, {"245", "10", "|aT|h[map]"}}, ""},
        {"a cross range needs digit-dash-digit", "008", "cross", "-6", "m,", "005--3", "0-9", book, ""},
        {"a cross target needs its second dash", "008", "cross", "-6", "m,", "005-3-4", "0-9", book, ""},
        {"an unknown type is skipped", "008", "over", "-6", "m,", "11-12", "0-9u", book, ""},
        {"an identy with a letter is skipped", "008", "in", "a-6", "m,", "11-12", "0-9u", book, ""},
        {"an identy without a dash is skipped", "008", "in", "6", "m,", "11-12", "0-9u", book, ""},
        {"an empty condition stretch gives no condition", "008", "in", "-60", "m,", "11-12", "0-9u", book, ""},
        {"a condition code on a control field gives nothing", "008", "in", "2-0", "2,", "1", "x",
         {{"008", "", "2xyz"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        // No "unitlen1" is written, so a test works in units of one character and each message
        // gives a length of 1. The length in the condition part is that of the whole condition
        // range, 2 for "2-0-1".
        WriteRuleValues("usmarc", {{"bitcurvalue", "total", "1"},
                                   {"bitcurvalue\\0", "field", c.field},
                                   {"bitcurvalue\\0", "total", "1"},
                                   {"bitcurvalue\\0", "type", c.type},
                                   {"bitcurvalue\\0", "identy", c.identy},
                                   {"bitcurvalue\\0\\0", "value", c.value},
                                   {"bitcurvalue\\0\\0", "total", "1"},
                                   {"bitcurvalue\\0\\0", "identy1", c.identy1},
                                   {"bitcurvalue\\0\\0", "identyvalue1", c.identyvalue1}});
        EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", BuildRecord("usmarc", c.fields)).messages,
                  QString::fromUtf8(c.expected));
    }
}

// Conditions and units in a data field's content: in one subfield the
// message names it once (kind 19); in two subfields it names both (kind 23);
// a cross target's content names the unit's subfield (kind 21).
TEST(ConditionalPositions, PlacesInAFieldsContentAreNamedInTheirSubfield) {
    struct Case {
        const char* name;
        const char* field;
        const char* type;
        const char* identy;
        const char* value;
        const char* identy1;
        const char* expected;
    };
    // Position 2 of the 245 content is the "T" that starts $a, and 3 is the "i" at place 1 of $a,
    // so the message needn't name the subfield again. Position 9 is the "b" that starts $c, so the
    // target gets its own field and subfield. The cross case writes "9-9" because a cross target
    // must give both ends of its range.
    const Case cases[] = {
        {"the same subfield", "245", "in", "-2", "T,", "3",
         "字段 245的子字段 |a 从起始位置 0 并且区间长度为 1 的一段区间值是 T,所以 从起始位置 1 并且区间长度为 1的一段区间值应当是 A-Z.\n"},
        {"another subfield", "245", "in", "-2", "T,", "9",
         "字段 245的子字段 |a 从起始位置 0 并且区间长度为 1 的一段区间值是 T,所以 字段 245的子字段 |c 从起始位置 0 并且区间长度为 1的一段区间值应当是 A-Z.\n"},
        {"a cross target's content", "008", "cross", "-6", "m,", "245--9-9",
         "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 字段 245的子字段 |c 从起始位置 0 并且区间长度为 1的一段区间值应当是 A-Z.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        WriteRuleValues("usmarc", {{"bitcurvalue", "total", "1"},
                                   {"bitcurvalue\\0", "field", c.field},
                                   {"bitcurvalue\\0", "total", "1"},
                                   {"bitcurvalue\\0", "type", c.type},
                                   {"bitcurvalue\\0", "identy", c.identy},
                                   {"bitcurvalue\\0\\0", "value", c.value},
                                   {"bitcurvalue\\0\\0", "total", "1"},
                                   {"bitcurvalue\\0\\0", "identy1", c.identy1},
                                   {"bitcurvalue\\0\\0", "identyvalue1", "A-Z"}});
        // The 008 serves as the condition of the cross case, with "m" at 6. The two "in" cases
        // read nothing but the 245.
        const colfield record =
            BuildRecord("usmarc", {{"008", "", With008(6, "m1999")}, {"245", "10", "|aTitle|cby x"}});
        EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", record).messages, QString::fromUtf8(c.expected));
    }
}

// An "in" rule tests the texts of every condition of the field; a field of
// the rule's tag after another tag is examined too, and so is a cross
// target's field after another tag.
TEST(ConditionalPositions, EveryFieldOfTheTagIsExamined) {
    // Rule 0 asks for "x" at place 0 of $6 and then wants a digit at place 1 of the same subfield.
    // Rule 1 asks for "s" at 008/06 and then wants a bar at both 0 and 1 of the 245 content, which
    // must fail at 1, where the subfield code stands.
    WriteRuleValues("usmarc", {{"bitcurvalue", "total", "2"},
                               {"bitcurvalue\\0", "field", "245"},
                               {"bitcurvalue\\0", "total", "1"},
                               {"bitcurvalue\\0", "type", "in"},
                               {"bitcurvalue\\0", "identy", "6-0"},
                               {"bitcurvalue\\0\\0", "value", "x"},
                               {"bitcurvalue\\0\\0", "total", "1"},
                               {"bitcurvalue\\0\\0", "identy1", "1"},
                               {"bitcurvalue\\0\\0", "identyvalue1", "0-9"},
                               {"bitcurvalue\\1", "field", "008"},
                               {"bitcurvalue\\1", "total", "1"},
                               {"bitcurvalue\\1", "type", "cross"},
                               {"bitcurvalue\\1", "identy", "-6"},
                               {"bitcurvalue\\1\\0", "value", "s"},
                               {"bitcurvalue\\1\\0", "total", "1"},
                               {"bitcurvalue\\1\\0", "identy1", "245--0-1"},
                               {"bitcurvalue\\1\\0", "identyvalue1", "|"}});
    // Both 245 fields meet the condition of rule 0, but "x1" passes and "xy" fails, so its message
    // can come just from the 245 after the 250. The second 245 begins with $6, which shows that
    // the condition is found wherever its subfield stands.
    const colfield record = BuildRecord("usmarc", {{"008", "", kBook008},
                                                   {"245", "10", "|aOne|6x1"},
                                                   {"250", "  ", "|a2nd"},
                                                   {"245", "10", "|6xy|aTwo"}});
    // Messages follow the order of the rules, then of the fields. Rule 1 gives one line for each
    // 245. Position 1 is a subfield code and no place in a subfield's data, so those lines name
    // the place in the content, without a subfield.
    EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", record).messages,
              Lines({"字段 245的子字段 |6 从起始位置 0 并且区间长度为 1 的一段区间值是 x,所以 从起始位置 1 并且区间长度为 1的一段区间值应当是 0-9.",
                     "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 s,所以 字段 245 从起始位置 1 并且区间长度为 1的一段区间值应当是 |.",
                     "字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 s,所以 字段 245 从起始位置 1 并且区间长度为 1的一段区间值应当是 |."}));
}

TEST(ConditionalPositions, TheFortyFirstFailingUnitEndsTheFamily) {
    // The fixture's 008 has "s" at position 6, so the condition holds and the 45 units are really
    // tested.
    RuleValues tree = InRule("s");
    tree[7].value = "0-44";  // identy1: 45 units, each failing
    tree[9].value = "x";
    WriteRuleValues("usmarc", tree);
    const FamilyOutcome out =
        RunFamily(CheckConditionalPositions, "usmarc", BuildRecord("usmarc", {{"008", "", kBook008}}));
    EXPECT_TRUE(out.found);
    // The conditional family keeps the same limit as the position values: 40 messages are written
    // and counted, and the next failure ends it.
    EXPECT_EQ(out.counted, 40);
    EXPECT_EQ(out.messages.count(u'\n'), 40);
}

// The seeded rules: MARC 21 008 codes and dates, and the CNMARC 100 $a
// positions, written against the content ("|a" included) and named in the
// messages as places in 100 $a, as its position editor names them.
TEST(SeededPositionRules, MarcTwentyOneAndCnmarcRulesFindTheirFaults) {
    // Stores the seeded rules, so the checks below run on those and not on a tree built by a test.
    SeedSettings({});
    // The 008 with type "m" must pass the seeded position values. The single message comes from
    // 041 $h, where the capital "F" of "Fre" is outside a-z, while "eng" in $a passes.
    const colfield m = BuildRecord("usmarc", {{"008", "", With008(6, "m19981")}, {"041", "0 ", "|aeng|hFre"}});
    EXPECT_EQ(RunFamily(CheckPositionValues, "usmarc", m).messages,
              Lines({"字段 041的第 2 个子字段 [ah], 从起始位置 0 并且区间长度为 3的一段区间值应当是 a-z][a-z][a-z."}));
    // The text written at 6 puts "1998" at 7-10 and "19x5" at 11-14, so "x" falls on 13. The other
    // three characters of the second date are digits and give no message.
    const colfield dates = BuildRecord("usmarc", {{"008", "", With008(6, "m199819x5")}});
    EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", dates).messages,
              Lines({"字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 13 并且区间长度为 1的一段区间值应当是 0-9u."}));
    // Type "s" with a second date present: the count of 4 matches the four characters of "1999" at
    // 11-14.
    const colfield single = BuildRecord("usmarc", {{"008", "", With008(6, "s19981999")}});
    EXPECT_EQ(RunFamily(CheckConditionalPositions, "usmarc", single).counted, 4);

    // 100 $a/08 "d" with a date 2, and 210 $d not a year.
    const QString a100 = QStringLiteral("|a20010101d19992000ekmy0chiy0110    ea");
    // With "|a" counted, "d" stands at 10 and the second date "2000" at 15-18. The messages take
    // off those two characters and name 8 and 13-16. In 210 $d the "c" before the year is the
    // fault at place 0.
    const colfield cn =
        BuildRecord("cnmarc", {{"100", "  ", a100}, {"200", "1 ", "|aTitle"}, {"210", "  ", "|aBeijing|dc1999"}});
    // The allowed value is a single blank, which is why two spaces stand before the full stop. The
    // placeholder takes the start, the one part that differs between the four messages.
    const QString in = QStringLiteral("字段 100的子字段 |a 从起始位置 8 并且区间长度为 1 的一段区间值是 d,所以 从起始位置 %1 "
                                      "并且区间长度为 1的一段区间值应当是  .\n");
    EXPECT_EQ(RunFamily(CheckConditionalPositions, "cnmarc", cn).messages,
              in.arg(13) + in.arg(14) + in.arg(15) + in.arg(16) +
                  QStringLiteral("字段 100的子字段 |a 从起始位置 8 并且区间长度为 1 的一段区间值是 d,所以 字段 210的子字段 |d "
                                 "从起始位置 0 并且区间长度为 1的一段区间值应当是 0-9.\n"));
    QString clean100 = a100;
    // Position 15 counts in the content, so the four blanks replace just "2000", which is 13-16 in
    // the data of $a. With 210 $d now a plain year, both faults are gone, and the condition "d"
    // still holds.
    clean100.replace(15, 4, QStringLiteral("    "));
    const colfield clean = BuildRecord("cnmarc", {{"100", "  ", clean100}, {"210", "  ", "|aBeijing|d1999"}});
    EXPECT_EQ(RunFamily(CheckConditionalPositions, "cnmarc", clean).counted, 0);
}

}  // namespace
