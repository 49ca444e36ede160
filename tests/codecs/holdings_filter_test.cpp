/*
 * Checks which 920 holdings fields are dropped from a record and how a whole record is converted
 * from one character set to another. The filter tests save settings, load them with
 * HoldingsFilterFromSettings and apply the result to a record in memory. The conversion tests pass
 * ISO 2709 bytes through ConvertRecordCharset, then parse the output again or look at the result
 * object and the scripted prompts. Settings have to be saved before the filter is loaded from
 * them.
 */
#include "config/record_settings.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/holdings_filter.h"
#include "records_helper.h"

#include <gtest/gtest.h>

namespace {

// Returns the contents of the 920 fields in record order. Items count from 1, so the loop includes
// count() itself.
QStringList Codes920(const colfield& r) {
    QStringList out;
    for (int i = 1; i <= r.count(); ++i)
        if (r.Item(i).id == "920") out << r.Item(i).content;
    return out;
}

// The four 920 fields are the own six-character code, another six-character code, a four-character
// code and a field without subfield a. The 921 and 922 between them show whether a removal
// disturbs the neighbours.
colfield Holdings() {
    return MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                 {"001", "", "1"},
                                 {"920", "  ", "|aOWN001|b2"},
                                 {"921", "  ", "|aBETWEEN"},
                                 {"920", "  ", "|aOTH002|b5"},
                                 {"922", "  ", "|aAFTER"},
                                 {"920", "  ", "|aSHRT|b1"},
                                 {"920", "  ", "|bno code"}});
}

// Of the values tried, only the exact spelling "True" turns removal on; "true", "false" and an
// unset value leave all four holdings in place.
TEST(RemoveForeign920Fields, KeepsOwnShortAndMissingCodesOnlyWhenSwitchedOn) {
    SaveSetting(kAppMain, "institution", "name", "OWN001");
    const struct {
        const char* del920;  // nullptr: unset
        QStringList kept;
    } cases[] = {
        {"True", {"|aOWN001|b2", "|aSHRT|b1", "|bno code"}},
        {"true", {"|aOWN001|b2", "|aOTH002|b5", "|aSHRT|b1", "|bno code"}},
        {"false", {"|aOWN001|b2", "|aOTH002|b5", "|aSHRT|b1", "|bno code"}},
        {nullptr, {"|aOWN001|b2", "|aOTH002|b5", "|aSHRT|b1", "|bno code"}},
    };
    for (const auto& c : cases) {
        if (c.del920) SaveSetting(kAppMy, "treat920", "del920", c.del920);
        else DeleteSetting(kAppMy, "treat920", "del920");
        // Each case needs a new record, because RemoveForeign920Fields changes the one it is
        // given.
        colfield r = Holdings();
        RemoveForeign920Fields(r, "cnmarc", HoldingsFilterFromSettings());
        EXPECT_EQ(Codes920(r), c.kept) << (c.del920 ? c.del920 : "unset");
        // The fields between the holdings stay, in order.
        QStringList tags;
        for (int i = 1; i <= r.count(); ++i) tags << r.Item(i).id;
        // Eight fields go in; dropping OTH002 leaves seven, with 921 and 922 side by side.
        EXPECT_EQ(tags.join(u' '), c.kept.size() == 3 ? "000 001 920 921 922 920 920"
                                                       : "000 001 920 921 920 922 920 920");
    }
}

// The first half saves no institution name and expects none to be left from the test above, which
// stores OWN001. Both OWN001 and OTH002 then count as foreign.
TEST(RemoveForeign920Fields, WithoutOwnCodeEverySixCharacterCodeGoes) {
    SaveSetting(kAppMy, "treat920", "del920", "True");
    colfield r = Holdings();
    RemoveForeign920Fields(r, "cnmarc", HoldingsFilterFromSettings());
    EXPECT_EQ(Codes920(r), (QStringList{"|aSHRT|b1", "|bno code"}));
    // Letter case counts in the comparison.
    SaveSetting(kAppMain, "institution", "name", "own001");
    colfield s = Holdings();
    RemoveForeign920Fields(s, "cnmarc", HoldingsFilterFromSettings());
    EXPECT_EQ(Codes920(s), (QStringList{"|aSHRT|b1", "|bno code"}));
}

TEST(ConvertRecordCharset, MarksUnicodeTargetsFiltersAndReencodes) {
    SaveSetting(kAppMy, "treat920", "del920", "True");
    SaveSetting(kAppMain, "institution", "name", "OWN001");
    const struct {
        const char* type;
        char leader09;
        const char* target;
        QChar expected09;
    } cases[] = {
        {"usmarc", ' ', "ucs-2", u'a'}, {"usmarc", ' ', "unicode", u'a'}, {"usmarc", ' ', "utf-8", u'a'},
        {"usmarc", ' ', "GBK", u' '},   {"usmarc", ' ', "2052", u' '},    {"usmarc", ' ', "default", u' '},
        {"usmarc", ' ', "gbk", u' '},   {"cnmarc", ' ', "ucs-2", u' '},
        // Never "a" over bytes that are not Unicode.
        {"usmarc", 'a', "GBK", u' '},   {"usmarc", 'a', "2052", u' '},    {"usmarc", 'a', "ucs-2", u'a'},
    };
    for (const auto& c : cases) {
        // The source: GBK, leader/09 as given.
        colfield r = MakeRecord(c.type, {{"000", "", QStringLiteral("nam %1  ").arg(QChar(c.leader09))},
                                        {"245", "10", "|aTitle 中文"},
                                        {"920", "  ", "|aOTH002"}});
        // These bytes still hold the foreign 920, so its absence after the conversion shows that
        // ConvertRecordCharset applied the filter.
        const QByteArray gbk = WriteIso2709Record("GBK", c.type, r);
        ConvertRecordResult res;
        const QByteArray out = ConvertRecordCharset(c.type, "GBK", c.target, gbk, HoldingsFilterFromSettings(), &res);
        ASSERT_TRUE(res.ok) << c.target << res.errorText.toStdString();
        const colfield back = ParseIso2709Record(c.target, c.type, 0, out);
        // The content of field 000 starts at leader/05, so index 4 is leader/09.
        EXPECT_EQ(back.Item(1).content.at(4), c.expected09) << c.type << " " << c.target;
        EXPECT_EQ(back.count(), 2) << c.target;  // the foreign 920 is gone
        EXPECT_EQ(back.Item(2).content, "|aTitle 中文") << c.target;
    }
    // A USMARC record with a blank leader/09 read as "utf-8" is MARC-8; once
    // marked, it reads back as UTF-8.
    const QByteArray marc8 = QByteArray("00052nam  2200037   4500245001100000\x1e" "10\x1f" "aCaf\xE2" "e\x1e\x1d");
    ConvertRecordResult res;
    const QByteArray utf8 = ConvertRecordCharset("usmarc", "utf-8", "utf-8", marc8, HoldingsFilterFromSettings(), &res);
    ASSERT_TRUE(res.ok) << res.errorText.toStdString();
    EXPECT_EQ(res.read.charset, "MARC-8");
    Iso2709ReadResult rr;
    EXPECT_EQ(ParseIso2709Record("utf-8", "usmarc", 0, utf8, &rr).Item(2).content, QStringLiteral("|aCafé"));
    EXPECT_EQ(rr.charset, "utf-8");
}

// A record that did not read whole is never written as something else: a
// read that failed after the leader (not a leader-only record), one whose
// fields run past the data, one with bytes the source cannot decode --
// each refused with the reason, naming the charset it was read in.
TEST(ConvertRecordCharset, ARecordThatDidNotReadWholeIsRefused) {
    // Builds a record whose leader agrees with its parts, so only the directory or data passed in
    // can be wrong. A 12-byte directory gives base 24 + 12 + 1 = 37, and 10 bytes of data give a
    // length of 37 + 10 + 1 = 48. Leader/09 is "a", which keeps a "utf-8" read from being taken as
    // MARC-8.
    auto record = [](const QByteArray& directory, const QByteArray& data) {
        const int base = 24 + directory.size() + 1;
        return QByteArray::number(base + data.size() + 1).rightJustified(5, '0') + "nam a22" +
               QByteArray::number(base).rightJustified(5, '0') + "   4500" + directory + "\x1e" + data + "\x1d";
    };
    // A directory entry is a tag of 3 characters, a length of 4 and a start of 5. "24500x900000"
    // has the length "00x9", and "245009900000" claims 99 bytes where the data has 10.
    // "245001000000" fits its 10 bytes exactly, so there only the byte 0xFF is at fault.
    const struct {
        const char* what;
        const char* source;
        QByteArray bytes;
        QString said;  // the refusal, after the reader's own messages
    } cases[] = {
        {"a length that is no number", "utf-8", record("24500x900000", "10\x1f" "aTitle\x1e"), {}},
        {"a field past the data", "utf-8", record("245009900000", "10\x1f" "aTitle\x1e"),
         QStringLiteral("记录已损坏（字段 245 超出记录数据），不能导出。")},
        {"bytes UTF-8 does not define", "utf-8", record("245001000000", "10\x1f" "aT\xFF" "tle\x1e"),
         QStringLiteral("记录的字段 245 不能以utf-8编码读出，不能导出。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, since the checks below look at the first and last message of
        // that case alone.
        ScopedScriptedPrompts prompts;
        ConvertRecordResult res;
        EXPECT_TRUE(ConvertRecordCharset("usmarc", c.source, "utf-8", c.bytes, {}, &res).isEmpty());
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.readFailed());
        if (c.said.isEmpty()) {
            EXPECT_EQ(res.read.status, Iso2709ReadResult::Failed);
            EXPECT_EQ(prompts.messages().value(0), QStringLiteral("marc记录出错"));
        } else {
            // The refusal comes last, after whatever the reader said. value() gives an empty
            // string for an index out of range, so a case without messages fails the comparison
            // instead of stopping the program.
            EXPECT_EQ(prompts.messages().value(prompts.messages().size() - 1), c.said)
                << prompts.messages().join('|').toStdString();
        }
    }
}

TEST(ConvertRecordCharset, ARecordWithoutFieldsGivesAnErrorNotACrash) {
    ScopedScriptedPrompts prompts;
    ConvertRecordResult res;
    EXPECT_TRUE(ConvertRecordCharset("usmarc", "GBK", "utf-8", QByteArray("garbage"), {}, &res).isEmpty());
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.read.status, Iso2709ReadResult::Failed);
    EXPECT_EQ(prompts.messages().value(0), QStringLiteral("marc记录出错"));
    // A character the target cannot hold: the writer says which and nothing is returned.
    prompts.clear();
    // Reading this record as UTF-8 succeeds, so the failure comes from the writer: GBK has no Thai
    // letters, and the first one, U+0E20, is the character the message must name.
    colfield r = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"245", "10", "|aภาษา"}});
    const QByteArray utf8 = WriteIso2709Record("utf-8", "usmarc", r);
    EXPECT_TRUE(ConvertRecordCharset("usmarc", "utf-8", "GBK", utf8, {}, &res).isEmpty());
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.write.tag, "245");
    // An assertion rather than an expectation, because the next line indexes the second message
    // directly. The count covers this conversion only, as the earlier messages were cleared.
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages()[1].contains("U+0E20"));
}

}  // namespace
