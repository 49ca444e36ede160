/*
 * Pins the exact messages and the pass or fail result of four checks on coded positions and
 * subfields. A table row builds a small record, passes it with a list of empty strings and
 * compares the list afterwards. Fields are numbered from 1 and list entries from 0, so a message
 * about field n lands in entry n - 1. A check appends its messages to that entry and is expected
 * to return true exactly when it has none to add. The holdings check also depends on a saved
 * library code, so that setting must be written before the call.
 */
#include "validation/fixed_field_checks.h"

#include "platform/settings_store.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

// A clean MARC 21 book 008: type s, date 1999, place xxu, language eng.
const QString kBase008 = QStringLiteral("240101s1999    xxu           000 0 eng d");

// Overwrites as many characters as part has, so positions behind it do not shift: With(kBase008,
// 7, "19uu") changes 07-10 and leaves "xxu" at 15-17. The replaced range must lie inside text,
// since a part reaching past the end would lengthen it and a pos beyond the end changes nothing.
QString With(QString text, int pos, const QString& part) {
    text.replace(pos, part.size(), part);
    return text;
}

// 000 001 008 245: the 008 is field 3 and owns findings entry 2.
colfield UsmarcRecord(const QString& data008) {
    colfield r;
    r.marctype = QStringLiteral("usmarc");
    r.append("000", "", "nam a", "usmarc", "nothing");
    r.append("001", "", "ocm1", "usmarc", "nothing");
    r.append("008", "", data008, "usmarc", "nothing");
    r.append("245", "10", "|aTitle", "usmarc", "nothing");
    return r;
}

// Makes one entry more than the record has fields, hence the <=. For the four fields of
// UsmarcRecord that is entries 0 to 4, and the last one must still be empty after a check.
QStringList EmptyList(const colfield& r) {
    QStringList list;
    for (int i = 0; i <= r.count(); ++i) list << QString();
    return list;
}

// Only entry `index` may hold text, and it must hold `expected`.
void ExpectOnly(const QStringList& list, int index, const QString& expected, const QString& label) {
    // An index of -1 equals no i, so it demands that the whole list is empty.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i], i == index ? expected : QString()) << label.toStdString() << " entry " << i;
}

TEST(CheckUsmarc008, CodedPositions) {
    struct {
        // Selects the rule for 35-37. Language 1 takes letters or "|||", while 3 wants mul or a
        // code such as rus or ukr and also takes "RUS". The "eng" of kBase008 therefore passes for
        // 1 and is reported for 3.
        int language;
        QString data;
        // Messages come in position order. In the date at 07-10 a u obliges the later positions to
        // be u as well: "1u9u" has its first u at 08, so the 9 at 09 is reported and the u at 10
        // passes. Only a lower-case u counts, which is why the "U" at 10 in "1 9U" is reported.
        QString expected;
    } cases[] = {
        {1, kBase008, ""},
        {1, With(kBase008, 6, "|"), ""},
        {1, With(kBase008, 6, "1"), "06位应为字母;"},
        {1, With(kBase008, 7, "19uu"), ""},
        {1, With(kBase008, 7, "uuuu"), ""},
        {1, With(kBase008, 7, "1u9u"), "09位字符应该是u;"},
        {1, With(kBase008, 7, "19x5"), "09位应该是u或数字;"},
        {1, With(kBase008, 7, "u199"), "08位字符应该是u;09位字符应该是u;10位字符应该是u;"},
        {1, With(kBase008, 7, "1 9U"), "08位应该是u或数字;10位应该是u或数字;"},
        {1, With(kBase008, 15, "12 "), "008/15位应为字母;008/16位应为字母;"},
        {1, With(kBase008, 15, "||1"), "008/17位应为字母或空位;"},
        {1, With(kBase008, 35, "|||"), ""},
        {1, With(kBase008, 35, "en "), "008/35-37位应为字母;"},
        {0, With(kBase008, 35, "e1 "), "008/35-37位应为字母;"},
        {3, With(kBase008, 35, "RUS"), ""},
        {3, With(kBase008, 35, "ukr"), ""},
        {3, kBase008, "008/35-37位应为mul或rus等西里尔文代码;"},
        // Positions past the end match nothing.
        {1, kBase008.left(20), "008/35-37位应为字母;"},
        {3, kBase008.left(20), "008/35-37位应为mul或rus等西里尔文代码;"},
        {1, kBase008.left(9), "09位应该是u或数字;10位应该是u或数字;008/15位应为字母;008/16位应为字母;"
                              "008/17位应为字母或空位;008/35-37位应为字母;"},
    };
    for (const auto& c : cases) {
        const colfield r = UsmarcRecord(c.data);
        QStringList warnings = EmptyList(r);
        EXPECT_EQ(CheckUsmarc008(c.language, r, "usmarc", warnings), c.expected.isEmpty()) << c.data.toStdString();
        ExpectOnly(warnings, 2, c.expected, c.data);
    }
}

TEST(CheckUsmarc008, MessagesAppendToWhatTheEntryHolds) {
    const colfield r = UsmarcRecord(With(kBase008, 6, "1"));
    QStringList warnings = EmptyList(r);
    // Text already in the entry must survive in front of the new message, because several checks
    // can report on the same field.
    warnings[2] = "earlier;";
    EXPECT_FALSE(CheckUsmarc008(1, r, "usmarc", warnings));
    EXPECT_EQ(warnings[2], "earlier;06位应为字母;");

    colfield no008;
    no008.marctype = "usmarc";
    no008.append("000", "", "nam a", "usmarc", "nothing");
    no008.append("245", "10", "|aTitle", "usmarc", "nothing");
    QStringList none = EmptyList(no008);
    EXPECT_TRUE(CheckUsmarc008(1, no008, "usmarc", none));
    // A record without an 008 passes and gets no message; the missing field is not this check's
    // finding.
    ExpectOnly(none, -1, {}, "no 008");
}

// 000 100 102 106 121 200: 100 is entry 1, 102 entry 2, 106 entry 3, 121 entry 4.
colfield CnmarcRecord(const QString& f100, const QString& f102, const QString& f106 = "|ay",
                      const QString& f121 = "|aa a  a  c") {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 ", "cnmarc", "nothing");
    r.append("100", "  ", f100, "cnmarc", "nothing");
    r.append("102", "  ", f102, "cnmarc", "nothing");
    r.append("106", "  ", f106, "cnmarc", "nothing");
    r.append("121", "  ", f121, "cnmarc", "nothing");
    r.append("200", "1 ", "|a题名", "cnmarc", "nothing");
    return r;
}

// Counted from 0, "d" stands at 08, the date "1999" at 09-12 and "chi" at 22-24.
const QString kBase100 = QStringLiteral("20240101d1999    em y0chiy0110    ea");

TEST(CheckCnmarc100And102, CodedDataAndCountryCodes) {
    struct {
        QString f100;
        QString f102;
        // A blank in the date obliges the rest up to 12 to be blank: " 199" starts with one at 09,
        // so 10, 11 and 12 are reported, while "19  " passes. Without an earlier blank a position
        // needs a digit, and one past the end counts as wrong: left(10) ends at 09, which gives
        // three digit messages.
        QString expected100;
        // The $b message appears once per field however many $b are wrong:
        // "|b11000|b12000|b110000" has two of five digits and yields one message. A 102 without $b
        // passes.
        QString expected102;
    } cases[] = {
        {"|a" + kBase100, "|aCN|b110000", "", ""},
        {"|a" + With(kBase100, 8, "#"), "|aCN|b110000", "", ""},  // # stands for the fill character
        {"|a" + With(kBase100, 8, "1"), "|aCN|b110000", "08位应为字母;", ""},
        {"|a" + With(kBase100, 9, "19  "), "|aCN|b110000", "", ""},
        {"|a" + With(kBase100, 9, "    "), "|aCN|b110000", "", ""},
        {"|a" + With(kBase100, 9, " 199"), "|aCN", "10位应该是空格;11位应该是空格;12位应该是空格;", ""},
        {"|a" + With(kBase100, 9, "19x9"), "|aCN", "11位应该是数字;", ""},
        // The first subfield is tested whatever its code; an empty one is not.
        {"|b" + With(kBase100, 8, "1"), "|aCN", "08位应为字母;", ""},
        {"|a|b" + kBase100, "|aCN|b11000", "", "|b子字段应该是6位数字;"},
        {"|a" + kBase100.left(10), "|aCN", "10位应该是数字;11位应该是数字;12位应该是数字;", ""},
        {"|a" + kBase100, "|aCN|b11000a", "", "|b子字段应该是6位数字;"},
        {"|a" + kBase100, "|aCN|b1100001", "", "|b子字段应该是6位数字;"},
        {"|a" + kBase100, "|aCN|b11000|b12000|b110000", "", "|b子字段应该是6位数字;"},
    };
    for (const auto& c : cases) {
        colfield r = CnmarcRecord(c.f100, c.f102);
        // The fill character "|" would start a subfield in display content.
        for (int i = 1; i <= r.Item(2).subfields->count(); ++i)
            r.Item(2).subfields->Item(i).subcontent.replace(u'#', u'|');
        QStringList warnings = EmptyList(r);
        const bool passed = CheckCnmarc100And102(r, "cnmarc", warnings);
        EXPECT_EQ(passed, c.expected100.isEmpty() && c.expected102.isEmpty()) << c.f100.toStdString();
        EXPECT_EQ(warnings[1].toStdString(), c.expected100.toStdString()) << c.f100.toStdString();
        EXPECT_EQ(warnings[2].toStdString(), c.expected102.toStdString()) << c.f102.toStdString();
        // Entries 1 and 2 belong to the 100 and 102; the remaining five of the seven must stay
        // empty.
        EXPECT_EQ(warnings[0] + warnings[3] + warnings[4] + warnings[5] + warnings[6], QString());
    }
}

// The 106 value is compared as a whole, so "h" is reported and "hh" is not. Position /08 of the
// 121 counts from 0 within the subfield data: "a a  a  a" has its last "a" there and fails, while
// "a a  a  c" passes.
TEST(CheckMapCodedFields, FormOfItemAndScale) {
    struct {
        QString f106;
        QString f121;
        QString expected106;
        QString expected121;
    } cases[] = {
        {"|ad", "|aa a  a  c", "", ""},
        {"|ah", "|aa a  a  c", "不应为h;", ""},
        {"|ahh", "|aa a  a  c", "", ""},
        {"|ad", "|aa a  a  a", "", "|a/08位应为c;"},
        {"|ad", "|aabc", "", "|a/08位应为c;"},        // /08 past the end matches nothing
        {"|ad", "|bxyz|aa a  a  c", "", ""},           // the first $a, not the first subfield
        {"|ah", "|bxyz", "不应为h;", ""},               // no $a: not tested
    };
    for (const auto& c : cases) {
        const colfield r = CnmarcRecord("|a" + kBase100, "|aCN", c.f106, c.f121);
        QStringList warnings = EmptyList(r);
        EXPECT_EQ(CheckMapCodedFields(-1, r, "cnmarc", warnings),
                  c.expected106.isEmpty() && c.expected121.isEmpty());
        EXPECT_EQ(warnings[3], c.expected106) << c.f106.toStdString();
        EXPECT_EQ(warnings[4], c.expected121) << c.f121.toStdString();
    }
}

// 000 245 920 920: the 920s own entries 2 and 3.
colfield HoldingsRecord(const QString& first920, const QString& second920) {
    colfield r;
    r.marctype = "usmarc";
    r.append("000", "", "nam a", "usmarc", "nothing");
    r.append("245", "10", "|aTitle", "usmarc", "nothing");
    r.append("920", "  ", first920, "usmarc", "nothing");
    r.append("920", "  ", second920, "usmarc", "nothing");
    return r;
}

// Codes such as "SS01" and "F44010" pass although they contain letters. Otherwise each of the
// first six characters must be a digit, so a sign, point, blank or exponent fails even where a
// number parser would accept the text, and an empty $a fails too.
TEST(CheckHoldingsCode, LibraryCodesMustBeDigits) {
    const QString bad = QStringLiteral("|a子字段的前6位应为数字;");
    struct {
        QString library;
        // When true, a $a that differs from the library code is passed over: with library "100010"
        // the value "ABCDEF" gives no message. With library "ABC123" the equal $a is tested and
        // fails on its letters, while "XYZ" in the second 920 is ignored.
        bool newRecord;
        QString first920;
        QString second920;
        // Each bad $a adds its own message, so "|aABCDEF|a1E5" expects the text twice in one
        // entry. A $b is not looked at.
        QString expected1;
        QString expected2;
    } cases[] = {
        {"100010", false, "|a100010|z4", "|a200020", "", ""},
        {"100010", false, "|aSS01", "|aF44010", "", ""},
        {"100010", false, "|aABCDEF", "|a100010", bad, ""},
        {"100010", false, "|a12345678", "|a123", "", ""},       // first six only; shorter is all of it
        // Texts that read as numbers are still no library codes.
        {"100010", false, "|a1E5", "|a-1234", bad, bad},
        {"100010", false, "|a 12.3", "|a123456X", bad, ""},
        {"100010", false, "|a", "|a+12345", bad, bad},
        {"100010", false, "|aABCDEF|a1E5", "|bABCDEF", bad + bad, ""},
        // A new record has only its own library's $a tested.
        {"100010", true, "|aABCDEF", "|a1E5", "", ""},
        {"ABC123", true, "|aABC123", "|aXYZ", bad, ""},
        {"SS01", true, "|aSS01", "|a100010", "", ""},
        // No library code: nothing tested.
        {"", false, "|aABCDEF", "|a1E5", "", ""},
        {"   ", false, "|aABCDEF", "|a1E5", "", ""},
    };
    for (const auto& c : cases) {
        // The library code is not an argument of the check, so it has to be in the settings before
        // the call. Each row overwrites the value left by the row before it.
        SaveSetting(kAppMain, "institution", "name", c.library);
        const colfield r = HoldingsRecord(c.first920, c.second920);
        QStringList errors = EmptyList(r);
        EXPECT_EQ(CheckHoldingsCode(c.newRecord, r, "usmarc", errors),
                  c.expected1.isEmpty() && c.expected2.isEmpty())
            << c.first920.toStdString() << " " << c.second920.toStdString();
        EXPECT_EQ(errors[2], c.expected1) << c.first920.toStdString();
        EXPECT_EQ(errors[3], c.expected2) << c.second920.toStdString();
        EXPECT_EQ(errors[0] + errors[1] + errors[4], QString());
    }
}

}  // namespace
