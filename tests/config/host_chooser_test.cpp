/*
 * Checks the tick-box tree of hosts and databases from loading it out of the settings to its two
 * results: the node tree filled by writeChosen and the default selection saved under searchhost.
 * Tests that start with Loaded() address hosts by position, 0 for "union", 1 for "local" and 2 for
 * "empty", so the order in WriteThreeHosts matters. Where a message is expected, a
 * ScopedScriptedPrompts object has to exist before the call that shows it. The last test covers
 * the deletion of a whole settings key.
 */
#include "config/host_chooser.h"
#include "config_fixtures.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// "union" (3 databases), "local" (1), "empty" (none).
HostChooserModel Loaded() {
    WriteThreeHosts();
    HostChooserModel m;
    // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
    // void.
    EXPECT_TRUE(m.load());
    return m;
}

// Gives the marks in database order, so one comparison covers the whole host. The host index must
// be valid.
QList<bool> DbChecks(const HostChooserModel& m, int host) {
    QList<bool> out;
    for (const auto& d : m.hosts()[host].databases) out << d.checked;
    return out;
}

// The charset is derived from the stored language: "unicode(UCS-2)" becomes "ucs-2", while "GBK"
// passes through unchanged.
TEST(HostChooser, LoadBuildsHostsWithCharsetsAndDatabases) {
    HostChooserModel m = Loaded();
    ASSERT_EQ(m.hosts().size(), 3);
    EXPECT_EQ(m.hosts()[0].name, "union");
    EXPECT_EQ(m.hosts()[0].charset, "GBK");
    EXPECT_EQ(m.hosts()[1].charset, "ucs-2");
    EXPECT_EQ(m.hosts()[2].charset, "utf-8");
    EXPECT_EQ(m.hosts()[0].databases.size(), 3);
    EXPECT_TRUE(m.hosts()[2].databases.isEmpty());
    EXPECT_FALSE(m.rootChecked());
}

// Writes no host, so it depends on the host listing being empty when the test starts.
TEST(HostChooser, NoHostsGivesTheMessageAndAnEmptyTree) {
    ScopedScriptedPrompts p;
    HostChooserModel m;
    EXPECT_FALSE(m.load());
    EXPECT_TRUE(m.isEmpty());
    HostTreeNodes target;
    target.addRoot("old");
    EXPECT_FALSE(m.writeChosen(target));
    // load() and writeChosen() each report the empty listing, hence the same text twice.
    EXPECT_EQ(p.messages(), (QStringList{"主机注册表为空，请用配置窗体添加主机到注册表中",
                                         "主机注册表为空，请用配置窗体添加主机到注册表中"}));
    EXPECT_EQ(target.count(), 1);  // untouched
}

// The root reaches host 2 as well, although it has no databases to carry a mark.
TEST(HostChooser, RootChecksAndClearsEverything) {
    HostChooserModel m = Loaded();
    m.checkRoot(true);
    for (int h = 0; h < 3; ++h) EXPECT_TRUE(m.hosts()[h].checked);
    EXPECT_EQ(DbChecks(m, 0), (QList<bool>{true, true, true}));
    m.checkRoot(false);
    for (int h = 0; h < 3; ++h) EXPECT_FALSE(m.hosts()[h].checked);
    EXPECT_EQ(DbChecks(m, 0), (QList<bool>{false, false, false}));
}

TEST(HostChooser, HostAndDatabaseChecksPropagate) {
    HostChooserModel m = Loaded();
    m.checkHost(0, true);
    EXPECT_TRUE(m.rootChecked());
    EXPECT_EQ(DbChecks(m, 0), (QList<bool>{true, true, true}));
    // With two of the three databases cleared, one tick is left and the host keeps its own.
    m.checkDatabase(0, 0, false);
    m.checkDatabase(0, 1, false);
    EXPECT_TRUE(m.hosts()[0].checked);
    m.checkDatabase(0, 2, false);
    EXPECT_FALSE(m.hosts()[0].checked);  // the last one unticks the host
    EXPECT_TRUE(m.rootChecked());        // the root keeps its mark
}

// Either database ticks its host, but the root mark comes only with the database at index 0.
TEST(HostChooser, OnlyTheFirstDatabaseTicksTheRoot) {
    HostChooserModel m = Loaded();
    m.checkDatabase(0, 1, true);
    EXPECT_TRUE(m.hosts()[0].checked);
    EXPECT_FALSE(m.rootChecked());
    m.checkDatabase(0, 0, true);
    EXPECT_TRUE(m.rootChecked());
}

// "empty" has no first database, so the root stays clear here, unlike after checkHost(0, true).
TEST(HostChooser, AHostWithoutDatabasesChangesNothingElse) {
    HostChooserModel m = Loaded();
    m.checkHost(2, true);
    EXPECT_TRUE(m.hosts()[2].checked);
    EXPECT_FALSE(m.rootChecked());
}

// The arguments are a host and a database index. -1 stands for no database, and 2 lies beyond the
// single database of "local".
TEST(HostChooser, ExplainIsForHostsWithDatabases) {
    HostChooserModel m = Loaded();
    EXPECT_TRUE(m.explainEnabledFor(1, 0));
    EXPECT_FALSE(m.explainEnabledFor(0, -1));
    EXPECT_FALSE(m.explainEnabledFor(2, 0));
    EXPECT_FALSE(m.explainEnabledFor(1, 2));
}

TEST(HostChooser, OkWritesTheTickedHostsAndDatabases) {
    HostChooserModel m = Loaded();
    m.checkHost(0, true);
    m.checkDatabase(1, 0, true);
    m.checkHost(2, true);  // ticked without databases: reaches the tree bare
    HostTreeNodes t;
    // Old nodes that must be gone afterwards: writeChosen replaces the content of the tree and
    // does not add to it.
    t.addRoot("stale");
    t.addChild(0, "stale host");
    ASSERT_TRUE(m.writeChosen(t));
    HostTreeNodes want;
    int root = want.addRoot("host & database");
    int h1 = want.addChild(root, "union");
    want.addChild(h1, "cnbib", "GBK");
    want.addChild(h1, "usbib", "GBK");
    want.addChild(h1, "rubib", "GBK");
    int h2 = want.addChild(root, "local");
    want.addChild(h2, "Default", "ucs-2");
    want.addChild(root, "empty");
    EXPECT_TRUE(t == want);
    // Nodes are numbered in the order they are added: 0 root, 1 "union", 2 to 4 its databases, 5
    // "local", 6 its "Default", 7 "empty". Node 6 is therefore at level 2, counting the root as 0.
    EXPECT_EQ(t.children(0), (QList<int>{1, 5, 7}));
    EXPECT_EQ(t.level(6), 2);
}

// Ticking nothing is still a success, unlike having no hosts at all.
TEST(HostChooser, OkWithNothingTickedWritesOnlyTheRoot) {
    HostChooserModel m = Loaded();
    HostTreeNodes t;
    ASSERT_TRUE(m.writeChosen(t));
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.item(0).text, "host & database");
}

TEST(HostChooser, DefaultSelectionReplacesTheOldOne) {
    HostChooserModel m = Loaded();
    // An old selection: "local" and a stale section of a host no longer a member.
    SaveSetting("d3950urodir", "searchhost\\member", "local", "local");
    SaveSetting("d3950urodir", "searchhost\\local", "Default", "Default");
    // This section has no entry under member, so clearing only the listed hosts would leave it
    // behind.
    SaveSetting("d3950urodir", "searchhost\\gone", "x", "x");
    m.checkDatabase(0, 0, true);
    m.checkDatabase(0, 2, true);
    m.checkHost(2, true);  // no databases: not a default
    ScopedScriptedPrompts p;
    m.saveDefaultSelection();
    EXPECT_EQ(p.messages(), QStringList{"设置已保存"});
    // Reads the selection back from the store: databases 0 and 2 of "union" were ticked, and
    // "empty" is dropped for having none.
    auto sel = ReadDefaultSelection();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel[0].host, "union");
    EXPECT_EQ(sel[0].databases, (QStringList{"cnbib", "rubib"}));
    EXPECT_TRUE(GetAllSettings("d3950urodir", "searchhost\\local").isEmpty());
    EXPECT_TRUE(GetAllSettings("d3950urodir", "searchhost\\gone").isEmpty());
}

// The old member entry has to go even though nothing takes its place.
TEST(HostChooser, DefaultSelectionWithNothingTickedIsEmptyAndStillSaved) {
    HostChooserModel m = Loaded();
    SaveSetting("d3950urodir", "searchhost\\member", "union", "union");
    ScopedScriptedPrompts p;
    m.saveDefaultSelection();
    EXPECT_EQ(p.messages(), QStringList{"设置已保存"});
    EXPECT_TRUE(ReadDefaultSelection().isEmpty());
}

TEST(DeleteRegistryKey, DeletesTheKeyWithEverythingBelowIt) {
    SaveSetting("d3950urodir", "searchhost\\member", "a", "a");
    SaveSetting("d3950urodir", "searchhost\\a", "db", "db");
    // Begins with the same letters as searchhost but is a different key; deletion by plain text
    // prefix would take it too.
    SaveSetting("d3950urodir", "searchhostile", "keep", "1");
    SaveSetting("d3950urodir", "batch", "batch", "20");
    // The path is the application followed by the section, and it matches whatever the case of its
    // letters.
    EXPECT_TRUE(DeleteRegistryKey("D3950Urodir\\SearchHost"));
    EXPECT_FALSE(SettingKeyExists("d3950urodir", "searchhost"));
    EXPECT_EQ(GetSetting("d3950urodir", "searchhostile", "keep"), "1");
    EXPECT_EQ(GetSetting("d3950urodir", "batch", "batch"), "20");
    EXPECT_TRUE(DeleteRegistryKey(""));  // deletes nothing
    EXPECT_EQ(GetSetting("d3950urodir", "batch", "batch"), "20");
    // A key that does not exist counts as deleted.
    EXPECT_TRUE(DeleteRegistryKey("d3950urodir\\nothing"));
}

}  // namespace
