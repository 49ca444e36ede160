#include "platform/settings_store.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

namespace {

QStringList Names(const QList<SettingPair>& values) {
    QStringList out;
    for (const auto& v : values) out << v.first;
    return out;
}

TEST(SettingsStore, ApplicationNamesIgnoreCaseButNotPath) {
    SaveSetting("d3950urodir", "Hosts\\HostListing", "demo", "demo");
    EXPECT_EQ(GetSetting("D3950Urodir", "hosts\\hostlisting", "DEMO"), "demo");
    // "d3950urodir\myapp" is another application: its section is elsewhere.
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "Hosts\\HostListing", "demo", "none"), "none");
    SaveSetting("d3950urodir\\myapp", "colorset", "addcolor", "1");
    EXPECT_EQ(GetSetting("d3950urodir", "colorset", "addcolor", "none"), "none");
}

TEST(SettingsStore, ApplicationAndSectionFormOnePath) {
    SaveSetting("D3950Urodir\\myapp\\configuration", "usmarc\\245", "caption", "题名说明");
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "configuration\\usmarc\\245", "caption"), "题名说明");
    EXPECT_EQ(GetSetting("D3950URODIR\\MYAPP", "CONFIGURATION\\USMARC\\245", "CAPTION"), "题名说明");
    // Written through the other spelling, read through the first.
    SaveSetting("d3950urodir\\myapp", "Configuration\\USMARC\\245", "repeat", "NR");
    EXPECT_EQ(GetSetting("D3950Urodir\\myapp\\configuration", "usmarc\\245", "repeat"), "NR");
    EXPECT_EQ(GetAllSettings("d3950urodir\\myapp", "configuration\\usmarc\\245").size(), 2);
}

TEST(SettingsStore, DefaultsAndMissingValues) {
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch"), "");
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch", "10"), "10");
    SaveSetting("D3950Urodir", "batch", "batch", "");
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch", "10"), "");  // stored empty is not missing
    EXPECT_TRUE(GetAllSettings("D3950Urodir", "nothing here").isEmpty());
}

TEST(SettingsStore, SectionValuesComeBackInFirstWriteOrder) {
    const QString app = "D3950Urodir";
    SaveSetting(app, "Query_Points", "4", "题名");
    SaveSetting(app, "Query_Points", "1003", "责任者");
    SaveSetting(app, "Query_Points", "7", "ISBN");
    SaveSetting(app, "query_points", "4", "正题名");  // rewriting keeps the place
    auto values = GetAllSettings(app, "Query_Points");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(Names(values), (QStringList{"4", "1003", "7"}));
    EXPECT_EQ(values[0].second, "正题名");

    // Deleting one value and writing it again moves it to the end.
    DeleteSetting(app, "Query_Points", "4");
    SaveSetting(app, "Query_Points", "4", "题名");
    EXPECT_EQ(Names(GetAllSettings(app, "Query_Points")), (QStringList{"1003", "7", "4"}));

    // Deleting the section and rewriting it in a new order gives the new order.
    DeleteSetting(app, "Query_Points");
    for (const char* k : {"7", "4", "1003"}) SaveSetting(app, "Query_Points", k, k);
    EXPECT_EQ(Names(GetAllSettings(app, "Query_Points")), (QStringList{"7", "4", "1003"}));
}

TEST(SettingsStore, ValueNamesKeepTheirFirstSpelling) {
    SaveSetting("D3950Urodir", "Hosts\\HostListing", "DemoHost", "DemoHost");
    SaveSetting("D3950Urodir", "Hosts\\HostListing", "demohost", "x");
    auto values = GetAllSettings("D3950Urodir", "Hosts\\HostListing");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].first, "DemoHost");
    EXPECT_EQ(values[0].second, "x");
}

TEST(SettingsStore, DeletingASectionRemovesItsSubsections) {
    const QString app = "d3950urodir\\myapp";
    SaveSetting(app, "configuration\\usmarc\\245", "field", "245");
    SaveSetting(app, "configuration\\usmarc\\245\\|a", "subfield", "|a");
    SaveSetting(app, "configuration\\usmarc\\245\\member", "|a", "|a");
    SaveSetting(app, "configuration\\usmarc\\2450", "field", "2450");  // a sibling with the same prefix
    EXPECT_TRUE(SettingKeyExists(app, "configuration\\usmarc\\245\\|A"));
    EXPECT_EQ(SettingsStore::instance().subsections(app, "configuration\\usmarc\\245"), (QStringList{"|a", "member"}));

    DeleteSetting(app, "Configuration\\USMARC\\245");
    EXPECT_FALSE(SettingKeyExists(app, "configuration\\usmarc\\245"));
    EXPECT_FALSE(SettingKeyExists(app, "configuration\\usmarc\\245\\|a"));
    EXPECT_EQ(GetSetting(app, "configuration\\usmarc\\245\\member", "|a"), "");
    EXPECT_EQ(GetSetting(app, "configuration\\usmarc\\2450", "field"), "2450");
    EXPECT_TRUE(SettingKeyExists(app, "configuration\\usmarc"));  // still has 2450 below it
}

TEST(SettingsStore, KeyExistsAfterItsLastValueIsDeleted) {
    SaveSetting("D3950Urodir", "institution", "name", "NLC01");
    DeleteSetting("D3950Urodir", "institution", "name");
    EXPECT_TRUE(SettingKeyExists("D3950Urodir", "institution"));
    EXPECT_FALSE(SettingKeyExists("D3950Urodir", "institutions"));
    DeleteSetting("D3950Urodir", "institution", "never there");  // no error
}

TEST(SettingsStore, SurvivesReopenAndIsPrivate) {
    SaveSetting("D3950Urodir", "a\\b", "x", "1");
    SaveSetting("D3950Urodir", "a\\b", "y", "2");
    const QString file = SettingsStore::instance().fileName();
    SettingsStore::resetInstance();
    EXPECT_EQ(Names(GetAllSettings("d3950urodir", "A\\B")), (QStringList{"x", "y"}));
    EXPECT_TRUE(file.startsWith(TestConfigHome()));
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST(SettingsStore, RewrittenValuesKeepTheirPlaceAfterReopening) {
    const QString app = "D3950Urodir";
    for (const char* k : {"Host1", "Host2", "Host3"}) SaveSetting(app, "Hosts\\HostListing", k, "first");
    SaveSetting(app, "Hosts\\HostListing", "host1", "second");  // another spelling, same value
    SaveSetting(app, "Hosts\\HostListing", "Host2", "second");
    SettingsStore::resetInstance();
    auto values = GetAllSettings(app, "hosts\\hostlisting");
    EXPECT_EQ(Names(values), (QStringList{"Host1", "Host2", "Host3"}));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].second, "second");
    EXPECT_EQ(values[1].second, "second");
    EXPECT_EQ(values[2].second, "first");

    // Rewritten by a store that read the order from the file, then a value
    // new to the section: it goes last.
    SaveSetting(app, "Hosts\\HostListing", "Host1", "third");
    SaveSetting(app, "Hosts\\HostListing", "Host0", "new");
    SettingsStore::resetInstance();
    EXPECT_EQ(Names(GetAllSettings(app, "Hosts\\HostListing")), (QStringList{"Host1", "Host2", "Host3", "Host0"}));
    EXPECT_EQ(GetSetting(app, "Hosts\\HostListing", "Host1"), "third");
}

TEST(SettingsStore, AnExistingFileOpenToOthersIsMadePrivateOnOpen) {
    SaveSetting("D3950Urodir", "s", "k", "v");
    const QString file = SettingsStore::instance().fileName();
    const QByteArray path = file.toLocal8Bit();
    const QByteArray folder = QFileInfo(file).absolutePath().toLocal8Bit();
    for (mode_t wider : {mode_t(0644), mode_t(0666), mode_t(0640), mode_t(0604)}) {
        SettingsStore::resetInstance();
        ASSERT_EQ(::chmod(path.constData(), wider), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        EXPECT_EQ(GetSetting("D3950Urodir", "s", "k"), "v");
        SaveSetting("D3950Urodir", "s", "k", "w");  // the write-ahead log beside it is private too
        for (const QByteArray& p : {path, path + "-wal"}) {
            struct stat st {};
            ASSERT_EQ(::stat(p.constData(), &st), 0) << p.constData();
            EXPECT_EQ(st.st_mode & 0777, 0600) << p.constData() << " was " << std::oct << wider;
        }
        struct stat dir {};
        ASSERT_EQ(::stat(folder.constData(), &dir), 0);
        EXPECT_EQ(dir.st_mode & 0777, 0700);
        SaveSetting("D3950Urodir", "s", "k", "v");
    }
}

TEST(SettingsStore, SeesWritesOfAnotherConnection) {
    SettingsStore& mine = SettingsStore::instance();
    SettingsStore other(mine.fileName());
    EXPECT_EQ(mine.get("D3950Urodir", "s", "k"), "");
    other.save("D3950Urodir", "s", "k", "from other");
    // A write of our own re-reads the file first, so order is kept.
    mine.save("D3950Urodir", "s", "j", "mine");
    EXPECT_EQ(mine.get("D3950Urodir", "s", "k"), "from other");
    QStringList names;
    for (const auto& v : mine.getAll("D3950Urodir", "s")) names << v.first;
    EXPECT_EQ(names, (QStringList{"k", "j"}));
}

TEST(SettingsStore, BatchWritesAreOneTransaction) {
    SettingsStore& s = SettingsStore::instance();
    {
        SettingsBatch batch(s);
        for (int i = 0; i < 500; ++i) s.save("D3950Urodir", "bulk", QString::number(i), QString::number(i * 2));
    }
    SettingsStore::resetInstance();
    auto values = GetAllSettings("D3950Urodir", "bulk");
    ASSERT_EQ(values.size(), 500);
    EXPECT_EQ(values[499].second, "998");
}

TEST(SettingsStore, OnlyTheOutermostBatchCommits) {
    SettingsStore& s = SettingsStore::instance();
    const QString file = s.fileName();
    auto seenByAnother = [&](const char* key) { return SettingsStore(file).get("D3950Urodir", "nested", key); };
    {
        SettingsBatch outer(s);
        s.save("D3950Urodir", "nested", "a", "1");
        {
            SettingsBatch inner(s);
            s.save("D3950Urodir", "nested", "b", "2");
            inner.commit();
        }
        EXPECT_EQ(s.get("D3950Urodir", "nested", "b"), "2");  // our own reads see the batch
        EXPECT_EQ(seenByAnother("a"), "");
        EXPECT_EQ(seenByAnother("b"), "");
        outer.commit();
        EXPECT_EQ(seenByAnother("a"), "1");
        EXPECT_EQ(seenByAnother("b"), "2");
        outer.commit();  // a second call does nothing
    }
    s.save("D3950Urodir", "nested", "c", "3");  // no batch left open: written at once
    EXPECT_EQ(seenByAnother("c"), "3");
}

}  // namespace
