// The in-place update of a field from display content: the field keeps its
// address, its subfields are parsed as insert() parses them, and subfield
// objects survive where their code stays in place.
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

QString Shown(const field& f) {
    QStringList out;
    if (!f.subfields) return "(none)";
    for (int i = 1; i <= f.subfields->count(); ++i)
        out << f.subfields->Item(i).subid + "=" + f.subfields->Item(i).subcontent;
    return out.join(' ');
}

std::vector<const subfield*> Addresses(const field& f) {
    std::vector<const subfield*> out;
    for (int i = 1; i <= f.subfields->count(); ++i) out.push_back(&f.subfields->Item(i));
    return out;
}

colfield Record(const QString& marc) {
    colfield r;
    r.marctype = marc;
    r.append("001", "", "X1", marc, "");
    r.append("245", "10", "|aOld", marc, "");
    r.append("700", "1 ", "|aSmith|7ba|eed.", marc, "");
    r.append("461", " 1", "|12001 |aWhole|1210  |aPlace", marc, "");
    return r;
}

// The field with the tag (block ordering puts 461 before 700).
field& Tag(colfield& r, const QString& tag) {
    for (int i = 1; i <= r.count(); ++i)
        if (r.Item(i).id == tag) return r.Item(i);
    ADD_FAILURE() << "no field " << tag.toStdString();
    return r.Item(1);
}

// The same content parsed by insert() into a fresh field.
QString Parsed(const colfield& like, const QString& tag, const QString& ind, const QString& content) {
    colfield fresh;
    fresh.marctype = like.marctype;
    fresh.insert(tag, ind, content, -1);
    return Shown(fresh.Item(1));
}

TEST(RecordRebuild, ParsesLikeInsertAndKeepsTheField) {
    for (const char* marc : {"usmarc", "cnmarc"}) {
        colfield r = Record(marc);
        for (const QString content : {"|aSmith|7ba|eed.", "|aSmith|7ba|eeditor", "|bNew|aSmith", "", "|a",
                                      "|aA|bB|cC|dD", "Plain text", "|12001 |aT|1210  |aP"}) {
            field* f = &Tag(r, "700");
            const int count = r.count();
            r.RebuildSubfields(*f, content);
            EXPECT_EQ(&Tag(r, "700"), f);
            EXPECT_EQ(r.count(), count);
            EXPECT_EQ(f->content, content);
            EXPECT_EQ(Shown(*f), Parsed(r, "700", "1 ", content)) << marc << " " << content.toStdString();
        }
        // An embedded-field content keeps its CNMARC "|1" subfields.
        field& link = Tag(r, "461");
        r.RebuildSubfields(link, "|12001 |aT|1210  |aP|1215  |aQ");
        EXPECT_EQ(Shown(link), Parsed(r, "461", " 1", "|12001 |aT|1210  |aP|1215  |aQ")) << marc;
    }
    // In CNMARC the 461 holds three embedded fields.
    colfield cn = Record("cnmarc");
    cn.RebuildSubfields(Tag(cn, "461"), "|12001 |aT|1210  |aP|1215  |aQ");
    EXPECT_EQ(Tag(cn, "461").subfields->count(), 3);
}

TEST(RecordRebuild, SubfieldsKeepTheirObjectsWhereTheirCodeStays) {
    colfield r = Record("usmarc");
    field& f = Tag(r, "700");
    const std::vector<const subfield*> before = Addresses(f);

    // Changing $e's data: every subfield keeps its object, $e with new data.
    r.RebuildSubfields(f, "|aSmith|7ba|eeditor.");
    EXPECT_EQ(Addresses(f), before);
    EXPECT_EQ(f.subfields->Item(3).subcontent, "editor.");

    // Adding $d before $e: $a, $7 and $e stay; $d is new.
    r.RebuildSubfields(f, "|aSmith|7ba|d1950-|eeditor.");
    std::vector<const subfield*> now = Addresses(f);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[0], before[0]);
    EXPECT_EQ(now[1], before[1]);
    EXPECT_EQ(now[3], before[2]);
    EXPECT_EQ(Shown(f), "|a=Smith |7=ba |d=1950- |e=editor.");

    // Removing $7 and changing $a: $a (paired from the front) and $d, $e
    // (unchanged at the end) stay.
    r.RebuildSubfields(f, "|aSmyth|d1950-|eeditor.");
    std::vector<const subfield*> after = Addresses(f);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], now[2]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(Shown(f), "|a=Smyth |d=1950- |e=editor.");

    // Reordering: the content decides the order.
    r.RebuildSubfields(f, "|eeditor.|aSmyth");
    EXPECT_EQ(Shown(f), "|e=editor. |a=Smyth");
    EXPECT_EQ(f.contentrefresh(), "|eeditor.|aSmyth");
}

TEST(RecordRebuild, ControlFieldsAndFieldsTurningIntoDataFields) {
    colfield r = Record("usmarc");
    field& c = r.Item(1);  // 001: no subfields
    r.RebuildSubfields(c, "|aNot parsed");
    EXPECT_FALSE(c.subfields.has_value());
    EXPECT_EQ(c.content, "|aNot parsed");

    // A field given indicators afterwards is parsed from then on.
    colfield cn;
    cn.marctype = "cnmarc";
    cn.append("200", "", "|aNo indicators", "cnmarc", "");
    field& f = cn.Item(1);
    EXPECT_FALSE(f.subfields.has_value());
    f.indicator = "1 ";
    cn.RebuildSubfields(f, "|aTitle|bsub");
    EXPECT_EQ(Shown(f), "|a=Title |b=sub");
}

TEST(RecordRebuild, CopiesStayIndependent) {
    colfield r = Record("usmarc");
    colfield copy = r;
    r.RebuildSubfields(Tag(r, "700"), "|aChanged");
    EXPECT_EQ(Shown(Tag(copy, "700")), "|a=Smith |7=ba |e=ed.");
    EXPECT_EQ(Shown(Tag(r, "700")), "|a=Changed");
}

}  // namespace
