// Typed field text to subfields: trimming by each subfield's rule, the
// embedded fields of CNMARC linking fields, the union number in 099, and the
// text that cannot be split.
#include "editor/subfield_text.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

const QString kMy = QStringLiteral("d3950urodir\\myapp");

// "·" in the tables stands for one blank.
QString B(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("·"), QStringLiteral(" "));
}

void SetFlags(const QString& marc, const QString& tag, const QString& codes, const QString& flag) {
    for (QChar c : codes)
        SaveSetting(kMy, QStringLiteral("configuration\\%1\\%2\\|%3").arg(marc, tag, c), "specialflag", flag);
}

colfield RecordWith099(const QString& marc, const QString& content) {
    colfield r;
    r.marctype = marc;
    r.append("001", "", "VSK 12345", marc, "");
    if (!content.isNull()) r.append("099", "  ", content, marc, "");
    return r;
}

struct Case {
    const char* marc;
    const char* tag;
    const char* typed;
    const char* expected;
};

void RunTable(const colfield& record, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const std::optional<QString> got = ParseSubfieldText(B(c.typed), c.tag, c.marc, record);
        ASSERT_TRUE(got.has_value()) << c.tag << " " << c.typed;
        EXPECT_EQ(*got, B(c.expected)) << c.marc << " " << c.tag << " [" << c.typed << "]";
    }
}

TEST(SubfieldText, TrimsByTheDefaultRule) {
    ScopedScriptedPrompts prompts;
    const colfield record = RecordWith099("cnmarc", "|aR1");
    RunTable(record, {
                         {"cnmarc", "200", "|a·Title··|b·sub·|c·x", "|aTitle|bsub|cx"},
                         {"cnmarc", "001", "ABC·123", "ABC·123"},
                         {"cnmarc", "200", "|", ""},
                         {"cnmarc", "200", "x", ""},
                         {"cnmarc", "200", "", ""},
                         {"cnmarc", "200", "|a", "|a"},
                         {"cnmarc", "200", "|a··", "|a"},
                         {"cnmarc", "200", "··|aX·", "|aX"},
                         {"cnmarc", "200", "|a·X·|b", "|aX|b"},
                         // A tab is no blank.
                         {"cnmarc", "200", "|a\tX·", "|a\tX"},
                         // The search follows the shortened text: |c keeps no blanks.
                         {"cnmarc", "200", "|aX······|bY|c··Z", "|aX|bY|cZ"},
                         {"usmarc", "245", "|aA····|bB····|cC····|dD··", "|aA|bB|cC|dD"},
                     });
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(SubfieldText, EachSubfieldFollowsItsSpecialFlag) {
    const colfield record = RecordWith099("cnmarc", "|aR1");
    const char* typed = "|a·Title··|b·sub·|c·x";
    SetFlags("cnmarc", "200", "abc", "T");
    RunTable(record, {{"cnmarc", "200", typed, "|a·Title|b·sub|c·x"}});
    SetFlags("cnmarc", "200", "abc", "B");
    RunTable(record, {{"cnmarc", "200", typed, "|a·Title|b·sub|c·x"}});
    SetFlags("cnmarc", "200", "abc", "H");
    RunTable(record, {{"cnmarc", "200", typed, "|aTitle|bsub|cx"}});

    // A "T" subfield in the middle keeps its leading blanks only; the last
    // subfield's rule decides the end of the text.
    SetFlags("cnmarc", "200", "ac", "");
    SetFlags("cnmarc", "200", "b", "T");
    RunTable(record, {{"cnmarc", "200", "|a·X·|b··Y··|c·Z·", "|aX|b··Y|cZ"}});
    SetFlags("cnmarc", "200", "abc", "T");
    RunTable(record, {{"cnmarc", "200", "|a·X·|b·Y··", "|a·X|b·Y··"}});

    // An upper-case code reads the rule of its lower-case twin.
    SetFlags("cnmarc", "200", "a", "T");
    RunTable(record, {{"cnmarc", "200", "|A··pin·|a··X", "|A··pin|a··X"}});
}

TEST(SubfieldText, EmbeddedFieldsOfLinkingFieldsStayWhole) {
    const colfield record = RecordWith099("cnmarc", "|aR1");
    RunTable(record, {
                         {"cnmarc", "461", "|12001·|aTitle|eOther|1210··|aPlace",
                          "|12001·|aTitle|eOther|1210··|aPlace"},
                         {"cnmarc", "461", "|1200··|a·T··|1210·|aP··", "|1200··|a·T|1210·|aP"},
                         // A trailing bar is data inside an embedded field.
                         {"cnmarc", "461", "|12001·|aTitle|", "|12001·|aTitle|"},
                         {"cnmarc", "604", "|a··Name|b··x", "|a··Name|b··x"},
                         // Outside CNMARC 4xx is an ordinary field.
                         {"usmarc", "490", "|a·Series·|v·1", "|aSeries|v1"},
                     });
}

TEST(SubfieldText, Field099KeepsTheStoredNumber) {
    const colfield record = RecordWith099("cnmarc", "|aR1|bz");
    RunTable(record, {
                         {"cnmarc", "099", "|aNEW|bu", "|aR1|bu"},
                         {"cnmarc", "099", "|aNEW", "|aR1"},
                         {"cnmarc", "099", "|a", "|aR1"},
                         // Wherever the $a stands.
                         {"cnmarc", "099", "|bu|aNEW", "|bu|aR1"},
                         {"cnmarc", "099", "|b·u··|aNEW··|c·v", "|bu|aR1|cv"},
                         {"cnmarc", "099", "|bu", "|bu"},
                     });
    // Without a stored 099 $a the typed one is emptied.
    const colfield bare = RecordWith099("cnmarc", QString());
    RunTable(bare, {
                       {"cnmarc", "099", "|aANY", "|a"},
                       {"cnmarc", "099", "|bu|aANY", "|bu|a"},
                   });
    const colfield usmarc = RecordWith099("usmarc", "|aVSK 7");
    RunTable(usmarc, {{"usmarc", "099", "|a123|b·x", "|aVSK 7|bx"}});
}

TEST(SubfieldText, Field099SubfieldsBehindTheNumberAreTrimmedAtBothEnds) {
    const colfield record = RecordWith099("cnmarc", "|aR1");
    SetFlags("cnmarc", "099", "bc", "T");
    RunTable(record, {
                         // Behind the number: both ends, whatever the rule.
                         {"cnmarc", "099", "|aNEW|b··u··", "|aR1|bu"},
                         {"cnmarc", "099", "|aNEW|b·u·|c··v··", "|aR1|bu|cv"},
                         // In front of the number each keeps its own rule.
                         {"cnmarc", "099", "|b··u|aNEW|c·v·", "|b··u|aR1|cv"},
                         {"cnmarc", "099", "|b··u··", "|b··u··"},
                     });
    SetFlags("cnmarc", "099", "bc", "");
}

TEST(SubfieldText, TrailingBarIsRefusedAndReported) {
    ScopedScriptedPrompts prompts;
    const colfield record = RecordWith099("cnmarc", "|aR1");
    for (const char* typed : {"|aTitle|", "|aTitle··|", "|a|", "a|", "|aNEW|"}) {
        prompts.clear();
        const char* tag = QByteArray(typed) == "|aNEW|" ? "099" : "200";
        EXPECT_FALSE(ParseSubfieldText(B(typed), tag, "cnmarc", record).has_value()) << typed;
        EXPECT_EQ(prompts.messages(), QStringList{"字段内容有误，无法识别子字段"}) << typed;
        EXPECT_EQ(prompts.asked().at(0).title, "Brelmio");
    }
}

}  // namespace
