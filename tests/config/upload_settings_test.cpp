/*
 * Checks the choice of upload hosts and databases and the boxes that set the upload target.
 * UploadHostsModel fills an upload side and a local side from the stored choices in enter(), the
 * choose and row calls then refill the lists, and save() judges and writes the sides
 * independently. The Japanese database may come from a host of its own, and the two sides treat
 * that list differently. UploadTargetBoxes keeps its boxes consistent as they are set. Both
 * classes write defaultlan in the uploadtarget section, so they share that value.
 */
#include "config/upload_settings.h"
#include "config_fixtures.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Settings name that holds the uploadtarget section. The host and database choices are stored
// under kAppMain instead.
const QString kMy = "d3950urodir\\myapp";

// Writes one side as save() lays it out: the host name in the side's own section and a database
// name in a section below it for each kind. A separate Japanese host is stored only if one is
// given, because its presence decides whether the Japanese row is shown.
void WriteUploadChoice(const QString& side, const Values& dbs, const QString& host, const QString& jpHost = {}) {
    SaveSetting(kAppMain, side, "hostname", host);
    for (const auto& d : dbs) SaveSetting(kAppMain, side + "\\" + d.first, "databasename", d.second);
    if (!jpHost.isEmpty()) SaveSetting(kAppMain, side + "\\jpdatabase", "hostname", jpHost);
}

TEST(UploadHosts, EnteringShowsTheStoredChoices) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1,jp2"}, {"language", "unicode(UTF-8)"}});
    WriteUploadChoice("defaulthost1", {{"cndatabase", "cnbib"}, {"usdatabase", "usbib"}, {"jpdatabase", "jp2"}},
                      "union", "japan");
    WriteUploadChoice("localehost", {{"cndatabase", "Default"}}, "LOCAL");
    ScopedScriptedPrompts p;
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    EXPECT_TRUE(p.messages().isEmpty());
    // The main host list ends with an empty entry that lets the user choose no host; the Japanese
    // host list has none.
    EXPECT_EQ(m.upload.hostItems, (QStringList{"union", "local", "empty", "japan", ""}));
    EXPECT_EQ(m.upload.jpHostItems, (QStringList{"union", "local", "empty", "japan"}));
    EXPECT_EQ(m.upload.host, "union");
    EXPECT_EQ(m.upload.cnItems, (QStringList{"cnbib", "usbib", "rubib"}));
    EXPECT_EQ(m.upload.cn, "cnbib");
    EXPECT_EQ(m.upload.us, "usbib");
    EXPECT_EQ(m.upload.ru, "");
    EXPECT_TRUE(m.upload.jpRowVisible);
    EXPECT_FALSE(m.upload.addJpEnabled);
    EXPECT_EQ(m.upload.jpHost, "japan");
    // These come from the separate host japan, while the other three database lists come from
    // union.
    EXPECT_EQ(m.upload.jpItems, (QStringList{"jp1", "jp2"}));
    EXPECT_EQ(m.upload.jp, "jp2");
    // The local host is found without regard to case and shown as listed.
    EXPECT_EQ(m.local.host, "local");
    EXPECT_EQ(m.local.cn, "Default");
    EXPECT_FALSE(m.local.jpRowVisible);
    EXPECT_TRUE(m.local.addJpEnabled);
    // Entering again lists every host once.
    ASSERT_TRUE(m.enter());
    // Four hosts and the empty entry make five; lists that were not cleared first would have
    // grown.
    EXPECT_EQ(m.local.hostItems.size(), 5);
}

// A failed enter() still fills the host list, three hosts and the empty entry, so the user can
// choose again. Only the selection and the databases that depend on it stay empty.
TEST(UploadHosts, AStoredHostMissingFromTheListIsReported) {
    WriteThreeHosts();
    WriteUploadChoice("defaulthost1", {{"cndatabase", "cnbib"}}, "deleted");
    ScopedScriptedPrompts p;
    UploadHostsModel m;
    EXPECT_FALSE(m.enter());
    EXPECT_EQ(p.messages(), QStringList{"设置出错，请重新设置"});
    EXPECT_EQ(m.upload.hostItems.size(), 4);
    EXPECT_EQ(m.upload.host, "");
    EXPECT_TRUE(m.upload.cnItems.isEmpty());
}

TEST(UploadHosts, AStoredDatabaseMissingFromTheListIsReported) {
    WriteThreeHosts();
    // The host itself is known, but its list holds only cnbib, usbib and rubib.
    WriteUploadChoice("defaulthost1", {{"cndatabase", "nothere"}}, "union");
    ScopedScriptedPrompts p;
    UploadHostsModel m;
    EXPECT_FALSE(m.enter());
    EXPECT_EQ(p.messages(), QStringList{"设置出错，请重新设置"});
}

// Without a separate Japanese host the row stays hidden and the Japanese choice is made from the
// databases of the side's own host.
TEST(UploadHosts, AJapaneseDatabaseWithoutItsOwnHost) {
    WriteThreeHosts();
    WriteUploadChoice("defaulthost1", {{"jpdatabase", "rubib"}}, "union");
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    EXPECT_FALSE(m.upload.jpRowVisible);
    EXPECT_TRUE(m.upload.addJpEnabled);
    EXPECT_EQ(m.upload.jpItems, (QStringList{"cnbib", "usbib", "rubib"}));
    EXPECT_EQ(m.upload.jp, "rubib");
}

TEST(UploadHosts, ChoosingHostsKeepsASeparateJapaneseListOnlyOnTheUploadSide) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1"}});
    WriteUploadChoice("defaulthost1", {{"jpdatabase", "jp1"}}, "union", "japan");
    WriteUploadChoice("localehost", {{"cndatabase", "cnbib"}}, "union");
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    // The upload side shows a separate Japanese row at this point, so choosing another main host
    // must leave that row's databases and selection alone.
    m.chooseHost(UploadSide::Upload, "local");
    EXPECT_EQ(m.upload.cnItems, QStringList{"Default"});
    EXPECT_EQ(m.upload.jpItems, QStringList{"jp1"});  // kept
    EXPECT_EQ(m.upload.jp, "jp1");

    m.addJpRow(UploadSide::Local);
    m.chooseJpHost(UploadSide::Local, "japan");
    EXPECT_EQ(m.local.jpItems, QStringList{"jp1"});
    m.chooseHost(UploadSide::Local, "local");
    EXPECT_EQ(m.local.jpItems, QStringList{"Default"});  // always replaced

    // The empty entry names no host.
    m.chooseHost(UploadSide::Local, "");
    EXPECT_TRUE(m.local.cnItems.isEmpty());
    EXPECT_TRUE(m.local.jpItems.isEmpty());
}

// Adding the row on the upload side empties the Japanese list until a Japanese host is chosen, and
// removing it brings back the databases of the main host.
TEST(UploadHosts, JapaneseRowsAddAndRemove) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1"}});
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    m.chooseHost(UploadSide::Upload, "union");
    m.addJpRow(UploadSide::Upload);
    EXPECT_TRUE(m.upload.jpRowVisible);
    EXPECT_FALSE(m.upload.addJpEnabled);
    EXPECT_TRUE(m.upload.jpItems.isEmpty());
    m.chooseJpHost(UploadSide::Upload, "japan");
    m.upload.jp = "jp1";
    m.removeJpRow(UploadSide::Upload);
    EXPECT_FALSE(m.upload.jpRowVisible);
    EXPECT_TRUE(m.upload.addJpEnabled);
    EXPECT_EQ(m.upload.jpItems, (QStringList{"cnbib", "usbib", "rubib"}));
    EXPECT_EQ(m.upload.jpHost, "japan");  // stays in the hidden list, not saved

    m.chooseHost(UploadSide::Local, "local");
    m.addJpRow(UploadSide::Local);
    EXPECT_EQ(m.local.jpItems, QStringList{"Default"});  // kept on the local side
}

TEST(UploadHosts, SavingWritesBothSides) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1"}});
    // An earlier Japanese host for the local side, which the save below has to replace with japan.
    SaveSetting(kAppMain, "localehost\\jpdatabase", "hostname", "old");
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    m.chooseHost(UploadSide::Upload, "local");
    // One database of any kind makes a side complete enough to be saved.
    m.upload.jp = "Default";  // only a Japanese database
    m.chooseHost(UploadSide::Local, "union");
    m.addJpRow(UploadSide::Local);
    m.chooseJpHost(UploadSide::Local, "japan");
    m.local.jp = "jp1";
    m.local.jpHost = "  japan ";
    m.local.cn = "cnbib";
    ScopedScriptedPrompts p;
    m.save();
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1", "hostname"), "local");
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1\\cndatabase", "databasename"), "");
    // Databases that were not chosen are written as empty values. The direct look into the store
    // tells that apart from a value that was never written.
    EXPECT_TRUE(SettingsStore::instance().contains(kAppMain, "defaulthost1\\usdatabase", "databasename"));
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename"), "Default");
    // The upload side has no visible Japanese row, so no host is stored for it.
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, "defaulthost1\\jpdatabase", "hostname"));
    EXPECT_EQ(GetSetting(kMy, "uploadtarget", "defaultlan"), "ucs-2");
    EXPECT_EQ(GetSetting(kAppMain, "localehost", "hostname"), "union");
    EXPECT_EQ(GetSetting(kAppMain, "localehost\\cndatabase", "databasename"), "cnbib");
    // The spaces around the host name are trimmed before it is stored.
    EXPECT_EQ(GetSetting(kAppMain, "localehost\\jpdatabase", "hostname"), "japan");
    EXPECT_EQ(GetSetting(kAppMain, "localehost\\jpdatabase", "databasename"), "jp1");
}

// Clearing the host of a visible row removes the stored name but keeps the chosen database. The
// single message concerns the local side, which has no host in this test; the upload side is saved
// without complaint.
TEST(UploadHosts, AVisibleButEmptyJapaneseHostIsRemovedOnSave) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1"}});
    WriteUploadChoice("defaulthost1", {{"jpdatabase", "jp1"}}, "union", "japan");
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    m.upload.jpHost = "   ";
    ScopedScriptedPrompts p;
    m.save();
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, "defaulthost1\\jpdatabase", "hostname"));
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename"), "jp1");
    EXPECT_EQ(p.messages(), QStringList{"请选择本地主机!"});
}

// A refused side keeps its stored values and does not stop the other one. In the first save the
// upload side has no host, so union stays stored and defaultlan stays unset, while the local side
// is written.
TEST(UploadHosts, IncompleteSidesAreNotSaved) {
    WriteThreeHosts();
    WriteUploadChoice("defaulthost1", {{"cndatabase", "cnbib"}}, "union");
    UploadHostsModel m;
    ASSERT_TRUE(m.enter());
    m.chooseHost(UploadSide::Upload, "");
    m.chooseHost(UploadSide::Local, "union");
    m.local.us = "usbib";
    {
        ScopedScriptedPrompts p;
        m.save();
        EXPECT_EQ(p.messages(), QStringList{"请选择上载主机!"});
        EXPECT_EQ(GetSetting(kAppMain, "defaulthost1", "hostname"), "union");
        EXPECT_EQ(GetSetting(kAppMain, "localehost\\usdatabase", "databasename"), "usbib");
        EXPECT_EQ(GetSetting(kMy, "uploadtarget", "defaultlan"), "");
    }
    m.chooseHost(UploadSide::Upload, "local");
    // Choosing another host drops the earlier usbib selection. Both sides now have a host but no
    // database, which counts as incomplete.
    m.chooseHost(UploadSide::Local, "local");
    ScopedScriptedPrompts p;
    m.save();
    EXPECT_EQ(p.messages(), (QStringList{"上载主机1填写不完全，将视作作废处理！", "本地主机填写不完全，将视作作废处理！"}));
    EXPECT_EQ(GetSetting(kAppMain, "localehost", "hostname"), "union");
}

// The first two boxes exclude each other, and the second also excludes storing on the server:
// choosing the server clears it, and ticking it again moves the option to NoStore. At most one
// charset is set, but none may be left, and then save() refuses and writes nothing.
TEST(UploadTargets, BoxRules) {
    UploadTargetBoxes b;
    b.setCheck1(true);
    b.setCheck2(true);
    EXPECT_FALSE(b.check1);
    b.setOption(UploadTargetBoxes::ToServer);
    EXPECT_FALSE(b.check2);
    b.setCheck2(true);
    EXPECT_EQ(b.option, UploadTargetBoxes::NoStore);
    b.setCheck1(true);
    EXPECT_FALSE(b.check2);
    b.setCharset(UploadTargetBoxes::Gbk, true);
    b.setCharset(UploadTargetBoxes::Utf8, true);
    EXPECT_FALSE(b.charset[UploadTargetBoxes::Gbk]);
    b.setCharset(UploadTargetBoxes::Utf8, false);  // clearing changes nothing else
    EXPECT_FALSE(b.charset[0] || b.charset[1] || b.charset[2]);
    ScopedScriptedPrompts p;
    EXPECT_FALSE(b.save());
    EXPECT_EQ(p.messages(), QStringList{"请选择缺省语种!"});
    EXPECT_FALSE(SettingKeyExists(kMy, "uploadtarget"));
}

// The result depends on the order of the stored values. The first box is set and then cleared by
// the second, which the server target clears in turn, so saving writes False, False, True. Unicode
// is read as Ucs2 and written back as ucs-2.
TEST(UploadTargets, LoadAppliesValuesInStoredOrder) {
    WriteSection(kMy, "uploadtarget",
                 {{"defaulthost1", "True"}, {"localehost", "True"}, {"localedb", "True"}, {"localetarget", "server"},
                  {"defaultlan", "Unicode"}});
    UploadTargetBoxes b;
    b.load();
    EXPECT_FALSE(b.check1);  // localehost, applied later, wins
    EXPECT_FALSE(b.check2);  // and "server" then clears it
    EXPECT_TRUE(b.check3);
    EXPECT_EQ(b.option, UploadTargetBoxes::ToServer);
    EXPECT_TRUE(b.charset[UploadTargetBoxes::Ucs2]);
    ASSERT_TRUE(b.save());
    EXPECT_EQ(ValueTexts(kMy, "uploadtarget"), (QStringList{"False", "False", "True", "server", "ucs-2"}));
}

TEST(UploadTargets, WithoutASectionEverythingIsOffAndFileIsChosen) {
    UploadTargetBoxes b;
    // Set beforehand to show that load() resets the boxes even when there is no section to read.
    b.setCheck1(true);
    b.load();
    EXPECT_FALSE(b.check1 || b.check2 || b.check3);
    EXPECT_EQ(b.option, UploadTargetBoxes::ToFile);
    EXPECT_TRUE(b.charset[UploadTargetBoxes::Gbk]);
    // Saving succeeds at once because load() has chosen GBK as the charset; with none chosen it
    // would be refused.
    ASSERT_TRUE(b.save());
    EXPECT_EQ(ValueNames(kMy, "uploadtarget"),
              (QStringList{"defaulthost1", "localehost", "localedb", "localetarget", "defaultlan"}));
    EXPECT_EQ(ValueTexts(kMy, "uploadtarget"), (QStringList{"False", "False", "False", "file", "GBK"}));
}

}  // namespace
