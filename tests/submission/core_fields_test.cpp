// The key access-point comparison: which edits of an update touch the
// titles, names, subjects, classification numbers and identifiers.
#include "submission/core_fields.h"

#include "platform/user_prompts.h"
#include "submission_records.h"

namespace {

// One pair of records and the answer expected for it. In the rows, language 1 is Western and 3 is
// Russian. It decides which USMARC fields count, so the same edit of 210 is a change under 1 and
// none under 3.
struct Case {
    const char* name;
    const char* marc;
    int language;
    // Each F gives a tag, its indicators and the content, with | before every subfield code.
    std::initializer_list<F> server;
    std::initializer_list<F> working;
    bool changed;
};

// Most rows come in pairs that fix a boundary from both sides. With 650, History|xSources against
// History|xStudy compares equal because both reduce to History, while an added Art is a value the
// server lacks. A second 650 with X adds no new value, so repetition is no change. In 461, |12001
// |a中国丛书 embeds a field 200 with its indicators after $1; its $a counts and its $f does not, just
// as in a plain 200. Blanks are ignored in a CNMARC title but separate words in a USMARC one, so
// Chinahistory and China history differ there.
const Case kCases[] = {
    // USMARC titles: punctuation next to a blank, joined words, case.
    {"245 colon added", "usmarc", 1,
     {{"245", "10", "|aChina a history"}},
     {{"245", "10", "|aChina : a history"}}, false},
    {"245 comma added", "usmarc", 1,
     {{"245", "10", "|aChina, a history"}},
     {{"245", "10", "|aChina a history"}}, false},
    {"245 words joined", "usmarc", 1,
     {{"245", "10", "|aChina history"}},
     {{"245", "10", "|aChinahistory"}}, true},
    {"245 blank added between words", "usmarc", 1,
     {{"245", "10", "|aChinahistory"}},
     {{"245", "10", "|aChina history"}}, true},
    {"245 case", "usmarc", 1,
     {{"245", "10", "|achina"}},
     {{"245", "10", "|aCHINA"}}, true},
    // Order and repetition do not count.
    {"fields in another order", "usmarc", 1,
     {{"245", "10", "|aA"}, {"650", " 0", "|aX"}, {"650", " 0", "|aY"}, {"100", "1 ", "|aSmith"}},
     {{"100", "1 ", "|aSmith"}, {"650", " 0", "|aY"}, {"650", " 0", "|aX"}, {"245", "10", "|aA"}}, false},
    {"repeated field with the same value", "usmarc", 1,
     {{"650", " 0", "|aX"}},
     {{"650", " 0", "|aX"}, {"650", " 0", "|aX"}}, false},
    // Subjects: only $a.
    {"650 $x changed", "usmarc", 1,
     {{"650", " 0", "|aHistory|xSources"}},
     {{"650", " 0", "|aHistory|xStudy"}}, false},
    {"650 added", "usmarc", 1,
     {{"650", " 0", "|aHistory"}},
     {{"650", " 0", "|aHistory"}, {"650", " 0", "|aArt"}}, true},
    {"subject deleted", "usmarc", 1,
     {{"650", " 0", "|aHistory"}, {"651", " 0", "|aChina"}},
     {{"650", " 0", "|aHistory"}}, true},
    // CNMARC 200: $f and the pinyin do not count, $e does; blanks do not.
    {"CNMARC 200 $f changed", "cnmarc", 0,
     {{"200", "1 ", "|a红楼梦|f曹雪芹著"}},
     {{"200", "1 ", "|a红楼梦|f曹雪芹 高鹗著"}}, false},
    {"CNMARC 200 $e changed", "cnmarc", 0,
     {{"200", "1 ", "|a红楼梦|e长篇小说"}},
     {{"200", "1 ", "|a红楼梦|e小说"}}, true},
    {"CNMARC 200 $a with and without blanks", "cnmarc", 0,
     {{"200", "1 ", "|a中国 古代 史"}},
     {{"200", "1 ", "|a中国古代史"}}, false},
    {"CNMARC 200 pinyin changed", "cnmarc", 0,
     {{"200", "1 ", "|a红楼梦|Ahong lou meng"}},
     {{"200", "1 ", "|a红楼梦|Ahonglou meng"}}, false},
    {"CNMARC 5XX $z and pinyin changed", "cnmarc", 0,
     {{"510", "1 ", "|aDream|zeng|ADream"}},
     {{"510", "1 ", "|aDream|zchi|Adream"}}, false},
    {"CNMARC 5XX $a changed", "cnmarc", 0,
     {{"510", "1 ", "|aDream"}},
     {{"510", "1 ", "|aDreams"}}, true},
    // CNMARC names: 7X1 and 7X2, never 700.
    {"CNMARC 700 added", "cnmarc", 0,
     {{"200", "1 ", "|a红楼梦"}},
     {{"200", "1 ", "|a红楼梦"}, {"700", " 0", "|a曹雪芹"}}, false},
    {"CNMARC 701 added", "cnmarc", 0,
     {{"200", "1 ", "|a红楼梦"}},
     {{"200", "1 ", "|a红楼梦"}, {"701", " 0", "|a曹雪芹"}}, true},
    // CNMARC 4XX: the embedded 200 and 5XX fields.
    {"461 embedded 200 $a changed", "cnmarc", 0,
     {{"461", " 0", "|12001 |a中国丛书|f编委会"}},
     {{"461", " 0", "|12001 |a中华丛书|f编委会"}}, true},
    {"461 embedded 200 $f changed", "cnmarc", 0,
     {{"461", " 0", "|12001 |a中国丛书|f编委会"}},
     {{"461", " 0", "|12001 |a中国丛书|f编辑部"}}, false},
    {"4XX without embedded title", "cnmarc", 0,
     {},
     {{"461", " 0", "|1001VSK 123"}}, false},
    // Identifiers: hyphens and blanks do not count, nor the price.
    {"010 with and without hyphens", "cnmarc", 0,
     {{"010", "  ", "|a978-7-111-12345-6|dCNY12.00"}},
     {{"010", "  ", "|a9787111123456|dCNY15.00"}}, false},
    {"010 number changed", "cnmarc", 0,
     {{"010", "  ", "|a9787111123456"}},
     {{"010", "  ", "|a9787111123457"}}, true},
    {"020 $z added", "usmarc", 1,
     {{"020", "  ", "|a0306406152"}},
     {{"020", "  ", "|a0306406152|z0306406153"}}, true},
    // Russian lists leave out 210, 222, 720, 096 and 030.
    {"210 alone, Russian", "usmarc", 3,
     {{"210", "0 ", "|aAbbr."}},
     {{"210", "0 ", "|aAbbrev."}}, false},
    {"210 alone, Western", "usmarc", 1,
     {{"210", "0 ", "|aAbbr."}},
     {{"210", "0 ", "|aAbbrev."}}, true},
    {"222, 720, 096, 030, Russian", "usmarc", 3,
     {{"030", "  ", "|aAAAA"}, {"096", "  ", "|aQ1"}, {"222", " 0", "|aKey"}, {"720", "  ", "|aX"}},
     {{"030", "  ", "|aBBBB"}, {"096", "  ", "|aQ2"}, {"222", " 0", "|aKey2"}, {"720", "  ", "|aY"}}, false},
    {"222 changed, Western", "usmarc", 1,
     {{"222", " 0", "|aKey"}},
     {{"222", " 0", "|aKey2"}}, true},
    // No groups for the third format.
    {"mckmarc", "mckmarc", 0,
     {{"245", "10", "|aA"}},
     {{"245", "10", "|aB"}}, false},
};

// Runs every row twice with the two records exchanged, so a value present on one side alone must
// be found whichever side holds it. A comparison that looked up only the working values on the
// server would miss the row where 651 is deleted.
TEST(CoreFieldsChanged, KeyAccessPointEdits) {
    for (const Case& c : kCases) {
        // Puts the row's name into any failure message, since all rows share the same two
        // expectations.
        SCOPED_TRACE(c.name);
        const QString marc = QString::fromLatin1(c.marc);
        const colfield server = MakeRecord(marc, c.server);
        const colfield working = MakeRecord(marc, c.working);
        // The server copy is passed by pointer because it may be absent; the working record is a
        // reference and must exist.
        EXPECT_EQ(CoreFieldsChanged(marc, c.language, working, &server), c.changed);
        // The comparison is symmetric.
        EXPECT_EQ(CoreFieldsChanged(marc, c.language, server, &working), c.changed);
    }
}

// With a null server pointer, each key value of the working record counts as added, so one 245 is
// enough for a change.
TEST(CoreFieldsChanged, MissingServerCopyCountsAsEmpty) {
    const colfield working = MakeRecord("usmarc", {{"245", "10", "|aA"}});
    EXPECT_TRUE(CoreFieldsChanged("usmarc", 1, working, nullptr));
    // Field 500 belongs to no compared group, so both sides come out empty and equal. A missing
    // server copy is therefore not a change in itself.
    const colfield noKeys = MakeRecord("usmarc", {{"500", "  ", "|aNote"}});
    EXPECT_FALSE(CoreFieldsChanged("usmarc", 1, noKeys, nullptr));
}

TEST(CoreFieldsChanged, LongListsHaveNoLimit) {
    // 150 distinct subjects (and 60 distinct identifiers): a change of the
    // last one still counts.
    colfield server = MakeRecord("usmarc", {});
    // Identifiers and subjects go into separate pairs of records. In one shared pair the changed
    // identifier would already give true, and the subject list would not be tested.
    colfield working = MakeRecord("usmarc", {});
    for (int i = 1; i <= 60; ++i) {
        // Counting up from 3064061001 to 3064061060 gives 60 different ten-digit numbers, so none
        // is merged away as a repetition. The LL suffix fits because the values lie above the
        // signed 32-bit range.
        const QString isbn = QStringLiteral("|a%1").arg(3064061000LL + i);
        server.append("020", "  ", isbn, "usmarc", "nothing");
        // Both sides agree on the first 59 numbers, so the difference can be found only by reading
        // as far as the 60th.
        working.append("020", "  ", i == 60 ? QStringLiteral("|a0000000000") : isbn, "usmarc", "nothing");
    }
    colfield serverSubjects = MakeRecord("usmarc", {});
    colfield workingSubjects = MakeRecord("usmarc", {});
    for (int i = 1; i <= 150; ++i) {
        const QString subject = QStringLiteral("|aSubject %1").arg(i);
        serverSubjects.append("650", " 0", subject, "usmarc", "nothing");
        // The same arrangement for subjects: 149 equal values, then Subject 150 against Subject
        // last.
        workingSubjects.append("650", " 0", i == 150 ? QStringLiteral("|aSubject last") : subject, "usmarc",
                               "nothing");
    }
    // Set up before the comparisons so that a prompt raised by a long list would be recorded here;
    // the last expectation requires that there was none.
    ScopedScriptedPrompts prompts;
    EXPECT_TRUE(CoreFieldsChanged("usmarc", 1, working, &server));
    EXPECT_TRUE(CoreFieldsChanged("usmarc", 1, workingSubjects, &serverSubjects));
    // The counterpart to the two changes above: 150 subjects compared with themselves are equal,
    // so length alone does not produce true.
    EXPECT_FALSE(CoreFieldsChanged("usmarc", 1, serverSubjects, &serverSubjects));
    EXPECT_TRUE(prompts.asked().isEmpty());
}

}  // namespace
