// The rows of a search window without widgets: records listed as they are
// delivered, held between batches, dropped and listed again; browse lists;
// local rows with their status colours; sorting, marks, the highlight and
// the current row; and what a press, a double-click or a key decides in each
// mode.
#include "../search/z_test_support.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"
#include "records/charsets.h"
#include "records/field_lookup.h"
#include "records/iso2709_writer.h"
#include "searchwindow/presented_records.h"
#include "searchwindow/search_rows.h"

#include <gtest/gtest.h>

using namespace ztest;

namespace {

colfield CnRecord(const QString& title, const QString& extra920 = {}, const QString& id = QStringLiteral("CAL 1"),
                  const QString& author = QStringLiteral("鲁迅")) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("001", "", id, "cnmarc", "nothing");
    r.append("200", "1 ", "|a" + title + "|f著者", "cnmarc", "nothing");
    r.append("701", " 0", "|a" + author + "|f1881-1936", "cnmarc", "nothing");
    if (!extra920.isEmpty()) r.append("920", "  ", "|a" + extra920, "cnmarc", "nothing");
    return r;
}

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

QByteArray Cn(const QString& title, const QString& id = QStringLiteral("CAL 1")) {
    return WriteIso2709Record("GBK", "cnmarc", CnRecord(title, {}, id));
}

// Rows whose display columns show the title (and, with two, the author) of
// either format, laid out as a remote record list.
class SearchRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
        SaveSetting(kAppMain, "tree_us", "题名", "245 |a");
        SaveSetting(kAppMain, "tree_cn", "责任者", "701 |a");
        SaveSetting(kAppMain, "tree_us", "责任者", "100 |a");
        LayOut({"题名"});
    }
    void LayOut(const QStringList& captions, bool local = false) {
        rows.mapping.SetDisplayColumns(captions, false);
        rows.StartRecordList(SetupRecordGrid(captions, 12000, local), local, true);
    }
    QStringList Column(int column) const {
        QStringList out;
        for (int r = 1; r <= rows.RowCount(); ++r) out << rows.Text(r, column);
        return out;
    }
    SearchRows rows;
    const PresentingConnection gbk{2, "GBK", false};
};

TEST_F(SearchRowsTest, RecordsAreHeldAndListedInOrderWithTheirValues) {
    QList<PresentedRecord> records;
    for (int i = 1; i <= 10; ++i) records << Delivered(Cn(QString("书%1").arg(i)), "demo_cn", i == 3 ? 0 : 5);
    EXPECT_EQ(rows.ListPresentedRecords(10, records, gbk), 10);
    ASSERT_EQ(rows.RowCount(), 10);
    // Columns: the number (empty until the session numbers the row), the
    // title, the record class and the marker.
    EXPECT_EQ(rows.ColumnCount(), 4);
    EXPECT_EQ(rows.Header(0), "序号");
    EXPECT_EQ(rows.Header(rows.ClassColumn()), "记录级别");
    EXPECT_EQ(rows.MarkerColumn(), 3);
    EXPECT_EQ(Column(1), (QStringList{"书1", "书2", "书3", "书4", "书5", "书6", "书7", "书8", "书9", "书10"}));
    EXPECT_EQ(rows.Text(3, 0), "");
    EXPECT_EQ(rows.Text(3, rows.ClassColumn()), "");
    EXPECT_EQ(rows.Text(10, rows.ClassColumn()), "5");
    EXPECT_EQ(rows.Text(10, rows.MarkerColumn()), "");
    // What the hidden columns once held is held with the record.
    const HeldRecord* third = rows.Record(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->position, 3);
    EXPECT_EQ(third->conn, 2);
    EXPECT_EQ(third->marctype, "cnmarc");
    EXPECT_EQ(third->database, "demo_cn");
    EXPECT_EQ(third->recordClass, 0);
    EXPECT_EQ(rows.RowConnection(3), 2);
    EXPECT_EQ(rows.RowDatabase(3), "demo_cn");
    EXPECT_EQ(rows.RowPosition(3), "3");
    EXPECT_EQ(rows.FontName(1), "宋体");
    EXPECT_EQ(rows.HeldCount(), 10);
    EXPECT_EQ(rows.Held(4).cells, QStringList{"书4"});
    EXPECT_EQ(GetFieldValue(rows.Held(7).record, "find", "200", "cnmarc", -1, "|a", -1, "nothing"), "书7");

    // A response of one more record is listed after them.
    EXPECT_EQ(rows.ListPresentedRecords(1, {Delivered(Cn("书11"))}, gbk), 1);
    EXPECT_EQ(rows.RowCount(), 11);
    EXPECT_EQ(rows.RowPosition(11), "11");
    EXPECT_EQ(rows.Text(11, 1), "书11");

    // The session numbers a row: its number column, and its place in the
    // result set kept with its record.
    rows.NumberRow(2, 12, 40);
    EXPECT_EQ(rows.Text(2, 0), "12");
    EXPECT_EQ(rows.Held(2).position, 40);
}

// Lists are not limited to 200 records: every one is kept and shown.
TEST_F(SearchRowsTest, ListsGrowPastTwoHundredRows) {
    const QByteArray bytes = Cn("书");
    for (int batch = 0; batch < 5; ++batch) rows.ListPresentedRecords(50, QList<PresentedRecord>(50, Delivered(bytes)), gbk);
    EXPECT_EQ(rows.ListPresentedRecords(2, {Delivered(Cn("第二百五十一"))}, gbk), 1);
    EXPECT_EQ(rows.RowCount(), 251);
    EXPECT_EQ(rows.HeldCount(), 251);
    EXPECT_EQ(rows.Held(251).cells.value(0), "第二百五十一");
    EXPECT_EQ(rows.Held(251).position, 251);
    EXPECT_EQ(rows.Held(201).cells.value(0), "书");
}

// Record lengths are not 16-bit: a record of more than 32,767 bytes is listed whole.
TEST_F(SearchRowsTest, RecordPast32767BytesIsListed) {
    colfield big = CnRecord("大记录");
    for (int i = 0; i < 5; ++i) big.append("300", "  ", "|a" + QString(9000, QLatin1Char('x')), "cnmarc", "nothing");
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", big);
    ASSERT_GT(bytes.size(), 45000);
    ASSERT_EQ(rows.ListPresentedRecords(1, {Delivered(bytes)}, gbk), 1);
    EXPECT_EQ(rows.Text(1, 1), "大记录");
    EXPECT_EQ(GetFieldValue(rows.Held(1).record, "find", "300", "cnmarc", 5, "|a", -1, "nothing").size(), 9000);
}

// A record the reader cannot make sense of is announced and still listed.
TEST_F(SearchRowsTest, BrokenRecordIsAnnouncedAndListed) {
    ScopedScriptedPrompts prompts;
    ASSERT_EQ(rows.ListPresentedRecords(1, {Delivered("not a marc record")}, gbk), 1);
    EXPECT_EQ(rows.Text(1, 1), "");
    EXPECT_EQ(rows.RowPosition(1), "1");
    EXPECT_TRUE(prompts.messages().contains("marc记录出错")) << prompts.messages().join('|').toStdString();
}

TEST_F(SearchRowsTest, EmptyRecordsInAResponse) {
    const QByteArray bytes = Cn("书");
    // No current record: nothing is listed even though more follow.
    EXPECT_EQ(rows.ListPresentedRecords(3, {Delivered({}), Delivered(bytes)}, gbk), 0);
    EXPECT_EQ(rows.HeldCount(), 0);
    EXPECT_EQ(rows.RowCount(), 0);
    // An empty record later on is skipped.
    EXPECT_EQ(rows.ListPresentedRecords(3, {Delivered(bytes), Delivered({}), Delivered(bytes)}, gbk), 2);
    EXPECT_EQ(rows.HeldCount(), 2);
}

TEST_F(SearchRowsTest, TypeFromField245AndMappingFollowsIt) {
    const QList<PresentedRecord> records = {
        Delivered(WriteIso2709Record("GBK", "usmarc", UsRecord("The art")), "demo_us", 0),
        Delivered(Cn("呐喊")),
    };
    ASSERT_EQ(rows.ListPresentedRecords(2, records, gbk), 2);
    EXPECT_EQ(rows.Text(1, 1), "The art");
    EXPECT_EQ(rows.Record(1)->marctype, "usmarc");
    EXPECT_EQ(rows.Record(1)->database, "demo_us");
    EXPECT_EQ(rows.FontName(1), "Times New Roman");
    EXPECT_EQ(rows.Text(2, 1), "呐喊");
    EXPECT_EQ(rows.Record(2)->marctype, "cnmarc");
    EXPECT_EQ(rows.RowPosition(2), "2");
    EXPECT_EQ(rows.mapping.str_marctype, "cnmarc");
}

TEST(PresentedRecordBytes, Ucs2BecomesLittleEndianWithoutMark) {
    struct Case {
        QByteArray in;
        QString charset;
        QByteArray out;
    };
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

TEST_F(SearchRowsTest, Ucs2RecordWithOddByteListsLikeTheEvenOne) {
    const QByteArray le = WriteIso2709Record("ucs-2", "cnmarc", CnRecord("红楼梦"));
    const QByteArray be = Utf16LeToBe(le, true);
    const PresentingConnection ucs{0, "ucs-2", true};
    ASSERT_EQ(rows.ListPresentedRecords(2, {Delivered(be), Delivered(be + QByteArray(1, '\x1D'))}, ucs), 2);
    EXPECT_EQ(rows.Text(1, 1), "红楼梦");
    EXPECT_EQ(rows.Text(2, 1), "红楼梦");
}

TEST(PresentedReadingCharset, UnionCatalogueUtf8UsmarcReadsAsUnicode) {
    struct Case {
        QString charset;
        bool union_;
        QString marctype;
        QString reading;
    };
    const QList<Case> cases = {
        {"utf-8", true, "usmarc", "unicode(utf-8)"},
        {"utf-8", false, "usmarc", "utf-8"},
        {"utf-8", true, "cnmarc", "utf-8"},
        {"GBK", true, "usmarc", "GBK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresentedReadingCharset({0, c.charset, c.union_}, c.marctype), c.reading);
}

TEST_F(SearchRowsTest, ForeignHoldingsGoWhenTheFilterIsOn) {
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", CnRecord("书", "OTHER1"));
    rows.removeForeign920 = true;
    rows.ownLibrary = "OWNLIB";
    rows.ListPresentedRecords(1, {Delivered(bytes)}, gbk);
    EXPECT_EQ(LocateFieldIndex(rows.Held(1).record, "920", "cnmarc", 1, "find"), 0);
    rows.removeForeign920 = false;
    rows.ListPresentedRecords(1, {Delivered(bytes)}, gbk);
    EXPECT_NE(LocateFieldIndex(rows.Held(2).record, "920", "cnmarc", 1, "find"), 0);
}

TEST_F(SearchRowsTest, ReadsEmptyOutsideItsRows) {
    rows.ListPresentedRecords(1, {Delivered(Cn("书"))}, gbk);
    EXPECT_EQ(rows.Text(5, 1), "");
    EXPECT_EQ(rows.Text(1, 40), "");
    EXPECT_EQ(rows.Text(-1, 0), "");
    EXPECT_EQ(rows.Record(2), nullptr);
    EXPECT_EQ(rows.RowConnection(0), -1);
    EXPECT_EQ(rows.RowPosition(7), "");
    EXPECT_EQ(rows.Held(300).record.count(), 0);
    EXPECT_FALSE(rows.Marked(9));
}

// The records a real server delivers, read from the component and listed.
TEST(ReadPresentedRecords, FromTheTestServer) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    ASSERT_TRUE(z.Search("s1", "Set1", "demo_cn,demo_us",
                         QuoteTerm("鲁迅") + "/1003 " + QuoteTerm("Knuth") + "/1003 or"));
    ASSERT_TRUE(rec.waitFor("SearchResponse"));
    ASSERT_TRUE(z.Present("p1", "Set1", 1, 3));
    const Event* p = rec.waitFor("PresentResponse");
    ASSERT_TRUE(p);
    const QList<PresentedRecord> records = ReadPresentedRecords(z, p->i(1));
    ASSERT_EQ(records.size(), 3);

    SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
    SaveSetting(kAppMain, "tree_us", "题名", "245 |a");
    SearchRows rows;
    rows.mapping.SetDisplayColumns({"题名"}, false);
    rows.StartRecordList(SetupRecordGrid({"题名"}, 12000, false), false, true);
    ASSERT_EQ(rows.ListPresentedRecords(3, records, {0, "GBK", z.UnionCatalogServer()}), 3);
    EXPECT_EQ(rows.Text(1, 1), "呐喊");
    EXPECT_EQ(rows.RowPosition(1), "1");
    EXPECT_EQ(rows.RowConnection(1), 0);
    EXPECT_EQ(rows.Record(1)->marctype, "cnmarc");
    EXPECT_EQ(rows.RowDatabase(1), "demo_cn");
    EXPECT_EQ(rows.Text(1, rows.ClassColumn()), "5");
    EXPECT_EQ(rows.Text(2, 1), "彷徨");
    EXPECT_EQ(rows.RowConnection(3), 0);
    EXPECT_EQ(rows.Record(3)->marctype, "usmarc");
    EXPECT_EQ(rows.RowDatabase(3), "demo_us");
    EXPECT_EQ(rows.Text(3, rows.ClassColumn()), "");

    // Count 1 reads only the current record.
    ASSERT_TRUE(z.Present("p2", "Set1", 1, 3));
    ASSERT_TRUE(rec.waitFor("PresentResponse"));
    EXPECT_EQ(ReadPresentedRecords(z, 1).size(), 1);
}

// ---- held records between batches

// Connection 0 over A and B, connection 1 over one database, each record
// numbered at its place in the result set: t1 (A, 11), t2 (A, 12),
// t3 (solo, 5), t4 .. t6 (B, 36 .. 38).  Their 001 names them r1 .. r6.
void HoldSix(SearchRows& rows) {
    const struct {
        int conn;
        const char* db;
        int position;
    } held[] = {{0, "A", 11}, {0, "A", 12}, {1, "solo", 5}, {0, "B", 36}, {0, "B", 37}, {0, "B", 38}};
    for (int k = 1; k <= 6; ++k) {
        const auto& h = held[k - 1];
        const PresentingConnection conn{h.conn, "GBK", false};
        rows.ListPresentedRecords(1, {Delivered(Cn(QString("t%1").arg(k), QString("r%1").arg(k)), h.db)}, conn);
        rows.NumberRow(k, 0, h.position);
    }
}

TEST_F(SearchRowsTest, DropTable) {
    const struct {
        const char* name;
        int conn;
        QString db;
        QStringList keptTitles;
    } cases[] = {
        {"every record of connection 0", 0, {}, {"t3"}},
        {"database B of connection 0", 0, "B", {"t1", "t2", "t3"}},
        {"database names compare exactly", 0, "b", {"t1", "t2", "t3", "t4", "t5", "t6"}},
        {"connection 1", 1, {}, {"t1", "t2", "t4", "t5", "t6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut({"题名"});
        HoldSix(rows);
        EXPECT_EQ(rows.DropHeld(c.conn, c.db), c.keptTitles.size());
        ASSERT_EQ(rows.HeldCount(), c.keptTitles.size());
        // Each record stays with its values; the rows of dropped records go
        // from the list, the others show their records still.
        for (int k = 1; k <= rows.HeldCount(); ++k) {
            EXPECT_EQ(rows.Held(k).cells.value(0), c.keptTitles.at(k - 1));
            EXPECT_EQ(GetFieldValue(rows.Held(k).record, "find", "001", "cnmarc", -1, "nothing", -1, "nothing"),
                      "r" + c.keptTitles.at(k - 1).mid(1));
        }
        EXPECT_EQ(Column(1), c.keptTitles);
    }
}

TEST_F(SearchRowsTest, ListingHeldRecordsNumbersEachDatabaseFromItsBatchStart) {
    HoldSix(rows);
    rows.StartRecordList(SetupRecordGrid({"题名"}, 12000, false), false, false);
    ASSERT_EQ(rows.RowCount(), 0);
    ASSERT_EQ(rows.HeldCount(), 6);
    HeldRowsSource source;
    source.conn = 0;
    source.dbs = 2;
    source.databases = "A,B";
    const QList<int> starts = {0, 11, 1};  // database A from 11, B from 1
    source.batchStart = [&](int d) { return starts.value(d); };
    EXPECT_EQ(rows.ListHeld(source), 5);
    EXPECT_EQ(Column(0), (QStringList{"11", "12", "1", "2", "3"}));
    EXPECT_EQ(Column(1), (QStringList{"t1", "t2", "t4", "t5", "t6"}));
    EXPECT_EQ(rows.RowDatabase(3), "B");
    EXPECT_EQ(rows.RowPosition(3), "36");
    EXPECT_EQ(rows.RowConnection(3), 0);
    EXPECT_EQ(rows.Text(3, rows.MarkerColumn()), "");
    EXPECT_EQ(rows.FontName(3), "宋体");

    // One database alone, listed after the rows listed.
    source.database = "B";
    EXPECT_EQ(rows.ListHeld(source), 3);
    EXPECT_EQ(rows.RowCount(), 8);
    EXPECT_EQ(rows.Text(6, 0), "1");
    EXPECT_EQ(rows.Text(6, 1), "t4");

    // A connection with no held records lists nothing.
    source.conn = 7;
    EXPECT_EQ(rows.ListHeld(source), 0);
    EXPECT_EQ(rows.RowCount(), 8);
}

// ---- browse lists

TEST(ScanList, EntrySplitTable) {
    const struct {
        QString entry;
        ScanEntry want;
    } cases[] = {
        {"中国 12", {"中国", "12"}},
        {"  history of china 7 ", {"history of china", "7"}},
        // Digits inside the term stay with it: the split is at the last blank.
        {"windows 2000 3", {"windows 2000", "3"}},
        {"word12", {"word12", QString()}},
        {"no count", {"no count", QString()}},
        {"12", {"12", QString()}},
        {"a 1x", {"a 1x", QString()}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitScanEntry(c.entry), c.want) << qPrintable(c.entry);
}

TEST(ScanList, ResponsesOfTwoConnectionsFollowOneAnother) {
    SearchRows rows;
    rows.StartScanList(SetupScanGrid("题名"), true);
    EXPECT_EQ(rows.ColumnCount(), 2);
    EXPECT_EQ(rows.Header(0), "题名");
    EXPECT_EQ(rows.Header(1), "记录数");
    EXPECT_EQ(rows.ListScanEntries({"甲 3", "乙 1"}, false, 0), 2);
    EXPECT_EQ(rows.Text(2, 0), "乙");
    EXPECT_EQ(rows.Text(2, 1), "1");
    EXPECT_EQ(rows.Term(2)->conn, 0);
    // A Unicode connection's entries come as hex of their UTF-8 bytes; an
    // empty entry ends the list.
    const QStringList hex = {TermToHex("鲁迅 2", "utf-8"), QString(), TermToHex("x 1", "utf-8")};
    EXPECT_EQ(rows.ListScanEntries(hex, true, 1), 1);
    ASSERT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.Text(3, 0), "鲁迅");
    EXPECT_EQ(rows.Text(3, 1), "2");
    EXPECT_EQ(rows.Term(3)->conn, 1);
    EXPECT_EQ(rows.HeldTermCount(), 3);
    // A browse row holds no record: the session reads no connection from it.
    EXPECT_EQ(rows.Record(1), nullptr);
    EXPECT_EQ(rows.RowConnection(1), -1);

    // The pages: connection 0 goes on from its last term and back from its first.
    EXPECT_EQ(rows.ScanTerm(0, true), "乙");
    EXPECT_EQ(rows.ScanTerm(0, false), "甲");
    // Rows running to the end of the list: the list's last term.
    EXPECT_EQ(rows.ScanTerm(1, true), "鲁迅");
    EXPECT_EQ(rows.ScanTerm(5, true), "鲁迅");
    EXPECT_EQ(rows.ScanTerm(5, false), QString());

    // The next page is laid out before it arrives: the terms stay readable
    // until its first answer, which starts them again.
    rows.StartScanList(SetupScanGrid("题名"), false);
    EXPECT_EQ(rows.RowCount(), 0);
    EXPECT_EQ(rows.ScanTerm(0, true), "乙");
    rows.ListScanEntries({"乙 1", "丙 4"}, false, 0);
    EXPECT_EQ(rows.HeldTermCount(), 2);
    EXPECT_EQ(rows.ScanTerm(1, false), QString());

    // A tree click lists one connection's held terms again.
    rows.ListScanEntries({"丁 2"}, false, 1);
    rows.StartScanList(SetupScanGrid("题名"), false);
    rows.ListHeldTerms(1);
    EXPECT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.Text(1, 0), "丁");
}

TEST(ScanList, PickedTermQuery) {
    struct Case {
        const char* charset;
        QString query;
    } cases[] = {
        // GBK and locale connections take the quoted form; the search command
        // converts a locale's terms once, for the connection it searches.
        {"GBK", "\"中国 历史\"/4////100/"},
        {"gbk", "\"中国 历史\"/4////100/"},
        {"1041", "\"中国 历史\"/4////100/"},
        // Unicode connections: the plain term in its UTF-8 hex form.
        {"utf-8", "E4B8ADE59BBD20E58E86E58FB2/4////100/"},
        {"UCS-2", "E4B8ADE59BBD20E58E86E58FB2/4////100/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanPickQuery("中国 历史", "4", QLatin1String(c.charset)), c.query) << c.charset;
    // A quote in a term stays inside the quoted term.
    EXPECT_EQ(ScanPickQuery("a\"b", "4", "GBK"), "\"a\\\"b\"/4////100/");
}

// ---- sorting, marks, the highlight and the current row

// Rows (number, title, author): 1 b x, 2 a y, 10 b a, 3 a y.
void ListFour(SearchRows& rows, const PresentingConnection& conn) {
    const struct {
        int shown;
        const char* title;
        const char* author;
    } four[] = {{1, "b", "x"}, {2, "a", "y"}, {10, "b", "a"}, {3, "a", "y"}};
    for (const auto& f : four) {
        const colfield r = CnRecord(QString::fromUtf8(f.title), {}, "CAL 1", QString::fromUtf8(f.author));
        rows.ListPresentedRecords(1, {Delivered(WriteIso2709Record("GBK", "cnmarc", r))}, conn);
        rows.NumberRow(rows.RowCount(), f.shown, f.shown);
    }
}

TEST_F(SearchRowsTest, SortTable) {
    const struct {
        int column;
        QStringList numbers;
    } cases[] = {
        {1, {"2", "3", "10", "1"}},  // title, then author; equal rows keep their order
        {0, {"1", "2", "3", "10"}},  // numbers compare as numbers: 10 after 3
        {2, {"10", "1", "2", "3"}},  // author alone
    };
    for (const auto& c : cases) {
        LayOut({"题名", "责任者"});
        ListFour(rows, gbk);
        ASSERT_EQ(Column(2), (QStringList{"x", "y", "a", "y"}));
        EXPECT_TRUE(rows.Sort(c.column));
        EXPECT_EQ(Column(0), c.numbers) << c.column;
    }
    // The class and marker columns sort nothing; neither does a browse list.
    for (int column : {rows.ClassColumn(), rows.MarkerColumn(), -1}) {
        const QStringList before = Column(0);
        EXPECT_FALSE(rows.Sort(column)) << column;
        EXPECT_EQ(Column(0), before);
    }
}

TEST_F(SearchRowsTest, MarksPaintAndTheHighlightMoveWithTheirRecords) {
    LayOut({"题名", "责任者"});
    ListFour(rows, gbk);
    rows.Highlight(3);  // 10 b a
    rows.SetCurrent(3);
    rows.SetMarked(1, true);  // 1 b x
    // The user's selection colour (0x00BBGGRR) behind every column but the number.
    rows.selectionBgr = 0x80FF00;
    EXPECT_EQ(rows.Paint(3, 1), (RowPaint{true, false, 0x00FF80, false}));
    EXPECT_EQ(rows.Paint(3, 2), rows.Paint(3, 1));
    EXPECT_EQ(rows.Paint(3, rows.MarkerColumn()), rows.Paint(3, 1));
    EXPECT_EQ(rows.Paint(3, 0), RowPaint{});
    EXPECT_EQ(rows.Paint(2, 1), RowPaint{});
    ASSERT_TRUE(rows.Sort(0));
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "10"}));
    EXPECT_EQ(rows.highlighted(), 4);
    EXPECT_EQ(rows.current(), 4);
    EXPECT_EQ(rows.Text(4, 0), "10");
    EXPECT_EQ(rows.MarkedRows(), QList<int>{1});
    EXPECT_EQ(rows.Text(1, rows.MarkerColumn()), "*");
    EXPECT_EQ(rows.Paint(4, 1), (RowPaint{true, false, 0x00FF80, false}));
    EXPECT_FALSE(rows.Paint(3, 1).hasBack);

    // Two records with the same place, database and connection: the
    // highlight stays with the one it was on.
    LayOut({"题名"});
    for (const char* t : {"z", "a"}) {
        rows.ListPresentedRecords(1, {Delivered(Cn(QString::fromUtf8(t)))}, gbk);
        rows.NumberRow(rows.RowCount(), 7, 7);
    }
    rows.Highlight(1);
    ASSERT_TRUE(rows.Sort(1));
    EXPECT_EQ(rows.highlighted(), 2);
    EXPECT_EQ(rows.Text(2, 1), "z");

    rows.MarkAll(true);
    EXPECT_EQ(rows.MarkedRows(), (QList<int>{1, 2}));
    rows.MarkAll(false);
    EXPECT_TRUE(rows.MarkedRows().isEmpty());
}

// ---- local rows

LocalListRow LocalRow(int recordid, const QString& title, int status, const QString& type = "usmarc") {
    LocalListRow row;
    row.recordid = recordid;
    row.editid = "7";
    row.marctype = type;
    row.status = status;
    row.record = type == QLatin1String("usmarc") ? UsRecord(title) : CnRecord(title);
    row.hasRecord = true;
    return row;
}

TEST_F(SearchRowsTest, LocalRowsListSortMarkAndPaintByStatus) {
    LayOut({"题名"}, true);
    rows.selectionBgr = 0x00CC8844;  // 0x00BBGGRR
    // Local pages show the record number, the display columns and the
    // marker: no record class.
    EXPECT_EQ(rows.ColumnCount(), 3);
    EXPECT_EQ(rows.Header(0), "记录号");
    EXPECT_EQ(rows.ClassColumn(), -1);
    EXPECT_EQ(rows.AddLocalRow(LocalRow(40001, "Beta", 2)), 1);
    EXPECT_EQ(rows.AddLocalRow(LocalRow(40000, "中文", 6, "cnmarc")), 2);
    EXPECT_EQ(rows.AddLocalRow(LocalRow(12, "Alpha", 1)), 3);
    // A row without a record text is not listed.
    LocalListRow empty = LocalRow(11, "none", 1);
    empty.hasRecord = false;
    EXPECT_EQ(rows.AddLocalRow(empty), 0);
    EXPECT_EQ(Column(0), (QStringList{"40001", "40000", "12"}));
    EXPECT_EQ(Column(1), (QStringList{"Beta", "中文", "Alpha"}));
    EXPECT_EQ(rows.Record(1)->recordid, 40001);
    EXPECT_EQ(rows.Record(1)->editid, "7");
    EXPECT_EQ(rows.FontName(1), "Times New Roman");
    EXPECT_EQ(rows.FontName(2), "宋体");
    // Status colours behind the number and display columns; status 6 is the
    // system's button shadow; the marker column has none.
    EXPECT_EQ(rows.Paint(1, 0), (RowPaint{true, false, 0x0000FF, false}));
    EXPECT_EQ(rows.Paint(1, 1), rows.Paint(1, 0));
    EXPECT_TRUE(rows.Paint(2, 0).darkBack);
    EXPECT_EQ(rows.Paint(3, 1), (RowPaint{true, false, 0xFFFFFF, false}));
    EXPECT_EQ(rows.Paint(3, rows.MarkerColumn()), RowPaint{});
    // The selected row: the selection colour from column 1 on; the number
    // keeps its status colour.
    rows.Highlight(2);
    EXPECT_EQ(rows.Paint(2, 1), (RowPaint{true, false, 0x4488CC, false}));
    EXPECT_EQ(rows.Paint(2, rows.MarkerColumn()), rows.Paint(2, 1));
    EXPECT_TRUE(rows.Paint(2, 0).darkBack);

    // A header sort moves colours, marks and the selection with their rows.
    rows.SetMarked(3, true);
    ASSERT_TRUE(rows.Sort(1));
    EXPECT_EQ(Column(1), (QStringList{"Alpha", "Beta", "中文"}));
    EXPECT_EQ(rows.highlighted(), 3);
    EXPECT_TRUE(rows.Paint(3, 0).darkBack);
    EXPECT_EQ(rows.MarkedRows(), QList<int>{1});
    EXPECT_EQ(rows.Record(1)->recordid, 12);

    // A row removed: the selection keeps its record.
    rows.RemoveRow(1);
    EXPECT_EQ(rows.highlighted(), 2);
    EXPECT_EQ(rows.Text(2, 0), "40000");
    rows.RemoveRow(2);
    EXPECT_EQ(rows.highlighted(), 0);
}

TEST_F(SearchRowsTest, APageHoldsAtMost150LocalRows) {
    LayOut({"题名"}, true);
    for (int i = 1; i <= kLocalPageRowLimit; ++i) ASSERT_EQ(rows.AddLocalRow(LocalRow(i, "t", 1)), i);
    EXPECT_EQ(rows.AddLocalRow(LocalRow(999, "t", 1)), 0);
    EXPECT_EQ(rows.RowCount(), kLocalPageRowLimit);
}

// ---- what the mouse and the keys decide

TEST_F(SearchRowsTest, PressTable) {
    const RowClickState remote{SearchWindowMode::Remote, true, false};
    const RowClickState busy{SearchWindowMode::Remote, false, false};
    const RowClickState browsing{SearchWindowMode::Remote, true, true};
    const RowClickState local{SearchWindowMode::LocalRecords, false, false};
    struct Case {
        const char* name;
        bool localList;
        RowClickState state;
        int row, column;
        RowDecision want;
        int current;     // the current row after
        bool marked3;    // row 3's mark after
    };
    const int marker = 3;  // number, title, class, marker (a local list: number, title, marker)
    const Case cases[] = {
        {"a cell shows its record", false, remote, 2, 1, {RowAction::ShowRecord, 2}, 2, false},
        {"the number column too", false, remote, 4, 0, {RowAction::ShowRecord, 4}, 4, false},
        {"the marker column marks and keeps the selection", false, remote, 3, marker, {RowAction::Marked, 3}, 1, true},
        {"the header sorts", false, remote, 0, 1, {RowAction::Sorted, 0}, 1, false},
        {"while a request is out nothing but the current row", false, busy, 2, 1, {}, 2, false},
        {"nor does the marker", false, busy, 3, marker, {}, 3, false},
        {"nor the header", false, busy, 0, 1, {}, 1, false},
        {"a browse list is not sorted from a record header", false, browsing, 0, 1, {}, 1, false},
        {"past the rows", false, remote, 9, 1, {}, 1, false},
        {"a local row shows while a request is out", true, local, 2, 1, {RowAction::ShowRecord, 2}, 2, false},
        {"a local mark", true, local, 3, marker - 1, {RowAction::Marked, 3}, 1, true},
        {"a local header sorts", true, local, 0, 0, {RowAction::Sorted, 0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.localList) {
            LayOut({"题名"}, true);
            for (int i = 1; i <= 4; ++i) rows.AddLocalRow(LocalRow(i, "t", 1));
        } else {
            LayOut({"题名"});
            for (int i = 1; i <= 4; ++i) rows.ListPresentedRecords(1, {Delivered(Cn("t"))}, gbk);
        }
        rows.Highlight(1);
        rows.SetCurrent(1);
        EXPECT_EQ(rows.Press(c.row, c.column, c.state), c.want);
        EXPECT_EQ(rows.current(), c.current);
        EXPECT_EQ(rows.Marked(3), c.marked3);
        EXPECT_EQ(rows.highlighted(), 1);
    }
    // A record not yet placed in its result set shows nothing and takes no mark.
    LayOut({"题名"});
    rows.ListPresentedRecords(1, {Delivered(Cn("t"))}, gbk);
    rows.NumberRow(1, 1, 0);
    EXPECT_EQ(rows.Press(1, 1, remote), RowDecision{});
    EXPECT_EQ(rows.Press(1, marker, remote), RowDecision{});
    EXPECT_FALSE(rows.Marked(1));
}

TEST_F(SearchRowsTest, OpenAndKeyTable) {
    const RowClickState remote{SearchWindowMode::Remote, true, false};
    const RowClickState authority{SearchWindowMode::AuthorityLookup, true, false};
    const RowClickState busy{SearchWindowMode::Remote, false, false};
    const RowClickState browsing{SearchWindowMode::Remote, true, true};
    const RowClickState local{SearchWindowMode::LocalRecords, false, false};

    LayOut({"题名"});
    rows.ListPresentedRecords(2, {Delivered(Cn("a")), Delivered(Cn("b"))}, gbk);
    EXPECT_EQ(rows.Open(remote), RowDecision{});  // no current row
    rows.SetCurrent(2);
    EXPECT_EQ(rows.Open(remote), (RowDecision{RowAction::FetchForEditing, 2}));
    EXPECT_EQ(rows.Open(authority), (RowDecision{RowAction::OpenAuthorityRecord, 2}));
    EXPECT_EQ(rows.Open(busy), RowDecision{});
    EXPECT_EQ(rows.Open(browsing), RowDecision{});
    EXPECT_EQ(rows.CurrentMoved(remote), (RowDecision{RowAction::ShowRecord, 2}));
    EXPECT_EQ(rows.CurrentMoved(busy), RowDecision{});

    rows.StartScanList(SetupScanGrid("题名"), true);
    rows.ListScanEntries({"甲 3", "乙 1"}, false, 1);
    rows.SetCurrent(2);
    EXPECT_EQ(rows.Open(browsing), (RowDecision{RowAction::PickTerm, 2}));
    EXPECT_EQ(rows.Open(busy), RowDecision{});
    // A browse row shows no record.
    EXPECT_EQ(rows.CurrentMoved(browsing), RowDecision{});
    EXPECT_EQ(rows.Press(1, 0, browsing), RowDecision{});

    LayOut({"题名"}, true);
    rows.AddLocalRow(LocalRow(5, "t", 1));
    rows.SetCurrent(1);
    EXPECT_EQ(rows.Open(local), (RowDecision{RowAction::OpenLocalRecord, 1}));
    EXPECT_EQ(rows.CurrentMoved(local), (RowDecision{RowAction::ShowRecord, 1}));
}

// A view follows the rows through its observer: every change is told once,
// in rows counted from 1.
class Recorder : public SearchRowsObserver {
public:
    QStringList events;
    void rowsReset() override { events << "reset"; }
    void rowsInserted(int first, int last) override { events << QString("insert %1-%2").arg(first).arg(last); }
    void rowsRemoved(int first, int last) override { events << QString("remove %1-%2").arg(first).arg(last); }
    void rowsChanged(int first, int last) override { events << QString("change %1-%2").arg(first).arg(last); }
    void currentChanged(int row) override { events << QString("current %1").arg(row); }
};

TEST_F(SearchRowsTest, ObserversHearEveryChange) {
    Recorder view;
    rows.addObserver(&view);
    rows.ListPresentedRecords(2, {Delivered(Cn("a")), Delivered(Cn("b"))}, gbk);
    rows.NumberRow(2, 2, 2);
    rows.Highlight(1);
    rows.Highlight(2);
    rows.SetCurrent(2);
    rows.SetCurrent(2);
    rows.RemoveRow(1);
    LayOut({"题名"});
    EXPECT_EQ(view.events, (QStringList{"insert 1-2", "change 2-2", "change 1-1", "change 1-1", "change 2-2",
                                        "current 2", "remove 1-1", "reset"}));
    rows.removeObserver(&view);
}

}  // namespace

// A new result reads the display rules again; more rows of the same result
// keep the mapping they were listed under.
TEST_F(SearchRowsTest, ANewResultReadsTheDisplayRulesAgain) {
    const PresentingConnection conn{0, "GBK", false};
    ASSERT_EQ(rows.ListPresentedRecords(1, {Delivered(Cn("书一"))}, conn), 1);
    EXPECT_EQ(rows.Text(1, 1), "书一");
    // The title column now reads a field these records do not have.
    SaveSetting(kAppMain, "tree_cn", "题名", "790 |a");
    rows.StartRecordList(SetupRecordGrid({"题名"}, 12000, false), false, false);
    ASSERT_EQ(rows.ListPresentedRecords(1, {Delivered(Cn("书二", "ID2"))}, conn), 1);
    EXPECT_EQ(rows.Text(1, 1), "书二");
    rows.StartRecordList(SetupRecordGrid({"题名"}, 12000, false), false, true);
    ASSERT_EQ(rows.ListPresentedRecords(1, {Delivered(Cn("书三", "ID3"))}, conn), 1);
    EXPECT_EQ(rows.Text(1, 1), "");
}
