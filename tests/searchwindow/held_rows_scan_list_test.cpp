// Held rows between batches (dropping, listing again) and the browse list
// (entries split into term and count, rows of several connections, the terms
// a page starts from).
#include "query/term_encoding.h"
#include "records/record_model.h"
#include "searchwindow/held_rows.h"
#include "searchwindow/scan_list.h"

#include <gtest/gtest.h>

namespace {

constexpr int kDisp = 2;  // display columns

// A held row: display cells "t<k>", "x", then position, connection, type,
// database, class; its record holds one field naming the row.
void Hold(ResultList& list, int k, int position, int conn, const QString& db) {
    const QStringList cells = {QStringLiteral("t%1").arg(k), QStringLiteral("x"), QString::number(position),
                               QString::number(conn), QStringLiteral("cnmarc"), db, QString()};
    for (int c = 0; c < cells.size(); ++c) list.str_rowcells.setCell(k, c, cells.at(c));
    colfield rec;
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("r%1").arg(k), QStringLiteral("cnmarc"), QString());
    list.col_records.set(k - 1, rec);
}

// Connection 0 over A and B, connection 1 over one database.
ResultList HeldList() {
    ResultList list;
    Hold(list, 1, 11, 0, QStringLiteral("A"));
    Hold(list, 2, 12, 0, QStringLiteral("A"));
    Hold(list, 3, 5, 1, QStringLiteral("solo"));
    Hold(list, 4, 36, 0, QStringLiteral("B"));
    Hold(list, 5, 37, 0, QStringLiteral("B"));
    Hold(list, 6, 38, 0, QStringLiteral("B"));
    list.n_rows = list.n_rowsdone = 6;
    return list;
}

QStringList Column(const ResultList& list, int column) {
    QStringList out;
    for (int k = 1; k <= HeldRowCount(list, kDisp); ++k) out << list.str_rowcells.cell(k, column);
    return out;
}

TEST(HeldRows, DropTable) {
    const struct {
        const char* name;
        int conn;
        QString db;
        QStringList keptTitles;
    } cases[] = {
        {"every row of connection 0", 0, {}, {QStringLiteral("t3")}},
        {"database B of connection 0", 0, QStringLiteral("B"),
         {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}},
        {"database names compare exactly", 0, QStringLiteral("b"),
         {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4"), QStringLiteral("t5"),
          QStringLiteral("t6")}},
        {"connection 1", 1, {},
         {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t4"), QStringLiteral("t5"), QStringLiteral("t6")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultList list = HeldList();
        const int kept = DropHeldRows(list, kDisp, c.conn, c.db);
        EXPECT_EQ(kept, c.keptTitles.size());
        EXPECT_EQ(list.n_rows, kept);
        EXPECT_EQ(list.n_rowsdone, kept);
        EXPECT_EQ(Column(list, 0), c.keptTitles);
        // Each record moved with its row, and the slots after the rows kept are gone.
        for (int k = 1; k <= kept; ++k)
            EXPECT_EQ(list.col_records.at(k - 1).Item(1).content, QStringLiteral("r") + c.keptTitles.at(k - 1).mid(1));
        EXPECT_EQ(list.col_records.count(), kept);
        EXPECT_TRUE(list.str_rowcells.cell(kept + 1, kDisp + 1).isEmpty());
    }
}

TEST(HeldRows, ListingNumbersEachDatabaseFromItsBatchStart) {
    ResultList list = HeldList();
    HeldRowsSource source;
    source.conn = 0;
    source.dbs = 2;
    source.databases = QStringLiteral("A,B");
    const QList<int> starts = {0, 11, 1};  // database A from 11, B from 1
    source.batchStart = [&](int d) { return starts.value(d); };
    bool reset = true;
    int gridRows = 2;
    const QList<ResultGridRow> rows = ListHeldRows(list, kDisp, source, reset, gridRows);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_FALSE(reset);
    EXPECT_EQ(gridRows, 6);
    const QStringList numbers = {rows[0].cells[0], rows[1].cells[0], rows[2].cells[0], rows[3].cells[0],
                                 rows[4].cells[0]};
    EXPECT_EQ(numbers, (QStringList{"11", "12", "1", "2", "3"}));
    EXPECT_EQ(rows[0].gridRow, 1);
    EXPECT_FALSE(rows[0].append);
    EXPECT_EQ(rows[1].gridRow, 2);
    EXPECT_TRUE(rows[4].append);
    // Laid out as a listed record row: the held row in n+1, the place in the
    // result set in n+5, the marker column empty.
    EXPECT_EQ(rows[2].cells,
              (QStringList{"1", "t4", "x", "4", "0", "cnmarc", "B", "36", "", ""}));
    EXPECT_EQ(rows[2].fontName, QStringLiteral("宋体"));

    // One database alone, appended below rows already listed.
    source.database = QStringLiteral("B");
    reset = false;
    const QList<ResultGridRow> b = ListHeldRows(list, kDisp, source, reset, gridRows);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].gridRow, 6);
    EXPECT_EQ(b[0].cells[0], QStringLiteral("1"));

    // A connection with no held rows lists nothing and leaves the reset flag.
    source.conn = 7;
    reset = true;
    EXPECT_TRUE(ListHeldRows(list, kDisp, source, reset, gridRows).isEmpty());
    EXPECT_TRUE(reset);
}

TEST(HeldRows, AnEmptyConnectionCellEndsTheHeldRows) {
    ResultList list = HeldList();
    list.str_rowcells.setCell(3, kDisp + 1, QString());
    EXPECT_EQ(HeldRowCount(list, kDisp), 2);
    HeldRowsSource source;
    source.conn = 0;
    source.dbs = 2;
    source.databases = QStringLiteral("A,B");
    bool reset = true;
    int gridRows = 2;
    EXPECT_EQ(ListHeldRows(list, kDisp, source, reset, gridRows).size(), 2);
}

TEST(ScanList, EntrySplitTable) {
    const struct {
        QString entry;
        ScanEntry want;
    } cases[] = {
        {QStringLiteral("中国 12"), {QStringLiteral("中国"), QStringLiteral("12")}},
        {QStringLiteral("  history of china 7 "), {QStringLiteral("history of china"), QStringLiteral("7")}},
        // Digits inside the term stay with it: the split is at the last blank.
        {QStringLiteral("windows 2000 3"), {QStringLiteral("windows 2000"), QStringLiteral("3")}},
        {QStringLiteral("word12"), {QStringLiteral("word12"), QString()}},
        {QStringLiteral("no count"), {QStringLiteral("no count"), QString()}},
        {QStringLiteral("12"), {QStringLiteral("12"), QString()}},
        {QStringLiteral("a 1x"), {QStringLiteral("a 1x"), QString()}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitScanEntry(c.entry), c.want) << qPrintable(c.entry);
}

TEST(ScanList, ResponsesOfTwoConnectionsFollowOneAnother) {
    RowCellTable cells;
    int gridRows = 2;
    const QList<ScanGridRow> first =
        ShowScanResult(cells, gridRows, true, {QStringLiteral("甲 3"), QStringLiteral("乙 1")}, false, 0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].gridRow, 1);
    EXPECT_FALSE(first[0].append);
    EXPECT_EQ(first[1].cells, (QStringList{"乙", "1", "2", "0"}));
    // A Unicode connection's entries come as hex of their UTF-8 bytes; an
    // empty entry ends the list.
    const QStringList hex = {TermToHex(QStringLiteral("鲁迅 2"), QStringLiteral("utf-8")), QString(),
                             TermToHex(QStringLiteral("x 1"), QStringLiteral("utf-8"))};
    const QList<ScanGridRow> second = ShowScanResult(cells, gridRows, false, hex, true, 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].append);
    EXPECT_EQ(second[0].cells, (QStringList{"鲁迅", "2", "3", "1"}));
    EXPECT_EQ(gridRows, 4);
    EXPECT_EQ(cells.row(3), (QStringList{"鲁迅", "2", "3", "1"}));

    // The pages: connection 0 goes on from its last term and back from its first.
    EXPECT_EQ(LastScanTerm(cells, 3, 0), QStringLiteral("乙"));
    EXPECT_EQ(FirstScanTerm(cells, 3, 0), QStringLiteral("甲"));
    // Rows running to the end of the list: the list's last term.
    EXPECT_EQ(LastScanTerm(cells, 3, 1), QStringLiteral("鲁迅"));
    EXPECT_EQ(LastScanTerm(cells, 3, 5), QStringLiteral("鲁迅"));
    EXPECT_EQ(FirstScanTerm(cells, 3, 5), QString());
}

TEST(ScanList, PickedTermIsSearchedInThePlainQuotedForm) {
    EXPECT_EQ(ScanPickQuery(QStringLiteral("中国"), QStringLiteral("4")), QStringLiteral("\"中国\"/4////100/"));
    EXPECT_EQ(ScanPickQuery(QStringLiteral("a/b"), QStringLiteral("21")), QStringLiteral("\"a/b\"/21////100/"));
}

}  // namespace
