// The inter-field rules of the rule checker: field references, the four
// message kinds, the first field of a tag deciding a code, malformed counts,
// the message limit and the seeded rules.
#include "validation/interfield_rules.h"

#include "rule_values_fixture.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

namespace {

// The two 260 fields split their subfields on purpose: the first has only $b and the second only
// $a. A lookup that went on to the second 260 would wrongly find "260 |a". The tags 246, 300 and
// 520 are absent, so the rules below can ask for them and fail.
const RecordFields kBook = {{"008", "", kBook008},
                            {"245", "10", "|aTitle|h[map]"},
                            {"260", "  ", "|bPublisher"},
                            {"260", "  ", "|aPlace"},
                            {"500", "  ", "|aNote"}};

TEST(FieldReference, SplitsAtTheFirstBlankAndLooksAtTheFirstFieldOfTheTag) {
    const colfield record = BuildRecord("usmarc", kBook);
    struct Case {
        const char* text;
        const char* tag;
        const char* code;
        // Presence needs the exact tag and the exact code: "50" does not match 500, and "|H" does
        // not match "|h". Only the first blank separates the parts, so "245  |h" keeps the second
        // blank in its code and finds nothing. The parts are returned even when the reference is
        // absent.
        bool present;
    };
    const Case cases[] = {
        {"245", "245", "", true},          {"245 |h", "245", "|h", true},  {"245 |b", "245", "|b", false},
        {"260 |b", "260", "|b", true},      {"260 |a", "260", "|a", false},  // only the first 260 counts
        {"520", "520", "", false},         {"50", "50", "", false},        {"", "", "", false},
        {"245  |h", "245", " |h", false},   {"245 |H", "245", "|H", false},  {"008 |a", "008", "|a", false},
        {" |a", "", "|a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldReference ref = FindFieldReference(record, QString::fromUtf8(c.text));
        EXPECT_EQ(ref.tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(ref.code, QString::fromUtf8(c.code));
        EXPECT_EQ(ref.present, c.present);
    }
}

// Settings are laid out as a family count in corresp "total" and, per rule, a trigger in "value",
// a reference count in "total" and the references in corval1, corval2 and so on. Rules are
// numbered from 0 but their references from 1.
TEST(InterFieldRules, MissingReferencesAreReportedByKind) {
    struct Case {
        const char* name;
        const char* total;
        const char* trigger;
        // Kept as text so that malformed counts can be tried. "0000002" reads as 2 and reports the
        // missing 300, whereas "100000" switches the rule off: its 300 is missing too, yet no
        // message is expected. Empty text and "1a" also yield nothing.
        const char* count;
        // May hold more references than the count covers: with count 1 and {"008", "520"} the
        // missing 520 stays unreported. An empty reference still uses up its place, so {"", "520"}
        // needs count 2 to reach 520.
        std::vector<const char*> required;
        const char* expected;
    };
    const Case cases[] = {
        {"24: field needs field", "1", "245", "2", {"260", "300"}, "当字段 245 存在时, 300 应当存在.\n"},
        {"25: field needs subfield of the first field", "1", "245", "1", {"260 |a"},
         "当字段 245 存在时, 260的子字段 |a 应当存在.\n"},
        {"26: subfield needs field", "1", "245 |h", "1", {"246"}, "当字段 245的子字段 |h 存在时, 字段 246 应当存在.\n"},
        {"27: subfield needs subfield", "1", "245 |h", "1", {"245 |c"},
         "当字段 245的子字段 |h 存在时, 字段 245的子字段 |c 应当存在.\n"},
        {"presence needs the exact tag", "1", "245", "1", {"520"}, "当字段 245 存在时, 520 应当存在.\n"},
        {"two blanks before a code never match", "1", "245", "1", {"260  |b"},
         "当字段 245 存在时, 260的子字段  |b 应当存在.\n"},
        {"all present", "1", "245", "3", {"008", "260 |b", "500"}, ""},
        {"an absent trigger", "1", "300", "1", {"520"}, ""},
        {"a trigger subfield the record lacks", "1", "245 |c", "1", {"520"}, ""},
        {"an empty trigger", "1", "", "1", {"520"}, ""},
        {"references beyond the count are not read", "1", "245", "1", {"008", "520"}, ""},
        {"an empty reference is skipped", "1", "245", "2", {"", "520"}, "当字段 245 存在时, 520 应当存在.\n"},
        {"a rule count of 0", "1", "245", "0", {"520"}, ""},
        {"an empty rule count", "1", "245", "", {"520"}, ""},
        {"a rule count with a letter", "1", "245", "1a", {"520"}, ""},
        {"an empty family count", "", "245", "1", {"520"}, ""},
        {"a family count with a letter", "x", "245", "1", {"520"}, ""},
        // Counts padded with zeros read as the position rules read theirs.
        {"padded counts", "000001", "245", "0000002", {"260", "300"}, "当字段 245 存在时, 300 应当存在.\n"},
        {"a count of six significant digits", "1", "245", "100000", {"300"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rules of the previous case first, so that none of its values can influence
        // this one.
        DeleteSetting(kAppMy, QStringLiteral("configuration\\usmarc"));
        RuleValues tree = {{"corresp", "total", c.total},
                           {"corresp\\0", "value", c.trigger},
                           {"corresp\\0", "total", c.count}};
        // The key strings are all built before c_str() is taken from any of them. Growing the
        // vector can move its strings, and a pointer taken in the same loop could then dangle. The
        // vector must also outlive the write below.
        std::vector<std::string> keys;
        for (size_t k = 0; k < c.required.size(); ++k) keys.push_back("corval" + std::to_string(k + 1));
        for (size_t k = 0; k < c.required.size(); ++k) tree.push_back({"corresp\\0", keys[k].c_str(), c.required[k]});
        WriteRuleValues("usmarc", tree);
        const FamilyOutcome out = RunFamily(CheckInterFieldRules, "usmarc", BuildRecord("usmarc", kBook));
        EXPECT_EQ(out.messages, QString::fromUtf8(c.expected));
        // The found flag has to agree with the text: it is true exactly when a message is
        // expected.
        EXPECT_EQ(out.found, *c.expected != '\0');
    }
}

// Rules run in order; the forty-first missing reference ends the family.
TEST(InterFieldRules, TheFortyFirstMissingReferenceEndsTheFamily) {
    // Rule 0 asks for 45 tags the record lacks, and rule 1 for the absent 999. If the family went
    // on after the limit, 999 would show up as an extra line.
    WriteRuleValues("usmarc", {{"corresp", "total", "2"}, {"corresp\\0", "value", "245"}, {"corresp\\0", "total", "45"},
                               {"corresp\\1", "value", "245"}, {"corresp\\1", "total", "1"},
                               {"corresp\\1", "corval1", "999"}});
    // Fills corval1 to corval45 with the tags 601 to 645, so reference k asks for tag 600 + k and
    // the last reported tag tells where the run stopped.
    for (int k = 1; k <= 45; ++k)
        SaveSetting(kAppMy, "configuration\\usmarc\\corresp\\0", "corval" + QString::number(k),
                    QString::number(600 + k));
    const FamilyOutcome out = RunFamily(CheckInterFieldRules, "usmarc", BuildRecord("usmarc", kBook));
    EXPECT_TRUE(out.found);
    EXPECT_EQ(out.counted, 40);
    // Each message ends in a newline, which would leave an empty last part after the split;
    // skipping empty parts makes the line count equal the message count.
    const QStringList lines = out.messages.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), "当字段 245 存在时, 601 应当存在.");
    EXPECT_EQ(lines.last(), "当字段 245 存在时, 640 应当存在.");
}

TEST(SeededInterFieldRules, TitleAndUniformTitleRequirements) {
    // Installs the default rules, so this test depends on the seeded values rather than on a table
    // of its own.
    SeedSettings({});
    const colfield usmarc = BuildRecord("usmarc", {{"008", "", kBook008},
                                                   {"245", "10", "|aTitle"},
                                                   {"700", "1 ", "|tWork title"},
                                                   {"700", "1 ", "|aName|tWork"}});
    // The second 700 has the $a that the first one lacks, yet the message is expected because only
    // the first 700 decides. The whole text is compared, so any other seeded rule that fired here
    // would fail the test.
    EXPECT_EQ(RunFamily(CheckInterFieldRules, "usmarc", usmarc).messages,
              "当字段 245 存在时, 040 应当存在.\n"
              "当字段 700的子字段 |t 存在时, 字段 700的子字段 |a 应当存在.\n");
    // The 210 is present but has only $a and $d. The rule triggered by 010 $a therefore reports
    // the missing $c, not a missing field.
    const colfield cnmarc = BuildRecord("cnmarc", {{"010", "  ", "|a978-7-111-11111-1"},
                                                   {"100", "  ", "|a20010101d1999    ekmy0chiy0110    ea"},
                                                   {"101", "0 ", "|achi"},
                                                   {"200", "1 ", "|aTitle"},
                                                   {"210", "  ", "|aBeijing|d1999"}});
    EXPECT_EQ(RunFamily(CheckInterFieldRules, "cnmarc", cnmarc).messages,
              "当字段 200 存在时, 801 应当存在.\n"
              "当字段 010的子字段 |a 存在时, 字段 210的子字段 |c 应当存在.\n");
}

}  // namespace
