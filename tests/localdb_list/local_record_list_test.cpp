// The local-records list against a real local database file: what each list
// holds and in which order, its pages, the jump, the status of a row and the
// version and type it is shown in, and rows deleted after the list was read.
#include "localdb/local_record_list.h"
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "records/iso2709_writer.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// Builds the smallest record the list can be tested with, a 001 and one title field, and
// serialises it to ISO 2709 bytes in the given charset. The 001 content is "REC" plus the title,
// so rows with different titles also differ there.
QByteArray RecordBytes(const QString& type, const QString& charset, const QString& title) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    r.append(QStringLiteral("001"), {}, QStringLiteral("REC") + title, type, QStringLiteral("nothing"));
    // A USMARC record carries its title in 245, a CNMARC one in 200.
    const QString tag = type == QLatin1String("usmarc") ? QStringLiteral("245") : QStringLiteral("200");
    r.append(tag, QStringLiteral("10"), QStringLiteral("|a") + title, type, QStringLiteral("nothing"));
    return WriteIso2709Record(charset, type, r);
}

// One table_marc row to insert, with defaults chosen so that a test sets only what it is about.
// With editstatus 1 and checkstatus 0 an untouched Row shows as status 2 in an own list, and its
// editid "1" makes it a row of user "1".
struct Row {
    int recordid = 0;
    QString editid = QStringLiteral("1");
    int editstatus = 1;
    int checkstatus = 0;
    QVariant checkid;  // Null unless set
    QString marctype = QStringLiteral("usmarc");
    QString recordType = QString();  // type the record is written as ("" = marctype)
    QString language = QStringLiteral("GBK");
    QString title = QStringLiteral("Edited");
    QString checkTitle;  // a proof-read version when not empty
};

class LocalListTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
    }

    // Inserts one row whose columns and record bytes may disagree on purpose. The bytes follow
    // recordType and the normalised charset, while the marctype and language columns receive the
    // values as given, so a test can store usmarc bytes under "cnmarc" or label GBK bytes
    // "default".
    void Add(const Row& row) {
        const QString type = row.recordType.isEmpty() ? row.marctype : row.recordType;
        const QString charset = NormalizeRecordCharset(row.language);
        // Both variants stay Null unless checkTitle is set, so a row without a proof-read version
        // has Null in CheckMarc and checklan rather than empty values. The proof-read version is
        // written in UTF-8 whatever the row's own language is, which lets a test tell the two
        // versions apart by charset.
        QVariant checkmarc, checklan;
        if (!row.checkTitle.isEmpty()) {
            checkmarc = RecordBytes(type, QStringLiteral("utf-8"), row.checkTitle);
            checklan = QStringLiteral("utf-8");
        }
        // The values are bound by position, so the list below must keep the order of the ten
        // columns named here.
        db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, marctype, language,"
                                   " checkid, checkstatus, CheckMarc, checklan) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                    {row.recordid, row.editid, RecordBytes(type, charset, row.title), row.editstatus, row.marctype,
                     row.language, row.checkid, row.checkstatus, checkmarc, checklan});
    }

    // Own rows 1..n of user "1", with rows of user "2" between them.
    void AddOwnRows(int n) {
        // A single transaction covers all 2n inserts. SQLite would otherwise commit each row by
        // itself, which is slow for the 600 rows of the largest caller.
        db->BeginTrans();
        for (int i = 1; i <= n; ++i) {
            Row r;
            // User "1" gets the even numbers 2 to 2n and user "2" the odd numbers 3 to 2n+1. A
            // list that ignored the owner would therefore show both kinds interleaved, and no own
            // row's number equals its position by accident of a gapless sequence.
            r.recordid = 2 * i;
            r.title = QString::number(i);
            Add(r);
            Row other;
            other.recordid = 2 * i + 1;
            other.editid = QStringLiteral("2");
            Add(other);
        }
        db->CommitTrans();
    }

    // Undoes the 2 * i numbering of AddOwnRows, so that record numbers 114, 112, 110 compare as
    // 57, 56, 55. It is meant for the even numbers of user "1".
    static QVector<int> Halved(const QVector<int>& ids) {
        QVector<int> out;
        for (int id : ids) out << id / 2;
        return out;
    }

    std::shared_ptr<Database> db;
};

// Counts down with both ends included: Range(57, 48) yields ten values, the shape of a
// newest-first page. It is empty when from is below downTo.
QVector<int> Range(int from, int downTo) {
    QVector<int> out;
    for (int i = from; i >= downTo; --i) out << i;
    return out;
}

TEST(LocalRecordStatusTest, StatusAndColourByListKind) {
    struct Case {
        LocalListKind kind;
        int editstatus, checkstatus, status;
    };
    // In an own list a checkstatus of 1 or 2 outweighs the edit status: 3/0 gives 6, yet 3/2 gives
    // 5. In a proof list the edit status has no influence in these cases, as 2/0 and 1/0 both give
    // 1.
    const Case cases[] = {
        {LocalListKind::Own, 0, 0, 1},   {LocalListKind::Own, 1, 0, 2},   {LocalListKind::Own, 2, 0, 3},
        {LocalListKind::Own, 3, 0, 6},   {LocalListKind::Own, 2, 1, 4},   {LocalListKind::Own, 2, 2, 5},
        {LocalListKind::Own, 3, 2, 5},   {LocalListKind::Proof, 2, 0, 1}, {LocalListKind::Proof, 2, 1, 2},
        {LocalListKind::Proof, 2, 2, 3}, {LocalListKind::Proof, 2, 3, 6}, {LocalListKind::Proof, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalRecordStatus(c.kind, c.editstatus, c.checkstatus), c.status)
            << int(c.kind) << " " << c.editstatus << "/" << c.checkstatus;

    EXPECT_EQ(LocalRecordStatusColour(1), (LocalStatusColour{false, 255, 255, 255}));
    EXPECT_EQ(LocalRecordStatusColour(2), (LocalStatusColour{false, 0, 0, 255}));
    EXPECT_EQ(LocalRecordStatusColour(3), (LocalStatusColour{false, 0, 255, 0}));
    EXPECT_EQ(LocalRecordStatusColour(4), (LocalStatusColour{false, 255, 0, 0}));
    EXPECT_EQ(LocalRecordStatusColour(5), (LocalStatusColour{false, 255, 255, 0}));
    // Status 6 is recognised by its flag alone. The test does not pin down the RGB numbers that
    // come with it, whereas statuses 1 to 5 are fixed to exact colours.
    EXPECT_TRUE(LocalRecordStatusColour(6).buttonShadow);
    EXPECT_FALSE(LocalRecordStatusColour(5).buttonShadow);
}

TEST(LocalRecordStatusTest, BatchSettingAndRangeText) {
    const struct {
        // Empty, non-numeric, zero and negative settings all fall back to 10, and blanks around a
        // number are tolerated. The 200 passes through unreduced here, because the page limit is
        // applied by the list and not by the setting.
        const char* setting;
        int batch;
    } cases[] = {{"", 10}, {"abc", 10}, {"25", 25}, {" 7 ", 7}, {"0", 10}, {"-3", 10}, {"200", 200}};
    for (const auto& c : cases) {
        SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QString::fromUtf8(c.setting));
        EXPECT_EQ(LocalBatchSetting(), c.batch) << c.setting;
    }
    // The arguments are the first row, the last row and the total, in the order in which the text
    // shows them.
    EXPECT_EQ(LocalRangeText(1, 10, 57), QStringLiteral("第1到10条/57条记录"));
}

TEST_F(LocalListTest, OwnListPagesNewestFirst) {
    // The table now holds 114 rows, 57 for each user, so the total checked below also proves that
    // the owner filter is applied before anything is counted.
    AddOwnRows(57);
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    EXPECT_EQ(list.total(), 57);
    ASSERT_TRUE(list.FirstPage());
    EXPECT_EQ(Halved(list.PageRecordIds()), Range(57, 48));
    EXPECT_EQ(list.RangeText(), QStringLiteral("第1到10条/57条记录"));
    ASSERT_TRUE(list.NextPage());
    EXPECT_EQ(Halved(list.PageRecordIds()), Range(47, 38));
    EXPECT_EQ(list.RangeText(), QStringLiteral("第11到20条/57条记录"));
    // From row 11 four more steps start pages at 21, 31, 41 and 51. The sixth page is the short
    // one, with rows 51 to 57.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.NextPage());
    EXPECT_EQ(Halved(list.PageRecordIds()), Range(7, 1));
    EXPECT_EQ(list.RangeText(), QStringLiteral("第51到57条/57条记录"));
    // A step past the end returns false and must leave the current page alone, which the unchanged
    // pagefirst of 51 confirms.
    EXPECT_FALSE(list.NextPage());
    EXPECT_EQ(list.pagefirst(), 51);

    // Back from the short last page: whole pages again.
    ASSERT_TRUE(list.PreviousPage());
    // The step back is measured by the page size and not by the seven rows just shown: 51 - 10 =
    // 41, and the page runs to row 50 again.
    EXPECT_EQ(list.RangeText(), QStringLiteral("第41到50条/57条记录"));
    // Starting from 41, the four steps lead to 31, 21, 11 and 1, after which there is no earlier
    // page.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.PreviousPage());
    EXPECT_EQ(list.RangeText(), QStringLiteral("第1到10条/57条记录"));
    EXPECT_FALSE(list.PreviousPage());

    // Another user's list holds only that user's rows.
    LocalRecordList other(db, LocalListKind::Own, QStringLiteral("2"), 10);
    EXPECT_EQ(other.total(), 57);
    ASSERT_TRUE(other.FirstPage());
    // The newest row of user "2" is 2 * 57 + 1 = 115, which is also the largest number in the
    // table.
    EXPECT_EQ(other.PageRecordIds().first(), 115);
}

TEST_F(LocalListTest, PagesHoldAtMostTheRowLimitCountedAsShown) {
    AddOwnRows(300);
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 200);
    // The requested 200 rows are cut to the limit, which the range texts below show to be 150.
    // Paging has to step by this reduced size: stepping by 200 while showing 150 would skip rows
    // 151 to 200.
    EXPECT_EQ(list.pageSize(), kLocalPageRowLimit);
    ASSERT_TRUE(list.FirstPage());
    EXPECT_EQ(list.RangeText(), QStringLiteral("第1到150条/300条记录"));
    EXPECT_EQ(list.PageRecordIds().size(), 150);
    ASSERT_TRUE(list.NextPage());
    EXPECT_EQ(list.RangeText(), QStringLiteral("第151到300条/300条记录"));
    // Every row of the list is on one of the two pages.
    EXPECT_EQ(Halved(list.PageRecordIds()), Range(150, 1));
    // With 300 rows and pages of 150 the second page ends exactly on the last row, so no empty
    // third page may be offered.
    EXPECT_FALSE(list.NextPage());
    ASSERT_TRUE(list.PreviousPage());
    EXPECT_EQ(list.RangeText(), QStringLiteral("第1到150条/300条记录"));

    LocalRecordList small(db, LocalListKind::Own, QStringLiteral("1"), 0);
    // A page size of 0 is replaced by 10. Without a positive size the pages could not advance.
    EXPECT_EQ(small.pageSize(), 10);
}

TEST_F(LocalListTest, JumpFindsTheRecordNumberNotThePosition) {
    AddOwnRows(30);
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    // The list holds the records 60, 58, down to 2. Record 2 * i stands at row 30 - i + 1, so
    // record 12 (i = 6) is at row 25.
    ASSERT_TRUE(list.FirstPage());
    // Row 25 of the list holds record 2 * 6 (newest first).
    EXPECT_EQ(list.PositionOf(12), 25);
    ASSERT_TRUE(list.JumpTo(12));
    // The found row becomes the first row of the page. The page is not aligned to a multiple of
    // ten, which would have given rows 21 to 30.
    EXPECT_EQ(list.RangeText(), QStringLiteral("第25到30条/30条记录"));
    EXPECT_EQ(list.PageRecordIds(), (QVector<int>{12, 10, 8, 6, 4, 2}));
    // Another user's record, and a number nobody has: the page stays.
    EXPECT_FALSE(list.JumpTo(13));
    EXPECT_FALSE(list.JumpTo(999));
    // Both failed jumps leave the page that began at row 25 in place, so a mistyped number does
    // not lose the user's position.
    EXPECT_EQ(list.pagefirst(), 25);
    // Positions count from 1, which leaves 0 free to mean that the record is not in the list.
    EXPECT_EQ(list.PositionOf(13), 0);
    // Refresh needs a page of more than one row.
    EXPECT_TRUE(list.CanRefresh());
    // Record 2 is the oldest and stands at row 30, so the page that starts there has a single row.
    ASSERT_TRUE(list.JumpTo(2));
    EXPECT_FALSE(list.CanRefresh());
}

TEST_F(LocalListTest, RowsShowTheirTypeFromField245AndOnlySixLetterTypesAreListed) {
    Row usAsCn;  // saved as cnmarc, but the record has a 245
    usAsCn.recordid = 1;
    usAsCn.marctype = QStringLiteral("cnmarc");
    usAsCn.recordType = QStringLiteral("usmarc");
    Add(usAsCn);
    Row cn;
    cn.recordid = 2;
    cn.marctype = QStringLiteral("cnmarc");
    cn.language = QStringLiteral("unicode");  // read as UCS-2
    cn.title = QStringLiteral("中文题名");
    Add(cn);
    Row other;
    other.recordid = 3;
    // This name has seven letters and is left out when the list is read. That is why the total is
    // 3 for four inserted rows and why record 3 has no position.
    other.marctype = QStringLiteral("mckmarc");
    Add(other);
    Row usDefault;
    usDefault.recordid = 4;
    usDefault.language = QStringLiteral("default");  // read as GBK
    Add(usDefault);

    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    EXPECT_EQ(list.total(), 3);
    EXPECT_EQ(list.PositionOf(3), 0);
    ASSERT_TRUE(list.FirstPage());
    const QVector<LocalListRow> rows = list.ReadPage();
    ASSERT_EQ(rows.size(), 3);
    // The rows are expected newest first. Only record 1 differs between its stored and its shown
    // type: the column says cnmarc, but the 245 in its bytes makes it usmarc. The charsets are the
    // normalised names, so "default" appears as GBK and "unicode" as ucs-2.
    const struct {
        int recordid;
        const char* storedType;
        const char* type;
        const char* charset;
    } expected[] = {{4, "usmarc", "usmarc", "GBK"}, {2, "cnmarc", "cnmarc", "ucs-2"}, {1, "cnmarc", "usmarc", "GBK"}};
    for (int i = 0; i < 3; ++i) {
        const LocalListRow& row = rows.at(i);
        EXPECT_EQ(row.recordid, expected[i].recordid);
        EXPECT_FALSE(row.vanished);
        EXPECT_TRUE(row.hasRecord);
        EXPECT_EQ(row.storedType, QString::fromUtf8(expected[i].storedType));
        EXPECT_EQ(row.marctype, QString::fromUtf8(expected[i].type)) << row.recordid;
        // The parsed record carries the detected type as well, so code that works from the record
        // and code that works from the row agree on the format.
        EXPECT_EQ(row.record.marctype, QString::fromUtf8(expected[i].type)) << row.recordid;
        EXPECT_EQ(row.text.charset, QString::fromUtf8(expected[i].charset));
        EXPECT_TRUE(row.read.ok()) << row.read.errorText.toStdString();
        EXPECT_EQ(row.editid, QStringLiteral("1"));
        // All rows use the default editstatus 1 and checkstatus 0, which an own list shows as 2.
        EXPECT_EQ(row.status, 2);
    }
    // The UCS-2 row's title came through whole.
    bool found = false;
    // Fields are numbered from 1, hence the inclusive upper bound. Index 1 of the page is record
    // 2, the UCS-2 row.
    for (int i = 1; i <= rows.at(1).record.count(); ++i)
        if (rows.at(1).record.Item(i).id == QLatin1String("200"))
            found = rows.at(1).record.Item(i).content.contains(QStringLiteral("中文题名"));
    EXPECT_TRUE(found);
}

TEST_F(LocalListTest, ProofReadingListAndTheVersionItShows) {
    const QString me = QStringLiteral("7");
    const struct {
        int recordid, editstatus, checkstatus;
        const char* checkid;  // nullptr: Null
        bool listed;
    } rows[] = {
        {1, 2, 0, nullptr, true},   // finished, nobody took it yet
        {2, 2, 1, "7", true},       // I took it, not finished
        {3, 2, 2, "8", false},      // another proof-reader took it
        {4, 1, 0, nullptr, false},  // editing not finished
        {5, 3, 0, "7", false},      // sent back
        {6, 2, 2, "7", true},       // I finished it
    };
    for (const auto& r : rows) {
        Row row;
        row.recordid = r.recordid;
        row.editid = QStringLiteral("1");
        row.editstatus = r.editstatus;
        row.checkstatus = r.checkstatus;
        // Only rows with a proof-reader get a proof-read version. The different titles and
        // charsets of the two versions later show which of them the list picked.
        if (r.checkid) {
            row.checkid = QString::fromUtf8(r.checkid);
            row.checkTitle = QStringLiteral("Proof-read");
        }
        Add(row);
    }
    LocalRecordList list(db, LocalListKind::Proof, me, 10);
    ASSERT_TRUE(list.FirstPage());
    // Record 5 is missing although its checkid is the reader's own, because its editstatus of 3
    // takes it out of the proof list. Record 3 fails on the reader and record 4 on the unfinished
    // editing.
    EXPECT_EQ(list.PageRecordIds(), (QVector<int>{6, 2, 1}));
    const QVector<LocalListRow> page = list.ReadPage();
    ASSERT_EQ(page.size(), 3);
    // Taken rows show the proof-read version (UTF-8 as saved), the untaken
    // one the edited version.
    EXPECT_EQ(page.at(0).text.charset, QStringLiteral("utf-8"));
    EXPECT_EQ(page.at(0).status, 3);
    EXPECT_EQ(page.at(1).text.charset, QStringLiteral("utf-8"));
    EXPECT_EQ(page.at(1).status, 2);
    EXPECT_EQ(page.at(2).text.charset, QStringLiteral("GBK"));
    EXPECT_EQ(page.at(2).status, 1);
    // Returns the content of the first 245, or an empty string when there is none, so a missing
    // title fails the contains check below instead of reading an absent field.
    auto title = [](const colfield& r) {
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == QLatin1String("245")) return r.Item(i).content;
        return QString();
    };
    EXPECT_TRUE(title(page.at(0).record).contains(QStringLiteral("Proof-read")));
    EXPECT_TRUE(title(page.at(2).record).contains(QStringLiteral("Edited")));

    // The owner's own list shows the edited version and the owner's status.
    LocalRecordList own(db, LocalListKind::Own, QStringLiteral("1"), 10);
    ASSERT_TRUE(own.FirstPage());
    // ReadRow takes the record number and not the position in the list. Record 5 has a UTF-8
    // proof-read version, yet the owner's list must read the GBK edited one. With 3/0 its status
    // is 6.
    const LocalListRow sentBack = own.ReadRow(5);
    EXPECT_EQ(sentBack.status, 6);
    EXPECT_EQ(sentBack.text.charset, QStringLiteral("GBK"));
    // Records 6 and 2 have both finished editing (2). Their checkstatus of 2 and 1 alone makes the
    // owner's status 5 and 4.
    EXPECT_EQ(own.ReadRow(6).status, 5);
    EXPECT_EQ(own.ReadRow(2).status, 4);
}

TEST_F(LocalListTest, RowsDeletedAfterReadingStayListedAndReadAsVanished) {
    AddOwnRows(12);
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    ASSERT_TRUE(list.FirstPage());
    // Record 22 is the second row of the first page, after 24. It is deleted behind the list's
    // back, between reading the numbers and reading the rows.
    db->Execute(QStringLiteral("DELETE FROM table_marc WHERE recordid = ?"), {22});
    // A row added later is not in the snapshot.
    Row late;
    late.recordid = 100;
    Add(late);
    // The total stays 12 after one deletion and one insertion, since the record numbers were fixed
    // when the list was built and only the row contents are fetched later.
    EXPECT_EQ(list.total(), 12);
    const QVector<LocalListRow> page = list.ReadPage();
    // The deleted row keeps its place, so the page still has ten entries and the rows after it do
    // not move up.
    ASSERT_EQ(page.size(), 10);
    EXPECT_EQ(page.at(1).recordid, 22);
    EXPECT_TRUE(page.at(1).vanished);
    EXPECT_FALSE(page.at(0).vanished);
    EXPECT_EQ(list.PositionOf(100), 0);
    // An own list reads only the owner's row of a number.
    EXPECT_TRUE(list.ReadRow(23).vanished);
}

TEST_F(LocalListTest, RecordNumbersPastSixteenBits) {
    // The numbers straddle 32767, the largest signed 16-bit value, and go past 65535. Storing them
    // in a narrower type would turn 32768 negative and 70000 into 4464.
    for (int id : {32767, 32768, 40000, 70000}) {
        Row r;
        r.recordid = id;
        Add(r);
    }
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    ASSERT_TRUE(list.FirstPage());
    EXPECT_EQ(list.PageRecordIds(), (QVector<int>{70000, 40000, 32768, 32767}));
    EXPECT_EQ(list.PositionOf(40000), 2);
    const LocalListRow row = list.ReadRow(70000);
    EXPECT_FALSE(row.vanished);
    EXPECT_EQ(row.recordid, 70000);
}

TEST_F(LocalListTest, AnEmptyListHasNoPageAndTheTableTests) {
    // Building a list over an empty table succeeds. Emptiness shows only in the results: no first
    // page, no rows and an empty range text.
    LocalRecordList list(db, LocalListKind::Own, QStringLiteral("1"), 10);
    EXPECT_FALSE(list.FirstPage());
    EXPECT_EQ(list.pageRows(), 0);
    EXPECT_TRUE(list.RangeText().isEmpty());
    EXPECT_FALSE(LocalRecordStore(*db).HasRecords());
    Row other;
    other.recordid = 1;
    other.editid = QStringLiteral("2");
    // The type that the lists leave out is used here to show that the store's existence tests look
    // at the table itself and not at what a list would display.
    other.marctype = QStringLiteral("mckmarc");
    Add(other);
    EXPECT_TRUE(LocalRecordStore(*db).HasRecords());
    EXPECT_TRUE(LocalRecordStore(*db).OwnerHasRecords(QStringLiteral("2")));  // any marctype
    EXPECT_FALSE(LocalRecordStore(*db).OwnerHasRecords(QStringLiteral("1")));
}

TEST_F(LocalListTest, AMissingTableIsADatabaseError) {
    db->Execute(QStringLiteral("DROP TABLE table_marc"));
    // The exception comes from the constructor, which reads the table at once. A caller must be
    // ready for it there, and not only when turning to the first page.
    EXPECT_THROW(LocalRecordList(db, LocalListKind::Own, QStringLiteral("1"), 10), RuntimeError);
}

}  // namespace
