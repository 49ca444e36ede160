// Material-type checks: the exact report lines of the CNMARC and USMARC rule
// sets and of the language-code checks.
#include "validation/material_checks.h"
#include "validation_fixture.h"

#include <gtest/gtest.h>

namespace {

// Newline before carriage return is the order the report really uses, so the comparison depends on
// it.
const QString kEnd = QStringLiteral("\n\r");

// CNMARC 100 $a with "chi" at 22-24.
const char* k100 = "|a20010101d2001    em y0chiy0110    ea";
// MARC 21 008 with the given 008/21, /23, /25, /29 and language "eng".
QString Fixed008(char p21, char p23, char p25, char p29) {
    // The 17 blanks cover the four indexes set below, so each assignment replaces a blank and the
    // length stays the same.
    QString f = QStringLiteral("200101s2001    xxu ") + QString(17, QLatin1Char(' ')) + QStringLiteral("eng d");
    f[21] = QLatin1Char(p21);
    f[23] = QLatin1Char(p23);
    f[25] = QLatin1Char(p25);
    f[29] = QLatin1Char(p29);
    return f;
}

// Runs one check on a fresh report and returns its text. It also holds each call to the rule that
// the check passes exactly when the report stays empty.
QString Check(const colfield& record, int language, int material, int subtype, bool* passed = nullptr) {
    QString report;
    const bool ok = CheckMaterialType(record, record.marctype, language, material, subtype, report);
    if (passed) *passed = ok;
    EXPECT_EQ(ok, report.isEmpty());
    return report;
}

TEST(MaterialCheck, CnmarcRules) {
    // Leader pseudo-field: leader/05, /06, /07, /08, /09, /17, /18.
    struct Case {
        // The expected texts show the material numbers: 0 is a book, 1 a serial, 2 music and 3 a
        // map. The subtype picks a stricter or looser rule within one of them: "nam" fails for
        // music subtype 0 and passes for subtype 1.
        int language, material, subtype;
        const char* leader;
        std::vector<const char*> tags;  // fields present with data (a blank 135 is absent)
        // All faults of one record share a single ERROR line. A printed serial holding only a 135
        // lacks the 110, which gives the first sentence, and lacks the 326 besides having the 135,
        // which gives the second. Numbers without a rule here, such as 9 and 11, give the
        // wrong-type message.
        const char* expected;
    } cases[] = {
        {0, 0, 0, "nam  0 ", {"105"}, ""},
        {0, 0, 0, "nam  0 ", {"135"}, "ERROR: 文献类型(图书)记录缺少105字段！文献类型(图书-纸本图书)记录不应存在135字段！"},
        {0, 0, 0, "nam  0 ", {"105", "135"}, "ERROR: 文献类型(图书-纸本图书)记录不应存在135字段！"},
        {0, 0, 0, "nam  0 ", {"105", "135blank"}, ""},
        {0, 1, 0, "nas  0 ", {"135"},
         "ERROR: 文献类型(连续出版物)记录缺少110字段！文献类型(连续出版物-纸本期刊)记录缺少326字段，且不应存在135字段！"},
        {0, 1, 0, "nas  0 ", {"110", "326", "135"}, "ERROR: 文献类型(连续出版物-纸本期刊)记录不应存在135字段！"},
        {0, 1, 1, "nas  0 ", {"110", "135"}, "ERROR: 文献类型(连续出版物-纸本年鉴、丛刊等)记录不应存在135字段！"},
        {2, 1, 0, "nas  0 ", {"110"}, ""},  // Japanese serial: subtype-1 rule, 326 not asked
        {0, 1, 2, "nas  0 ", {"110", "135"}, ""},
        {0, 2, 0, "ncm  0 ", {"125"}, ""},
        {0, 2, 0, "nca  0 ", {"125"}, "ERROR: 文献类型(音乐-印刷乐谱)记录！"},
        {0, 2, 0, "nam  0 ", {}, "ERROR: 文献类型(音乐-印刷乐谱)记录头标/06位取值有误，且缺少125或128或208字段！"},
        {0, 2, 1, "nam  0 ", {}, ""},
        {0, 3, 0, "nem  0 ", {"120", "123"}, ""},
        {0, 3, 0, "nam  0 ", {"135", "230"}, "ERROR: 文献类型(地图-印刷地图集)记录头标/06位取值有误，同时缺少120和123字段，不应存在135和230字段！"},
        {0, 3, 0, "nem  0 ", {"120", "230"}, "ERROR: 文献类型(地图-印刷地图集)记录缺少123字段，同时不应存在230字段！"},
        {0, 3, 0, "nem  0 ", {"120", "123", "135"}, "ERROR: 文献类型(地图-印刷地图集)记录不应存在135字段！"},
        {0, 11, 0, "nai  0 ", {}, "ERROR: 文献类型有误！"},
        {0, 9, 0, "nam  0 ", {}, "ERROR: 文献类型有误！"},
    };
    for (const Case& c : cases) {
        colfield r = MakeRecord("cnmarc", {{"000", "", c.leader}, {"100", "  ", k100}});
        for (const char* t : c.tags) {
            const QString tag = QString::fromLatin1(t);
            // The field is built under a blank tag and gets its real one on the next line. A name
            // ending in "blank" produces a $a of two blanks, so "135blank" becomes a 135 that
            // exists but holds no data and must count as absent.
            r.append_field(MakeRecord("cnmarc", {{"   ", "  ", tag.endsWith(QLatin1String("blank")) ? "|a  " : "|ax"}}).Item(1));
            r.Item(r.count()).id = tag.left(3);
        }
        // The line end belongs to the report only when there is a message; a passing record leaves
        // the report wholly empty.
        const QString expected = *c.expected ? QString::fromUtf8(c.expected) + kEnd : QString();
        EXPECT_EQ(Check(r, c.language, c.material, c.subtype).toStdString(), expected.toStdString()) << c.language << "/" << c.material << "/" << c.subtype << " " << c.leader;
    }
}

TEST(MaterialCheck, UsmarcRules) {
    struct Case {
        int language, material, subtype;
        const char* leader;
        // For a printed book an s at /23 is reported only together with a 245 $h. The second and
        // third rows both have the s, but the third has only "|Hupper", whose upper-case code does
        // not count, so just its 222 is reported.
        QString f008;
        // The $h of 245 decides, not that of 240. "[Electronic Resources]" counts as "Electronic
        // resources" despite brackets and capitals. A printed serial with s at /23 fails with that
        // 245 $h but passes when only a 240 has it, whereas an electronic serial needs just one of
        // the two signs.
        std::vector<const char*> fields;  // "tag|content"
        // The parts of a message follow the faults found. For the map with leader "nea" and an a
        // at /25, the line names /07, then /25, then the missing 255; the s at /29 is named only
        // in the row that has it.
        const char* expected;
    } cases[] = {
        {1, 0, 0, "nam  a ", Fixed008(' ', ' ', ' ', ' '), {}, ""},
        {1, 0, 0, "nam  a ", Fixed008(' ', 's', ' ', ' '), {"210|ax", "222|ax", "362|ax", "245|aT|hmicroform"},
         "ERROR: 文献类型(图书-纸本图书)记录不应存在210、222和362字段，且不应存在245$h，008/23位取值有误！"},
        {1, 0, 0, "nam  a ", Fixed008(' ', 's', ' ', ' '), {"245|aT|Hupper", "222|ax"},
         "ERROR: 文献类型(图书-纸本图书)记录不应存在222字段！"},
        {1, 1, 0, "nas  a ", Fixed008('x', 's', ' ', ' '), {"240|hElectronic resources", "245|aT|h[Electronic Resources]"},
         "ERROR: 文献类型(连续出版物-纸本期刊、报纸)有误，008/21应为n或p，245$h=Electronic resources且008/23=s！"},
        {1, 1, 0, "nas  a ", Fixed008('p', 's', ' ', ' '), {"240|h[Electronic resources]", "245|aT"}, ""},
        {1, 1, 1, "nas  a ", Fixed008(' ', 's', ' ', ' '), {"245|aT|hprint"}, "ERROR: 文献类型(连续出版物-纸本年鉴、丛刊等)有误，不应存在245$h且008/23＝s！"},
        {3, 1, 0, "nas  a ", Fixed008('m', ' ', ' ', ' '), {}, ""},  // Russian serial: subtype-1 rule
        {1, 1, 2, "nas  a ", Fixed008('n', ' ', ' ', ' '), {},
         "ERROR: 文献类型(连续出版物-电子期刊、报纸)有误，应为245$h=Electronic resources或008/23=s！"},
        {1, 1, 3, "nas  a ", Fixed008('p', ' ', ' ', ' '), {},
         "ERROR: 文献类型(连续出版物-电子年鉴、丛刊等)有误，008/21应为空位或m，应为245$h=Electronic resources或008/23=s！"},
        {1, 1, 3, "nas  a ", Fixed008(' ', 's', ' ', ' '), {}, ""},
        {1, 2, 0, "naa  a ", Fixed008(' ', ' ', ' ', ' '), {}, "ERROR: 文献类型(音乐-印刷乐谱)记录头标/06位取值有误，头标/07位应为m或s，且缺少254字段！"},
        {1, 2, 0, "ncm  a ", Fixed008(' ', ' ', ' ', ' '), {"254|ax"}, ""},
        {1, 3, 0, "nem  a ", Fixed008(' ', ' ', 'e', 's'), {"255|ax"}, "ERROR: 文献类型(地图-印刷地图集)记录008/29=s！"},
        {1, 3, 0, "nea  a ", Fixed008(' ', ' ', 'a', ' '), {}, "ERROR: 文献类型(地图-印刷地图集)记录头标/07位应为m或s，008/25位应为e，同时缺少255字段！"},
        {1, 3, 1, "nam  a ", Fixed008(' ', ' ', ' ', ' '), {}, ""},
        {1, 11, 0, "ncm  a ", Fixed008('x', ' ', ' ', ' '), {}, "ERROR: 文献类型(集成性资源)记录有误，头标/06位应为a，头标/07位应为i，008/21位应为l或d或w！"},
        {1, 11, 0, "nai  a ", Fixed008('w', ' ', ' ', ' '), {}, ""},
        {1, 4, 0, "ngm  a ", Fixed008(' ', ' ', ' ', ' '), {}, ""},
    };
    for (const Case& c : cases) {
        colfield r = MakeRecord("usmarc", {{"000", "", c.leader}});
        r.append_field(MakeRecord("usmarc", {{"008", "", ""}}).Item(1));
        // The 008 text is assigned straight to the field, so its characters keep the exact
        // positions the checks read.
        r.Item(2).content = c.f008;
        for (const char* f : c.fields) {
            const QString text = QString::fromUtf8(f);
            // f + 3 skips the three-character tag and leaves the subfield text: "245|aT|hprint" is
            // added as "|aT|hprint" under a stand-by tag, which the next line replaces with 245.
            r.append_field(MakeRecord("usmarc", {{"999", "  ", f + 3}}).Item(1));
            r.Item(r.count()).id = text.left(3);
        }
        const QString expected = *c.expected ? QString::fromUtf8(c.expected) + kEnd : QString();
        EXPECT_EQ(Check(r, c.language, c.material, c.subtype).toStdString(), expected.toStdString()) << c.language << "/" << c.material << "/" << c.subtype << " " << c.leader;
    }
}

// A code that is present but wrong, one cut off by the end of the data and a missing field each
// have their own message. The 100 ending in "ch" has 24 characters and stops at position 23, so
// 22-24 is incomplete and counts as missing, while three blanks there count as a wrong code.
TEST(MaterialCheck, LanguageCodes) {
    struct Case {
        int language;
        const char* tag;
        QString content;  // a 100's first subfield data, or an 008; empty: no such field
        // The comparison of the 100 code is case-sensitive: "eng" is reported and "ENG" is not.
        // For the 008 the language matters: "chi" is wrong for 1 and "jpn" for 3.
        const char* expected;
    } cases[] = {
        {0, "100", QStringLiteral("20010101d2001    em y0chiy0110    ea"), ""},
        {0, "100", QStringLiteral("20010101d2001    em y0ENGy0110    ea"), ""},
        {0, "100", QStringLiteral("20010101d2001    em y0engy0110    ea"), "ERROR: 100/22-24语种代码有误！"},
        {0, "100", QStringLiteral("20010101d2001    em y0   y0110    ea"), "ERROR: 100/22-24语种代码有误！"},
        {0, "100", QStringLiteral("20010101d2001    em y0ch"), "ERROR: 100/22-24缺语种代码！"},
        {2, "100", QString(), "ERROR: 缺少必备字段100，因而缺语种代码！"},
        {1, "008", QStringLiteral("200101s2001    xxu                 rus d"), ""},
        {3, "008", QStringLiteral("200101s2001    xxu                 jpn d"), "ERROR: 008/35-37语种代码有误！"},
        {1, "008", QStringLiteral("200101s2001    xxu                 chi d"), "ERROR: 008/35-37语种代码有误！"},
        {1, "008", QStringLiteral("200101s2001    xxu                     d"), "ERROR: 008/35-37语种代码有误！"},
        {1, "008", QStringLiteral("200101s2001    xxu                 en"), "ERROR: 008/35-37缺语种代码！"},
        {1, "008", QString(), "ERROR: 缺少必备字段008，因而缺语种代码！"},
    };
    for (const Case& c : cases) {
        // Languages 0 and 2 are checked through the CNMARC 100, and 1 and 3 through the USMARC
        // 008.
        const bool cn = c.language == 0 || c.language == 2;
        colfield r = MakeRecord(cn ? "cnmarc" : "usmarc", {{"000", "", cn ? "nam  0 " : "ngm  a "}});
        // With empty content no field is added at all, which leads to the message about the
        // missing mandatory field.
        if (!c.content.isEmpty()) {
            r.append_field(MakeRecord("x", {{"008", cn ? "  " : "", ""}}).Item(1));
            field& f = r.Item(2);
            f.id = QString::fromLatin1(c.tag);
            // A 100 keeps its data in a first subfield, while an 008 has no subfields and holds
            // the text directly.
            if (cn) f.subfields->append(QStringLiteral("|a"), c.content);
            else f.content = c.content;
        }
        // Material 4 (USMARC) and a CNMARC book with 105 keep the material rule quiet.
        if (cn) r.append_field(MakeRecord("cnmarc", {{"105", "  ", "|ay"}}).Item(1));
        const QString expected = *c.expected ? QString::fromUtf8(c.expected) + kEnd : QString();
        // Subtype -1 matches none of the subtypes in the tables above, so only the language line
        // can appear.
        EXPECT_EQ(Check(r, c.language, cn ? 0 : 4, -1).toStdString(), expected.toStdString()) << c.language << " " << c.content.toStdString();
    }
}

TEST(MaterialCheck, BothLinesAndLevels) {
    colfield r = MakeRecord("cnmarc", {{"000", "", "nai  0 "}});
    // Earlier text must be kept. The material line comes next and the language line last, so a
    // wrong material type does not stop the language check.
    QString report = QStringLiteral("kept") + kEnd;
    EXPECT_FALSE(CheckMaterialType(r, r.marctype, 0, 11, 0, report));
    EXPECT_EQ(report, QStringLiteral("kept") + kEnd + QStringLiteral("ERROR: 文献类型有误！") + kEnd +
                          QStringLiteral("ERROR: 缺少必备字段100，因而缺语种代码！") + kEnd);

    // Only an upper-case "X" runs the check. With any of these levels the call passes and leaves
    // the report alone, although the same record fails at level X below.
    for (const char* level : {"J", "S", "x", ""}) {
        QString untouched = QStringLiteral("before");
        EXPECT_TRUE(RunMaterialCheck(r, r.marctype, 0, 11, 0, QString::fromLatin1(level), untouched)) << level;
        EXPECT_EQ(untouched, QStringLiteral("before"));
    }
    QString full;
    EXPECT_FALSE(RunMaterialCheck(r, r.marctype, 0, 11, 0, QStringLiteral("X"), full));
    EXPECT_TRUE(full.startsWith(QStringLiteral("ERROR: 文献类型有误！")));
    QString cancelled;
    // Language 4 passes without a message, though the same record and material fail for language
    // 0.
    EXPECT_TRUE(CheckMaterialType(r, r.marctype, 4, 11, 0, cancelled));
    EXPECT_EQ(cancelled, QString());
}

}  // namespace
