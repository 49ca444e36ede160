// The built-in field rule tables, the subfield-code check and the repeat
// limit, run on small records the way the record validator runs them.
#include "validation/rule_tables.h"
#include "validation_fixture.h"

#include "platform/rule_tree.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

namespace {

// Position 33 is the character the union-record test varies, and the full length of 40 is what the
// length test breaks by chopping one character.
const char* k008 = "200101s2001    xxu           000 0 eng d";  // 40 characters, 008/33 "0"

// A clean new MARC 21 Western book at full level; fields 1-7.
colfield WesternBook() {
    // Tests address these fields by position. Item() counts from 1 while the message lists count
    // from 0, so the 245 is Item(4) but lists[3], and the 300 is Item(6) but lists[5]. Inserting
    // or reordering a field here shifts those numbers throughout the tests below.
    return MakeRecord("usmarc", {{"000", "", "nam  a"},
                                 {"008", "", k008},
                                 {"040", "  ", "|aDLC"},
                                 {"245", "10", "|aTitle"},
                                 {"260", "  ", "|aPlace"},
                                 {"300", "  ", "|a200 p.|c24 cm"},
                                 {"650", " 0", "|aSubject"}});
}

// Result of one table run. The lists hold one entry per field in record order, then a last entry,
// at index record.count(), for messages about the record as a whole, such as a missing field.
struct Outcome {
    bool passed;
    QStringList lists;
};

// Runs the table check with fresh, empty lists, so messages from an earlier run cannot leak in.
// The record is taken by reference because the check may rewrite indicators in it; a caller that
// reuses a record sees those changes. The format comes from the record's own marctype, which must
// therefore be set.
Outcome RunTable(colfield& record, int language, int material, int subtype, const char* level, bool newRecord) {
    QStringList lists = EmptyLists(record);
    const bool passed = CheckRuleTable(record, language, material, subtype, QString::fromUtf8(level), newRecord, lists,
                                       record.marctype);
    return {passed, lists};
}

TEST(RuleTable, CleanRecordPassesAndUncheckedKindsAreLeftAlone) {
    colfield book = WesternBook();
    Outcome o = RunTable(book, 1, 0, -1, "X", true);
    EXPECT_TRUE(o.passed) << o.lists.join(QLatin1Char('/')).toStdString();

    // Undetermined language and materials outside book, serial and integrating
    // resource get no check, even from a record that lacks everything.
    colfield empty = MakeRecord("usmarc", {{"000", "", "nam  a"}});
    // Spelling out the first pair gives the braced list its element type, and the others convert
    // to it. The record holds nothing but a 000, so if one of these combinations were checked,
    // missing-field messages would appear.
    for (auto [language, material] : {std::pair{4, 0}, {1, 2}, {1, 3}, {0, 9}, {1, 10}, {0, 4}}) {
        Outcome e = RunTable(empty, language, material, -1, "X", true);
        EXPECT_TRUE(e.passed) << language << "/" << material;
        EXPECT_EQ(e.lists.join(QString()), QString());
    }
}

TEST(RuleTable, CnmarcFullBookAndSerialMaterialEdits) {
    auto chinese = [] {
        return MakeRecord("cnmarc", {{"000", "", "nam  0"},
                                     {"100", "  ", "|a20010101d2001    em y0chiy0110    ea"},
                                     {"101", "0 ", "|achi"},
                                     {"110", "  ", "|ashort"},
                                     {"200", "1 ", "|aTitle"},
                                     {"210", "  ", "|aPlace|cPublisher"},
                                     {"215", "  ", "|a200|d24cm"}});
    };
    // Seven fields, so lists[7] is the record entry. The record has neither 105 nor 801, and both
    // tags are joined in one message. The 801 is demanded here because newRecord is true; the
    // serial runs below pass false.
    colfield book = chinese();
    Outcome o = RunTable(book, 0, 0, -1, "X", true);
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.lists[book.count()], QStringLiteral("必备字段：105,801不存在;"));
    EXPECT_EQ(o.lists[5], QStringLiteral("必备子字段|d不存在;"));  // the 210
    EXPECT_EQ(o.lists[3], QString());                            // 110 entry removed for books: not tested

    colfield serial = chinese();
    // Item(4) is the 110, whose $a is still "short" from the shared record. The new text goes into
    // the parsed subfield, not into the field's content string.
    serial.Item(4).subfields->Item(1).subcontent = QStringLiteral("a1234567890");  // 11 characters
    o = RunTable(serial, 0, 1, -1, "X", false);
    EXPECT_EQ(o.lists[serial.count()], QString());  // 105 not wanted; 801 only for new records
    EXPECT_EQ(o.lists[5], QString());               // no $d rule for serials
    // Removing the 110 leaves six fields. RunTable sizes new lists from the shortened record, so
    // the record entry is now lists[6], which count() follows.
    serial.Delete(4);
    o = RunTable(serial, 0, 1, -1, "X", false);
    EXPECT_EQ(o.lists[serial.count()], QStringLiteral("必备字段：110不存在;"));
}

TEST(RuleTable, MandatoryFieldsAndSubfieldsByTable) {
    // Each row starts from the clean Western book, drops the 260, the 300 or neither, and names
    // the message expected in the record entry and on the 245. A missing field is reported in the
    // record entry because it has no entry of its own.
    struct Case {
        int language, material, subtype;
        const char* level;
        bool drop260, drop300;
        // Several record-level messages are concatenated in one entry. The brief Russian row gets
        // two: the missing 264 or 260, then the missing classification number, since the book has
        // no 093, 094 or 095.
        const char* recordEntry;
        const char* entry245;
        const char* entry300;
    } cases[] = {
        // full Western: 264 or 260 required; a book's 300 needs $c
        {1, 0, -1, "X", true, false, "必备字段：264或260不存在;", "", ""},
        // brief Western: neither 264/260 nor 008 is required
        {1, 0, -1, "J", true, false, "", "", ""},
        // brief Russian: 264 or 260 required, and a classification number
        {3, 0, -1, "J", true, false, "必备字段：264或260不存在;缺少分类号093、094或095;", "", ""},
        // brief Western electronic serial: no 300 rule, 245 $h required
        {1, 1, 2, "J", false, true, "", "必备子字段|h不存在;", ""},
        // the same record in the data check (subtype -1): 300 missing, no $h rule
        {1, 1, -1, "J", false, true, "必备字段：300不存在;", "", ""},
    };
    for (const Case& c : cases) {
        colfield r = WesternBook();
        // The later field goes first: deleting Item(5) before Item(6) would move the 300 to
        // position 5. Both lie after the 245, so lists[3] still belongs to it.
        if (c.drop300) r.Delete(6);
        if (c.drop260) r.Delete(5);
        Outcome o = RunTable(r, c.language, c.material, c.subtype, c.level, true);
        const QString label = QStringLiteral("%1/%2/%3/%4").arg(c.language).arg(c.material).arg(c.subtype).arg(c.level);
        EXPECT_EQ(o.lists[r.count()], QString::fromUtf8(c.recordEntry)) << label.toStdString();
        EXPECT_EQ(o.lists[3], QString::fromUtf8(c.entry245)) << label.toStdString();
        // The return value must agree with the messages: true exactly when every entry is empty.
        EXPECT_EQ(o.passed, o.lists.join(QString()).isEmpty());
    }
    colfield noC = WesternBook();
    // The second subfield of the 300 is its $c. The field itself stays, so the message lands on
    // the field's entry, lists[5], and not on the record entry.
    noC.Item(6).subfields->Delete(2, true);
    EXPECT_EQ(RunTable(noC, 1, 0, -1, "X", true).lists[5], QStringLiteral("必备子字段|c不存在;"));
}

TEST(RuleTable, IndicatorsAreCorrectedOrReported) {
    struct Case {
        const char* tag;
        const char* indicators;
        const char* content;
        // Indicators expected in the record after the run. A wrong value is either overwritten
        // without a message, as 040 "12" becomes two blanks, or kept and reported, as 245 "20"
        // stays "20".
        const char* after;
        const char* message;
    } cases[] = {
        {"245", "20", "|aTitle", "20", "指示符1取值错误;"},
        {"245", "1a", "|aTitle", "1a", "指示符2取值错误;"},
        {"040", "12", "|aDLC", "  ", ""},                  // "U": silently blank
        {"656", "  ", "|aTerm", " 7", ""},                  // one-character rule: replaced
        {"650", " 0", "|aSubject", " 0", ""},              // blank allowed by " 012"
        {"655", "10", "|aGenre", "10", "指示符1取值错误;"},  // " 0" lists blank and 0
    };
    for (const Case& c : cases) {
        colfield r = WesternBook();
        // Runs from the end because Delete moves later fields down; a forward loop would skip the
        // field after a deleted one. Removing the book's own copy keeps a repeated-field message
        // from mixing with the indicator message.
        for (int i = r.count(); i >= 1; --i)  // the appended field replaces one of its tag
            if (r.Item(i).id == QLatin1String(c.tag)) r.Delete(i);
        // The lambda returns the field by value, so it outlives the one-field record it is built
        // in. Being appended, the tested field is last whatever its tag: Item(count()) and
        // lists[count() - 1].
        r.append_field([&] {
            colfield one = MakeRecord("usmarc", {{c.tag, c.indicators, c.content}});
            return one.Item(1);
        }());
        Outcome o = RunTable(r, 1, 0, -1, "X", true);
        EXPECT_EQ(r.Item(r.count()).indicator, QString::fromUtf8(c.after)) << c.tag << c.indicators;
        EXPECT_EQ(o.lists[r.count() - 1], QString::fromUtf8(c.message)) << c.tag << c.indicators;
    }
}

TEST(RuleTable, LengthsRepetitionAndBlankData) {
    colfield r = WesternBook();
    r.Item(2).content.chop(1);                                             // 008 of 39 characters
    // With the original "Title" the 245 ends up with three filled $a and one blank one. The second
    // and third filled ones each add a message, which gives the doubled text expected in lists[3].
    r.Item(4).subfields->append(QStringLiteral("|a"), QStringLiteral("Again"));
    r.Item(4).subfields->append(QStringLiteral("|a"), QStringLiteral("   "));  // blank: not counted
    r.Item(4).subfields->append(QStringLiteral("|a"), QStringLiteral("Third"));
    // This becomes Item(8). It collects two messages in lists[7]: the 245 is repeated, and its $b
    // does not make up for the missing $a. The first 245 is not blamed for the repeat.
    r.append_field(MakeRecord("usmarc", {{"245", "00", "|bOnly b"}}).Item(1));
    r.append_field(MakeRecord("usmarc", {{"920", " 1", "|a100010"}}).Item(1));
    // Item(10) has blanks in both subfields. It gets no message, and its indicators "99" must come
    // through unchanged, unlike those of a filled field that the check may correct.
    r.append_field(MakeRecord("usmarc", {{"920", "99", "|a  |z "}}).Item(1));  // no data: passed over
    Outcome o = RunTable(r, 1, 0, -1, "X", true);
    EXPECT_EQ(o.lists[1], QStringLiteral("字段长度(40)不正确;"));
    EXPECT_EQ(o.lists[3], QStringLiteral("子字段|a不可重复;子字段|a不可重复;"));
    EXPECT_EQ(o.lists[7], QStringLiteral("字段不可重复;必备子字段|a不存在;"));
    EXPECT_EQ(o.lists[8], QStringLiteral("必备子字段|z不存在;"));
    EXPECT_EQ(o.lists[9], QString());
    EXPECT_EQ(r.Item(10).indicator, QStringLiteral("99"));

    // The brief Western table has no 008 entry.
    colfield brief = WesternBook();
    brief.Item(2).content.chop(1);
    EXPECT_EQ(RunTable(brief, 1, 0, -1, "J", true).lists[1], QString());

    // The 801 is the fifth field, hence lists[4]. Its $a "CNN" has 3 characters where the rule
    // wants 2, so the material 0 run reports it and the unchecked material 6 run does not.
    colfield cn = MakeRecord("cnmarc", {{"000", "", "nam  0"}, {"200", "1 ", "|aT"}, {"210", "  ", "|aP|cQ"},
                                        {"215", "  ", "|a1"}, {"801", " 0", "|aCNN|bLib"}});
    EXPECT_EQ(RunTable(cn, 0, 6, -1, "J", true).lists.join(QString()), QString());  // material 6: unchecked
    EXPECT_EQ(RunTable(cn, 0, 0, -1, "J", true).lists[4], QStringLiteral("子字段|a长度(2)不正确;"));
}

TEST(RuleTable, UnionRecordsNeedClassificationAndSubjects) {
    auto western = [](const char* controlNumber, const char* f008) {
        colfield r = WesternBook();
        // The 650 is deleted and the 008 replaced while the book's original positions still hold.
        // Adding the 001 afterwards moves the 008 and the fields behind it up by one.
        r.Delete(7);  // no 650
        r.Item(2).content = QString::fromUtf8(f008);
        r.add(MakeRecord("usmarc", {{"001", "", controlNumber}}).Item(1), 1);
        return r;
    };
    const QString both = QStringLiteral("缺少分类号093、094、095或096;缺少主题字段6XX;");
    // The extra check depends on the control number and on newRecord: "VSK " followed by a number
    // triggers it for an existing record, while "VSKB" or a new record does not. For a book, "1"
    // at 008/33, fiction in MARC 21, lifts the subject requirement but not the classification one.
    struct Case {
        const char* controlNumber;
        const char* f008;
        int material;
        bool newRecord;
        QString expected;
    } cases[] = {
        {"VSK 0000001", k008, 0, false, both},
        {"VSK 0000001", "200101s2001    xxu           000 1 eng d", 0, false, QStringLiteral("缺少分类号093、094、095或096;")},
        {"VSK 0000001", "200101s2001    xxu           000 1 eng d", 1, false, both},  // not a book: subjects always
        {"VSKB0000001", k008, 0, false, QString()},
        {"VSK 0000001", k008, 0, true, QString()},
    };
    for (const Case& c : cases) {
        colfield r = western(c.controlNumber, c.f008);
        // With the 001 added, Item(6) is the 260 rather than the 300. The serial row gives it a
        // $b.
        if (c.material == 1) r.Item(6).subfields->append(QStringLiteral("|b"), QStringLiteral("Pub"));
        Outcome o = RunTable(r, 1, c.material, -1, "X", c.newRecord);
        EXPECT_EQ(o.lists[r.count()], c.expected) << c.controlNumber << " " << c.f008 << " " << c.material;
    }
}

TEST(RuleTable, CnmarcUnionRecordUsesTheRuleTreeTags) {
    const QString fmt = QStringLiteral("cnmarc");
    // These three tags get a section in the rule tree. The 692 in the record below gets none, so
    // it cannot serve as a classification field although it lies within 675-696.
    for (const char* tag : {"600", "606", "690"})
        SaveSetting(AppState().str_appname, RuleSection(fmt, QString::fromLatin1(tag)), QStringLiteral("field"), QStringLiteral("x"));
    // The update value marks 606 as defined by the user, and such a tag does not satisfy the
    // subject requirement. The record has a filled 606 and is still reported as lacking 600-610.
    SaveSetting(AppState().str_appname, RuleSection(fmt, QStringLiteral("606")), QStringLiteral("update"), QStringLiteral("True"));
    colfield r = MakeRecord("cnmarc", {{"000", "", "nam  0"}, {"001", "", "VSK 0000001"},
                                       {"100", "  ", "|a20010101d2001    em y0chiy0110    ea"},
                                       {"101", "0 ", "|achi"}, {"105", "  ", "|ay   z   000yy"},
                                       {"200", "1 ", "|aT"}, {"210", "  ", "|aP|cQ|d2001"}, {"215", "  ", "|a1|d2"},
                                       {"606", "0 ", "|aUser-defined tag"}, {"690", "  ", "|aI247"},
                                       {"692", "  ", "|aNot in the tree"}});
    Outcome o = RunTable(r, 0, 0, -1, "X", false);
    EXPECT_EQ(o.lists[r.count()], QStringLiteral("缺少主题字段600-610;"));
    // The 690 was the one field accepted as classification. Without it both messages appear,
    // although the 692 is still there.
    r.Delete(10);  // the 690
    o = RunTable(r, 0, 0, -1, "X", false);
    EXPECT_EQ(o.lists[r.count()], QStringLiteral("缺少分类号675-696;缺少主题字段600-610;"));
}

TEST(SubfieldCodes, AllowedCharactersByLanguage) {
    const QString fmt = QStringLiteral("usmarc");
    // Must be stored before the check runs. It makes 590 a user-added definition, so the capital A
    // that language 1 refuses in a 245 passes in a 590.
    SaveSetting(AppState().str_appname, RuleSection(fmt, QStringLiteral("590")), QStringLiteral("update"), QStringLiteral("True"));
    struct Case {
        int language;
        const char* tag;
        const char* content;
        // Allowed codes differ by language: with 0, A and B pass but C does not; with 1, A is
        // already refused while the digit 9 passes; with 3, both A and C pass.
        const char* expected;
    } cases[] = {
        {0, "245", "|aT|AX|BY", ""},
        {0, "245", "|aT|CX", "子字段名|C不正确;"},
        {2, "245", "|aT|é1", "子字段名|é不正确;"},
        {1, "245", "|aT|AX|9Z", "子字段名|A不正确;"},
        {3, "245", "|aT|AX|CZ", ""},
        {1, "590", "|aT|AX", ""},   // user-added definition
        {1, "245", "|A ", ""},      // no data: passed over
    };
    for (const Case& c : cases) {
        // The two blank indicators matter: MakeRecord parses subfields for a field with indicators
        // and treats one with an empty indicator string as a control field. The tested field is
        // second, so its messages are in lists[1].
        colfield r = MakeRecord(fmt, {{"000", "", "nam  a"}, {c.tag, "  ", c.content}});
        QStringList lists = EmptyLists(r);
        const bool passed = CheckSubfieldCodes(r, c.language, lists, fmt);
        EXPECT_EQ(lists[1], QString::fromUtf8(c.expected)) << c.language << " " << c.content;
        EXPECT_EQ(passed, lists[1].isEmpty());
    }
}

// The data check lets the authority lookup's marks ("|=", "|?") pass in the
// fields the lookup links (rule value guifan_attr, authority_name or
// authority_title), in both formats; anywhere else they are codes outside
// the allowed characters, and other codes of a linked heading are still
// reported.
TEST(SubfieldCodes, AuthorityLinkMarksPassInTheFieldsTheLookupLinks) {
    const QString app = AppState().str_appname;
    // Three different value names are stored, one per tag, and each alone is enough to make its
    // field a linked one. The 200 and 245 rows get no such value, so the same marks are reported
    // there.
    SaveSetting(app, RuleSection("cnmarc", "701"), QStringLiteral("guifan_attr"), QStringLiteral("name"));
    SaveSetting(app, RuleSection("cnmarc", "730"), QStringLiteral("authority_title"), QStringLiteral("230"));
    SaveSetting(app, RuleSection("usmarc", "100"), QStringLiteral("authority_name"), QStringLiteral("100"));
    struct Case {
        const char* marc;
        int language;
        const char* tag;
        const char* content;
        // A tolerated mark does not hide other faults: in "|a罗贯中|C1|?" the "?" passes and the C is
        // still named.
        const char* expected;
    } cases[] = {
        {"cnmarc", 0, "701", "|a罗贯中|4著|=CALA01200000003", ""},
        {"cnmarc", 2, "701", "|a罗贯中|?", ""},
        {"cnmarc", 0, "730", "|a题名|=CALA01200000005", ""},
        {"cnmarc", 0, "200", "|a三国演义|=CALA01200000003", "子字段名|=不正确;"},
        {"cnmarc", 0, "701", "|a罗贯中|C1|?", "子字段名|C不正确;"},
        {"usmarc", 1, "100", "|aSmith, John.|=n 00000001|?", ""},
        {"usmarc", 1, "245", "|aA title|?", "子字段名|?不正确;"},
        {"usmarc", 1, "100", "|aSmith|=n 1|Bx", "子字段名|B不正确;"},
    };
    for (const Case& c : cases) {
        colfield r = MakeRecord(c.marc, {{"000", "", "nam  a"}, {c.tag, "  ", c.content}});
        QStringList lists = EmptyLists(r);
        const bool passed = CheckSubfieldCodes(r, c.language, lists, QString::fromLatin1(c.marc));
        EXPECT_EQ(lists[1], QString::fromUtf8(c.expected)) << c.marc << " " << c.content;
        EXPECT_EQ(passed, lists[1].isEmpty());
    }
}

TEST(RepeatLimit, ThirdFilledFieldOnward) {
    // The filled 690s are A, B, C and D at Items 2, 4, 6 and 7. The blank one at Item 3 is not
    // counted, and the 200 in between does not restart the count.
    colfield r = MakeRecord("cnmarc", {{"000", "", "nam  0"}, {"690", "  ", "|aA"}, {"690", "  ", "|a  "},
                                       {"690", "  ", "|aB"}, {"200", "1 ", "|aT"}, {"690", "  ", "|aC"},
                                       {"690", "  ", "|aD"}});
    QStringList lists = EmptyLists(r);
    // The return value is the number of filled fields, 4, not the number of messages. C is the
    // third and D the fourth, so the two messages fall at indexes 5 and 6.
    EXPECT_EQ(CheckRepeatLimit(r, QStringLiteral("690"), lists), 4);
    EXPECT_EQ(lists, QStringList({"", "", "", "", "", "只能重复2次;", "只能重复2次;", ""}));
    QStringList none = EmptyLists(r);
    // Below the limit the count is still returned, and the lists stay untouched.
    EXPECT_EQ(CheckRepeatLimit(r, QStringLiteral("200"), none), 1);
    EXPECT_EQ(none.join(QString()), QString());
}

}  // namespace
