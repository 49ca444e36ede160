// The record pieces of a duplicate answer: the dialog's rows, the copy
// resubmitted for manual handling, and the merged record read whole or not
// at all.
#include "submission/duplicate_answer.h"

#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "submission_records.h"

namespace {

// Fields without content get no row: of the six fields here, 005 and 500 drop out and four rows
// remain in record order. The leader is the exception, as the last expectation shows, but a record
// with no fields at all still gives an empty list.
TEST(DuplicateAnswer, DialogRows) {
    const colfield record = MakeRecord("usmarc", {{"000", "", "nam a  "},
                                                  {"001", "", "VSK 0000002"},
                                                  {"005", "", ""},
                                                  {"245", "10", "|aTitle"},
                                                  {"500", "  ", ""},
                                                  {"650", " 0", "|aSubject"}});
    EXPECT_EQ(DuplicateDialogRows(record), (QList<DuplicateDialogRow>{{"000", "", "nam a  "},
                                                                      {"001", "", "VSK 0000002"},
                                                                      {"245", "10", "|aTitle"},
                                                                      {"650", " 0", "|aSubject"}}));
    EXPECT_TRUE(DuplicateDialogRows(colfield()).isEmpty());
    // The leader always fills row 0, even when empty.
    EXPECT_EQ(DuplicateDialogRows(MakeRecord("usmarc", {{"000", "", ""}})).size(), 1);
}

TEST(DuplicateAnswer, ResubmissionCopy) {
    SeedTestSettings();
    // The 020 fields cover the ways a price can sit in the field: after a colon, after a
    // full-width colon and blanks with $q behind it, alone, and directly after the number.
    const colfield working = MakeRecord("usmarc", {{"000", "", "nam a  "},
                                                   {"020", "  ", "|a0306406152 :|cCNY20.00"},
                                                   {"020", "  ", "|a0306406153 ：  |c$10|qpbk."},
                                                   {"020", "  ", "|cUSD5"},
                                                   {"020", "  ", "|a0306406154|c$3"},
                                                   {"245", "10", "|aTitle :|bsub"}});
    colfield copy = CopyForResubmission(working, "usmarc");
    EXPECT_EQ(copy.submarclen, 1);
    EXPECT_EQ(copy.marctype, QStringLiteral("usmarc"));
    // Compared before the next two calls, because both edit the copy in place.
    EXPECT_EQ(Lines(copy), Lines(working));
    // Dropping $c also trims the colon and blanks left at the end of $a, so 0306406152 : becomes
    // 0306406152. The field holding only USD5 has nothing left and is removed whole. The 245 keeps
    // its colon, since only 020 is touched.
    DropIsbnPrices(copy);
    // An empty mail text adds 997 with $a u alone; a filled one adds $b as well, as the second
    // copy shows.
    AppendManualHandlingField(copy, "", "usmarc");
    EXPECT_EQ(Lines(copy), Lines({{"000", "", "nam a  "},
                                  {"020", "  ", "|a0306406152"},
                                  {"020", "  ", "|a0306406153|qpbk."},
                                  {"020", "  ", "|a0306406154"},
                                  {"245", "10", "|aTitle :|bsub"},
                                  {"997", "  ", "|au"}}));
    // The working record is not changed.
    EXPECT_EQ(working.count(), 6);

    colfield withMail = CopyForResubmission(working, "usmarc");
    AppendManualHandlingField(withMail, "a|zb@lib.cn", "usmarc");
    // Items are numbered from 1, so Item(count()) is the last field, the 997 just appended.
    const field& f997 = withMail.Item(withMail.count());
    ASSERT_TRUE(f997.subfields);
    // The mail text contains a | of its own. Two subfields, not three, show that it stays whole
    // inside $b instead of being split at that sign.
    ASSERT_EQ(f997.subfields->count(), 2);
    EXPECT_EQ(f997.subfields->Item(1).subid + f997.subfields->Item(1).subcontent, QStringLiteral("|au"));
    EXPECT_EQ(f997.subfields->Item(2).subid + f997.subfields->Item(2).subcontent, QStringLiteral("|ba|zb@lib.cn"));
}

// Three conditions must hold together for the longer charset name: usmarc, utf-8 and the flag set.
// Each following line changes one of them and gets the charset back as it was given.
TEST(DuplicateAnswer, DeliveredRecordCharset) {
    EXPECT_EQ(DeliveredRecordCharset("usmarc", "utf-8", true), QStringLiteral("unicode(utf-8)"));
    EXPECT_EQ(DeliveredRecordCharset("usmarc", "utf-8", false), QStringLiteral("utf-8"));
    EXPECT_EQ(DeliveredRecordCharset("cnmarc", "utf-8", true), QStringLiteral("utf-8"));
    EXPECT_EQ(DeliveredRecordCharset("usmarc", "GBK", true), QStringLiteral("GBK"));
}

TEST(DuplicateAnswer, MergedRecordReadWholeOrNotAtAll) {
    const colfield merged = MakeRecord("cnmarc", {{"000", "", "cam0 1 "},
                                                  {"001", "", "VSK 0000003"},
                                                  {"200", "1 ", "|a合并后的书名|f著者"},
                                                  {"801", " 0", "|aCN|bBJ|c20260305"}});
    // The damaged inputs below are all made from these bytes, so they must be a readable record
    // first; the block that follows proves it by a full round trip.
    const QByteArray bytes = WriteIso2709Record("utf-8", "cnmarc", merged);
    ASSERT_FALSE(bytes.isEmpty());
    {
        ScopedScriptedPrompts prompts;
        const std::optional<colfield> read = ReadMergedRecord(bytes, "utf-8", "cnmarc");
        ASSERT_TRUE(read);
        EXPECT_EQ(Lines(*read), Lines(merged));
        EXPECT_TRUE(prompts.asked().isEmpty());
    }
    // Each input breaks the record differently. Cutting 12 bytes removes the record's terminator
    // and the end of its last field. An ISO 2709 leader fills bytes 0 to 23, so offset 24 is the
    // tag of the first directory entry. The replacement works on a copy because
    // QByteArray::replace changes its object.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", bytes.left(bytes.size() - 12)},
        {"an illegal directory tag", QByteArray(bytes).replace(24, 3, "2X0")},
        {"no record", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the messages checked below belong to this input alone.
        ScopedScriptedPrompts prompts;
        EXPECT_FALSE(ReadMergedRecord(c.bytes, "utf-8", "cnmarc"));
        // A failed read must also tell the user; an empty result without a message is not enough.
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_TRUE(prompts.messages().join("\n").contains(QStringLiteral("marc记录出错")))
            << prompts.messages().join(" / ").toStdString();
    }
}

}  // namespace

namespace {

// The expected heights fit 280 twips a line, with length / 30 + 1 lines at this width: 31
// characters make 2 lines and 560, 60 make 3 and 840, 300 make 11 and 3080. Up to 30 characters
// the height is 300, and 301 and 1000 characters both give 3000. In the 100-twip column one
// character fits, so 5 characters give 6 lines and 1680.
TEST(DuplicateAnswer, RowHeightsAndQuestion) {
    // A 5790-twip column holds 30 characters of 190 twips.
    struct Case {
        int length;
        int column;
        int twips;
    } cases[] = {
        {0, 5790, 300},    {30, 5790, 300},   {31, 5790, 560},   {59, 5790, 560},   {60, 5790, 840},
        {300, 5790, 3080}, {301, 5790, 3000}, {1000, 5790, 3000}, {5, 100, 1680},  // narrower than a character: one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(DuplicateRowHeightTwips(c.length, c.column), c.twips);
    }
    EXPECT_EQ(DuplicateQuestion("CAL 012005000001"),
              QStringLiteral("系统判断VESKA库中已有相同记录CAL 012005000001（请见下方简单MARC），是否下载维护该记录？"));
}

}  // namespace
