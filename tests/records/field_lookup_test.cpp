/*
 * Pins down how fields and subfields are found in a record and how their text is read out.
 * Positions count from 1 and a numeric result of 0 means not found; the text form of a position
 * answers "null" and a value lookup answers an empty string. Most tests run a table of cases
 * against a record built in memory, so an expected number depends on the order in which that
 * record was filled. Later tests cover the choice among repeated fields by their indicators, and
 * two small helpers for ordering and trimming.
 */
#include "records/field_lookup.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

// 000 001 008 020 100 245 246 260 300 500 650 700 700, in this order.
colfield RecordR() {
    // Positions run from 1 for 000 to 13 for the second 700. The tables below hard-code them, so
    // adding or moving a field here shifts their expected values.
    colfield r;
    r.marctype = "usmarc";
    r.submarclen = 1;
    r.append("000", "", "nam a", "usmarc", "nothing");
    r.append("001", "", "ocm1", "usmarc", "nothing");
    r.append("008", "", "240101s2024", "usmarc", "nothing");
    r.append("020", "  ", "|a9787500000000", "usmarc", "nothing");
    r.append("100", "1 ", "|aAuthor", "usmarc", "nothing");
    r.append("245", "10", "|aTitle|bsub", "usmarc", "nothing");
    r.append("246", "30", "|aVariant", "usmarc", "nothing");
    r.append("260", "  ", "|aPlace", "usmarc", "nothing");
    r.append("300", "  ", "|a100 p.", "usmarc", "nothing");
    r.append("500", "  ", "|aNote", "usmarc", "nothing");
    r.append("650", " 0", "|aSubject", "usmarc", "nothing");
    r.append("700", "1 ", "|aFirst", "usmarc", "nothing");
    r.append("700", "1 ", "|aSecond", "usmarc", "nothing");
    return r;
}

// Checks the fixture itself, so that a change in how append places fields shows up here and not
// only as wrong positions in the lookup tests.
TEST(FieldLookup, RecordRIsBuiltInTheExpectedOrder) {
    const colfield r = RecordR();
    QStringList tags;
    for (int i = 1; i <= r.count(); ++i) tags << r.Item(i).id;
    EXPECT_EQ(tags.join(' '), "000 001 008 020 100 245 246 260 300 500 650 700 700");
}

// With an empty mode, usmarc tags such as 260 match by their hundreds block: 245, 246 and 260 all
// count as 2xx, so occurrence 2 of 260 answers 7, the 246. Mode "find" compares the whole tag and
// answers 8. Tags in 0xx are compared whole in either mode, which is why 021 finds nothing
// although 020 is there. Occurrence -1 takes the first match.
TEST(FieldLookup, LocateFieldIndexFollowsModeAndBlocks) {
    const colfield r = RecordR();
    struct {
        const char* tag;
        const char* type;
        int occurrence;
        const char* mode;
        int expected;
    } cases[] = {
        {"245", "usmarc", -1, "", 6},      {"260", "usmarc", -1, "", 6},     {"260", "usmarc", 2, "", 7},
        {"260", "usmarc", 1, "find", 8},   {"245", "usmarc", 1, "find", 6},  {"700", "usmarc", 2, "find", 13},
        {"700", "usmarc", 3, "find", 0},   {"700", "usmarc", -1, "find", 12}, {"700", "usmarc", 3, "", 0},
        {"020", "usmarc", 1, "", 4},       {"020", "usmarc", 1, "find", 4},  {"020", "usmarc", 1, "x", 4},
        {"021", "usmarc", 1, "find", 0},   {"021", "usmarc", 1, "", 0},      {"000", "usmarc", -1, "find", 1},
        {"008", "usmarc", 1, "find", 3},   {"008", "usmarc", 2, "find", 0},  {"900", "usmarc", 1, "find", 0},
        {"900", "usmarc", 1, "", 0},       {"650", "usmarc", 0, "", 11},     {"650", "usmarc", -2, "", 11},
        // An occurrence of 0 answers where the scan starts; below -1 nothing.
        {"650", "usmarc", 0, "find", 9},   {"650", "usmarc", -2, "find", 0}, {"245", "usmarc", 0, "find", 4},
        // Whole-tag lookups in the same record when the type is not usmarc.
        {"245", "usmarc-rus", 1, "", 6},   {"260", "usmarc-rus", 1, "", 8},  {"260", "usmarc-rus", 2, "", 0},
        {"700", "usmarc-rus", 2, "", 13},  {"700", "usmarc-rus", 0, "", 12}, {"700", "usmarc-rus", 3, "", 0},
        {"245", "", 1, "find", 6},
        // CNMARC blocks start at 2xx: 100 is compared whole.
        {"100", "cnmarc", 1, "", 5},       {"650", "cnmarc", 1, "", 11},     {"600", "cnmarc", 1, "", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.type + " occ " + std::to_string(c.occurrence) + " mode '" +
                     c.mode + "'");
        EXPECT_EQ(LocateFieldIndex(r, c.tag, c.type, c.occurrence, c.mode), c.expected);
    }
}

// The answer is the field position alone when the subfield is "nothing", and "field,subfield"
// otherwise: |b of the 245 is the second subfield of field 6, giving "6,2". If either part is
// missing the whole answer is "null", never a half-filled pair. Codes are case-sensitive, so |B
// does not find |b.
TEST(FieldLookup, LocateFieldAnswersPositionsOrNull) {
    const colfield r = RecordR();
    struct {
        const char* mode;
        const char* tag;
        int occurrence;
        const char* subid;
        int suboccurrence;
        const char* expected;
    } cases[] = {
        {"find", "700", 2, "nothing", -1, "13"}, {"find", "700", 3, "nothing", -1, "null"},
        {"find", "700", -1, "nothing", -1, "12"}, {"find", "245", -1, "|b", -1, "6,2"},
        {"find", "245", -1, "|B", -1, "null"},   {"find", "245", -1, "|a", 2, "null"},
        {"find", "245", -1, "|a", 1, "6,1"},     {"find", "245", -1, "|b", 0, "6,2"},
        {"find", "008", -1, "|a", -1, "null"},   {"find", "008", -1, "|a", 1, "null"},
        {"find", "000", -1, "nothing", -1, "1"}, {"", "260", 2, "|a", -1, "7,1"},
        {"find", "999", -1, "nothing", -1, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.tag + " " + c.subid);
        EXPECT_EQ(LocateField(r, c.mode, c.tag, "usmarc", c.occurrence, c.subid, c.suboccurrence),
                  QString::fromLatin1(c.expected));
    }
}

// The result is a position among all subfields of the field, not among those with the same code:
// in |aA|xB|aC|xD|aE the second |a is at 3 and the third at 5. Asking for a fourth gives 0.
// Occurrences 0 and -1 both take the first match in a field that has indicators.
TEST(FieldLookup, LocateSubfieldIndexCountsExactCodes) {
    colfield r;
    r.marctype = "usmarc";
    r.append("008", "  ", "data", "usmarc", "nothing");              // control field with indicator text
    r.append("650", " 0", "|aA|xB|aC|xD|aE", "usmarc", "nothing");  // 2
    // Built by hand because the indicators must stay unset; content and the subfield list are
    // filled separately so that both describe the same |aX.
    field g;  // a data field whose indicators were cleared
    g.id = "700";
    g.content = "|aX";
    g.subfields->append("|a", "X");
    r.append_field(g);  // 3
    struct {
        int fieldIndex;
        const char* subid;
        int suboccurrence;
        int expected;
    } cases[] = {
        {2, "|a", 1, 1}, {2, "|a", 2, 3}, {2, "|a", 3, 5}, {2, "|a", 4, 0}, {2, "|x", 2, 4},
        {2, "|x", -1, 2}, {2, "|x", 0, 2}, {2, "|z", -1, 0}, {1, "|a", -1, 0}, {1, "|a", 1, 0},
        {3, "|a", 1, 1}, {3, "|a", -1, 0},  // no indicators: only a counted search finds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fieldIndex) + " " + c.subid + " " + std::to_string(c.suboccurrence));
        EXPECT_EQ(LocateSubfieldIndex(r, c.fieldIndex, c.subid, c.suboccurrence), c.expected);
    }
}

// Ranges count characters from 1 and include both ends, so "2-3" of Title is "it". A single number
// means from there to the end: "2" gives "itle". An end past the text is cut to its length, while
// a start past it, or an end before the start, gives an empty string.
TEST(FieldLookup, GetFieldValueTakesRanges) {
    const colfield r = RecordR();
    struct {
        const char* subid;
        const char* range;
        const char* expected;
    } cases[] = {
        {"|a", "nothing", "Title"}, {"|a", "2", "itle"},  {"|a", "2-", "itle"}, {"|a", "2-3", "it"},
        {"|a", "9", ""},            {"|a", "1-5", "Title"}, {"|a", "3-9", "tle"}, {"|a", "3-2", ""},
        {"|a", "5", "e"},           {"|a", "6", ""},      {"|b", "nothing", "sub"},
        {"nothing", "nothing", "|aTitle|bsub"},           {"nothing", "3", "Title|bsub"},
        // Not a range of the accepted form.
        {"|a", "0", ""},            {"|a", "3-1", ""},    {"|a", "x", ""},      {"|a", "", ""},
        {"|a", "-2", ""},           {"|a", "1-2-3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subid) + " " + c.range);
        // With subfield "nothing" the range applies to the raw content, codes included, so "3"
        // skips the two characters of |a and yields "Title|bsub".
        EXPECT_EQ(GetFieldValue(r, "find", "245", "usmarc", -1, c.subid, -1, c.range),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(GetFieldValue(r, "find", "008", "usmarc", -1, "nothing", -1, "nothing"), "240101s2024");
    EXPECT_EQ(GetFieldValue(r, "find", "000", "usmarc", -1, "nothing", -1, "nothing"), "nam a");
    EXPECT_EQ(GetFieldValue(r, "find", "700", "usmarc", 2, "|a", -1, "nothing"), "Second");
    // An absent field gives an empty string here, so a caller cannot tell it from a field that is
    // present but empty.
    EXPECT_EQ(GetFieldValue(r, "find", "440", "usmarc", -1, "|a", -1, "nothing"), "");
}

// Occurrences are counted by stepping through neighbouring fields, so this also relies on equal
// tags standing together.
TEST(FieldLookup, WholeTagRecordFindsTheSecondFieldAfterTheFirst) {
    colfield r;
    r.marctype = "usmarc-rus";
    r.insert("700", "1 ", "|aOne", -1);
    r.insert("710", "2 ", "|aCorp", -1);
    // Inserted last, yet it lands at position 2, directly after the first 700, and pushes the 710
    // to 3.
    r.insert("700", "1 ", "|aTwo", -1);
    const int first = LocateFieldIndex(r, "700", "usmarc-rus", 1, "");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(LocateFieldIndex(r, "700", "usmarc-rus", 2, ""), first + 1);
    EXPECT_EQ(r.Item(first + 1).content, "|aTwo");
    EXPECT_EQ(LocateFieldIndex(r, "710", "usmarc-rus", 1, "find"), 3);
}

// No lookup may touch an item of a record that has none; each form gives its own not-found answer,
// even for subfield lookup in field 1.
TEST(FieldLookup, EmptyRecordFindsNothing) {
    const colfield r;
    EXPECT_EQ(LocateFieldIndex(r, "245", "usmarc", -1, "find"), 0);
    EXPECT_EQ(LocateFieldIndex(r, "001", "cnmarc", 1, ""), 0);
    EXPECT_EQ(LocateSubfieldIndex(r, 1, "|a", -1), 0);
    EXPECT_EQ(LocateField(r, "find", "245", "usmarc", -1, "|a", -1), "null");
    EXPECT_EQ(LocateField(r, "find", "245", "usmarc", -1, "nothing", -1), "null");
    EXPECT_EQ(GetFieldValue(r, "find", "245", "usmarc", -1, "nothing", -1, "nothing"), "");
    EXPECT_EQ(GetPreferredSubfieldValue(r, "260", "|b"), "");
}

// The 245 takes position 1, so the given 260 fields start at Item(2), in list order.
colfield With260s(const QList<QPair<QString, QString>>& fields) {
    colfield r;
    r.marctype = "usmarc-rus";
    r.append("245", "10", "|aT", "usmarc-rus", "nothing");
    for (const auto& f : fields) r.append("260", f.first, f.second, "usmarc-rus", "nothing");
    return r;
}

// Priority is the first indicator plus ten times the second, blanks counting 0, and the lowest
// wins: "40" weighs 4 and "01" weighs 10, so A is chosen. Blank data is passed over, first within
// the field and then on to the next field, and the value returned is trimmed.
TEST(FieldLookup, PreferredSubfieldValueGoesByIndicatorPriority) {
    struct {
        const char* name;
        QList<QPair<QString, QString>> fields;
        const char* tag;
        const char* subid;
        const char* expected;
    } cases[] = {
        {"lowest priority wins", {{"3 ", "|aA"}, {"21", "|aB"}, {"  ", "|aC"}}, "260", "|a", "C"},
        {"equal priority: earliest", {{"1 ", "|aA"}, {"1 ", "|aB"}}, "260", "|a", "A"},
        {"blank data offers the next", {{"  ", "|b   |bReal |b2nd"}}, "260", "|b", "Real"},
        {"only blanks offer nothing", {{"  ", "|b  "}, {"44", "|b X "}}, "260", "|b", "X"},
        {"digits above 4 count 0", {{"1 ", "|aA"}, {"99", "|aB"}}, "260", "|a", "B"},
        {"second indicator weighs ten", {{"40", "|aA"}, {"01", "|aB"}}, "260", "|a", "A"},
        {"code is exact", {{"  ", "|Aup"}}, "260", "|a", ""},
        {"tag is exact text", {{"  ", "|aA"}}, "26", "|a", ""},
        {"no such field", {}, "260", "|a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPreferredSubfieldValue(With260s(c.fields), c.tag, c.subid),
                  QString::fromLatin1(c.expected));
    }
    // Control fields and fields whose subfields were all removed offer nothing.
    colfield r = With260s({{"  ", "|aA"}, {"11", "|aB"}});
    // Field 2 has the better priority, 0 against 11, but without a subfield list it must be
    // skipped and not dereferenced, leaving B.
    r.Item(2).subfields.reset();
    EXPECT_EQ(GetPreferredSubfieldValue(r, "260", "|a"), "B");
    // Here the list still exists but is empty, a different state from the reset one above; with
    // both fields exhausted nothing is left to offer.
    r.Item(3).subfields->Delete(1, true);
    EXPECT_EQ(GetPreferredSubfieldValue(r, "260", "|a"), "");
}

// Answers the position of the first entry strictly greater than the value, looking no further than
// the limit. For 5 in {1, 5, 7} the equal entry is passed and 7 gives 3; 0 means that no entry
// within the limit is greater.
TEST(FieldLookup, FindPriorityPosition) {
    EXPECT_EQ(FindPriorityPosition(5, 3, {1, 5, 7}), 3);
    EXPECT_EQ(FindPriorityPosition(5, 3, {1, 2, 3}), 0);
    EXPECT_EQ(FindPriorityPosition(5, 0, {1, 5, 7}), 0);
    EXPECT_EQ(FindPriorityPosition(0, 3, {1, 5, 7}), 1);
    EXPECT_EQ(FindPriorityPosition(5, 2, {1, 5, 7}), 0);   // limit stops before entry 3
    EXPECT_EQ(FindPriorityPosition(5, 9, {1, 5, 7}), 3);   // a limit past the list
    EXPECT_EQ(FindPriorityPosition(5, 1, {}), 0);
}

// Spaces, carriage returns and line feeds go from both ends in any mixture. Tabs stay and also
// stop the trimming, and line breaks inside the text are kept, so this is not interchangeable with
// QString::trimmed, which removes tabs too.
TEST(FieldLookup, TrimSpacesAndLineBreaks) {
    struct {
        QString in;
        QString out;
    } cases[] = {
        {" \r\ntext \n", "text"}, {"", ""}, {"  \r", ""}, {"\ttext ", "\ttext"},
        {"a b", "a b"}, {"\n\r a\r\nb \r", "a\r\nb"}, {"x\t", "x\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimSpacesAndLineBreaks(c.in), c.out) << c.in.toStdString();
}

}  // namespace
