// Tolerant matching of searched words against record values, on the seeded
// equivalence tables and on hand-made ones.
#include "submission/tolerant_match.h"

#include "platform/runtime_error.h"
#include "submission_records.h"

namespace {

const QString kApp = QStringLiteral("d3950urodir");

class TolerantMatchTest : public testing::Test {
protected:
    void SetUp() override { SeedTestSettings(); }
};

TEST_F(TolerantMatchTest, SeededTables) {
    struct Case {
        const char* word;
        const char* value;
        bool whole;
        bool prefix;
        bool contained;
    } cases[] = {
        {"resume", "Résumé", true, true, true},
        {"strasse", "Straße", true, true, true},
        {"isbn", "ＩＳＢＮ", true, true, true},
        {"abc", "ABC", true, true, true},
        {"abc", "a$b/c", true, true, true},
        {"abc", "a＄b？c", true, true, true},  // full-width "$" and "?" are passed over too
        {"第2卷", "第Ⅱ卷", true, true, true},
        {"第ⅱ卷", "第Ⅱ卷", true, true, true},   // the other letter case
        {"abc", "abcdef", false, true, true},
        {"abcd", "abc", false, false, false},
        {"abcd", "", false, false, false},
        {"第2卷", "丛书第Ⅱ卷", false, false, true},
        {"第ⅱ卷", "第Ⅲ卷", false, false, false},
        {"第2卷", "第Ⅲ卷", false, false, false},
        {"ss", "ß", true, true, true},
        {"s", "ß", false, false, true},  // a replacement the word shows only in part
        {"x", "é", false, false, false},
        // An empty word, or one that folds to nothing, matches nothing.
        {"", "abc", false, false, false},
        {"", "", false, false, false},
        {"$/?", "abc", false, false, false},
    };
    const SpecialRepTables tables = SpecialRepTables::Read();
    for (const Case& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE(c.word + std::string(" / ") + c.value);
        EXPECT_EQ(MatchWordWhole(tables, word, value), c.whole);
        EXPECT_EQ(MatchWordPrefix(tables, word, value), c.prefix);
        EXPECT_EQ(MatchWordContained(tables, word, value), c.contained);
        // The forms that read the store on every lookup answer the same.
        EXPECT_EQ(MatchWordWhole(word, value), c.whole);
        EXPECT_EQ(MatchWordPrefix(word, value), c.prefix);
        EXPECT_EQ(MatchWordContained(word, value), c.contained);
    }
}

TEST_F(TolerantMatchTest, Lookups) {
    struct Case {
        const char* text;
        const char* special;
        const char* equivalent;
    } cases[] = {
        {"", "", ""},
        {"A", "A", "A"},        // no group for ASCII: unchanged, in its own case
        {"É", "e", "É"},
        {"ß", "ss", "ß"},
        {"Ｓ", "s", "Ｓ"},
        {"＄", "$", "＄"},
        {"Ⅱ", "Ⅱ", "2"},
        {"ⅸ", "ⅸ", "9"},
        {"中", "中", "中"},
        {"×", "×", "×"},        // in the Latin-1 group's range but not among its characters
    };
    const SpecialRepTables tables = SpecialRepTables::Read();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(tables.ReplaceSpecialChar(text), QString::fromUtf8(c.special));
        EXPECT_EQ(tables.ReplaceEquivalentChar(text), QString::fromUtf8(c.equivalent));
        EXPECT_EQ(ReplaceSpecialChar(text), QString::fromUtf8(c.special));
        EXPECT_EQ(ReplaceEquivalentChar(text), QString::fromUtf8(c.equivalent));
    }
}

TEST_F(TolerantMatchTest, GroupsWithOneHighByteAreTriedInTurn) {
    // Two groups of high byte 0: the first covers "a".."c" (ASCII 97-99), the
    // second "x".."z" (120-122).  A character in neither range is unchanged;
    // the first group whose range holds it ends the lookup.
    DeleteSetting(kApp, QStringLiteral("SpecialRep\\Member"));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\Member"), QStringLiteral("abc"), QStringLiteral("0"));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\Member"), QStringLiteral("xyz"), QStringLiteral(" 0 "));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\abc"), QStringLiteral("CharList"), QStringLiteral("97,0,99,0"));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\abc"), QStringLiteral("RepList"), QStringLiteral("XY|C/"));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\xyz"), QStringLiteral("CharList"), QStringLiteral("120,0,122,0"));
    SaveSetting(kApp, QStringLiteral("SpecialRep\\xyz"), QStringLiteral("RepList"), QStringLiteral("?|Z"));
    const SpecialRepTables tables = SpecialRepTables::Read();
    EXPECT_EQ(tables.ReplaceSpecialChar("a"), QStringLiteral("xy"));
    EXPECT_EQ(tables.ReplaceSpecialChar("b"), QStringLiteral("b"));  // in range, no item
    EXPECT_EQ(tables.ReplaceSpecialChar("c"), QStringLiteral("c/"));
    EXPECT_EQ(tables.ReplaceSpecialChar("x"), QStringLiteral("?"));
    EXPECT_EQ(tables.ReplaceSpecialChar("z"), QStringLiteral("z"));
    EXPECT_EQ(tables.ReplaceSpecialChar("m"), QStringLiteral("m"));
    // A replacement of several characters covers as many of the word.
    EXPECT_TRUE(MatchWordWhole(tables, "xyb", "ab"));
    // A replacement the word does not show fails, even when the word shows
    // the character in the other case.
    EXPECT_FALSE(MatchWordWhole(tables, "Ab", "ab"));
    // "?" lets its character be passed over; "/" is removed from a
    // replacement, which then stands for the character itself.
    EXPECT_TRUE(MatchWordWhole(tables, "mn", "mxn"));
    EXPECT_TRUE(MatchWordWhole(tables, "mCn", "mcn"));
    EXPECT_EQ(FoldForContainment(tables, "axcB"), QStringLiteral("xycb"));
}

TEST_F(TolerantMatchTest, MalformedTablesRaise) {
    struct Case {
        const char* name;
        const char* member;    // the one member value
        const char* charList;
        const char* repList;
        const char* lookup;    // the character looked up
        int error;             // 0: no error
    } cases[] = {
        {"member value not a number", "x", "97,0,99,0", "A|C", "a", ErrNo::TypeMismatch},
        {"CharList item not a number", "0", "97,0,zz,0", "A|C|E", "c", ErrNo::TypeMismatch},
        {"CharList too short for its range", "0", "97", "A", "a", ErrNo::SubscriptOutOfRange},
        {"RepList longer than the group", "0", "97,0,99,0", "A|B|C", "b", ErrNo::SubscriptOutOfRange},
        {"RepList longer, found before the end", "0", "97,0,99,0", "A|B|C", "a", 0},
        {"another high byte is not consulted", "1", "97", "A", "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSetting(kApp, QStringLiteral("SpecialRep\\Member"));
        SaveSetting(kApp, QStringLiteral("SpecialRep\\Member"), QStringLiteral("g"), QString::fromLatin1(c.member));
        SaveSetting(kApp, QStringLiteral("SpecialRep\\g"), QStringLiteral("CharList"), QString::fromLatin1(c.charList));
        SaveSetting(kApp, QStringLiteral("SpecialRep\\g"), QStringLiteral("RepList"), QString::fromLatin1(c.repList));
        const SpecialRepTables tables = SpecialRepTables::Read();
        const QString ch = QString::fromLatin1(c.lookup);
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(form);
            int raised = 0;
            try {
                if (form == 0) (void)tables.ReplaceSpecialChar(ch);
                else if (form == 1) (void)ReplaceSpecialChar(ch);
                // A matcher that needs the lookup raises it to its caller.
                else (void)MatchWordContained(tables, "q", ch);
            } catch (const RuntimeError& e) {
                raised = e.number();
            }
            EXPECT_EQ(raised, c.error);
        }
    }
}

TEST_F(TolerantMatchTest, MissingTablesRaiseOrPassThrough) {
    // Without "SpecialRep\Member" a grouped lookup is a type mismatch.
    DeleteSetting(kApp, QStringLiteral("SpecialRep\\Member"));
    const SpecialRepTables tables = SpecialRepTables::Read();
    EXPECT_THROW((void)tables.ReplaceSpecialChar("a"), RuntimeError);
    EXPECT_THROW((void)MatchWordPrefix(tables, "ab", "ac"), RuntimeError);
    // A direct match needs no lookup.
    EXPECT_TRUE(MatchWordPrefix(tables, "ab", "abc"));
    // A flat RepList shorter than its CharList raises where the item lies.
    SaveSetting(kApp, QStringLiteral("SpecialRep"), QStringLiteral("CharList"), QStringLiteral("x,y"));
    SaveSetting(kApp, QStringLiteral("SpecialRep"), QStringLiteral("RepList"), QStringLiteral("Q"));
    const SpecialRepTables flat = SpecialRepTables::Read();
    EXPECT_EQ(flat.ReplaceEquivalentChar("x"), QStringLiteral("q"));
    try {
        (void)flat.ReplaceEquivalentChar("y");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrNo::SubscriptOutOfRange);
    }
    EXPECT_EQ(flat.ReplaceEquivalentChar("z"), QStringLiteral("z"));
}

TEST(DatabaseTitle, ByLanguage) {
    const char* titles[] = {"中文库", "西文库", "日文库", "俄文库", ""};
    for (int language = 0; language <= 4; ++language)
        EXPECT_EQ(GetDatabaseTitle(language), QString::fromUtf8(titles[language])) << language;
    EXPECT_EQ(GetDatabaseTitle(-1), QString());
}

}  // namespace
