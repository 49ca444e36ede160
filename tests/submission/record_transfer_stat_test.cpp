// The transfer statistics against a real local database file with the seeded
// schema: the row's values, bound values with quotes, same-second rows, and a
// failing insert that is reported and answered with false.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "submission/record_transfer_stat.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

class TransferStatTest : public testing::Test {
protected:
    // The statistics code finds the database, the user name and the clock in shared state, so they
    // are set up before any transfer is recorded. The one-digit month, day, hour, minute and
    // second show that the stored date and time are padded with zeros.
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
        AppState().str_username = QStringLiteral("zhang");
        SetTransferStatClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)); });
    }
    // Clock and database are shared with later tests, so both are released here; otherwise the
    // fixed time and this file would stay in use.
    void TearDown() override {
        SetTransferStatClock({});
        AppState().db_local.reset();
    }
    QList<QStringList> Rows() {
        QList<QStringList> rows;
        // The fixed clock gives the rows of a test the same date and time, so only statid can
        // bring them back in the order of insertion.
        auto rs = db->OpenRecordset(
            QStringLiteral("select cur_date,cur_time,user,server,controlnum,status from table_stat order by statid"));
        for (; !rs->IsEOF(); rs->MoveNext()) {
            QStringList row;
            for (const char* c : {"cur_date", "cur_time", "user", "server", "controlnum", "status"})
                row << rs->Fields(QLatin1String(c)).toString();
            rows << row;
        }
        return rows;
    }
    std::shared_ptr<Database> db;
};

TEST_F(TransferStatTest, EachTransferLeavesItsRow) {
    struct Case {
        const char* controlnum;
        const char* status;
        const char* server;
    } cases[] = {
        {"demo_cn0003", "down", "127.0.0.1:demo_cn"},
        {"", "up_success", "127.0.0.1:union"},
        {"", "up_failed", "10.0.0.2:union"},
        // Quotes and a statement tail in the values are stored as text.
        {"O'Brien'); drop table table_stat; --", "down", "host's:db"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(RecordTransferStat(QString::fromUtf8(c.controlnum), QLatin1String(c.status),
                                       QString::fromUtf8(c.server)));
    const QList<QStringList> rows = Rows();
    // The count is asserted before the rows are indexed. It also shows that the fourth case's text
    // was stored as a value: run as a statement, it would have dropped the table.
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i], (QStringList{QStringLiteral("20260307"), QStringLiteral("09:05:03"), QStringLiteral("zhang"),
                                        QString::fromUtf8(cases[i].server), QString::fromUtf8(cases[i].controlnum),
                                        QLatin1String(cases[i].status)}))
            << i;
    }
}

TEST_F(TransferStatTest, AfternoonTimeIsTwentyFourHour) {
    SetTransferStatClock([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)); });
    ASSERT_TRUE(RecordTransferStat(QStringLiteral("1"), QStringLiteral("down"), QStringLiteral("a:b")));
    EXPECT_EQ(Rows().at(0).mid(0, 2), (QStringList{QStringLiteral("20261231"), QStringLiteral("23:59:59")}));
}

TEST_F(TransferStatTest, FailingInsertIsReportedAndFalse) {
    ScopedScriptedPrompts prompts;
    // The database stays open and only the table is gone, so the insert itself fails: the result
    // is false and there is one message.
    db->Execute(QStringLiteral("drop table table_stat"));
    EXPECT_FALSE(RecordTransferStat(QStringLiteral("1"), QStringLiteral("down"), QStringLiteral("a:b")));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages().at(0), QStringLiteral("数据库有误，没找到表"));

    // Without an open database the failure is reported as well.
    AppState().db_local.reset();
    EXPECT_FALSE(RecordTransferStat(QStringLiteral("1"), QStringLiteral("down"), QStringLiteral("a:b")));
    EXPECT_EQ(prompts.messages().size(), 2);
}

}  // namespace
