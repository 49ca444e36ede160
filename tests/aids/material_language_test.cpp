// Material type from the leader and cataloguing language from the coded
// data and the union control number.
#include "aids/material_language.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Runs SetMaterialType, DetectCnmarcLanguage and DetectUsmarcLanguage over tables of cases. Record
// builds the records for the language cases; their coded data comes from Cn100a or Us008, which
// put the language code at its place and cut the text to a chosen length, so that the shortest
// text still read can be tested. Each language case starts n_language at a given value, then
// checks both the returned number and what the variable holds afterwards, because some inputs must
// leave it as it was.
TEST(MaterialType, LeaderTable) {
    struct Case {
        const char* type;
        const char* level;
        // The format can change the number for the same type: "i" gives 4 in usmarc but 0 in
        // cnmarc, "l" 5 in cnmarc but 0 in usmarc.
        const char* marc;
        int expected;
    } cases[] = {
        {"a", "m", "usmarc", 0},  {"a", "s", "cnmarc", 1},  {"a", "i", "usmarc", 11}, {"a", "", "usmarc", 0},
        {"m", "s", "usmarc", 5},  {"e", "m", "cnmarc", 3},  {"f", "m", "usmarc", 3},  {"c", "m", "usmarc", 2},
        {"d", "m", "cnmarc", 2},  {"j", "m", "usmarc", 2},  {"g", "m", "usmarc", 4},  {"k", "m", "cnmarc", 4},
        {"l", "m", "cnmarc", 5},  {"l", "m", "usmarc", 0},  {"l", "m", "usmarc-rus", 0},
        {"i", "m", "usmarc", 4},  {"i", "m", "cnmarc", 0},  {"i", "m", "usmarc-rus", 0},
        {"t", "m", "usmarc", 0},  {" ", "s", "cnmarc", 0},  {"", "", "usmarc", 0},    {"A", "s", "usmarc", 0},
        {"ef", "m", "usmarc", 0},
    };
    for (const Case& c : cases) {
        // 99 is no expected value in the table, so a call that leaves the number unset fails.
        int n_material = 99;
        SetMaterialType(c.type, c.level, c.marc, n_material);
        EXPECT_EQ(n_material, c.expected) << "'" << c.type << "' '" << c.level << "' " << c.marc;
    }
}

// A record of the given fields: tag, indicators (empty for a control field)
// and display content.
colfield Record(const QString& marc, std::initializer_list<std::array<const char*, 3>> fields) {
    colfield r;
    r.marctype = marc;
    // The list's order becomes the record's order; the cases with two 100 or two 040 fields depend
    // on it.
    for (const auto& f : fields) r.append(f[0], f[1], f[2], marc, "");
    return r;
}

// 100 $a with the language of cataloguing `lang` at /22-24 and `total` characters.
QString Cn100a(const QString& lang, int total = 36) {
    const QString a = QStringLiteral("20260101d2026    em y0") + lang;  // 22 characters, then the code
    // Padding before the cut makes the text long enough for the requested total. A total of 25
    // ends just after the code; 24 cuts "jpn" to "jp".
    return (a + QString(total, QLatin1Char(' '))).left(total);
}

struct LanguageCase {
    const char* what;
    colfield record;
    int before;
    int language;  // n_language afterwards
    // Equals the language when the coded data settles it; in the other cases it is 4, even where
    // 001 then sets the language.
    int result;
};

TEST(CatalogueLanguage, Cnmarc) {
    const QString a = QStringLiteral("|a");
    // After a VSK prefix the outcome follows the sixth character of 001: "VSK 1300" has 3 there
    // and gives 2, "VSKB01234" has 1 and gives 0, "VSKS02" has 2 and changes nothing. "VSK 3" has
    // no sixth character, so the value stays.
    std::vector<LanguageCase> cases = {
        {"jpn", Record("cnmarc", {{"100", "  ", qPrintable(a + Cn100a("jpn"))}}), 1, 2, 2},
        {"JPN upper case", Record("cnmarc", {{"100", "  ", qPrintable(a + Cn100a("JPN"))}}), 1, 2, 2},
        {"chi", Record("cnmarc", {{"100", "  ", qPrintable(a + Cn100a("chi"))}}), 1, 0, 0},
        {"eng keeps the language whatever 001 says",
         Record("cnmarc", {{"001", "", "VSK 13"}, {"100", "  ", qPrintable(a + Cn100a("eng"))}}), 1, 1, 4},
        {"exactly 25 characters are read", Record("cnmarc", {{"100", "  ", qPrintable(a + Cn100a("jpn", 25))}}), 1,
         2, 2},
        {"24 characters: 001 decides",
         Record("cnmarc", {{"001", "", "VSK 1300"}, {"100", "  ", qPrintable(a + Cn100a("jpn", 24))}}), 0, 2, 4},
        {"blank first 100 is passed over",
         Record("cnmarc", {{"100", "  ", "|a   "}, {"100", "  ", qPrintable(a + Cn100a("jpn"))}}), 1, 2, 2},
        {"VSKB 1", Record("cnmarc", {{"001", "", "VSKB01234"}}), 2, 0, 4},
        {"VSKS other digit keeps", Record("cnmarc", {{"001", "", "VSKS02"}}), 1, 1, 4},
        {"prefix but too short keeps", Record("cnmarc", {{"001", "", "VSK 3"}}), 1, 1, 4},
        {"no prefix: Chinese", Record("cnmarc", {{"001", "", "ABCD3"}}), 2, 0, 4},
        {"001 too short for a prefix", Record("cnmarc", {{"001", "", "VS"}}), 2, 0, 4},
        {"nothing at all", Record("cnmarc", {}), 3, 0, 4},
    };
    for (LanguageCase& c : cases) {
        int n_language = c.before;
        EXPECT_EQ(DetectCnmarcLanguage(c.record, n_language), c.result) << c.what;
        EXPECT_EQ(n_language, c.language) << c.what;
    }
}

// An 008 of `total` characters with `lang` at 35-37.
QString Us008(const QString& lang, int total = 40) {
    QString s = QString(35, QLatin1Char(' ')) + lang + QStringLiteral(" d");
    // With 38 characters the code is just complete; with 37, "rus" is cut to "ru" and 001 decides
    // instead.
    return (s + QString(total, QLatin1Char(' '))).left(total);
}

TEST(CatalogueLanguage, Usmarc) {
    // Named strings keep the text alive while Record reads it through the c_str() pointers below.
    const std::string rus = Us008("rus").toStdString(), eng = Us008("eng").toStdString(),
                      bul = Us008("BUL").toStdString(), short37 = Us008("rus", 37).toStdString(),
                      exact38 = Us008("ukr", 38).toStdString();
    // Upper case counts in 008, where "BUL" gives 3, but not in 040 $b, where "RUS" gives 1 just
    // as "chi" does.
    std::vector<LanguageCase> cases = {
        {"rus", Record("usmarc", {{"008", "", rus.c_str()}}), 1, 3, 3},
        {"BUL upper case", Record("usmarc", {{"008", "", bul.c_str()}}), 1, 3, 3},
        {"38 characters read", Record("usmarc", {{"008", "", exact38.c_str()}}), 1, 3, 3},
        {"eng with 040 $b rus", Record("usmarc", {{"008", "", eng.c_str()}, {"040", "  ", "|aDLC|b rus |cDLC"}}), 1,
         3, 3},
        {"eng with 040 $b RUS", Record("usmarc", {{"008", "", eng.c_str()}, {"040", "  ", "|aDLC|bRUS"}}), 3, 1, 1},
        {"eng with 040 $b chi", Record("usmarc", {{"008", "", eng.c_str()}, {"040", "  ", "|bchi"}}), 3, 1, 1},
        {"first 040 without $b passed over",
         Record("usmarc", {{"008", "", eng.c_str()}, {"040", "  ", "|aDLC|b  "}, {"040", "  ", "|brus"}}), 1, 3, 3},
        {"eng without 040: 001 decides", Record("usmarc", {{"001", "", "VSK 4"}, {"008", "", eng.c_str()}}), 1, 1, 4},
        {"37 characters ignore 040",
         Record("usmarc", {{"001", "", "VSKB04"}, {"008", "", short37.c_str()}, {"040", "  ", "|brus"}}), 1, 3, 4},
        {"VSK 2", Record("usmarc", {{"001", "", "VSK 02"}}), 3, 1, 4},
        {"VSKS other digit keeps", Record("usmarc", {{"001", "", "VSKS01"}}), 2, 2, 4},
        {"no prefix: Western", Record("usmarc", {{"001", "", "ocm123"}}), 3, 1, 4},
        {"nothing at all", Record("usmarc", {}), 0, 1, 4},
    };
    for (LanguageCase& c : cases) {
        int n_language = c.before;
        EXPECT_EQ(DetectUsmarcLanguage(c.record, n_language), c.result) << c.what;
        EXPECT_EQ(n_language, c.language) << c.what;
    }
}

}  // namespace
