// Imports in processes of their own: one killed with SIGKILL after its first
// commit leaves a sound file holding a whole-batch prefix of the records,
// byte for byte and numbered one after the other, and the next import
// numbers after it; two importing into one file at once store every record
// once and never give one number twice.
#include "localdb/local_schema.h"
#include "localdb/record_import.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "import_records.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ImportProcessTest : public testing::Test {
protected:
    void SetUp() override {
        dbPath = TestTempDir() + QStringLiteral("/ravodad.mdb");
        LocalDatabaseWithAdministrator(dbPath);
        AppState().db_local.reset();
    }
    // A GBK file of `count` records tagged `tag`; the records in `records`.
    QString MakeFile(const QString& name, const QString& tag, int count, QList<QByteArray>& records) {
        for (int n = 1; n <= count; ++n) records << ImportTestRecord(QStringLiteral("GBK"), n, tag);
        const QString path = TestTempDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteFileBytes(path, ImportTestFile(records, "\r\n")));
        return path;
    }
    void Start(QProcess& child, const QString& file, int batch, int pauseMs) {
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(BuildPath(QStringLiteral("tests/localdb/record-import-child")),
                    {dbPath, file, QString::number(batch), QString::number(pauseMs)});
        ASSERT_TRUE(child.waitForStarted(kWaitLimitMs));
    }
    // The rows as (recordid, editmarc), by number.
    QList<QPair<int, QByteArray>> Rows(Database& db) {
        QList<QPair<int, QByteArray>> rows;
        auto rs = db.OpenRecordset(QStringLiteral("SELECT recordid, editmarc FROM table_marc ORDER BY recordid"));
        for (; !rs->IsEOF(); rs->MoveNext()) rows << qMakePair(rs->Fields(0).toInt(), rs->Fields(1).toByteArray());
        return rows;
    }
    QString dbPath;
};

TEST_F(ImportProcessTest, KilledImportLeavesWholeBatchesOnly) {
    constexpr int kBatch = 50;
    QList<QByteArray> records;
    const QString file = MakeFile(QStringLiteral("five_thousand.iso"), QString(), 5000, records);
    QProcess child;
    Start(child, file, kBatch, 3);
    QByteArray out;
    while (!out.contains("committed")) {
        ASSERT_TRUE(child.waitForReadyRead(kWaitLimitMs)) << "the child never committed";
        out += child.readAllStandardOutput();
    }
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(kWaitLimitMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto db = Database::Open(dbPath);
    EXPECT_EQ(db->Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    const QList<QPair<int, QByteArray>> rows = Rows(*db);
    ASSERT_GE(rows.size(), kBatch);
    EXPECT_LT(rows.size(), 5000) << "the child finished before it was killed";
    EXPECT_EQ(rows.size() % kBatch, 0) << "a batch was stored in part";
    for (int i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].first, i + 1);
        ASSERT_EQ(rows[i].second, records[i] + '\0') << "row " << i + 1;
    }

    // The next import numbers after the rows left.
    QList<QByteArray> more;
    const QString next = MakeFile(QStringLiteral("two.iso"), QStringLiteral("next"), 2, more);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo);
    ImportRecordFile(*db, next);
    EXPECT_EQ(prompts.messages().last(),
              QStringLiteral("共导入2记录,序号从%1到%2").arg(rows.size() + 1).arg(rows.size() + 2));
}

TEST_F(ImportProcessTest, TwoImportsAtOnceStoreEveryRecordOnceUnderItsOwnNumber) {
    constexpr int kCount = 1500;
    QList<QByteArray> a, b;
    const QString fileA = MakeFile(QStringLiteral("a.iso"), QStringLiteral("甲"), kCount, a);
    const QString fileB = MakeFile(QStringLiteral("b.iso"), QStringLiteral("乙"), kCount, b);
    QProcess childA, childB;
    Start(childA, fileA, 20, 4);
    Start(childB, fileB, 20, 4);
    for (QProcess* child : {&childA, &childB}) {
        ASSERT_TRUE(child->waitForFinished(240000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
        const QString out = QString::fromUtf8(child->readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("done 共导入%1记录").arg(kCount))) << out.right(300).toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("出错"))) << out.right(300).toStdString();
    }

    auto db = Database::Open(dbPath);
    const QList<QPair<int, QByteArray>> rows = Rows(*db);
    ASSERT_EQ(rows.size(), 2 * kCount);
    QHash<QByteArray, int> numberOf;
    for (const auto& row : rows) {
        EXPECT_FALSE(numberOf.contains(row.second)) << "stored twice: row " << row.first;
        numberOf.insert(row.second, row.first);
    }
    // Numbers 1..3000, each once, and each file's records in file order.
    EXPECT_EQ(rows.first().first, 1);
    EXPECT_EQ(rows.last().first, 2 * kCount);
    for (const QList<QByteArray>* records : {&a, &b}) {
        int previous = 0;
        for (const QByteArray& r : *records) {
            const int number = numberOf.value(r + '\0', 0);
            ASSERT_GT(number, previous) << "missing or out of order";
            previous = number;
        }
    }
    // The two runs did interleave (each took numbers after the other's).
    EXPECT_GT(numberOf.value(a.last() + '\0'), numberOf.value(b.first() + '\0'));
    EXPECT_GT(numberOf.value(b.last() + '\0'), numberOf.value(a.first() + '\0'));
}

}  // namespace
