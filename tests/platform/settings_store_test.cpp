/*
 * Exercises the settings store both through the classic calls, which work on one process-wide
 * store, and through store objects opened on the same file or in memory. Many tests save, drop the
 * process-wide store with resetInstance and read again: the next call reopens the file, so what
 * comes back was really stored there and not just remembered. References taken from instance() are
 * therefore not used after a reset. Three rules recur: names match without regard to case, values
 * keep the order of their first writing, and a batch reaches the file when its outermost level
 * commits.
 */
#include "platform/settings_store.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

namespace {

// Drops the values and keeps names in the order received, so one comparison covers order, spelling
// and count.
QStringList Names(const QList<SettingPair>& values) {
    QStringList out;
    for (const auto& v : values) out << v.first;
    return out;
}

TEST(SettingsStore, ApplicationNamesIgnoreCaseButNotPath) {
    SaveSetting("d3950urodir", "Hosts\\HostListing", "demo", "demo");
    // Application, section and value name each differ in case from what was saved.
    EXPECT_EQ(GetSetting("D3950Urodir", "hosts\\hostlisting", "DEMO"), "demo");
    // "d3950urodir\myapp" is another application: its section is elsewhere.
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "Hosts\\HostListing", "demo", "none"), "none");
    // The same separation the other way round: a value of the longer application path must not
    // show in the shorter one.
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
    // Caption and repeat came in through different splits; two values here show that they share
    // one section.
    EXPECT_EQ(GetAllSettings("d3950urodir\\myapp", "configuration\\usmarc\\245").size(), 2);
}

TEST(SettingsStore, DefaultsAndMissingValues) {
    // Without a default argument a missing value reads as empty.
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch"), "");
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch", "10"), "10");
    SaveSetting("D3950Urodir", "batch", "batch", "");
    EXPECT_EQ(GetSetting("D3950Urodir", "batch", "batch", "10"), "");  // stored empty is not missing
    EXPECT_TRUE(GetAllSettings("D3950Urodir", "nothing here").isEmpty());
}

TEST(SettingsStore, SectionValuesComeBackInFirstWriteOrder) {
    const QString app = "D3950Urodir";
    // The order 4, 1003, 7 is neither numeric (4, 7, 1003) nor alphabetical (1003, 4, 7), so
    // sorting by name cannot pass for write order.
    SaveSetting(app, "Query_Points", "4", "题名");
    SaveSetting(app, "Query_Points", "1003", "责任者");
    SaveSetting(app, "Query_Points", "7", "ISBN");
    SaveSetting(app, "query_points", "4", "正题名");  // rewriting keeps the place
    auto values = GetAllSettings(app, "Query_Points");
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(Names(values), (QStringList{"4", "1003", "7"}));
    EXPECT_EQ(values[0].second, "正题名");

    // Deleting one value and writing it again moves it to the end.
    DeleteSetting(app, "Query_Points", "4");
    SaveSetting(app, "Query_Points", "4", "题名");
    EXPECT_EQ(Names(GetAllSettings(app, "Query_Points")), (QStringList{"1003", "7", "4"}));

    // Deleting the section and rewriting it in a new order gives the new order.
    DeleteSetting(app, "Query_Points");
    // Differs from the 1003, 7, 4 left by the step before, so a place that outlived the deletion
    // would show.
    for (const char* k : {"7", "4", "1003"}) SaveSetting(app, "Query_Points", k, k);
    EXPECT_EQ(Names(GetAllSettings(app, "Query_Points")), (QStringList{"7", "4", "1003"}));
}

TEST(SettingsStore, ValueNamesKeepTheirFirstSpelling) {
    SaveSetting("D3950Urodir", "Hosts\\HostListing", "DemoHost", "DemoHost");
    // Matches the value saved above: the stored name stays as first written while the value is
    // replaced.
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
    // Saved as "|a" and found as "|A": this clash is why rule keys for upper-case subfields need a
    // different spelling.
    EXPECT_TRUE(SettingKeyExists(app, "configuration\\usmarc\\245\\|A"));
    // Gives the last path part of the sections directly below, not full paths. The sibling 2450
    // must not appear, though its path starts with the same characters.
    EXPECT_EQ(SettingsStore::instance().subsections(app, "configuration\\usmarc\\245"), (QStringList{"|a", "member"}));

    // Spelled differently from the saves: deletion ignores case too, and must match whole path
    // parts so that 2450 survives.
    DeleteSetting(app, "Configuration\\USMARC\\245");
    EXPECT_FALSE(SettingKeyExists(app, "configuration\\usmarc\\245"));
    EXPECT_FALSE(SettingKeyExists(app, "configuration\\usmarc\\245\\|a"));
    EXPECT_EQ(GetSetting(app, "configuration\\usmarc\\245\\member", "|a"), "");
    EXPECT_EQ(GetSetting(app, "configuration\\usmarc\\2450", "field"), "2450");
    // No value was ever saved in "usmarc" itself; a section also counts as existing when something
    // lies below it.
    EXPECT_TRUE(SettingKeyExists(app, "configuration\\usmarc"));  // still has 2450 below it
}

// A store in memory keeps values as the file store does (order, case,
// sections, deletion, batches) and never makes a file.
TEST(SettingsStore, AStoreInMemoryBehavesAsTheFileStoreAndWritesNothing) {
    const QString file = SettingsStore::DefaultPath();
    // Clears away the file and the open store first, so that a file found by the later check can
    // only have been made by the calls in between.
    QFile::remove(file);
    SettingsStore::resetInstance();
    auto memory = SettingsStore::OpenInMemory();
    SettingsStore& m = *memory;
    const QString app = "d3950urodir\\myapp";
    // Batch calls must be accepted here as well, although there is no file to commit to.
    m.beginBatch();
    m.save(app, "configuration\\cnmarc\\200", "field", "200");
    m.save(app, "configuration\\cnmarc\\200", "Repeat", "NR");
    m.save(app, "configuration\\cnmarc\\200\\|a", "subfield", "|a");
    m.save(app, "configuration\\cnmarc\\200", "field", "200x");  // keeps its place
    m.commitBatch();
    EXPECT_EQ(m.get("D3950Urodir\\MyApp", "Configuration\\CNMARC\\200", "repeat"), "NR");
    EXPECT_EQ(Names(m.getAll(app, "configuration\\cnmarc\\200")), (QStringList{"field", "Repeat"}));
    EXPECT_EQ(m.get(app, "configuration\\cnmarc\\200", "field"), "200x");
    EXPECT_EQ(m.subsections(app, "configuration\\cnmarc\\200"), QStringList{"|a"});
    m.remove(app, "configuration\\cnmarc\\200", "repeat");
    EXPECT_FALSE(m.contains(app, "configuration\\cnmarc\\200", "Repeat"));
    // Removes a parent section; the subsection two levels down has to go with it.
    m.remove(app, "configuration\\cnmarc");
    EXPECT_FALSE(m.sectionExists(app, "configuration\\cnmarc\\200\\|a"));
    // An empty file name is how a store in memory can be told from one on a file.
    EXPECT_TRUE(m.fileName().isEmpty());

    // Made the process-wide store, the classic calls read and write it.
    SettingsStore::setInstance(std::move(memory));
    SaveSetting("D3950Urodir", "institution", "name", "NLC01");
    EXPECT_EQ(GetSetting("d3950urodir", "Institution", "NAME"), "NLC01");
    EXPECT_FALSE(QFileInfo::exists(file)) << "a store in memory made " << file.toStdString();
    // Reset, the process-wide store is the file again, without those values.
    SettingsStore::resetInstance();
    // This read opens the file store anew, which also creates the file that the next line looks
    // for.
    EXPECT_EQ(GetSetting("D3950Urodir", "institution", "name", "none"), "none");
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Long sections (a member list of a few hundred tags) find, rewrite and
// delete values by name as short ones do, in the file and in memory.
TEST(SettingsStore, LongSectionsFindRewriteAndDeleteByName) {
    SettingsStore::resetInstance();
    auto memory = SettingsStore::OpenInMemory();
    // The same steps run on both kinds of store, against one list of expected names built
    // alongside.
    for (SettingsStore* store : {&SettingsStore::instance(), memory.get()}) {
        SCOPED_TRACE(store->fileName().isEmpty() ? "in memory" : "file");
        const QString section = "configuration\\usmarc\\member";
        QStringList expected;
        for (int i = 0; i < 60; ++i) {
            // Pads to three digits, giving T000 to T059.
            const QString tag = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
            store->save(kAppMy, section, tag, tag);
            expected << tag;
        }
        // The expected list is left alone here, because a rewrite changes neither the place nor
        // the spelling T005.
        store->save(kAppMy, section, "t005", "five");  // rewritten under another spelling
        store->remove(kAppMy, section, "T030");
        store->remove(kAppMy, section, "t002");
        expected.removeOne("T030");
        expected.removeOne("T002");
        store->save(kAppMy, section, "T002", "again");  // deleted and written again: at the end
        expected << "T002";
        EXPECT_EQ(Names(store->getAll(kAppMy, section)), expected);
        EXPECT_EQ(store->get(kAppMy, section, "T005"), "five");
        EXPECT_EQ(store->get(kAppMy, section, "t059"), "T059");
        EXPECT_EQ(store->get(kAppMy, section, "T030", "gone"), "gone");
        EXPECT_EQ(store->get(kAppMy, section, "t002"), "again");
        // Shrunk below the length at which names are hashed, still found.
        for (int i = 3; i < 59; ++i)
            if (i != 30 && i != 5) store->remove(kAppMy, section, QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')));
        // Of 60 names, 59 remained after T030 went for good and T002 moved to the end. The loop
        // removes T003 to T058 except T005 and the missing T030, which is 54 more, and leaves
        // these five in order.
        EXPECT_EQ(Names(store->getAll(kAppMy, section)), (QStringList{"T000", "T001", "T005", "T059", "T002"}));
        EXPECT_EQ(store->get(kAppMy, section, "t059"), "T059");
    }
    // The file store reads the same back after reopening.
    SettingsStore::resetInstance();
    // By now the process-wide store is a new one, so the order after the many deletions must have
    // come from the file.
    EXPECT_EQ(Names(GetAllSettings(kAppMy, "configuration\\usmarc\\member")),
              (QStringList{"T000", "T001", "T005", "T059", "T002"}));
}

TEST(SettingsStore, KeyExistsAfterItsLastValueIsDeleted) {
    SaveSetting("D3950Urodir", "institution", "name", "NLC01");
    DeleteSetting("D3950Urodir", "institution", "name");
    EXPECT_TRUE(SettingKeyExists("D3950Urodir", "institution"));
    // A longer name that begins with an existing one is not a match.
    EXPECT_FALSE(SettingKeyExists("D3950Urodir", "institutions"));
    DeleteSetting("D3950Urodir", "institution", "never there");  // no error
}

TEST(SettingsStore, SurvivesReopenAndIsPrivate) {
    SaveSetting("D3950Urodir", "a\\b", "x", "1");
    SaveSetting("D3950Urodir", "a\\b", "y", "2");
    // Taken before the reset, so that the path checked is that of the store which did the writing.
    const QString file = SettingsStore::instance().fileName();
    SettingsStore::resetInstance();
    EXPECT_EQ(Names(GetAllSettings("d3950urodir", "A\\B")), (QStringList{"x", "y"}));
    EXPECT_TRUE(file.startsWith(TestConfigHome()));
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    // The mask leaves just the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST(SettingsStore, RewrittenValuesKeepTheirPlaceAfterReopening) {
    const QString app = "D3950Urodir";
    for (const char* k : {"Host1", "Host2", "Host3"}) SaveSetting(app, "Hosts\\HostListing", k, "first");
    SaveSetting(app, "Hosts\\HostListing", "host1", "second");  // another spelling, same value
    SaveSetting(app, "Hosts\\HostListing", "Host2", "second");
    // The two rewrites above must not have changed the stored order; reopening makes the order
    // come from the file.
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
    // Host0 would sort before Host1, so finding it last proves that its place comes from the time
    // of writing.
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
    // Each mode grants something to the group, to others or to both; 0604, for example, opens the
    // file to others alone.
    for (mode_t wider : {mode_t(0644), mode_t(0666), mode_t(0640), mode_t(0604)}) {
        // The store is closed before the modes are widened, because they are put right on opening.
        // The first read below is what reopens it.
        SettingsStore::resetInstance();
        ASSERT_EQ(::chmod(path.constData(), wider), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        EXPECT_EQ(GetSetting("D3950Urodir", "s", "k"), "v");
        SaveSetting("D3950Urodir", "s", "k", "w");  // the write-ahead log beside it is private too
        // The log is checked after a save, since it needs a write to be there.
        for (const QByteArray& p : {path, path + "-wal"}) {
            struct stat st {};
            ASSERT_EQ(::stat(p.constData(), &st), 0) << p.constData();
            EXPECT_EQ(st.st_mode & 0777, 0600) << p.constData() << " was " << std::oct << wider;
        }
        struct stat dir {};
        ASSERT_EQ(::stat(folder.constData(), &dir), 0);
        EXPECT_EQ(dir.st_mode & 0777, 0700);
        // Puts "v" back for the next round, whose first read expects it.
        SaveSetting("D3950Urodir", "s", "k", "v");
    }
}

TEST(SettingsStore, SeesWritesOfAnotherConnection) {
    SettingsStore& mine = SettingsStore::instance();
    SettingsStore other(mine.fileName());
    // Reads before the other store writes, so that this one has already looked at the file and
    // must notice a later change.
    EXPECT_EQ(mine.get("D3950Urodir", "s", "k"), "");
    other.save("D3950Urodir", "s", "k", "from other");
    // A write of our own re-reads the file first, so order is kept.
    mine.save("D3950Urodir", "s", "j", "mine");
    EXPECT_EQ(mine.get("D3950Urodir", "s", "k"), "from other");
    QStringList names;
    for (const auto& v : mine.getAll("D3950Urodir", "s")) names << v.first;
    // "k" was committed by the other store before "j" was written here, so it comes first.
    EXPECT_EQ(names, (QStringList{"k", "j"}));
}

TEST(SettingsStore, BatchWritesAreOneTransaction) {
    SettingsStore& s = SettingsStore::instance();
    {
        // There is no commit call: the end of the scope commits the 500 values, before the reset
        // below drops the store.
        SettingsBatch batch(s);
        for (int i = 0; i < 500; ++i) s.save("D3950Urodir", "bulk", QString::number(i), QString::number(i * 2));
    }
    SettingsStore::resetInstance();
    auto values = GetAllSettings("D3950Urodir", "bulk");
    ASSERT_EQ(values.size(), 500);
    // The last value written was 499 * 2 = 998.
    EXPECT_EQ(values[499].second, "998");
}

TEST(SettingsStore, OnlyTheOutermostBatchCommits) {
    SettingsStore& s = SettingsStore::instance();
    const QString file = s.fileName();
    // Opens a new store on the file for each question, so it sees what has been committed and
    // nothing of a batch still open.
    auto seenByAnother = [&](const char* key) { return SettingsStore(file).get("D3950Urodir", "nested", key); };
    {
        SettingsBatch outer(s);
        s.save("D3950Urodir", "nested", "a", "1");
        {
            SettingsBatch inner(s);
            s.save("D3950Urodir", "nested", "b", "2");
            // Ends the inner level only; as the outer batch is still open, neither "a" nor "b" may
            // reach the file yet.
            inner.commit();
        }
        EXPECT_EQ(s.get("D3950Urodir", "nested", "b"), "2");  // our own reads see the batch
        EXPECT_EQ(seenByAnother("a"), "");
        EXPECT_EQ(seenByAnother("b"), "");
        // Writes the values of both levels together.
        outer.commit();
        EXPECT_EQ(seenByAnother("a"), "1");
        EXPECT_EQ(seenByAnother("b"), "2");
        outer.commit();  // a second call does nothing
    }
    // Would stay invisible to the other store if the repeated commit or the end of the scope had
    // upset the nesting count.
    s.save("D3950Urodir", "nested", "c", "3");  // no batch left open: written at once
    EXPECT_EQ(seenByAnother("c"), "3");
}

}  // namespace
