// The row store and the listing of presented records as grid rows.
#include "../search/z_test_support.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/term_quoting.h"
#include "records/charsets.h"
#include "records/field_lookup.h"
#include "records/iso2709_writer.h"
#include "searchwindow/row_store.h"

#include <gtest/gtest.h>

using namespace ztest;

namespace {

// Checks how records delivered by a server turn into grid rows. Most tests build a colfield in
// memory, write it to ISO 2709 bytes, wrap the bytes as a PresentedRecord and pass them to
// ShowPresentedRecords, which returns the new rows and also updates the list's counters, cell
// table and stored records. The list needs its display rules saved, its columns set and
// StartNewList called before the first response. Smaller tests cover the byte, charset and cell
// table helpers alone, and the last one reads its records from a running test server.
colfield CnRecord(const QString& title, const QString& extra920 = {}) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("001", "", "CAL 1", "cnmarc", "nothing");
    r.append("200", "1 ", "|a" + title + "|f著者", "cnmarc", "nothing");
    r.append("701", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
    if (!extra920.isEmpty()) r.append("920", "  ", "|a" + extra920, "cnmarc", "nothing");
    return r;
}

// The title sits in 245 here and in 200 in CnRecord, so one list can be tested with both formats.
colfield UsRecord(const QString& title) {
    colfield r;
    r.marctype = "usmarc";
    r.append("001", "", "ocm1", "usmarc", "nothing");
    r.append("100", "1 ", "|aKnuth, Donald", "usmarc", "nothing");
    r.append("245", "14", "|a" + title, "usmarc", "nothing");
    return r;
}

PresentedRecord Delivered(const QByteArray& bytes, const QString& db = "demo_cn", int cls = 5) {
    return PresentedRecord{bytes, db, cls};
}

// A list whose one display column shows the title of either format.
class ResultListTest : public ::testing::Test {
protected:
    // Both rules share one caption, so the single title column reads 200 |a in a cnmarc record and
    // 245 |a in a usmarc one.
    void SetUp() override {
        SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
        SaveSetting(kAppMain, "tree_us", "题名", "245 |a");
        list.mapping.SetDisplayColumns({"题名"}, false);
        list.StartNewList();
    }
    ResultList list;
    // The connection number 2 comes back in cell 3 of each row listed through this connection.
    const PresentingConnection gbk{2, "GBK", false};
};

TEST_F(ResultListTest, FirstRowInPlaceOthersAppendedWithHiddenValues) {
    QList<PresentedRecord> records;
    // Only record 3 gets class 0. Its class cell must stay empty, while record 10 shows its 5.
    for (int i = 1; i <= 10; ++i)
        records << Delivered(WriteIso2709Record("GBK", "cnmarc", CnRecord(QString("书%1").arg(i))), "demo_cn", i == 3 ? 0 : 5);
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(10, records, gbk);
    ASSERT_EQ(rows.size(), 10);
    // A new list fills grid row 1 in place, so only the rows after it ask for an append.
    EXPECT_FALSE(rows[0].append);
    EXPECT_EQ(rows[0].gridRow, 1);
    for (int i = 1; i < 10; ++i) {
        EXPECT_TRUE(rows[i].append);
        EXPECT_EQ(rows[i].gridRow, i + 1);
    }
    // n = 1: column 0 empty, 1 the title, 2..6 hidden, 7 class, 8 marker.
    EXPECT_EQ(rows[2].cells, (QStringList{"", "书3", "3", "2", "cnmarc", "demo_cn", "3", "", ""}));
    EXPECT_EQ(rows[9].cells, (QStringList{"", "书10", "10", "2", "cnmarc", "demo_cn", "10", "5", ""}));
    EXPECT_EQ(rows[0].fontName, "宋体");
    EXPECT_EQ(list.n_rows, 10);
    EXPECT_EQ(list.n_rowsdone, 10);
    EXPECT_EQ(list.n_gridrow, 10);
    EXPECT_EQ(list.flag_newlist, 0);
    // Table rows count from 1, unlike the returned list and col_records: row(4) is the fourth
    // record, while at(6) is the seventh. The stored cells leave out the empty number column, the
    // repeated position and the marker.
    EXPECT_EQ(list.str_rowcells.row(4), (QStringList{"书4", "4", "2", "cnmarc", "demo_cn", "5"}));
    EXPECT_EQ(GetFieldValue(list.col_records.at(6), "find", "200", "cnmarc", -1, "|a", -1, "nothing"), "书7");

    // A response of one more record appends row 11.
    const QList<ResultGridRow> more =
        list.ShowPresentedRecords(1, {Delivered(WriteIso2709Record("GBK", "cnmarc", CnRecord("书11")))}, gbk);
    ASSERT_EQ(more.size(), 1);
    // Even the first row of this response is appended, because the list is no longer new.
    EXPECT_TRUE(more[0].append);
    EXPECT_EQ(more[0].gridRow, 11);
    EXPECT_EQ(more[0].cells.at(2), "11");
    EXPECT_EQ(list.n_rows, 11);
}

// Lists are not limited to 200 records: every one is kept and shown.
TEST_F(ResultListTest, TablesGrowPastTwoHundredRows) {
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", CnRecord("书"));
    for (int batch = 0; batch < 5; ++batch) {
        QList<PresentedRecord> records(50, Delivered(bytes));
        list.ShowPresentedRecords(50, records, gbk);
        list.n_rowsdone = list.n_rows;
    }
    QList<PresentedRecord> last{Delivered(WriteIso2709Record("GBK", "cnmarc", CnRecord("第二百五十一")))};
    // The count of 2 exceeds the one record supplied. Only that record is listed, as row 251 after
    // five batches of 50.
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(2, last, gbk);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].gridRow, 251);
    EXPECT_EQ(list.n_rows, 251);
    EXPECT_EQ(list.str_rowcells.cell(251, 0), "第二百五十一");
    EXPECT_EQ(list.str_rowcells.cell(251, 1), "251");
    EXPECT_EQ(list.str_rowcells.cell(201, 0), "书");
    EXPECT_EQ(list.col_records.count(), 251);
}

// Record lengths are not 16-bit: a record of more than 32,767 bytes is listed whole.
TEST_F(ResultListTest, RecordPast32767BytesIsListed) {
    colfield big = CnRecord("大记录");
    // Five fields of 9000 characters make at least 45,000 bytes, well past 32,767. The size
    // assertion below keeps the test from passing on a record that is too short.
    for (int i = 0; i < 5; ++i) big.append("300", "  ", "|a" + QString(9000, QLatin1Char('x')), "cnmarc", "nothing");
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", big);
    ASSERT_GT(bytes.size(), 45000);
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(1, {Delivered(bytes)}, gbk);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cells.at(1), "大记录");
    EXPECT_EQ(GetFieldValue(list.col_records.at(0), "find", "300", "cnmarc", 5, "|a", -1, "nothing").size(), 9000);
}

// A record the reader cannot make sense of is announced and still listed.
TEST_F(ResultListTest, BrokenRecordIsAnnouncedAndListed) {
    // Must exist before the listing, so that the message raised during it can be read back from
    // messages().
    ScopedScriptedPrompts prompts;
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(1, {Delivered("not a marc record")}, gbk);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cells.at(1), "");
    EXPECT_EQ(rows[0].cells.at(2), "1");
    EXPECT_TRUE(prompts.messages().contains("marc记录出错")) << prompts.messages().join('|').toStdString();
}

TEST_F(ResultListTest, EmptyRecordsInAResponse) {
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", CnRecord("书"));
    // No current record: nothing is shown even though more follow.
    EXPECT_TRUE(list.ShowPresentedRecords(3, {Delivered({}), Delivered(bytes)}, gbk).isEmpty());
    EXPECT_EQ(list.n_rowsdone, 0);
    // A response that lists nothing leaves the list marked as new; the flag turns 0 once rows have
    // been listed.
    EXPECT_EQ(list.flag_newlist, -1);
    // An empty record later on is skipped.
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(3, {Delivered(bytes), Delivered({}), Delivered(bytes)}, gbk);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(list.n_rows, 2);
}

TEST_F(ResultListTest, TypeFromField245AndMappingFollowsIt) {
    const QList<PresentedRecord> records = {
        Delivered(WriteIso2709Record("GBK", "usmarc", UsRecord("The art")), "demo_us", 0),
        Delivered(WriteIso2709Record("GBK", "cnmarc", CnRecord("呐喊"))),
    };
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(2, records, gbk);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells.mid(1, 4), (QStringList{"The art", "1", "2", "usmarc"}));
    EXPECT_EQ(rows[0].fontName, "Times New Roman");
    EXPECT_EQ(rows[1].cells.mid(1, 4), (QStringList{"呐喊", "2", "2", "cnmarc"}));
    // The mapping is left on the format of the last record listed. The usmarc record comes first
    // so that a switch has to happen between the two rows.
    EXPECT_EQ(list.mapping.str_marctype, "cnmarc");
}

TEST(PresentedRecordBytes, Ucs2BecomesLittleEndianWithoutMark) {
    struct Case {
        QByteArray in;
        QString charset;
        QByteArray out;
    };
    // Lengths are given because the data holds zero bytes, at which a plain C string would end. In
    // the first case FE FF is dropped and the pairs 00 41 and 00 42 are swapped to 41 00 and 42
    // 00. Under GBK the same leading bytes are ordinary data and stay.
    const QList<Case> cases = {
        {QByteArray("\xFE\xFF\x00\x41\x00\x42", 6), "ucs-2", QByteArray("\x41\x00\x42\x00", 4)},
        {QByteArray("\xFE\xFF\x00\x41\x00\x42", 6), "unicode", QByteArray("\x41\x00\x42\x00", 4)},
        // An odd last byte forms no character and is dropped.
        {QByteArray("\xFE\xFF\x00\x41\x00\x42\x07", 7), "ucs-2", QByteArray("\x41\x00\x42\x00", 4)},
        {QByteArray("\xFE\xFF\x00\x41", 4), "GBK", QByteArray("\xFE\xFF\x00\x41", 4)},
        {QByteArray("abc"), "utf-8", QByteArray("abc")},
    };
    for (const Case& c : cases) EXPECT_EQ(PresentedRecordBytes(c.in, c.charset), c.out) << c.charset.toStdString();
}

TEST_F(ResultListTest, Ucs2RecordWithOddByteListsLikeTheEvenOne) {
    const QByteArray le = WriteIso2709Record("ucs-2", "cnmarc", CnRecord("红楼梦"));
    // The second record below adds a lone 1D, the ISO 2709 record terminator as a single byte,
    // which makes the length odd. Both must give the same title.
    const QByteArray be = Utf16LeToBe(le, true);
    const PresentingConnection ucs{0, "ucs-2", true};
    const QList<ResultGridRow> rows =
        list.ShowPresentedRecords(2, {Delivered(be), Delivered(be + QByteArray(1, '\x1D'))}, ucs);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells.at(1), "红楼梦");
    EXPECT_EQ(rows[1].cells.at(1), "红楼梦");
}

TEST(PresentedReadingCharset, UnionCatalogueUtf8UsmarcReadsAsUnicode) {
    struct Case {
        QString charset;
        // The trailing underscore is needed because union is a C++ keyword.
        bool union_;
        QString marctype;
        QString reading;
    };
    // The special reading needs all three conditions at once. Each later case changes just one of
    // them and gets the connection's charset back unchanged.
    const QList<Case> cases = {
        {"utf-8", true, "usmarc", "unicode(utf-8)"},
        {"utf-8", false, "usmarc", "utf-8"},
        {"utf-8", true, "cnmarc", "utf-8"},
        {"GBK", true, "usmarc", "GBK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresentedReadingCharset({0, c.charset, c.union_}, c.marctype), c.reading);
}

TEST_F(ResultListTest, ForeignHoldingsGoWhenTheFilterIsOn) {
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", CnRecord("书", "OTHER1"));
    list.removeForeign920 = true;
    list.ownLibrary = "OWNLIB";
    list.ShowPresentedRecords(1, {Delivered(bytes)}, gbk);
    // A result of 0 means the field was not found: the holding of OTHER1 was taken out of the
    // stored record itself, not just hidden from the row.
    EXPECT_EQ(LocateFieldIndex(list.col_records.at(0), "920", "cnmarc", 1, "find"), 0);
    list.removeForeign920 = false;
    list.ShowPresentedRecords(1, {Delivered(bytes)}, gbk);
    // The same bytes are listed again as a second record, hence index 1. Only the flag differs
    // between the two listings.
    EXPECT_NE(LocateFieldIndex(list.col_records.at(1), "920", "cnmarc", 1, "find"), 0);
}

TEST(RowCellTable, GrowsAndReadsEmptyOutside) {
    RowCellTable t;
    EXPECT_EQ(t.cell(5, 5), "");
    t.setCell(300, 7, "x");
    // Writing to row 300 gives a count of 300, not 301, since rows count from 1. The cells skipped
    // on the way read as empty.
    EXPECT_EQ(t.rowCount(), 300);
    EXPECT_EQ(t.cell(300, 7), "x");
    EXPECT_EQ(t.cell(300, 6), "");
    EXPECT_EQ(t.cell(-1, 0), "");
}

// The records a real server delivers, read from the component and listed.
TEST(ReadPresentedRecords, FromTheTestServer) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    // The query is in postfix order: both terms come first, then the operator that joins them.
    ASSERT_TRUE(z.Search("s1", "Set1", "demo_cn,demo_us",
                         QuoteTerm("鲁迅") + "/1003 " + QuoteTerm("Knuth") + "/1003 or"));
    // The search has to be answered before Present, which asks for records of the set it creates.
    ASSERT_TRUE(rec.waitFor("SearchResponse"));
    ASSERT_TRUE(z.Present("p1", "Set1", 1, 3));
    const Event* p = rec.waitFor("PresentResponse");
    ASSERT_TRUE(p);
    // The count reported by the response event sets how many records are read.
    const QList<PresentedRecord> records = ReadPresentedRecords(z, p->i(1));
    ASSERT_EQ(records.size(), 3);

    // This test does not use the fixture, so it repeats the same rules and list setup.
    SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
    SaveSetting(kAppMain, "tree_us", "题名", "245 |a");
    ResultList list;
    list.mapping.SetDisplayColumns({"题名"}, false);
    list.StartNewList();
    const QList<ResultGridRow> rows = list.ShowPresentedRecords(3, records, {0, "GBK", z.UnionCatalogServer()});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].cells.mid(1, 5), (QStringList{"呐喊", "1", "0", "cnmarc", "demo_cn"}));
    EXPECT_EQ(rows[0].cells.at(7), "5");
    EXPECT_EQ(rows[1].cells.at(1), "彷徨");
    // The slice starts at the connection number, so it checks that 0 is passed through and that
    // the third record came from the other database in the other format.
    EXPECT_EQ(rows[2].cells.mid(3, 3), (QStringList{"0", "usmarc", "demo_us"}));
    EXPECT_EQ(rows[2].cells.at(7), "");

    // Count 1 reads only the current record.
    ASSERT_TRUE(z.Present("p2", "Set1", 1, 3));
    ASSERT_TRUE(rec.waitFor("PresentResponse"));
    // The same range was presented again, so the single record comes from the count passed here
    // and not from a shorter response.
    EXPECT_EQ(ReadPresentedRecords(z, 1).size(), 1);
}

}  // namespace
