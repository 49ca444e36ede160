/*
 * Checks how a record keeps its fields in order, splits content into subfields and keeps
 * handed-out fields valid while it changes. The tests mostly build a record through append or
 * insert, change it, and compare a flat text of its tags or subfields with the expected one. A
 * field holds its content text and its subfield list side by side, and a change to the list
 * reaches the text only when contentrefresh is called and its result assigned. The record type
 * decides the ordering, what counts as a control field and which fields embed others. Positions
 * count from 1.
 */
#include "platform/runtime_error.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <random>

namespace {

// Marks the field under test, so that Seq can tell it from others with the same tag. Build gives
// its fields "|a" and their tag, which can't equal this text.
const QString kNew = QStringLiteral("|aNEW");

// Builds a record by appending fields in the given order.  Each entry is
// "tag" or "tag:indicators"; data fields get the content "|a<tag>".
colfield Build(const QString& type, const QStringList& specs) {
    // The fields go in through append, which places them by the ordering rules. The record equals
    // the list only if the list is already in an order that append keeps.
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const QString& spec : specs) {
        // "246:01" splits into tag 246 and indicators "01", and a blank after the colon is kept,
        // as in "246:0 ". Without a colon the field gets two blank indicators, not none, which
        // matters because empty indicators make a control field.
        const QString tag = spec.section(':', 0, 0);
        const QString ind = spec.contains(':') ? spec.section(':', 1) : QStringLiteral("  ");
        // "nothing" says that the content is display text with bars; "org", used further down,
        // says that it has the exchange delimiter. The leader alone gets empty indicators here.
        EXPECT_NE(r.append(tag, tag == "000" ? QString() : ind, "|a" + tag, type, "nothing"), nullptr);
    }
    return r;
}

// The record's tags in order; the field whose content is kNew carries a '*'.
QString Seq(const colfield& r) {
    // The star goes by the content, so with equal tags the text still shows on which side the new
    // field landed: "101 101*" is behind the old one.
    QStringList out;
    for (int i = 1; i <= r.count(); ++i) {
        const field& f = r.Item(i);
        out << f.id + (f.content == kNew ? "*" : "");
    }
    return out.join(' ');
}

// The subfields of a field as "code=data" items.
QStringList Subs(const field& f) {
    QStringList out;
    if (!f.subfields) return {"<none>"};
    for (int i = 1; i <= f.subfields->count(); ++i)
        out << f.subfields->Item(i).subid + "=" + f.subfields->Item(i).subcontent;
    return out;
}

// findex counts only when insert is used, as append takes no position. The type serves for the
// record and for append's own argument, so the two agree in this table.
struct PlaceCase {
    const char* name;
    const char* type;
    QStringList record;
    bool useInsert;
    const char* tag;
    const char* ind;
    int findex;
    const char* expected;
};

// In block order append puts a field at the end of its block and insert at the start: in USMARC a
// second 245 goes behind 260, and an inserted 250 goes before 245. Where whole tags are compared,
// both put it by number and behind its equals. One type can mix the two: in CNMARC 101 goes by
// whole tag, while an inserted 225 goes by block and lands before 200.
TEST(RecordModel, PlacesNewFieldsByTheOrderingRules) {
    const QStringList us = {"000", "001", "008", "100", "245", "260", "300", "650", "700"};
    const QStringList cn = {"000", "001", "005", "010", "100", "101", "102", "200",
                            "210", "215", "330", "606", "701", "801"};
    // Second indicators 1 and 4 leave room on each side and between: in this type 246 fields are
    // ordered by that indicator, so a new one with 3 lands between them and one with 0 before
    // both.
    const QStringList rus = {"245:10", "246:01", "246:04", "250:  "};
    // The same pair without a field behind it, so that a search for the place runs to the end of
    // the record.
    const QStringList rusEnd = {"245:10", "246:01", "246:04"};
    // A blank second indicator sorts before the digits. A new blank one goes behind the blank
    // already there, and a 0 goes between the blank and the 1.
    const QStringList rusBlank = {"245:10", "246:0 ", "246:01"};
    // findex is the number of fields to leave in front: 0 puts the field first, and 4 in a record
    // of five puts it fifth. A value equal to the count, or a negative one, falls back to the
    // ordering rules, so 5 with five fields doesn't simply mean "at the end".
    const PlaceCase cases[] = {
        {"us append 500 after 300", "usmarc", us, false, "500", "  ", 0,
         "000 001 008 100 245 260 300 500* 650 700"},
        {"us second 245 ends the 2xx block", "usmarc", us, false, "245", "10", 0,
         "000 001 008 100 245 260 245* 300 650 700"},
        {"us insert 250 starts the 2xx block", "usmarc", us, true, "250", "  ", -1,
         "000 001 008 100 250* 245 260 300 650 700"},
        {"us append 035 in tag order", "usmarc", us, false, "035", "  ", 0,
         "000 001 008 035* 100 245 260 300 650 700"},
        {"us insert 035 in tag order", "usmarc", us, true, "035", "  ", -1,
         "000 001 008 035* 100 245 260 300 650 700"},
        {"cn second 101 whole-tag", "cnmarc", cn, false, "101", "0 ", 0,
         "000 001 005 010 100 101 101* 102 200 210 215 330 606 701 801"},
        {"cn append 225 after 215", "cnmarc", cn, false, "225", "2 ", 0,
         "000 001 005 010 100 101 102 200 210 215 225* 330 606 701 801"},
        {"cn insert 225 before 200", "cnmarc", cn, true, "225", "2 ", -1,
         "000 001 005 010 100 101 102 225* 200 210 215 330 606 701 801"},
        {"cn insert 101 after the equal tag", "cnmarc", cn, true, "101", "0 ", -1,
         "000 001 005 010 100 101 101* 102 200 210 215 330 606 701 801"},
        {"rus 246 ind2 3 between", "usmarc-rus", rus, true, "246", "13", -1, "245 246 246* 246 250"},
        {"rus 246 ind2 4 after both", "usmarc-rus", rus, true, "246", "14", -1, "245 246 246 246* 250"},
        {"rus 246 ind2 0 before both", "usmarc-rus", rus, true, "246", "10", -1, "245 246* 246 246 250"},
        {"rus 246 ind2 9 at the end", "usmarc-rus", rusEnd, true, "246", "19", -1, "245 246 246 246*"},
        {"rus 246 blank ind2 before digits", "usmarc-rus", rus, true, "246", "1 ", -1, "245 246* 246 246 250"},
        {"rus 246 blank ind2 after blank", "usmarc-rus", rusBlank, true, "246", "1 ", -1, "245 246 246* 246"},
        {"rus 246 digit after blank", "usmarc-rus", rusBlank, true, "246", "10", -1, "245 246 246* 246"},
        {"rus 700 whole-tag after equal", "usmarc-rus", {"650:  ", "700:1 ", "710:2 "}, true, "700", "1 ", -1,
         "650 700 700* 710"},
        {"us 246 has no indicator rule", "usmarc", {"245:10", "246:04", "246:01"}, true, "246", "13", -1,
         "246* 245 246 246"},
        {"findex 0 first", "usmarc", {"000", "001", "008", "100", "245"}, true, "500", "  ", 0,
         "500* 000 001 008 100 245"},
        {"findex 4 fifth", "usmarc", {"000", "001", "008", "100", "245"}, true, "500", "  ", 4,
         "000 001 008 100 500* 245"},
        {"findex 5 by order", "usmarc", {"000", "001", "008", "100", "245"}, true, "500", "  ", 5,
         "000 001 008 100 245 500*"},
        {"findex -7 by order", "usmarc", {"000", "001", "008", "100", "245"}, true, "020", "  ", -7,
         "000 001 008 020* 100 245"},
        {"insert into empty", "usmarc", {}, true, "245", "10", -1, "245*"},
        {"insert into empty with findex 0", "usmarc", {}, true, "245", "10", 0, "245*"},
        {"append into empty", "cnmarc", {}, false, "200", "1 ", 0, "200*"},
        {"append before every field", "usmarc", {"100", "245"}, false, "020", "  ", 0, "020* 100 245"},
        {"append mixed type keeps numeric order", "mckmarc", {"100:  ", "245:  ", "260:  "}, false, "250", "  ",
         0, "100 245 250* 260"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        colfield r = Build(c.type, c.record);
        if (c.useInsert) {
            r.insert(c.tag, c.ind, kNew, c.findex);
        } else {
            // append gives a null pointer when it refuses a field. Stopping here keeps that apart
            // from a field that was accepted but put in the wrong place.
            ASSERT_NE(r.append(c.tag, c.ind, kNew, c.type, "nothing"), nullptr);
        }
        EXPECT_EQ(Seq(r), QString::fromLatin1(c.expected));
    }
}

// A refused tag gives a null pointer and must leave the record as it was. " 12" and "12 " are in
// the list because Qt's number conversion skips blanks around a number and would take them, so
// each character has to be checked.
TEST(RecordModel, AppendRefusesTagsThatAreNotAllDigits) {
    for (const char* tag : {"24a", " 12", "", "a", "12 "}) {
        SCOPED_TRACE(tag);
        colfield r = Build("usmarc", {"000", "001", "245"});
        EXPECT_EQ(r.append(QString::fromLatin1(tag), "10", "|aX", "usmarc", "nothing"), nullptr);
        EXPECT_EQ(Seq(r), "000 001 245");
    }
}

// expectedContent is in display form in both modes: exchange content is turned into text with bars
// when it is stored.
struct ParseCase {
    const char* name;
    const char* type;
    const char* tag;
    const char* ind;
    QString content;
    bool exchange;
    QStringList subs;
    QString expectedContent;
};

TEST(RecordModel, ParsesDisplayAndExchangeContent) {
    const QChar d(0x1F);
    // The first two characters of display content are a code whatever they are, so "ab|cd" gives
    // "ab" and "|c". A lone "x" is too short for a code and gives no entries, while empty content
    // gives the placeholder. A closing bar stays in the display text but starts nothing; a closing
    // delimiter is dropped. In an embedding field only $1 starts a subfield: "|12001 |aTitle|1010
    // |a7-5000" becomes two entries, each holding its inner $a.
    const ParseCase cases[] = {
        {"closing bar starts nothing", "usmarc", "245", "10", "|aTitle|", false, {"|a=Title"}, "|aTitle|"},
        {"bar and code at the end", "usmarc", "245", "10", "|aTitle|b", false, {"|a=Title", "|b="}, "|aTitle|b"},
        {"empty content", "usmarc", "245", "10", "", false, {"="}, ""},
        {"one character", "usmarc", "245", "10", "x", false, {}, "x"},
        {"two empty subfields", "usmarc", "245", "10", "|a|b", false, {"|a=", "|b="}, "|a|b"},
        {"no leading bar", "usmarc", "245", "10", "ab|cd", false, {"ab=", "|c=d"}, "ab|cd"},
        {"display cnmarc 461 embedded", "cnmarc", "461", " 1", "|12001 |aTitle|1010  |a7-5000", false,
         {"|1=2001 |aTitle", "|1=010  |a7-5000"}, "|12001 |aTitle|1010  |a7-5000"},
        {"display cnmarc 604 embedded", "cnmarc", "604", "  ", "|17001 |aName|13001 |aSubj", false,
         {"|1=7001 |aName", "|1=3001 |aSubj"}, "|17001 |aName|13001 |aSubj"},
        {"display usmarc 461 not embedded", "usmarc", "461", " 1", "|12001 |aTitle", false,
         {"|1=2001 ", "|a=Title"}, "|12001 |aTitle"},
        {"display cnmarc 200 not embedded", "cnmarc", "200", "1 ", "|aTitle|eSub", false,
         {"|a=Title", "|e=Sub"}, "|aTitle|eSub"},
        {"exchange two subfields", "usmarc", "245", "10", QString(d) + "aTitle" + d + "bsub", true,
         {"|a=Title", "|b=sub"}, "|aTitle|bsub"},
        {"exchange length 1", "usmarc", "245", "10", QString(d), true, {"="}, ""},
        {"exchange empty", "usmarc", "245", "10", "", true, {"="}, ""},
        {"exchange trailing delimiter", "usmarc", "245", "10", QString(d) + "aX" + d, true, {"|a=X"}, "|aX"},
        {"exchange code only", "usmarc", "245", "10", QString(d) + "a", true, {"|a="}, "|a"},
        {"exchange bar stays in data", "usmarc", "245", "10", QString(d) + "aA|b", true, {"|a=A|b"}, "|aA|b"},
        {"exchange cnmarc 461 one embedded", "cnmarc", "461", " 1", QString(d) + "12001 " + d + "aTitle", true,
         {"|1=2001 |aTitle"}, "|12001 |aTitle"},
        {"exchange cnmarc 461 two embedded", "cnmarc", "461", " 1",
         QString(d) + "12001 " + d + "aT" + d + "1010  " + d + "a7-5", true,
         {"|1=2001 |aT", "|1=010  |a7-5"}, "|12001 |aT|1010  |a7-5"},
        {"exchange usmarc 461 not embedded", "usmarc", "461", " 1", QString(d) + "12001 " + d + "aTitle", true,
         {"|1=2001 ", "|a=Title"}, "|12001 |aTitle"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        colfield r;
        r.marctype = c.type;
        r.submarclen = 1;
        // Needed for the exchange cases, whose content is split at this character. The second
        // record below goes without it, as display text is split at bars.
        r.subseparator = 31;
        field* f = nullptr;
        if (c.exchange) {
            f = r.append(c.tag, c.ind, c.content, c.type, "org");
        } else {
            f = r.append(c.tag, c.ind, c.content, c.type, "nothing");
            // insert parses display content the same way.
            colfield r2;
            r2.marctype = c.type;
            r2.insert(c.tag, c.ind, c.content, -1);
            // insert gives back no pointer here, so its result is read from the record, where it
            // is the only field.
            EXPECT_EQ(Subs(r2.Item(1)), c.subs);
            EXPECT_EQ(r2.Item(1).content, c.expectedContent);
        }
        // Has to come before the checks below, which read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->id, QString::fromLatin1(c.tag));
        EXPECT_EQ(f->indicator, QString::fromLatin1(c.ind));
        EXPECT_EQ(Subs(*f), c.subs);
        EXPECT_EQ(f->content, c.expectedContent);
    }
}

// Random short contents over the characters that matter: parsing never
// reads outside the text, and the subfields give back the content, except a
// bar or delimiter at the very end, which starts no subfield.
TEST(RecordModel, ParsingRandomContentKeepsEveryCharacter) {
    // Bars and delimiters are frequent so that they meet in odd places: doubled, at the end, or
    // before each other. '1' is the code that starts an embedded field, and the last character
    // lies outside Latin-1.
    const QChar alphabet[] = {QLatin1Char('|'), QLatin1Char('1'), QLatin1Char('a'), QLatin1Char('x'),
                              QChar(0x1F), QChar(0x4E2D)};
    // A fixed seed gives the same contents on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        QString content;
        // Lengths run from 2 to 13. Shorter content is left to the table above, because a single
        // character gives no subfields and couldn't be rebuilt.
        const int len = 2 + static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) content += alphabet[rng() % std::size(alphabet)];
        // Four rounds go through the four combinations: 461 as display and as exchange content,
        // then 245 in the same two forms. Only the 461 embeds fields, so both ways of splitting
        // are covered.
        const bool exchange = round % 2 == 1;
        if (exchange) content[0] = QChar(0x1F);
        const char* tag = round % 4 < 2 ? "461" : "245";
        colfield r;
        r.marctype = "cnmarc";
        r.subseparator = 31;
        field* f = r.append(tag, "  ", content, "cnmarc", exchange ? "org" : "nothing");
        ASSERT_NE(f, nullptr);
        // Built from the subfield list and not from the stored text, so a character that the split
        // lost or doubled shows up.
        QString rebuilt = f->contentrefresh();
        QString expected = content;
        if (exchange) {
            // In an embedding field the inner delimiters are stored as bars. Making all of them
            // bars on both sides leaves only real losses to compare.
            rebuilt.replace(QChar(0x1F), QLatin1Char('|'));
            expected.replace(QChar(0x1F), QLatin1Char('|'));
        }
        // The second form allows for one lost bar at the very end and no more: "|ax|" may come
        // back as "|ax", but not with a bar missing further in.
        EXPECT_TRUE(rebuilt == expected || rebuilt + "|" == expected)
            << tag << (exchange ? " org " : " display ") << content.toStdString();
    }
}

TEST(RecordModel, DecidesBetweenControlAndDataFields) {
    // In USMARC, 008 and 009 are control fields whatever their indicators. In CNMARC and
    // usmarc-rus the indicators decide, so 001 or 005 with two blanks is a data field. Empty
    // indicators make a field without subfields in each type shown, even for a tag such as 245.
    struct {
        const char* type;
        const char* tag;
        const char* ind;
        bool data;
    } cases[] = {
        {"usmarc", "008", "  ", false}, {"usmarc", "009", "10", false}, {"usmarc", "010", "  ", true},
        {"usmarc", "245", "", false},   {"cnmarc", "100", "", false},   {"cnmarc", "001", "  ", true},
        {"cnmarc", "000", "", false},   {"usmarc-rus", "005", "  ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.tag + " [" + c.ind + "]");
        colfield r;
        r.marctype = c.type;
        field* f = r.append(c.tag, c.ind, "|adata", c.type, "nothing");
        ASSERT_NE(f, nullptr);
        // The subfield list itself is the mark of a data field: it is present for these and absent
        // for control fields, and no other member tells the two apart.
        EXPECT_EQ(f->subfields.has_value(), c.data);
        EXPECT_EQ(f->indicator, QString::fromLatin1(c.ind));  // kept as given
        EXPECT_EQ(f->content, "|adata");
        // insert judges with the record's own type.
        r.insert(c.tag, c.ind, "|adata", -1);
        EXPECT_EQ(r.Item(2).subfields.has_value(), c.data);
    }
}

TEST(RecordModel, AppendJudgesWithItsArgumentAndInsertWithTheRecordType) {
    colfield r;
    // The record's type and the type given to append disagree on purpose: with equal types the
    // test couldn't tell which of them decided.
    r.marctype = "cnmarc";
    // As USMARC, 005 is a control field even with indicators.
    field* f = r.append("005", "  ", "20240101", "usmarc", "nothing");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->subfields.has_value());
    // The same tag and indicators now give a data field, because insert has no type argument and
    // goes by the record's. The new 005 stands behind the first one.
    r.insert("005", "  ", "|a1", -1);
    EXPECT_TRUE(r.Item(2).subfields.has_value());
}

// Display content is split by the record's own type, exchange content by the
// type given to append.
TEST(RecordModel, EmbeddedModeOfDisplayContentFollowsTheRecordType) {
    const QChar d(0x1F);
    // In each case just one of the two types embeds fields in 461, so the number of subfields
    // shows which was used. One entry, "2001 |aT", means the embedding type decided; two mean the
    // other did.
    struct {
        const char* recordType;
        const char* argType;
        bool exchange;
        QStringList subs;
    } cases[] = {
        {"usmarc", "cnmarc", false, {"|1=2001 ", "|a=T"}},
        {"cnmarc", "usmarc-rus", false, {"|1=2001 |aT"}},
        {"usmarc", "cnmarc", true, {"|1=2001 |aT"}},
        {"cnmarc", "usmarc-rus", true, {"|1=2001 ", "|a=T"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recordType) + "/" + c.argType + (c.exchange ? " org" : " display"));
        colfield r;
        r.marctype = c.recordType;
        r.subseparator = 31;
        // Both calls hand over the same field and differ in the separator and in the last
        // argument, which says how to read the content.
        field* f = c.exchange ? r.append("461", " 1", QString(d) + "12001 " + d + "aT", c.argType, "org")
                              : r.append("461", " 1", "|12001 |aT", c.argType, "nothing");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Subs(*f), c.subs);
    }
}

TEST(ColSubfield, InsertDeleteAndAppendFollowTheirCodes) {
    colsubfield s;
    // insert puts an entry before an existing one, so its positions run from 1 to the count. In an
    // empty list even 1 is out of range, and a first entry has to come from append.
    EXPECT_EQ(s.insert("|a", "x", 1), nullptr);  // insert cannot add at the end
    s.append("|a", "A");
    s.append("|c", "C");
    // Position 2 is the place the new entry takes: "|c" moves from second to third.
    subfield* b = s.insert("|b", "B", 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.Item(2).subid, "|b");
    EXPECT_EQ(s.Item(3).subid, "|c");
    EXPECT_EQ(s.insert("|d", "D", 4), nullptr);  // count + 1
    EXPECT_EQ(s.insert("|d", "D", 0), nullptr);
    EXPECT_EQ(s.count(), 3);

    // Zero means that nothing was deleted because the position is outside the list. Forcing with
    // true doesn't change that.
    EXPECT_EQ(s.Delete(0, false), 0);
    EXPECT_EQ(s.Delete(4, true), 0);
    // While other entries remain, the flag makes no difference: the entry goes and the answer is
    // 1.
    EXPECT_EQ(s.Delete(2, false), 1);  // others remain
    EXPECT_EQ(s.Item(2).subid, "|c");
    EXPECT_EQ(s.Delete(1, false), 1);
    EXPECT_EQ(s.count(), 1);
}

TEST(ColSubfield, DeletingTheOnlySubfieldKeepsAPlaceholderUnlessForced) {
    // The answer tells the two outcomes apart: 2 means the last entry was replaced by the
    // placeholder, so the count is still 1, and 1 means it really went and the list is empty. Code
    // that counts entries after an unforced delete must allow for the placeholder.
    struct {
        bool realflag;
        int code;
        int remaining;
    } cases[] = {{false, 2, 1}, {true, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.realflag);
        colsubfield s;
        s.append("|a", "Title");
        EXPECT_EQ(s.Delete(1, c.realflag), c.code);
        // Fatal, because reading entry 1 of an empty list would raise an error.
        ASSERT_EQ(s.count(), c.remaining);
        if (c.remaining == 1) {
            EXPECT_EQ(s.Item(1).subid, "");
            EXPECT_EQ(s.Item(1).subcontent, "");
        }
    }
}

TEST(Field, ContentRefreshRebuildsTheDisplayContent) {
    // All three specs get "|a" and their tag as content. The 008 is a control field in USMARC and
    // keeps that text whole, so both kinds of field are at hand for the checks below.
    colfield r = Build("usmarc", {"000", "008", "245:10"});
    field& f = r.Item(3);
    f.subfields->Item(1).subcontent = "Changed";
    f.subfields->append("|b", "sub");
    // The list has changed twice by now and the text still shows the old state. Whoever edits
    // subfields has to assign contentrefresh() to content, as is done below.
    EXPECT_EQ(f.content, "|a245");  // nothing rebuilt by itself
    EXPECT_EQ(f.contentrefresh(), "|aChanged|bsub");
    f.content = f.contentrefresh();
    EXPECT_EQ(r.Item(3).content, "|aChanged|bsub");

    // The placeholder contributes nothing.
    f.subfields->Delete(2, true);
    // The first delete left one entry, so this unforced one turns it into the placeholder and
    // answers 2. Its code and data are both empty, so the rebuilt text is empty too.
    EXPECT_EQ(f.subfields->Delete(1, false), 2);
    EXPECT_EQ(f.contentrefresh(), "");

    // A data field without subfields gives the empty text; a control field
    // keeps its data.
    field g;
    // A field made by hand has a subfield list with no entries, and the text is rebuilt from that
    // list: the "x" is ignored. The 008 has no list at all, and only then is its content given
    // back as it is.
    g.id = "500";
    g.content = "x";
    EXPECT_EQ(g.contentrefresh(), "");
    EXPECT_EQ(r.Item(2).contentrefresh(), "|a008");
    EXPECT_FALSE(r.Item(2).subfields.has_value());
}

TEST(Field, NewFieldIsEmptyWithAnEmptySubfieldList) {
    field f;
    EXPECT_TRUE(f.id.isEmpty());
    EXPECT_TRUE(f.indicator.isEmpty());
    EXPECT_TRUE(f.content.isEmpty());
    // The list is there from the start, so a new field counts as a data field. Code that makes a
    // leader or a control field by hand has to reset it.
    ASSERT_TRUE(f.subfields.has_value());
    EXPECT_EQ(f.subfields->count(), 0);
}

TEST(RecordModel, DeleteAndItemCheckPositions) {
    colfield r = Build("usmarc", {"000", "001", "245"});
    // Positions just outside both ends are refused with false, and the record stays whole. Item,
    // in contrast, raises an error, since it returns a reference and has no value to stand for
    // "none".
    EXPECT_FALSE(r.Delete(0));
    EXPECT_FALSE(r.Delete(4));
    EXPECT_EQ(r.count(), 3);
    EXPECT_TRUE(r.Delete(2));
    EXPECT_EQ(Seq(r), "000 245");
    EXPECT_EQ(r.Item(2).id, "245");
    // Two fields are left after the delete, so 3 is the first position past the end.
    for (int bad : {0, 3, -1}) {
        try {
            (void)r.Item(bad);
            // Reached only if no error came. The try block is used in place of EXPECT_THROW
            // because the error's number is checked as well as its type.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrNo::SubscriptOutOfRange);
        }
    }
    // The subfield list checks its positions in the same way: the 245 has one subfield, so 2 is
    // already outside.
    EXPECT_THROW((void)r.Item(2).subfields->Item(2), RuntimeError);
}

TEST(RecordModel, CopiesAreDeepAndIndependent) {
    colfield a = Build("cnmarc", {"000", "001", "200:1 ", "701: 0"});
    a.subseparator = 31;
    a.constraintflag = -1;
    colfield b = a;
    EXPECT_EQ(b.marctype, "cnmarc");
    EXPECT_EQ(b.subseparator, 31);
    EXPECT_EQ(b.constraintflag, -1);
    EXPECT_EQ(Seq(b), Seq(a));
    // The copy is changed at each level, in a subfield, in a field's text and in the list of
    // fields, so anything still shared with the first record would show in one of the checks
    // below.
    b.Item(3).subfields->Item(1).subcontent = "changed";
    b.Item(3).content = b.Item(3).contentrefresh();
    b.Delete(1);
    b.append("330", "  ", "|anote", "cnmarc", "nothing");
    EXPECT_EQ(a.Item(3).content, "|a200");
    EXPECT_EQ(a.Item(3).subfields->Item(1).subcontent, "200");
    EXPECT_EQ(Seq(a), "000 001 200 701");

    // Assignment to an existing record is tested apart from copy construction above. This time the
    // source is changed afterwards, so independence is checked in the other direction.
    colfield c;
    c = a;
    a.Item(4).indicator = "11";
    EXPECT_EQ(c.Item(4).indicator, " 0");
    // The reference makes source and target the same object. An assignment that emptied its target
    // before copying would lose all four fields here.
    const colfield& same = c;
    c = same;  // self-assignment keeps the record
    EXPECT_EQ(c.count(), 4);
}

TEST(RecordModel, ReturnedFieldsStayTheStoredObjects) {
    colfield r;
    r.marctype = "usmarc";
    // This pointer and the subfield reference below are kept across all the changes that follow.
    // They stay usable only because the record and the list don't move their entries in memory
    // when they grow.
    field* f245 = r.append("245", "10", "|aTitle", "usmarc", "nothing");
    subfield& sa = f245->subfields->Item(1);
    // Adds 129 fields, tags 100 to 996 in steps of 7. That is enough for storage holding the
    // fields by value to be moved several times, which would leave the pointer dangling.
    for (int tag = 100; tag < 999; tag += 7)
        r.append(QString::number(tag), "  ", "|ax", "usmarc", "nothing");
    r.insert("020", "  ", "|a7", -1);
    r.insert("001", "", "id", 0);
    // The new subfield goes in front of the one that `sa` refers to, and the write through `sa`
    // must still reach the "|a" entry and not the entry now in first place.
    f245->subfields->insert("|6", "880", 1);
    sa.subcontent = "Changed";
    f245->content = f245->contentrefresh();
    // The field's position has changed with the inserts before it, so it is looked for by address.
    // Zero means that the stored field is no longer the object that append returned.
    const int at = [&] {
        for (int i = 1; i <= r.count(); ++i)
            if (&r.Item(i) == f245) return i;
        return 0;
    }();
    ASSERT_GT(at, 0);
    EXPECT_EQ(r.Item(at).content, "|6880|aChanged");
}

TEST(RecordModel, AppendFieldAddsAtTheEndAndSortOrdersStably) {
    colfield r = Build("usmarc", {"000", "245:10", "700:1 "});
    // append_field takes a finished field and puts it last whatever its tag, so the 100 stands
    // behind the 700 and the record is out of order, which the two steps below need.
    field f;
    f.id = "100";
    f.indicator = "1 ";
    f.content = kNew;
    r.append_field(f);
    EXPECT_EQ(Seq(r), "000 245 700 100*");
    // Scanning back from the end, 100 is the first field of a block not above 2.
    r.append("245", "00", "|aSecond", "usmarc", "nothing");
    EXPECT_EQ(Seq(r), "000 245 700 100* 245");
    // Sorting goes by tag, and the two 245 fields have only their contents to tell them apart.
    // They must keep the order in which they stood, the older one first.
    r.sort();
    EXPECT_EQ(Seq(r), "000 100* 245 245 700");
    EXPECT_EQ(r.Item(3).content, "|a245");  // equal tags keep their order
    EXPECT_EQ(r.Item(4).content, "|aSecond");
}

// A record arrives field by field in some order; the same fields appended in
// tag order give the same record.  Fields of the same block (or, in whole-tag
// records, the same tag) keep their relative order in both.
TEST(RecordModel, AnyArrivalOrderGivesTheTagOrderedRecord) {
    // Each list is in its final order and repeats some tags or has several of one block, because
    // the placement of such neighbours is what depends on arrival order.
    struct {
        const char* type;
        QStringList tags;
    } records[] = {
        {"usmarc", {"000", "001", "005", "008", "020", "020", "035", "040", "100", "245", "246", "250", "260",
                    "300", "490", "500", "504", "650", "650", "700", "700", "710", "830", "856", "920"}},
        {"cnmarc", {"000", "001", "005", "010", "100", "101", "102", "105", "106", "200", "205", "210", "215",
                    "225", "300", "330", "410", "461", "606", "690", "701", "702", "801", "905"}},
        {"usmarc-rus", {"000", "001", "008", "041", "100", "245", "246", "246", "260", "300", "650", "650",
                        "700", "700", "700", "710"}},
    };
    // The seed is fixed, so the shuffles are the same on each run and the round number in a
    // failure message can be traced again.
    std::mt19937 rng(20240611);
    for (const auto& rec : records) {
        SCOPED_TRACE(rec.type);
        const bool whole = QString::fromLatin1(rec.type) == "usmarc-rus";
        // Group key of each field: fields of one group must arrive in order.
        auto group = [&](const QString& tag) {
            // A tag ordered by block is grouped by its first digit, any other by the whole tag.
            // Fields of one group have no order of their own except arrival, so shuffling them
            // among themselves would rightly give another record.
            const OrderKey k(rec.type, tag);
            return k.block() ? QString(tag.at(0)) : tag;
        };
        colfield ordered;
        ordered.marctype = rec.type;
        // The content is the field's index in the list, which tells equal tags apart: in the
        // USMARC list the two 650 fields carry 17 and 18.
        for (int i = 0; i < rec.tags.size(); ++i)
            ordered.append(rec.tags[i], rec.tags[i] == "000" ? "" : "  ", QStringLiteral("|a%1").arg(i), rec.type,
                           "nothing");
        for (int round = 0; round < 20; ++round) {
            // A random interleaving of the groups, each group in its own order.
            std::vector<int> idx(rec.tags.size());
            // Fills in 0, 1, 2 and so on, then shuffles, so each index occurs exactly once.
            for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
            std::shuffle(idx.begin(), idx.end(), rng);
            QMap<QString, QList<int>> byGroup;
            // Gathers the indexes of each group in list order. The loop below draws from these
            // lists from the front.
            for (int i = 0; i < rec.tags.size(); ++i) byGroup[group(rec.tags[i])] << i;
            QMap<QString, int> next;
            colfield arrived;
            arrived.marctype = rec.type;
            // A shuffled index only names a group; the field taken is the next unused one of that
            // group. If 18 comes before 17, the first draw still gives field 17 and the second 18.
            // A group is drawn as often as it has members, so the counter can't run past its list.
            for (int pick : idx) {
                const QString g = group(rec.tags[pick]);
                const int i = byGroup[g][next[g]++];
                ASSERT_NE(arrived.append(rec.tags[i], rec.tags[i] == "000" ? "" : "  ",
                                         QStringLiteral("|a%1").arg(i), rec.type, "nothing"),
                          nullptr);
            }
            // Fatal, so that the loop below can read both records at each position.
            ASSERT_EQ(arrived.count(), ordered.count());
            for (int i = 1; i <= ordered.count(); ++i) {
                // The tags alone would miss two equal tags in swapped order; the content check
                // after this catches that.
                EXPECT_EQ(arrived.Item(i).id, ordered.Item(i).id) << "round " << round << " at " << i;
                EXPECT_EQ(arrived.Item(i).content, ordered.Item(i).content) << "round " << round << " at " << i;
            }
            // In a whole-tag record, placement by insert gives the same order too.
            if (whole) {
                // Done for the whole-tag type only: in block order insert puts a field at the
                // start of its block, which would turn the arrival order round.
                colfield inserted;
                inserted.marctype = rec.type;
                // The counters stand at the end of their groups after the first pass. Without this
                // reset the next draw would read past the lists.
                next.clear();
                for (int pick : idx) {
                    const QString g = group(rec.tags[pick]);
                    // The draws repeat those of the first pass, since the shuffled order is the
                    // same. The two records thus differ only in the way their fields were placed.
                    const int i = byGroup[g][next[g]++];
                    inserted.insert(rec.tags[i], rec.tags[i] == "000" ? "" : "  ", QStringLiteral("|a%1").arg(i),
                                    -1);
                }
                for (int i = 1; i <= ordered.count(); ++i)
                    EXPECT_EQ(inserted.Item(i).content, ordered.Item(i).content) << "round " << round;
            }
        }
    }
}

}  // namespace
