/*
 * Tests the agreement between the coded dates of a MARC record and the years in its imprint: the
 * 008 with 260 $c for USMARC, the 100 $a with 210 $d for CNMARC. Each table row is spliced into a
 * base string, built into a four-field record and checked, and the test then reads both the
 * verdict and the text left in the coded field's entry of the warnings list. That list is filled
 * with empty entries before the call. A last test covers the scan that takes up to two years out
 * of free imprint text.
 */
#include "validation/date_checks.h"

#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

// Overwrites nine characters in place: one of type, four of date 1, four of date 2. Position 6
// with "m", "1999", "2003" turns 240101s1999 and its four blanks into 240101m19992003. Shorter
// arguments would shift the rest of the string.
QString Coded(QString base, int typePos, const QString& type, const QString& d1, const QString& d2) {
    base.replace(typePos, 9, type + d1 + d2);
    return base;
}

// Gives one entry more than the record has fields, because the loop includes count(). The
// four-field records here get entries 0 to 4, and entry 0 belongs to the 000.
QStringList EmptyList(const colfield& r) {
    QStringList list;
    for (int i = 0; i <= r.count(); ++i) list << QString();
    return list;
}

// Both dates must be four characters wide, with blanks written out, because Coded replaces a fixed
// nine. The imprint is the bare text of the date subfield; the tests add its mark.
struct DateCase {
    const char* type;
    const char* d1;
    const char* d2;
    const char* imprint;
    bool passed;
    const char* expected;  // the coded field's entry afterwards
};

// 000 008 245 260: the 008 owns entry 1.
colfield UsmarcRecord(const QString& data008, const QString& f260) {
    colfield r;
    r.marctype = "usmarc";
    r.append("000", "", "nam a", "usmarc", "nothing");
    r.append("008", "", data008, "usmarc", "nothing");
    r.append("245", "10", "|aTitle", "usmarc", "nothing");
    r.append("260", "  ", f260, "usmarc", "nothing");
    return r;
}

// One entry can collect several messages. Type c with 1999 and 2005 against the imprint 2000 fails
// twice, since date 2 should be 9999 and date 1 is not 2000, and the two texts are joined in that
// order.
TEST(CheckUsmarcDates, TypeOfDateAgainstImprint) {
    // Counted from 0, the type stands at 6, date 1 at 7 to 10 and date 2 at 11 to 14, the same
    // positions that the messages name.
    const QString base = QStringLiteral("240101s1999    xxu           000 0 eng d");
    const DateCase cases[] = {
        {"s", "1999", "    ", "c1999", true, ""},
        {"s", "1999", "    ", "1999-2000", false, "008/06与260不对应;"},
        {"s", "1999", "1999", "1999", false, "008/11-14应为空位;"},
        {"s", "1999", "    ", "2000", false, "008/07-10与260不对应;"},
        {"s", "19x5", "    ", "1995", false, ""},  // bad date 1: already reported by the 008 check
        {"s", "1999", "    ", "[19--]", false, "008/07-10与260不对应;"},
        {"s", "19uu", "    ", "[19--]", true, ""},
        {"s", "19uu", "    ", "1995", false, "008/07-10与260不对应;"},
        {"S", "1999", "    ", "c1999", true, ""},
        {"r", "1999", "19x0", "1999", false, "008/11-14应为数字或u;"},
        {"r", "1999", "1890", "1999-1890", false, "008/06与260不对应;"},
        {"m", "1999", "9999", "1999", false, "正在陆续出版的多卷书008/11-14用uuuu;"},
        {"m", "1999", "uuuu", "1999", true, ""},
        {"m", "1999", "2003", "1999-2003", true, ""},
        {"m", "1999", "2003", "2003-1999", true, ""},
        {"m", "1999", "2005", "19992005", true, ""},
        {"m", "1999", "2004", "1999-2003", false, "008/11-14与260不对应;"},
        {"m", "1998", "2003", "1999-2003", false, "008/07-10与260不对应;"},
        {"m", "19uu", "2003", "1999-2003", false, "008/07-10,11-14与260不对应;"},
        {"m", "19uu", "2003", "1999", true, ""},
        {"m", "1999", "2003", "1999", false, "008/07-10,11-14与260不对应;"},
        {"d", "2001", "2001", "2001", true, ""},
        {"D", "2001", "2001", "2001", true, ""},
        {"d", "2001", "2002", "2001", false, "008/07-10,11-14与260不对应;"},
        {"d", "2001", "9999", "2001", false, "008/07-10,11-14与260不对应;"},
        {"t", "1999", "19a0", "1999", false, "008/11-14应为数字或u;"},
        {"t", "19x9", "19a0", "1999", false, ""},
        {"c", "1999", "9999", "1999", true, ""},
        {"c", "1999", "9999", "1999-2005", false, "008/06与260不对应;"},
        {"c", "1999", "2005", "2000", false, "008/11-14应为9999;008/07-10与260不对应;"},
        {"c", "1999", "2005", "1999", false, "008/11-14应为9999;"},
        {"b", "1999", "2000", "1800", true, ""},  // no rule for this type
    };
    for (const DateCase& c : cases) {
        const colfield r = UsmarcRecord(Coded(base, 6, c.type, c.d1, c.d2), QStringLiteral("|aPlace|c") + c.imprint);
        QStringList warnings = EmptyList(r);
        EXPECT_EQ(CheckUsmarcDates(r, "usmarc", warnings), c.passed) << c.type << c.d1 << c.d2 << " " << c.imprint;
        EXPECT_EQ(warnings[1], QString::fromUtf8(c.expected)) << c.type << c.d1 << c.d2 << " " << c.imprint;
        // The finding belongs to the coded field alone, so the 260 must stay without text even
        // when its year is the one that disagrees.
        EXPECT_EQ(warnings[0] + warnings[2] + warnings[3] + warnings[4], QString());
    }
}

TEST(CheckUsmarcDates, NothingTestedWithoutItsData) {
    // Type m with 9999 as date 2 is refused once there is a year to compare, so a pass below can
    // only come from skipping the test. Cutting the string to 14 characters removes the last digit
    // of date 2.
    const QString wrong = QStringLiteral("240101m19999999xxu           000 0 eng d");
    struct {
        QString data008;
        QString f260;
    } cases[] = {
        {wrong, "|aPlace"},            // no $c
        {wrong, "|aPlace|c"},          // empty $c
        {wrong.left(14), "|c1999"},    // 008 shorter than 15
    };
    for (const auto& c : cases) {
        const colfield r = UsmarcRecord(c.data008, c.f260);
        QStringList warnings = EmptyList(r);
        EXPECT_TRUE(CheckUsmarcDates(r, "usmarc", warnings)) << c.f260.toStdString();
        EXPECT_EQ(warnings.join(QString()), QString());
    }
    // The same 008 with a year in 260 $c is the uuuu case.
    const colfield r = UsmarcRecord(wrong, "|c1999");
    QStringList warnings = EmptyList(r);
    // Shows that the three passes above are due to the absent data and not to a lenient rule for
    // type m.
    EXPECT_FALSE(CheckUsmarcDates(r, "usmarc", warnings));
    EXPECT_EQ(warnings[1], "正在陆续出版的多卷书008/11-14用uuuu;");
}

// 000 100 200 210: the 100 owns entry 1.
colfield CnmarcRecord(const QString& f100, const QString& f210) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 ", "cnmarc", "nothing");
    r.append("100", "  ", f100, "cnmarc", "nothing");
    r.append("200", "1 ", "|a题名", "cnmarc", "nothing");
    r.append("210", "  ", f210, "cnmarc", "nothing");
    return r;
}

TEST(CheckCnmarcDates, TypeOfDateAgainstImprint) {
    // The type stands at 8, date 1 at 9 to 12 and date 2 at 13 to 16. Blanks do here what u does
    // in the 008: "20" and two blanks agree with [20--] but not with a full 2001.
    const QString base = QStringLiteral("20240101d1999    em y0chiy0110    ea");
    const DateCase cases[] = {
        {"a", "2001", "9999", "2001", true, ""},
        {"A", "2001", "9999", "2001", true, ""},
        {"a", "2001", "    ", "2001", false, "100/13-16应为9999;"},
        {"a", "2001", "    ", "2002", false, "100/13-16应为9999;100/09-12与210不对应;"},
        {"a", "2001", "9999", "2001-2003", false, "100/08与210不对应;"},
        {"a", "20x1", "9999", "2001", false, ""},
        {"a", "20  ", "9999", "2001", false, "100/09-12与210不对应;"},
        {"a", "20  ", "9999", "[20--]", true, ""},
        {"g", "1998", "9999", "1998-2001", false, "100/09-12与210不对应;"},
        {"g", "1998", "9999", "1998", true, ""},
        {"g", "1998", "9999", "1999", false, "100/09-12与210不对应;"},
        // A bad date 2 is reported and the dates are still compared.
        {"g", "1998", "20x1", "1998-2001", false, "100/13-16应为数字或空格;100/13-16与210不对应;"},
        {"g", "1998", "2001", "1998-2001", true, ""},
        {"g", "1998", "2001", "2001-1998", true, ""},
        {"g", "1998", "2002", "1998-2001", false, "100/13-16与210不对应;"},
        {"g", "1997", "2001", "1998-2001", false, "100/09-12与210不对应;"},
        {"g", "1998", "2001", "1998", false, "100/09-12,13-16与210不对应;"},
        {"g", "19  ", "2001", "1998-2001", false, "100/09-12,13-16与210不对应;"},
        {"g", "19  ", "2001", "1998", true, ""},
        {"g", "19x8", "2001", "1998-2001", false, ""},
        {"d", "1999", "    ", "1999", true, ""},
        {"d", "1999", "2000", "1999", false, "100/13-16应为空位;"},
        {"d", "1999", "    ", "1999-2000", false, "100/09-12与210不对应;"},
        {"d", "19x9", "    ", "1999", false, ""},
        {"b", "1999", "2000", "1800", true, ""},
    };
    for (const DateCase& c : cases) {
        // The subfield mark is put on after the splice, so position 8 counts from the first
        // character of the $a value, not from the mark.
        const colfield r =
            CnmarcRecord("|a" + Coded(base, 8, c.type, c.d1, c.d2), QStringLiteral("|a北京|c出版社|d") + c.imprint);
        QStringList warnings = EmptyList(r);
        EXPECT_EQ(CheckCnmarcDates(r, "cnmarc", warnings), c.passed) << c.type << c.d1 << c.d2 << " " << c.imprint;
        EXPECT_EQ(warnings[1], QString::fromUtf8(c.expected)) << c.type << c.d1 << c.d2 << " " << c.imprint;
        EXPECT_EQ(warnings[0] + warnings[2] + warnings[3] + warnings[4], QString());
    }
    // Too short a 100 $a, or no 210 $d: nothing tested.
    for (const auto& [f100, f210] : {std::pair<QString, QString>{"|a" + base.left(16), "|d2001"},
                                    std::pair<QString, QString>{"|a" + Coded(base, 8, "a", "2001", "    "), "|a北京"}}) {
        // Both records would fail if they were tested. The first has 1999 against 2001 but its $a
        // stops one character short of the end of date 2; the second has type a without 9999 but
        // no $d.
        const colfield r = CnmarcRecord(f100, f210);
        QStringList warnings = EmptyList(r);
        EXPECT_TRUE(CheckCnmarcDates(r, "cnmarc", warnings)) << f100.toStdString();
    }
}

// Digits are taken four at a time from the left, without needing a separator: 19992005 gives two
// years, 12345 gives 1234 and drops the 5. A third year is ignored, and a year not found is an
// empty string.
TEST(ScanImprintYears, FirstTwoFourDigitRuns) {
    struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"1999-2005", "1999", "2005"}, {"19992005", "1999", "2005"}, {"c1999", "1999", ""},
        {"[19--]", "", ""},            {"199", "", ""},              {"12345", "1234", ""},
        {"1999, 2001, 2003", "1999", "2001"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        const ImprintYears years = ScanImprintYears(QString::fromUtf8(c.text));
        EXPECT_EQ(years.first, QString::fromLatin1(c.first)) << c.text;
        EXPECT_EQ(years.second, QString::fromLatin1(c.second)) << c.text;
    }
}

}  // namespace
