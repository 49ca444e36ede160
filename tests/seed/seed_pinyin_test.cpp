// The pinyin database of a fresh installation holds the delivered readings.
#include "aids/reference_schema.h"
#include "platform/database.h"
#include "seed/seed_defaults.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

SeedReport SeedDb(bool force = false) {
    SeedOptions o;
    o.force = force;
    o.passwordIterations = 1000;
    return SeedDatabases(o);
}

QString PinyinPath() { return TestHome() + "/" + kPinyinDbFile; }

int Rows(const QString& table) {
    return Database::Open(PinyinPath(), true)->Scalar("SELECT COUNT(*) FROM " + table).toInt();
}

// Data lines of a delivered file.
int FileRows(const QString& name) {
    QFile f(CompiledSeedFolder() + "/pinyin/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) ++n;
    return n;
}

TEST(SeedPinyin, ReadingsDeliveredKeptAndRefilled) {
    SeedDb();
    EXPECT_EQ(Rows("word"), FileRows("word.tsv"));
    EXPECT_EQ(Rows("cell"), FileRows("cell.tsv"));
    EXPECT_GT(Rows("word"), 45000);
    EXPECT_GT(Rows("cell"), 20000);
    auto db = Database::Open(PinyinPath(), true);
    // The commonest reading first; rows of one character in that order.
    auto rs = db->OpenRecordset("SELECT py FROM cell WHERE zw = ? ORDER BY rowid", RecordsetType::Snapshot, {"重"});
    QStringList readings;
    for (; !rs->IsEOF(); rs->MoveNext()) readings << rs->Text("py");
    EXPECT_EQ(readings, (QStringList{"zhong", "chong"}));
    EXPECT_EQ(db->Scalar("SELECT py FROM word WHERE zw = ?", {"乐府"}).toString(), "yue fu");
    EXPECT_EQ(db->Scalar("SELECT py FROM cell WHERE zw = ?", {"女"}).toString(), "nü");
    db.reset();

    // A second run leaves the readings as they are.
    Database::Open(PinyinPath())->Execute("INSERT INTO word (zw, py) VALUES ('测试词', 'ce shi ci')");
    for (const QString& f : SeedDb().updated) EXPECT_FALSE(f.endsWith(kPinyinDbFile)) << f.toStdString();
    EXPECT_EQ(Rows("word"), FileRows("word.tsv") + 1);
    // An empty database made by an older seed gets the readings.
    Database::Open(PinyinPath())->Execute("DELETE FROM word");
    Database::Open(PinyinPath())->Execute("DELETE FROM cell");
    EXPECT_FALSE(SeedDb().updated.isEmpty());
    EXPECT_EQ(Rows("cell"), FileRows("cell.tsv"));
    // With force every reading comes afresh, none twice.
    Database::Open(PinyinPath())->Execute("DELETE FROM cell WHERE zw = ?", {"重"});
    SeedDb(true);
    EXPECT_EQ(Rows("cell"), FileRows("cell.tsv"));
    EXPECT_EQ(Rows("word"), FileRows("word.tsv"));
}

// A new pinyin database after the first of the process is written from the
// first one built: it holds the delivered readings even when the first was
// changed since, and readings that differ are built afresh.
TEST(SeedPinyin, LaterNewDatabasesHoldTheDeliveredReadings) {
    auto seedInto = [](const QString& folder, const QString& resourceDir = {}) {
        SeedOptions o;
        o.passwordIterations = 1000;
        o.programFolder = folder;
        o.resourceDir = resourceDir;
        // Processor time, not wall time: the machine may be busy.
        const std::clock_t start = std::clock();
        SeedDatabases(o);
        return static_cast<qint64>((std::clock() - start) * 1000 / CLOCKS_PER_SEC);
    };
    auto rows = [](const QString& folder, const QString& table) {
        return Database::Open(folder + "/" + kPinyinDbFile, true)->Scalar("SELECT COUNT(*) FROM " + table).toInt();
    };
    const QString first = TestTempDir() + "/first", second = TestTempDir() + "/second";
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    const qint64 built = seedInto(first);
    // A cataloguer's changes to the first database stay with it.
    Database::Open(first + "/" + kPinyinDbFile)->Execute("DELETE FROM cell WHERE zw = ?", {"重"});
    const qint64 copied = seedInto(second);
    EXPECT_EQ(rows(second, "word"), FileRows("word.tsv"));
    EXPECT_EQ(rows(second, "cell"), FileRows("cell.tsv"));
    EXPECT_EQ(rows(first, "cell"), FileRows("cell.tsv") - 2);
    std::printf("seed with the pinyin database built: %lld ms CPU, copied: %lld ms CPU\n", static_cast<long long>(built),
                static_cast<long long>(copied));

    // Other seed files with other readings: the database is built from them.
    const QString seedDir = TestTempDir() + "/seed";
    std::function<void(const QString&, const QString&)> copyTree = [&](const QString& from, const QString& to) {
        ASSERT_TRUE(QDir().mkpath(to));
        for (const QString& name : QDir(from).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name));
        for (const QString& sub : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub != "pinyin") copyTree(from + "/" + sub, to + "/" + sub);
    };
    copyTree(CompiledSeedFolder(), seedDir);
    ASSERT_TRUE(QDir().mkpath(seedDir + "/pinyin"));
    ASSERT_TRUE(QFile::copy(CompiledSeedFolder() + "/pinyin/word.tsv", seedDir + "/pinyin/word.tsv"));
    {
        QFile cell(seedDir + "/pinyin/cell.tsv");
        ASSERT_TRUE(cell.open(QIODevice::WriteOnly));
        cell.write("重\tchong\n");
    }
    const QString third = TestTempDir() + "/third";
    ASSERT_TRUE(QDir().mkpath(third));
    seedInto(third, seedDir);
    EXPECT_EQ(rows(third, "cell"), 1);
    EXPECT_EQ(rows(third, "word"), FileRows("word.tsv"));
}

}  // namespace
