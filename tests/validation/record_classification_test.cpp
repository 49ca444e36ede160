// New-record test, field presence and cataloguing level of a working record.
#include "validation/record_classification.h"

#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Fields = std::vector<std::array<const char*, 3>>;  // tag, indicators, display content

// Fields are appended in the order given, with no sorting, so a field's place in the list plus one
// is its item number. The position tests below depend on that.
colfield Record(const QString& marc, const Fields& fields) {
    colfield r;
    r.marctype = marc;
    for (const auto& f : fields) r.append(f[0], f[1], f[2], marc, "");
    return r;
}

// Sets the library code that the tests hold against 920 $a when they expect level S.
void SetOwnLibrary(const QString& code) {
    SaveSetting(QStringLiteral("d3950urodir"), QStringLiteral("institution"), QStringLiteral("name"), code);
}

// Defines `tag` in the rule tree of `marc`; `userAdded` marks it as a
// definition added in the MARC settings editor.
void DefineRuleTag(const QString& marc, const QString& tag, bool userAdded = false) {
    SaveSetting(AppState().str_appname, RuleSection(marc, tag), QStringLiteral("field"), tag);
    // The mark is written just when asked for. A later call without userAdded doesn't take away a
    // mark that is already stored for the tag.
    if (userAdded) SaveSetting(AppState().str_appname, RuleSection(marc, tag), QStringLiteral("update"), "True");
}

// A record counts as new unless its first 099 has an $a that starts with "VSK " or "VSKB", in
// capitals, and its first $b is not "n". Any of the $a may hold the number:
// "|aL123|aVSKB200001|bu" is not new. "VSKX" fails because neither a blank nor "B" follows the
// prefix.
TEST(IsNewRecord, UnionIdentityIn099) {
    struct Case {
        const char* what;
        Fields fields;
        bool isNew;
    } cases[] = {
        {"no 099", {{"000", "", "nam"}, {"001", "", "VSK 1000001"}}, true},
        {"union number, no $b", {{"000", "", "nam"}, {"099", "  ", "|aVSK 2000001"}}, false},
        {"union number, $b n", {{"000", "", "nam"}, {"099", "  ", "|aVSK 2000001|bn"}}, true},
        {"union number, $b N (case counts)", {{"000", "", "nam"}, {"099", "  ", "|aVSK 2000001|bN"}}, false},
        {"union number, $b u", {{"000", "", "nam"}, {"099", "  ", "|aVSK 2000001|bu"}}, false},
        {"lower-case prefix", {{"000", "", "nam"}, {"099", "  ", "|avsk 2000001|bu"}}, true},
        {"VSKB prefix", {{"000", "", "nam"}, {"099", "  ", "|aVSKB200001"}}, false},
        {"prefix without blank", {{"000", "", "nam"}, {"099", "  ", "|aVSKX200001"}}, true},
        {"local $a then VSKB $a", {{"000", "", "nam"}, {"099", "  ", "|aL123|aVSKB200001|bu"}}, false},
        {"first $b counts", {{"000", "", "nam"}, {"099", "  ", "|aVSK 2000001|bn|bu"}}, true},
        {"only the first 099 counts",
         {{"000", "", "nam"}, {"099", "  ", "|aL1"}, {"099", "  ", "|aVSK 2000001|bu"}},
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewRecord(Record("usmarc", c.fields)), c.isNew) << c.what;

    colfield noSubfields = Record("usmarc", {{"000", "", "nam"}, {"099", "  ", ""}});
    // Items count from 1, so this is the 099 after the 000. Its subfield list is replaced by an
    // empty one, so that the test has to cope with a 099 without any subfield.
    noSubfields.Item(2).subfields = colsubfield();
    EXPECT_TRUE(IsNewRecord(noSubfields));
}

TEST(FindField, BlankDataIsAbsent) {
    // The items are numbered 1 to 6 in this order. The fields with blank data are there to be
    // passed over: 001 is nothing but blanks, 245 has a blank $a beside a filled $b, and the first
    // 650 is blank in both subfields.
    const colfield r = Record("usmarc", {{"000", "", "nam"},
                                         {"001", "", "   "},
                                         {"008", "", "260101s2026"},
                                         {"245", "10", "|a   |bsubtitle"},
                                         {"650", " 0", "|a  |x "},
                                         {"650", " 0", "|aHistory"}});
    struct Case {
        const char* tag;
        const char* code;
        // The 1-based item number of the first match, or 0 when there is none. An empty code
        // accepts any subfield that holds text, so 245 gives 4 because of $b, while "|a" gives 0.
        // The tag must match in full: "24" doesn't find 245.
        int position;
    } cases[] = {
        {"245", "|a", 0},  // $a blank, $b holds text
        {"245", "", 4},    {"245", "|b", 4}, {"245", "|B", 0},  // code case counts
        {"008", "|a", 0},                                     // a control field needs the empty code
        {"008", "", 3},    {"001", "", 0},   {"000", "", 1},
        {"650", "", 6},    {"650", "|a", 6}, {"650", "|x", 0},  // the blank first 650 is passed over
        {"24", "", 0},     {"100", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FindField(r, c.tag, c.code), c.position) << c.tag << " " << c.code;
}

TEST(GetCatalogLevel, LevelSFromOwnHoldingsInClosingBlock) {
    SetOwnLibrary("100010");
    // Classification and subject are put into each case of the table, so a record that misses
    // level S comes out as X and not J. The result then depends on the holdings alone.
    const std::array<const char*, 3> cls = {"690", "  ", "|aI247"};
    const std::array<const char*, 3> subj = {"606", "0 ", "|a小说"};
    struct Case {
        const char* what;
        Fields tail;
        int language;
        // S needs a 920 with the own library in $a and "4" in its last $z, so "|z2|z4" gives S and
        // "|z4|z2" gives X. Language 3, Russian, gives X even with a matching 920.
        const char* level;
    } cases[] = {
        {"own 920 with $z 4 after a 905", {{"905", "  ", "|a100010"}, {"920", "  ", "|a100010|z4"}}, 0, "S"},
        {"Russian is never S", {{"920", "  ", "|a100010|z4"}}, 3, "X"},
        {"$z 3", {{"920", "  ", "|a100010|z3"}}, 0, "X"},
        {"other library", {{"920", "  ", "|a200020|z4"}}, 0, "X"},
        {"last $z counts: 2 then 4", {{"920", "  ", "|a100010|z2|z4"}}, 0, "S"},
        {"last $z counts: 4 then 2", {{"920", "  ", "|a100010|z4|z2"}}, 0, "X"},
        {"second 920 is the own", {{"920", "  ", "|a200020|z4"}, {"920", "  ", "|a100010|z4"}}, 0, "S"},
    };
    DefineRuleTag("cnmarc", "690");
    DefineRuleTag("cnmarc", "606");
    for (const Case& c : cases) {
        Fields f = {{"000", "", "nam"}, cls, subj};
        f.insert(f.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(GetCatalogLevel(Record("cnmarc", f), "cnmarc", 0, c.language), c.level) << c.what;
    }

    // With an empty own code, an empty 920 $a must not count as a match, though the two texts are
    // equal. The record has no classification or subject, so it drops to J.
    SetOwnLibrary("");
    EXPECT_EQ(GetCatalogLevel(Record("cnmarc", {{"000", "", "nam"}, {"920", "  ", "|a|z4"}}), "cnmarc", 0, 0), "J");
}

TEST(GetCatalogLevel, CnmarcNeedsRuleTreeTags) {
    DefineRuleTag("cnmarc", "690");
    DefineRuleTag("cnmarc", "606");
    DefineRuleTag("cnmarc", "692", true);  // user-added: does not count
    DefineRuleTag("cnmarc", "607", true);
    struct Case {
        // X needs text in $a of both a classification and a subject field whose tags the rule tree
        // defines without the user mark. A filled $x doesn't make up for a blank $a, and either
        // field missing gives J.
        const char* what;
        Fields fields;
        const char* level;
    } cases[] = {
        {"690 $a and 606 with only $x", {{"690", "  ", "|aI247"}, {"606", "0 ", "|a |x历史"}}, "J"},
        {"690 $a and 606 $a", {{"690", "  ", "|aI247"}, {"606", "0 ", "|a历史"}}, "X"},
        {"undefined 691 does not count", {{"691", "  ", "|aI247"}, {"606", "0 ", "|a历史"}}, "J"},
        {"user-added 692 does not count", {{"692", "  ", "|aI247"}, {"606", "0 ", "|a历史"}}, "J"},
        {"user-added 607 does not count", {{"690", "  ", "|aI247"}, {"607", "0 ", "|a北京"}}, "J"},
        {"no subject", {{"690", "  ", "|aI247"}}, "J"},
    };
    for (const Case& c : cases) {
        Fields f = {{"000", "", "nam"}};
        f.insert(f.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(GetCatalogLevel(Record("cnmarc", f), "cnmarc", 0, 0), c.level) << c.what;
    }
}

// An 008 of 40 characters with literary form /33 and language /35-37.
QByteArray Usmarc008(char form, const char* lang, int length = 40) {
    // The template is 40 characters long, with form at 33 and language at 35-37. The cut to
    // `length` comes last, because the writes before it need the full text. A length of 37 keeps
    // 0-36 and loses the last letter of the language, and 33 keeps 0-32 and loses the form.
    QByteArray c = QByteArray("260101s2026    xxu           000 0 eng d").left(40);
    c[33] = form;
    c.replace(35, 3, lang);
    return c.left(length);
}

TEST(GetCatalogLevel, Usmarc) {
    // These arrays must outlive the table: Fields stores bare pointers, and constData() points
    // into the array itself. A temporary in their place would leave the cases with dangling
    // pointers.
    const QByteArray eng1 = Usmarc008('1', "eng"), eng0 = Usmarc008('0', "eng"), chi1 = Usmarc008('1', "chi"),
                     mul1 = Usmarc008('1', "mul"), short37 = Usmarc008('1', "eng", 37),
                     short33 = Usmarc008('1', "eng", 33);
    // A 096 or 095 is present in all cases but one. Beside it, 650 gives X even for Russian, and
    // 655 gives X for language 1 but not 3. Without a subject, a book (material 0) still gets X
    // when 008/33 is "1" and the language is eng or mul. A serial, a Russian book or an 008 too
    // short to hold those positions gives J.
    struct Case {
        const char* what;
        Fields fields;
        int material;
        int language;
        const char* level;
    } cases[] = {
        {"096 and 655, Western", {{"096", "  ", "|aQ1"}, {"655", " 7", "|aFiction"}}, 0, 1, "X"},
        {"096 and 655, Russian", {{"096", "  ", "|aQ1"}, {"655", " 7", "|aFiction"}}, 0, 3, "J"},
        {"095 and 650", {{"095", "  ", "|aQ1"}, {"650", " 0", "|aHistory"}}, 1, 3, "X"},
        {"095 and 695, Western", {{"095", "  ", "|aQ1"}, {"695", "  ", "|aX"}}, 0, 1, "X"},
        {"no classification", {{"650", " 0", "|aHistory"}}, 0, 1, "J"},
        {"book eng, not fiction", {{"095", "  ", "|aQ1"}, {"008", "", eng1.constData()}}, 0, 1, "X"},
        {"book mul", {{"095", "  ", "|aQ1"}, {"008", "", mul1.constData()}}, 0, 1, "X"},
        {"book eng, 008/33 0", {{"095", "  ", "|aQ1"}, {"008", "", eng0.constData()}}, 0, 1, "J"},
        {"book chi", {{"095", "  ", "|aQ1"}, {"008", "", chi1.constData()}}, 0, 1, "J"},
        {"008 of 37 characters", {{"095", "  ", "|aQ1"}, {"008", "", short37.constData()}}, 0, 1, "J"},
        {"008 of 33 characters", {{"095", "  ", "|aQ1"}, {"008", "", short33.constData()}}, 0, 1, "J"},
        {"no 008", {{"095", "  ", "|aQ1"}}, 0, 1, "J"},
        {"serial eng", {{"095", "  ", "|aQ1"}, {"008", "", eng1.constData()}}, 1, 1, "J"},
        {"Russian book eng", {{"095", "  ", "|aQ1"}, {"008", "", eng1.constData()}}, 0, 3, "J"},
    };
    for (const Case& c : cases) {
        Fields f = {{"000", "", "nam"}};
        f.insert(f.end(), c.fields.begin(), c.fields.end());
        // The language number is passed in apart from the 008, so a case can pair language 3 with
        // "eng" in the field, as the last one does to show that the number decides.
        EXPECT_EQ(GetCatalogLevel(Record("usmarc", f), "usmarc", c.material, c.language), c.level) << c.what;
    }
}

}  // namespace
