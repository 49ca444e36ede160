// The table_marc store's number lists, "any row" checks, memo read and the
// export's select and delete, against a real SQLite file; and the schema
// step that retires the two indexes older files carry.
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tests share this fixture: each opens its own connection, drives the store through it, and
// reaches past the store with raw SQL on db where it needs rows or indexes the store would not
// write.
class RecordStoreListsTest : public testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        // The schema must exist before the store is used, since it creates table_marc and the two
        // list indexes that the last test looks up by name.
        CreateLocalDatabaseSchema(*db);
        store = std::make_unique<LocalRecordStore>(*db);
    }
    // Returns the number the store gave the row. Numbering starts at 1 in an empty table and rises
    // by one, and the tests below rely on that when they name rows by literal number.
    int Add(const QString& editid, int editstatus = 0, const QString& marctype = QStringLiteral("cnmarc"),
            const QString& checkid = {}, const QString& message = {}) {
        LocalRecordRow r;
        r.editid = editid;
        r.editstatus = editstatus;
        r.marctype = marctype;
        r.checkid = checkid;
        r.message = message;
        // The 24 leader characters and the two terminator bytes make 26, the length that the
        // leader's first five digits state.
        r.editmarc = QByteArray("00026nam  2200025   4500\x1e\x1d", 26);
        return store->AddRecord(r);
    }
    // Keeps the order of the keys, so comparing the result with a number list checks the order as
    // well as the contents.
    static QVector<int> Ids(const QVector<LocalRecordKey>& keys) {
        QVector<int> ids;
        for (const LocalRecordKey& k : keys) ids << k.recordid;
        return ids;
    }
    QStringList IndexNames() {
        // SQLite stores a null sql for the indexes it makes itself for key constraints, so that
        // condition leaves just the explicitly created ones. Sorting by name makes the result
        // independent of creation order.
        auto rs = db->OpenRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                   "tbl_name = 'table_marc' AND sql IS NOT NULL ORDER BY name"));
        QStringList names;
        for (; !rs->IsEOF(); rs->MoveNext()) names << rs->Fields(QStringLiteral("name")).toString();
        return names;
    }
    std::shared_ptr<Database> db;
    std::unique_ptr<LocalRecordStore> store;
};

TEST_F(RecordStoreListsTest, NumberListsHoldTheKeyListsRowsInTheirOrder) {
    // Owners, states, readers and formats mixed, so each list's rules
    // (owner, six-letter format, finished and free or taken by this reader)
    // all decide something.
    const struct {
        const char* editid;
        int editstatus;
        const char* marctype;
        const char* checkid;
    } rows[] = {{"1", 2, "cnmarc", ""},  {"1", 2, "usmarc", "5"}, {"2", 2, "cnmarc", "6"}, {"1", 1, "cnmarc", ""},
                {"2", 2, "cnmarc1", ""}, {"1", 3, "usmarc", "5"}, {"2", 2, "usmarc", ""},  {"1", 0, "", ""}};
    for (const auto& r : rows) Add(r.editid, r.editstatus, r.marctype, r.checkid);
    // A number that is not the largest: the list still falls.
    db->Execute("UPDATE table_marc SET recordid = 100 WHERE recordid = 1");
    // "1" and "2" own rows, "5" and "6" have each taken one for proof-reading, and "9" has
    // neither, so its proof list holds just the free rows.
    for (const QString user : {"1", "2", "5", "6", "9"}) {
        EXPECT_EQ(store->ListOwnIds(user), Ids(store->ListOwnKeys(user))) << qPrintable(user);
        EXPECT_EQ(store->ListProofIds(user), Ids(store->ListProofKeys(user))) << qPrintable(user);
        const QVector<int> proof = store->ListProofIds(user);
        EXPECT_TRUE(std::is_sorted(proof.cbegin(), proof.cend(), std::greater<int>())) << qPrintable(user);
    }
    // Owner "1" has rows 1, 2, 4, 6 and 8. Row 8 drops out for its empty format, and row 1 now
    // leads as 100.
    EXPECT_EQ(store->ListOwnIds("1"), (QVector<int>{100, 6, 4, 2}));
    // Of the finished rows, 3 is taken by "6" and 5 has a seven-letter format. That leaves 1 (now
    // 100), 7, which is free, and 2, which is this reader's own.
    EXPECT_EQ(store->ListProofIds("5"), (QVector<int>{100, 7, 2}));
    EXPECT_TRUE(store->ListOwnIds("9").isEmpty());
}

// A long list (past any first buffer) with numbers no int holds, stored
// by another program: the number list holds the numbers the key list reads,
// largest first.
TEST_F(RecordStoreListsTest, LongListsAndNumbersOutsideIntRangeReadAsTheKeyListReadsThem) {
    // Raw SQL fills the table in one statement. Multiples of 7 go to owner "2", and the null
    // checkid leaves each row free to any proof-reader.
    db->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                " INSERT INTO table_marc (recordid, editid, editstatus, marctype, checkid)"
                " SELECT i, CASE WHEN i % 7 = 0 THEN '2' ELSE '1' END, 2, 'usmarc', NULL FROM n");
    // Cut to their low 32 bits, these read as 7, -2147483648 and 2147483647.
    for (const qint64 big : {qint64(4294967296) + 7, qint64(2147483648), qint64(-2147483649)})
        db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid, editstatus, marctype)"
                                   " VALUES (%1, '1', 2, 'cnmarc')")
                        .arg(big));
    // Cutting the numbers breaks any order based on the stored values: 2147483648 is stored above
    // 5000 but reads as the smallest int. The key list is therefore sorted by the values as read
    // before it is compared.
    auto largestFirst = [](QVector<int> ids) {
        std::sort(ids.begin(), ids.end(), std::greater<int>());
        return ids;
    };
    for (const QString user : {"1", "2"}) {
        EXPECT_EQ(store->ListOwnIds(user), largestFirst(Ids(store->ListOwnKeys(user)))) << qPrintable(user);
        EXPECT_EQ(store->ListProofIds(user), largestFirst(Ids(store->ListProofKeys(user)))) << qPrintable(user);
    }
    const QVector<int> own = store->ListOwnIds("1");
    // 5000 / 7 is 714, so owner "1" keeps 4286 of the generated rows and gains the three large
    // ones, 4289 in all.
    EXPECT_EQ(own.size(), 5000 - 5000 / 7 + 3);
    // Read as the generic path reads them: their low 32 bits.
    EXPECT_EQ(own.front(), 2147483647);
    // Generated row 7 belongs to owner "2", so a 7 in this list can come only from 4294967303.
    EXPECT_TRUE(own.contains(7));
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(own.back(), -2147483647 - 1);
    EXPECT_EQ(store->ListOwnIds("2").size(), 5000 / 7);
    // Reader "9" sees each finished free row of both owners. The number 7 appears twice, once
    // generated and once cut down, and the count shows that duplicates are kept.
    EXPECT_EQ(store->ListProofIds("9").size(), 5003);
}

TEST_F(RecordStoreListsTest, AnyRowChecksAndTheOwnersMemo) {
    EXPECT_FALSE(store->HasRecords());
    EXPECT_FALSE(store->OwnerHasRecords("1"));
    const int withMemo = Add("1", 0, "cnmarc", {}, QStringLiteral("备注 'a'"));
    const int without = Add("1");
    // A row of another format still counts as a row of its owner.
    Add("3", 0, "cnmarc1");
    EXPECT_TRUE(store->HasRecords());
    EXPECT_TRUE(store->OwnerHasRecords("1"));
    EXPECT_TRUE(store->OwnerHasRecords("3"));
    EXPECT_FALSE(store->OwnerHasRecords("2"));
    EXPECT_EQ(store->ReadOwnMemo("1", withMemo), QStringLiteral("备注 'a'"));
    // A row without a memo, another owner's row and a missing row all give a null string, so a
    // caller cannot tell the three apart by the result.
    EXPECT_TRUE(store->ReadOwnMemo("1", without).isNull());
    EXPECT_TRUE(store->ReadOwnMemo("2", withMemo).isNull());  // another owner's row
    EXPECT_TRUE(store->ReadOwnMemo("1", 999).isNull());
}

TEST_F(RecordStoreListsTest, ExportDeleteRemovesExactlyTheRowsTheSelectReads) {
    const struct {
        int editid;
        int editstatus;
        const char* edittime;
        const char* marctype;
        const char* checkid;
        const char* checktime;
        QByteArray checkmarc;
    } rows[] = {
        {7, 1, "20261213", "cnmarc", "", "", {}},
        {7, 3, "20261212", "cnmarc", "", "", {}},
        {7, 2, "20261213", "cnmarc", "5", "20261213", "proof"},
        {8, 2, "20261213", "cnmarc", "7", "20261211", "proof"},
        {7, 2, "20261213", "cnmarc", "", "", {}},  // finished, never proof-read
        {7, 1, "20261213", "usmarc", "", "", {}},
        {8, 1, "20261213", "cnmarc", "", "", {}},
    };
    // Rows are added in array order and so get numbers 1 to 7, which the expected lists below use.
    for (const auto& r : rows) {
        LocalRecordRow row;
        row.editid = QString::number(r.editid);
        row.editstatus = r.editstatus;
        row.edittime = QString::fromLatin1(r.edittime);
        row.marctype = QString::fromLatin1(r.marctype);
        row.checkid = QString::fromLatin1(r.checkid);
        row.checktime = QString::fromLatin1(r.checktime);
        row.checkmarc = r.checkmarc;
        row.editmarc = "rec";
        store->AddRecord(row);
    }
    // Builds each case from the same base, user 7 on 20261213, and lets it change just the fields
    // it is about. Fields not set here keep the struct's defaults; the first case relies on this
    // to leave out the usmarc row 6.
    const auto filter = [](auto set) {
        LocalExportFilter f;
        f.todayDate = QStringLiteral("20261213");
        f.userid = QStringLiteral("7");
        set(f);
        return f;
    };
    const struct {
        const char* what;
        LocalExportFilter filter;
        QVector<int> ids;
    } cases[] = {
        {"own, today, any state", filter([](LocalExportFilter&) {}), {1, 3, 5}},
        {"own, today, edited", filter([](LocalExportFilter& f) { f.type = LocalExportType::Edit; }), {1}},
        {"every user, a period, edited", filter([](LocalExportFilter& f) {
             // Edit takes states 1 and 3 but not 2. Row 2 is dated exactly periodStart, so its
             // presence shows that the start day is included.
             f.type = LocalExportType::Edit;
             f.ownRecords = false;
             f.today = false;
             f.periodStart = "20261212";
         }),
         {1, 2, 7}},
        {"own proof-read, any day", filter([](LocalExportFilter& f) {
             // For proof-read rows, "own" goes by checkid, not editid: row 4 belongs to user 8 but
             // was read by 7, while row 3 belongs to 7 and was read by 5.
             f.type = LocalExportType::Proof;
             f.today = false;
         }),
         {4}},
        {"usmarc", filter([](LocalExportFilter& f) { f.marctype = "usmarc"; }), {6}},
        {"everything", filter([](LocalExportFilter& f) { f.everything = true; }), {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        // Either value of the flag must select the same rows in the same ascending order.
        for (const bool every : {false, true}) {
            QVector<int> selected;
            QSqlQuery q = store->OpenExportRows(c.filter, every);
            while (q.next()) selected << q.value(export_column::kRecordId).toInt();
            EXPECT_EQ(selected, c.ids) << c.what;
        }
        // The delete is undone after each case, so the next one starts from seven rows again.
        // Without that, the second case would find row 1 already gone.
        db->BeginTrans();
        EXPECT_EQ(store->DeleteExportRows(c.filter), c.ids.size()) << c.what;
        for (int id : c.ids) EXPECT_FALSE(store->ReadRecord(id)) << c.what << " row " << id;
        // Together with the reads above, the count proves that no other row went: the first case
        // deletes 3 and must leave 4.
        EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_marc").toInt(), int(std::size(rows)) - c.ids.size())
            << c.what;
        db->Rollback();
    }
}

TEST_F(RecordStoreListsTest, SchemaRetiresTheOlderIndexesAndKeepsTheRows) {
    EXPECT_EQ(IndexNames(), (QStringList{"table_marc_own_list", "table_marc_proof_list"}));
    // A file made before the covering indexes: the two older ones, no
    // covering ones, rows in it.
    db->Execute("DROP INDEX table_marc_own_list");
    db->Execute("DROP INDEX table_marc_proof_list");
    db->Execute("CREATE INDEX table_marc_owner ON table_marc(editid, recordid)");
    db->Execute("CREATE INDEX table_marc_proof ON table_marc(editstatus, checkid)");
    // These rows exist before the schema step runs, so the new indexes must be filled from
    // existing data for the lists below to come out right.
    const int a = Add("1", 2);
    const int b = Add("2", 2, "usmarc", "5");
    CreateLocalDatabaseSchema(*db);
    EXPECT_EQ(IndexNames(), (QStringList{"table_marc_own_list", "table_marc_proof_list"}));
    EXPECT_EQ(store->ListOwnIds("1"), QVector<int>{a});
    // Reader "5" gets the row already taken, b, and the free row a, with the higher number first.
    EXPECT_EQ(store->ListProofIds("5"), (QVector<int>{b, a}));
    // SQLite answers with the single word "ok" when it finds no damage; the check also compares
    // index entries with the table's rows.
    EXPECT_EQ(db->Scalar("PRAGMA integrity_check").toString(), "ok");
    // Run again on the upgraded file: nothing changes.
    CreateLocalDatabaseSchema(*db);
    EXPECT_EQ(IndexNames(), (QStringList{"table_marc_own_list", "table_marc_proof_list"}));
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_marc").toInt(), 2);
}

}  // namespace
