// Controlled subfields of name headings: the code lists, the merge of a
// rewritten heading around its controlled subfields, and removing link
// subfields from a content.
#include "aids/controlled_subfields.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

// Display content of a subfield list.
QString Shown(const colsubfield& subs) {
    QString out;
    for (int i = 1; i <= subs.count(); ++i) out += subs.Item(i).subid + subs.Item(i).subcontent;
    return out;
}

colsubfield Subfields(const QString& content) {
    colsubfield subs;
    MergeHeadingSubfields(subs, content, QString(), QString(), true, true);
    return subs;
}

TEST(ControlledSubfields, CodeTable) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* codes;
    } cases[] = {
        {"cnmarc", "701", "aAbcdgf37"},        {"cnmarc", "702", "aAbcdgf37"},  {"usmarc", "701", ""},
        {"cnmarc", "711", "aAbBcdefgh37"},     {"cnmarc", "712", "aAbBcdefgh37"},
        {"usmarc", "711", "abcdq907"},         {"cnmarc", "710", ""},           {"cnmarc", "721", "aAf37"},
        {"cnmarc", "722", "aAf37"},            {"cnmarc", "500", "aAbhiklmnqrsuw37"},
        {"usmarc", "500", ""},                 {"usmarc", "100", "abcdq907"},   {"usmarc", "110", "abcdq907"},
        {"usmarc", "111", "abcdq907"},         {"usmarc", "700", "abcdq907"},   {"usmarc", "710", "abcdq907"},
        {"cnmarc", "100", ""},                 {"usmarc-rus", "100", ""},       {"mckmarc", "701", ""},
        {"usmarc", "245", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetControlledSubfields(c.marc, c.tag), c.codes) << c.marc << " " << c.tag;
}

TEST(ControlledSubfields, FindSubfieldByCodes) {
    const colsubfield subs = Subfields("|aName|dDates|0VSK  1|7ba");
    EXPECT_EQ(FindSubfieldByCodes(subs, "07"), 3);
    EXPECT_EQ(FindSubfieldByCodes(subs, "7d"), 2);
    EXPECT_EQ(FindSubfieldByCodes(subs, "A"), 0);  // letters compare case-sensitively
    EXPECT_EQ(FindSubfieldByCodes(subs, ""), 0);
    EXPECT_EQ(FindSubfieldByCodes(colsubfield(), "a"), 0);
    // The empty placeholder subfield has no code letter.
    colsubfield placeholder;
    placeholder.append(QString(), QString());
    EXPECT_EQ(FindSubfieldByCodes(placeholder, "a"), 0);
}

// How the editor merges a rewritten linked heading: the controlled
// subfields of the old content first, then the cataloguer's others.
QString MergeHeading(const QString& marc, const QString& tag, const QString& old, const QString& typed,
                     const QString& order) {
    colsubfield target;
    const QString codes = GetControlledSubfields(marc, tag);
    MergeHeadingSubfields(target, old, order, codes, false, true);
    MergeHeadingSubfields(target, typed, order, codes, true, marc == QLatin1String("usmarc"));
    return Shown(target);
}

TEST(ControlledSubfields, MergeKeepsControlledSubfields) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* old;
        const char* typed;
        const char* order;
        const char* merged;
    } cases[] = {
        // USMARC: new subfields go before the first of the order's end digits.
        {"usmarc", "100", "|aSmith, J.|0VSK  123", "|aSmyth|eed.", "abcq9defgklnptu407",
         "|aSmith, J.|eed.|0VSK  123"},
        {"usmarc", "700", "|aLee|dDates|0VSK  9|7ba", "|aLee2|eill.|4ill", "abcdefghklmnopqrstux345907",
         "|aLee|dDates|eill.|4ill|0VSK  9|7ba"},
        // No anchor in the target: appended.
        {"usmarc", "100", "|aSmith", "|eed.|tWork", "abcq9defgklnptu407", "|aSmith|eed.|tWork"},
        // CNMARC: each new subfield at its place in the code order.
        {"cnmarc", "701", "|aWang|f1900-|3VSK  5", "|aLi|4070|pPlace", "aAbcdgfp4537",
         "|aWang|f1900-|pPlace|4070|3VSK  5"},
        // A code missing from the order is appended; a controlled one is dropped.
        {"cnmarc", "701", "|aWang|3VSK  5", "|zX|3VSK  6|7ba", "aAbcdgfp4537", "|aWang|3VSK  5|zX"},
        // Empty pieces are skipped.
        {"cnmarc", "701", "|aWang||3VSK  5", "||pP|", "aAbcdgfp4537", "|aWang|pP|3VSK  5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeHeading(c.marc, c.tag, c.old, c.typed, c.order), c.merged) << c.tag << " " << c.typed;
}

TEST(ControlledSubfields, MergeSelectsAndPlacesByFlags) {
    // Controlled codes only, appended.
    colsubfield t;
    MergeHeadingSubfields(t, "|aA|xX|bB", "ab", "ab", false, true);
    EXPECT_EQ(Shown(t), "|aA|bB");
    // Others, placed by order without atEnd: $x before the first later code.
    colsubfield u = Subfields("|aA|cC");
    MergeHeadingSubfields(u, "|bB|zZ", "abc", "a", true, false);
    EXPECT_EQ(Shown(u), "|aA|bB|cC|zZ");
    // The order's last letter is appended.
    colsubfield w = Subfields("|aA|bB");
    MergeHeadingSubfields(w, "|cX|aY", "abc", "", true, false);
    EXPECT_EQ(Shown(w), "|aA|aY|bB|cX");
    // Others at the end, with an order that ends in no digit: appended.
    colsubfield v = Subfields("|aA|0N");
    MergeHeadingSubfields(v, "|eE", "abe", "a0", true, true);
    EXPECT_EQ(Shown(v), "|aA|0N|eE");
}

TEST(ControlledSubfields, RemoveLinkSubfields) {
    struct Case {
        const char* content;
        const char* marker;
        const char* once;
        const char* all;
    } cases[] = {
        {"|aSmith|0VSK  1|eed.", "|0", "|aSmith|eed.", "|aSmith|eed."},
        {"|aSmith|0VSK  1", "|0", "|aSmith", "|aSmith"},
        {"|aX|7ba|bY|7cb|cZ", "|7", "|aX|bY|7cb|cZ", "|aX|bY|cZ"},
        {"|7ba", "|7", "", ""},
        {"|7ba|7cb", "|7", "|7cb", ""},
        {"|aNo marker", "|3", "|aNo marker", "|aNo marker"},
        {"", "|7", "", ""},
        {"|aX", "", "|aX", "|aX"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveSubfieldText(c.content, c.marker), c.once) << c.content;
        EXPECT_EQ(RemoveSubfieldAll(c.content, c.marker), c.all) << c.content;
    }
}

TEST(ControlledSubfields, AcceptedHeadingKeepsWhatTheAuthorityDoesNotControl) {
    const QString cn701 = GetControlledSubfields("cnmarc", "701");
    const QString us700 = GetControlledSubfields("usmarc", "700");
    struct Case {
        const char* name;
        const char* own;
        const char* accepted;
        QString controlled;
        const char* merged;
        QStringList redo;
    } cases[] = {
        {"relator and unchanged pinyin kept", "|a曹雪芹|A cao xue qin|4著", "|a曹雪芹|f约1715-约1763|=CALA01", cn701,
         "|a曹雪芹|A cao xue qin|f约1715-约1763|4著|=CALA01", {}},
        {"changed name: its pinyin made afresh", "|a曹霑|Acao zhan|4著", "|a曹雪芹|=CALA01", cn701,
         "|a曹雪芹|4著|=CALA01", {"|a"}},
        {"the authority's own pinyin wins", "|a曹霑|Acao zhan|4著", "|a曹雪芹|Acao xue qin|=CALA01", cn701,
         "|a曹雪芹|Acao xue qin|4著|=CALA01", {}},
        {"controlled name parts and the old link go", "|a曹霑|b雪芹|c清|3OLD|=X1|4著", "|a曹雪芹|=CALA01", cn701,
         "|a曹雪芹|4著|=CALA01", {}},
        {"MARC 21 relators and linking subfields kept", "|3v. 2|aSmith, John,|d1900-|eeditor.|4edt|5DLC|0old",
         "|aSmith, John,|d1900-1980|=n79", us700, "|aSmith, John,|d1900-1980|3v. 2|eeditor.|4edt|5DLC|=n79", {}},
        {"an unlisted tag keeps every code the authority does not bring", "|aX|xsub|4rel", "|aY|xauth|=A1", "",
         "|aY|xauth|4rel|=A1", {}},
        {"no marker: appended", "|aX|4rel", "|aY", cn701, "|aY|4rel", {}},
        {"given up: nothing doubled", "|a曹雪芹|4著", "|a曹雪芹|4著|?", cn701, "|a曹雪芹|4著|?", {}},
    };
    for (const Case& c : cases) {
        QStringList redo;
        EXPECT_EQ(MergeAcceptedHeading(QString::fromUtf8(c.own), QString::fromUtf8(c.accepted), c.controlled, &redo),
                  QString::fromUtf8(c.merged))
            << c.name;
        EXPECT_EQ(redo, c.redo) << c.name;
    }
}

}  // namespace
