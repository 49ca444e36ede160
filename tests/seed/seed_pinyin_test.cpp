// The pinyin database of a fresh installation holds the delivered readings.
#include "aids/reference_schema.h"
#include "platform/database.h"
#include "seed/seed_defaults.h"
#include "test_env.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

}  // namespace
