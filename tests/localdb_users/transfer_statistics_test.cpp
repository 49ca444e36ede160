// The counts of the transfer log on a real local database file.
#include "localdb/local_schema.h"
#include "localdb/transfer_statistics.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test writes its own rows into a fresh local database with Log and reads them back through
// ReadTransferStatistics, mostly by way of Rows, which turns the groups into sorted strings that
// can be compared as a list.
class TransferStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
    }

    // Date, time and control number are the same in each row, so the groups can differ by user,
    // server and status alone.
    void Log(const QString& user, const QString& server, const QString& status, int times = 1) {
        for (int i = 0; i < times; ++i)
            db->Execute(QStringLiteral("INSERT INTO table_stat (cur_date, cur_time, user, server, controlnum, status)"
                                       " VALUES ('20260101', '10:00:00', ?, ?, 'VSK 1', ?)"),
                        {user, server, status});
    }

    // Rows as "user|server|count", sorted (the order of the groups is the
    // database's).
    QStringList Rows(const QString& kind) {
        QStringList out;
        for (const QStringList& r : ReadTransferStatistics(*db, kind).rows) out << r.join(QLatin1Char('|'));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<Database> db;
};

// For wang on hostA the log has 3 downloads, 2 good uploads and 5 failed ones, which must give 3
// and 2. The uploads of li all failed, so li has no upload row at all, not a row with a zero.
TEST_F(TransferStatisticsTest, CountsPerServerAndUserWithoutFailedUploads) {
    Log(QStringLiteral("wang"), QStringLiteral("hostA:cn"), QStringLiteral("down"), 3);
    Log(QStringLiteral("wang"), QStringLiteral("hostB:cn"), QStringLiteral("down"), 1);
    Log(QStringLiteral("li"), QStringLiteral("hostA:cn"), QStringLiteral("down"), 2);
    Log(QStringLiteral("wang"), QStringLiteral("hostA:cn"), QStringLiteral("up_success"), 2);
    Log(QStringLiteral("wang"), QStringLiteral("hostA:cn"), QStringLiteral("up_failed"), 5);
    Log(QStringLiteral("li"), QStringLiteral("hostB:cn"), QStringLiteral("up_failed"), 4);

    EXPECT_EQ(Rows(QStringLiteral("downsum")),
              QStringList({"li|hostA:cn|2", "wang|hostA:cn|3", "wang|hostB:cn|1"}));
    EXPECT_EQ(Rows(QStringLiteral("upsum")), QStringList({"wang|hostA:cn|2"}));
    EXPECT_EQ(ReadTransferStatistics(*db, QStringLiteral("downsum")).headers,
              QStringList({"用户名", "服务器与数据库", "下载记录数"}));
    EXPECT_EQ(ReadTransferStatistics(*db, QStringLiteral("upsum")).headers,
              QStringList({"用户名", "服务器与数据库", "上载记录数"}));
}

TEST_F(TransferStatisticsTest, AnEmptyLogGivesTheHeadersOnly) {
    // The table is not empty, but a failed upload counts for neither kind, so both results come
    // out without rows and still carry their three headers.
    Log(QStringLiteral("wang"), QStringLiteral("hostA"), QStringLiteral("up_failed"));
    for (const char* kind : {"downsum", "upsum"}) {
        const TransferStatistics s = ReadTransferStatistics(*db, QString::fromLatin1(kind));
        EXPECT_EQ(s.headers.size(), 3) << kind;
        EXPECT_TRUE(s.rows.isEmpty()) << kind;
    }
}

TEST_F(TransferStatisticsTest, AnUnknownKindOrAMissingLogFails) {
    // The kind is compared with its letter case. An unknown one gives an empty statement, which
    // the reader turns into an error and not into an empty result.
    EXPECT_TRUE(TransferStatisticsSql(QStringLiteral("Downsum")).isEmpty());
    EXPECT_THROW(ReadTransferStatistics(*db, QStringLiteral("Downsum")), RuntimeError);
    db->Execute(QStringLiteral("DROP TABLE table_stat"));
    // The error is caught by hand because its number matters here, and not just its type.
    try {
        ReadTransferStatistics(*db, QStringLiteral("downsum"));
        FAIL() << "a missing log must fail";
    } catch (const RuntimeError& e) {
        // This is the number callers get when the log table does not exist.
        EXPECT_EQ(e.number(), 3078);
    }
}

}  // namespace
