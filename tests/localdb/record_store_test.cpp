// The table_marc store against a real SQLite file with the program's schema:
// record numbering, byte-for-byte record columns, the two lists (order,
// marctype filter, proof-reader rule, covering indexes), updates and deletes.
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

class RecordStoreTest : public testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        store = std::make_unique<LocalRecordStore>(*db);
    }
    // Adds a row of this owner, state and format; returns its number.
    int Add(const QString& editid, int editstatus = 0, const QString& marctype = QStringLiteral("cnmarc"),
            const QString& checkid = {}, int checkstatus = 0) {
        LocalRecordRow r;
        r.editid = editid;
        r.editstatus = editstatus;
        r.marctype = marctype;
        r.checkid = checkid;
        r.checkstatus = checkstatus;
        r.editmarc = QByteArray("00026nam  2200025   4500\x1e\x1d", 26);
        r.language = QStringLiteral("GBK");
        return store->AddRecord(r);
    }
    static QVector<int> Ids(const QVector<LocalRecordKey>& keys) {
        QVector<int> ids;
        for (const LocalRecordKey& k : keys) ids << k.recordid;
        return ids;
    }
    QString Plan(const QString& sql) {
        auto rs = db->OpenRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, RecordsetType::Snapshot,
                                    {QStringLiteral("1")});
        QStringList lines;
        for (; !rs->IsEOF(); rs->MoveNext()) lines << rs->Fields(QStringLiteral("detail")).toString();
        return lines.join(QLatin1Char('\n'));
    }
    std::shared_ptr<Database> db;
    std::unique_ptr<LocalRecordStore> store;
};

TEST_F(RecordStoreTest, NumbersFollowTheLargestAndTheRunsLast) {
    EXPECT_EQ(store->NextRecordId(), 1);
    EXPECT_EQ(Add("1"), 1);
    EXPECT_EQ(Add("1"), 2);
    EXPECT_EQ(Add("1"), 3);
    // The largest row deleted: its number is given again.
    EXPECT_EQ(store->DeleteOwnRecord("1", 3), 1);
    EXPECT_EQ(Add("1"), 3);
    // A middle gap is never filled.
    EXPECT_EQ(store->DeleteOwnRecord("1", 2), 1);
    EXPECT_EQ(Add("1"), 4);
    // A run whose last number lies beyond the table's largest goes on from it
    // (a number a failed record used up stays used); a smaller one does not
    // pull the numbers back.
    LocalRecordRow r;
    r.editid = QStringLiteral("1");
    EXPECT_EQ(store->AddRecord(r, 10), 11);
    EXPECT_EQ(store->AddRecord(r, 5), 12);
    EXPECT_EQ(store->NextRecordId(20), 21);
    // Numbers beyond the 16-bit range are ordinary ints.
    EXPECT_EQ(store->AddRecord(r, 32767), 32768);
    EXPECT_EQ(store->NextRecordId(), 32769);
}

// A row numbered near the int limit (written by another program): the
// numbers go up to 2147483647 and then a new row is refused with a clear
// message -- never a wrapped, negative number -- and the table is unchanged.
TEST_F(RecordStoreTest, NumbersStopAtTheIntLimitWithAClearMessage) {
    db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid) VALUES (2147483645, '9')"));
    LocalRecordRow r;
    r.editid = QStringLiteral("1");
    // A batch that would pass the limit stores none of its rows.
    EXPECT_THROW(store->AddRecords({&r, &r, &r}), RuntimeError);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(), 1);
    EXPECT_EQ(store->AddRecord(r), 2147483646);
    EXPECT_EQ(store->AddRecord(r), 2147483647);
    for (int lastOfRun : {0, 2147483647}) {
        try {
            store->AddRecord(r, lastOfRun);
            ADD_FAILURE() << "a number past the limit was given";
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("2147483647"))) << e.what();
            EXPECT_TRUE(e.description().contains(QStringLiteral("不能再添加记录"))) << e.what();
        }
    }
    EXPECT_THROW(store->NextRecordId(), RuntimeError);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(), 3);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT min(recordid) FROM table_marc")).toLongLong(), 2147483645);
    // A number beyond the int range in the column is refused the same way.
    db->Execute(QStringLiteral("UPDATE table_marc SET recordid = 3000000000 WHERE recordid = 2147483645"));
    EXPECT_THROW(store->AddRecord(r), RuntimeError);
}

TEST_F(RecordStoreTest, NumberIsTakenInsideTheCallersTransaction) {
    // A second connection to the same file that adds a row while the first
    // holds no transaction moves the first's next number; once the first
    // holds its write transaction, the second must wait (and fails after its
    // busy timeout is cut short here), so a number is never handed out twice.
    auto other = Database::Open(db->Path());
    LocalRecordStore otherStore(*other);
    LocalRecordRow r;
    r.editid = QStringLiteral("2");
    EXPECT_EQ(otherStore.AddRecord(r), 1);
    db->BeginTrans();
    EXPECT_EQ(store->NextRecordId(), 2);
    EXPECT_EQ(store->AddRecord(r), 2);
    other->Execute(QStringLiteral("PRAGMA busy_timeout = 50"));
    EXPECT_ANY_THROW(otherStore.AddRecord(r));
    db->CommitTrans();
    EXPECT_EQ(otherStore.AddRecord(r), 3);
    // The failed attempt left the other connection's transactions working:
    // a row added inside one that is rolled back is gone.
    other->BeginTrans();
    EXPECT_EQ(otherStore.AddRecord(r), 4);
    other->Rollback();
    EXPECT_EQ(store->NextRecordId(), 4);
}

TEST_F(RecordStoreTest, RecordColumnsComeBackByteForByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"GBK record with the import's trailing zero byte", QByteArray("00030nam  2200025   4500\x1e\xd6\xd0\x1e\x1d\0", 30)},
        {"UCS-2 units ending 1D 00", QByteArray("0\0" "0\0" "\x1e\0" "\x1d\0", 8)},
        {"every byte value, zero bytes inside", all + all},
        {"a long record", QByteArray(100000, '\x9c') + QByteArray("\x1d\0", 2)},
    };
    for (const Case& c : cases) {
        LocalRecordRow r;
        r.editid = QStringLiteral("1");
        r.editmarc = c.bytes;
        r.checkmarc = c.bytes + c.bytes;
        r.language = QStringLiteral("ucs-2");
        r.checklan = QStringLiteral("utf-8");
        r.marctype = QStringLiteral("usmarc");
        r.message = QStringLiteral("备注 'quoted'");
        const int id = store->AddRecord(r);
        const std::optional<LocalRecordRow> back = store->ReadRecord(id);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->editmarc, c.bytes) << c.what;
        EXPECT_EQ(back->checkmarc, c.bytes + c.bytes) << c.what;
        EXPECT_EQ(back->language, "ucs-2");
        EXPECT_EQ(back->checklan, "utf-8");
        EXPECT_EQ(back->message, r.message);
        EXPECT_EQ(db->Scalar("SELECT typeof(editmarc) FROM table_marc WHERE recordid = ?", {id}).toString(), "blob");
    }
}

TEST_F(RecordStoreTest, ReadsByNumberOrByOwnerAndNumber) {
    const int id = Add("7", 2, "usmarc");
    EXPECT_TRUE(store->ReadOwnRecord("7", id));
    EXPECT_FALSE(store->ReadOwnRecord("8", id));
    EXPECT_FALSE(store->ReadRecord(id + 1));
    const LocalRecordRow row = *store->ReadRecord(id);
    EXPECT_EQ(row.editid, "7");
    EXPECT_EQ(row.editstatus, 2);
    EXPECT_EQ(row.checkid, "");
    EXPECT_TRUE(db->Scalar("SELECT checkid IS NULL FROM table_marc WHERE recordid = ?", {id}).toBool());
    EXPECT_TRUE(db->Scalar("SELECT edittime IS NULL FROM table_marc WHERE recordid = ?", {id}).toBool());
}

TEST_F(RecordStoreTest, CharsetNamesAsReadersUseThem) {
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {{"unicode", "ucs-2"}, {"Unicode", "ucs-2"}, {"default", "GBK"}, {"DEFAULT", "GBK"},
                 {"", "GBK"},          {"ucs-2", "ucs-2"},   {"utf-8", "utf-8"}, {"GB2312", "GB2312"}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRecordCharset(QString::fromLatin1(c.stored)), QLatin1String(c.read)) << c.stored;
}

TEST_F(RecordStoreTest, OwnListIsNewestFirstWithSixLetterFormatsOnly) {
    const int a = Add("1", 1, "cnmarc");
    Add("2", 1, "cnmarc");
    Add("1", 2, "mckmarc");  // kept, never listed
    const int d = Add("1", 0, "usmarc");
    Add("1", 0, "");
    EXPECT_EQ(Ids(store->ListOwnKeys("1")), (QVector<int>{d, a}));
    const LocalRecordKey k = store->ListOwnKeys("2").value(0);
    EXPECT_EQ(k.editid, "2");
    EXPECT_EQ(k.marctype, "cnmarc");
    EXPECT_EQ(k.editstatus, 1);
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_marc").toInt(), 5);
}

TEST_F(RecordStoreTest, ProofListHoldsFinishedRecordsNotTakenByAnotherReader) {
    const int free1 = Add("1", 2);
    const int mine = Add("1", 2, "usmarc", "5", 1);
    Add("1", 2, "cnmarc", "6", 1);  // taken by another reader
    Add("1", 1);                    // not finished
    Add("1", 3, "cnmarc", "5", 2);  // sent back
    Add("1", 0);                    // imported
    Add("1", 2, "cnmarc1");         // format not listed
    const int free2 = Add("2", 2);
    EXPECT_EQ(Ids(store->ListProofKeys("5")), (QVector<int>{free2, mine, free1}));
    const QVector<LocalRecordKey> keys = store->ListProofKeys("5");
    EXPECT_EQ(keys[1].checkid, "5");
    EXPECT_EQ(keys[1].checkstatus, 1);
    EXPECT_EQ(keys[0].checkid, "");
}

TEST_F(RecordStoreTest, ListsReadOnlyTheCoveringIndexes) {
    // Statistics of a table where every row is finished and one owner holds
    // most rows: the planner is tempted to walk the table in recordid order.
    for (int i = 0; i < 60; ++i) Add(i % 10 ? QStringLiteral("1") : QStringLiteral("2"), 2);
    db->Execute("ANALYZE");
    const struct {
        const char* list;
        const char* index;
        QString sql;
    } cases[] = {
        {"own", "table_marc_own_list", LocalRecordStore::OwnListSql()},
        {"proof", "table_marc_proof_list", LocalRecordStore::ProofListSql()},
    };
    for (const auto& c : cases) {
        const QString plan = Plan(c.sql);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX %1").arg(QLatin1String(c.index))))
            << c.list << "\n" << qPrintable(plan);
        // Every step that reads table_marc reads it through a covering index.
        for (const QString& line : plan.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("table_marc")))
                EXPECT_TRUE(line.contains(QLatin1String("COVERING INDEX"))) << c.list << ": " << qPrintable(line);
    }
    EXPECT_EQ(store->ListOwnKeys("1").size(), 54);
    EXPECT_EQ(store->ListProofKeys("9").size(), 60);
}

TEST_F(RecordStoreTest, IndexesAreAddedToAnExistingFile) {
    db->Execute("DROP INDEX table_marc_own_list");
    db->Execute("DROP INDEX table_marc_proof_list");
    const int id = Add("1");
    CreateLocalDatabaseSchema(*db);
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN"
                         " ('table_marc_own_list', 'table_marc_proof_list')")
                  .toInt(),
              2);
    EXPECT_TRUE(store->ReadRecord(id));
}

TEST_F(RecordStoreTest, OwnerAndProofReaderSavesTouchTheirColumns) {
    const int id = Add("1", 2, "cnmarc");
    EXPECT_FALSE(store->UpdateOwnRecord("2", id, "x", "GBK", 1, "20260101", "m"));
    ASSERT_TRUE(store->UpdateOwnRecord("1", id, "own", "utf-8", 2, "20260102", "own memo"));
    ASSERT_TRUE(store->UpdateProofRecord(id, "proof", "ucs-2", "5", 1, "20260103", "proof memo"));
    LocalRecordRow r = *store->ReadRecord(id);
    EXPECT_EQ(r.editmarc, "own");
    EXPECT_EQ(r.language, "utf-8");
    EXPECT_EQ(r.edittime, "20260102");
    EXPECT_EQ(r.checkmarc, "proof");
    EXPECT_EQ(r.checklan, "ucs-2");
    EXPECT_EQ(r.checkid, "5");
    EXPECT_EQ(r.checkstatus, 1);
    EXPECT_EQ(r.checktime, "20260103");
    EXPECT_EQ(r.message, "proof memo");
    // Sent back: editstatus 3, the proof-reading state kept.
    ASSERT_TRUE(store->UpdateProofRecord(id, "proof2", "GBK", "5", 3, "20260104", "again"));
    r = *store->ReadRecord(id);
    EXPECT_EQ(r.editstatus, 3);
    EXPECT_EQ(r.checkstatus, 1);
    EXPECT_EQ(r.checkmarc, "proof2");
    // The owner's later save leaves the proof-read version alone.
    ASSERT_TRUE(store->UpdateOwnRecord("1", id, "own2", "GBK", 2, "20260105", "back"));
    r = *store->ReadRecord(id);
    EXPECT_EQ(r.checkmarc, "proof2");
    EXPECT_EQ(r.checkid, "5");
    EXPECT_FALSE(store->UpdateProofRecord(id + 1, "p", "GBK", "5", 2, "20260106", ""));
}

TEST_F(RecordStoreTest, DeletesRemoveOnlyTheirRows) {
    const int own1 = Add("1", 1);            // unfinished editing
    const int own2 = Add("1", 2, "cnmarc", "5", 1);  // proof-reading unfinished
    const int own3 = Add("1", 0);            // imported: counts as finished
    const int own4 = Add("1", 2, "cnmarc", "5", 2);
    const int other = Add("2", 0);
    EXPECT_EQ(store->DeleteOwnRecord("2", own1), 0);
    EXPECT_EQ(store->DeleteOwnRecords("1", true), 2);
    EXPECT_FALSE(store->ReadRecord(own3));
    EXPECT_FALSE(store->ReadRecord(own4));
    EXPECT_TRUE(store->ReadRecord(own1));
    EXPECT_TRUE(store->ReadRecord(own2));
    EXPECT_TRUE(store->UserHasRecords("5"));
    EXPECT_EQ(store->DeleteOwnRecords("1", false), 2);
    EXPECT_FALSE(store->UserHasRecords("1"));
    EXPECT_FALSE(store->UserHasRecords("5"));
    EXPECT_TRUE(store->UserHasRecords("2"));
    const int a = Add("3"), b = Add("3");
    EXPECT_EQ(store->DeleteRecords({a, b, 999}), 2);
    EXPECT_TRUE(store->ReadRecord(other));
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM table_marc").toInt(), 1);
}

}  // namespace
