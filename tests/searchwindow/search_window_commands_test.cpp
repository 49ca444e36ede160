// The search window's command tables without widgets: every way in names an
// item, every item runs a command in every mode, and each mode shows, hides,
// captions and enables what the window has always shown in it.
#include "searchwindow/search_window_commands.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using Kind = SearchMenuItem::Kind;


TEST(SearchWindowCommands, TablesAreWhole) {
    // Names are unique, and every item belongs to a menu listed before it.
    QSet<QString> seen;
    QSet<QString> menus;
    for (const SearchMenuItem& i : SearchWindowMenuItems()) {
        EXPECT_FALSE(seen.contains(i.name)) << i.name.toStdString();
        seen.insert(i.name);
        if (i.kind == Kind::Menu || i.kind == Kind::Popup) {
            EXPECT_TRUE(i.menu.isEmpty()) << i.name.toStdString();
        } else {
            EXPECT_TRUE(menus.contains(i.menu)) << i.name.toStdString() << " in " << i.menu.toStdString();
        }
        if (i.kind == Kind::Menu || i.kind == Kind::Popup || i.kind == Kind::Submenu) menus.insert(i.name);
    }
    // Keys: unique, and a key that stands for an item names a menu item.
    QSet<QString> keys;
    for (const SearchToolKey& k : SearchWindowToolKeys()) {
        EXPECT_FALSE(keys.contains(k.key)) << k.key.toStdString();
        keys.insert(k.key);
        if (!k.item.isEmpty()) EXPECT_TRUE(seen.contains(k.item)) << k.key.toStdString();
        EXPECT_EQ(ToolKeyItem(k.key), k.item.isEmpty() ? k.key : k.item);
    }
    EXPECT_EQ(ToolKeyItem("no such key"), QString());
    // The mode table sets only items and keys that exist.
    for (const QString& item : SearchItemsSetByModes())
        EXPECT_TRUE(seen.contains(item) || keys.contains(item)) << item.toStdString();
}

TEST(SearchWindowCommands, EveryItemRunsACommandInEveryMode) {
    for (const SearchMenuItem& i : SearchWindowMenuItems()) {
        if (i.kind != Kind::Item) continue;
        for (SearchWindowMode mode : kAllSearchWindowModes) {
            const QString id = SearchWindowCommandId(i.name, mode);
            EXPECT_FALSE(id.isEmpty()) << i.name.toStdString();
            EXPECT_TRUE(SearchWindowCommandIds().contains(id)) << id.toStdString();
        }
    }
    // A key runs the command of the item it stands for.
    EXPECT_EQ(SearchWindowCommandId(ToolKeyItem("butdown"), SearchWindowMode::Remote), "mnuNextBatch");
}

TEST(SearchWindowCommands, ItemsRunTheCommandsOfTheirMode) {
    const struct {
        const char* item;
        const char* remote;
        const char* local;
        const char* authority;
    } cases[] = {
        {"mnuNextBatch", "mnuNextBatch", "NextLocalPage", "mnuNextBatch"},
        {"mnuupbatch", "mnuupbatch", "PreviousLocalPage", "mnuupbatch"},
        {"mnuJump", "mnuJump", "JumpToLocalRecord", "mnuJump"},
        {"mnurefresh", "mnurefresh", "RefreshLocalPage", "mnurefresh"},
        {"mnusavetodb", "mnusavetodb", "SaveLocalRows", "mnusavetodb"},
        {"mnuExport", "mnuExport", "ExportLocalRows", "mnuExport"},
        {"popdownload", "mnuExport", "ExportLocalRows", "mnuExport"},
        {"mnuPrint", "mnuPrint", "PrintLocalRows", "mnuPrint"},
        {"popshow", "mnushow", "popshow", "mnushow"},
        {"mnuNew", "mnuNew", "mnuNew", "newgf"},
        {"mnuClose", "mnuClose", "mnuClose", "gfok"},
        {"mnuCloseAll", "gfcancel", "gfcancel", "gfcancel"},
        {"mnuoutputdata", "mnuoutputdata", "mnuoutputdata", "mnuoutputdata"},
        {"colorexp", "colorexp", "colorexp", "colorexp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchWindowCommandId(c.item, SearchWindowMode::Remote), c.remote) << c.item;
        EXPECT_EQ(SearchWindowCommandId(c.item, SearchWindowMode::LocalRecords), c.local) << c.item;
        EXPECT_EQ(SearchWindowCommandId(c.item, SearchWindowMode::AuthorityLookup), c.authority) << c.item;
    }
}

TEST(SearchWindowCommands, WaitingCommandsAreThoseOfPartsNotBuilt) {
    for (const char* id : {"mnuReconnect", "mnuPrintSetup", "mnuStop"}) EXPECT_TRUE(IsWaitingCommand(id)) << id;
    // Every command of an existing part says so when nobody registered it
    // (the authority lookup's own commands are the window's).
    for (const char* id : {"mnusavetodb", "mnuoutputdata", "mnuimportfile", "mnueditrecord", "NextLocalPage",
                           "mnu_downsum", "mnuselectdb", "popdelete", "mnushow", "corisbn", "newgf", "gfok",
                           "gfcancel", "MergeRecord", "DelRecord", "viewnotify", "mnuOnlineUpdate", "mnuConTimePut"})
        EXPECT_FALSE(IsWaitingCommand(id)) << id;
    // The online update's items are there to be used.
    for (const SearchMenuItem& i : SearchWindowMenuItems())
        if (i.name == "mnuOnlineUpdate" || i.name == "mnuConTimePut") EXPECT_FALSE(i.disabled) << i.name.toStdString();
    for (const SearchToolKey& k : SearchWindowToolKeys())
        if (k.key == "MergeRecord" || k.key == "DelRecord" || k.key == "corisbn") EXPECT_FALSE(k.disabled);
}

// What each mode does to the items (the window applies it: the UI tests see
// the menus).
TEST(SearchWindowCommands, ModeTable) {
    const ModeSwitch K = ModeSwitch::Keep, On = ModeSwitch::On, Off = ModeSwitch::Off;
    const struct {
        const char* item;
        ModeSwitch shown[kSearchWindowModes];
        int resId[kSearchWindowModes];
    } cases[] = {
        {"mnuSession", {K, K, K}, {3001, 3001, 3021}},
        {"mnuNew", {K, K, K}, {3002, 3002, 3601}},
        {"mnuClose", {K, On, On}, {3003, 3003, 3602}},
        {"mnuCloseAll", {K, K, On}, {0, 0, 3603}},
        {"mnuDisconnect", {On, Off, Off}, {3004, 3004, 0}},
        {"mnuQuery", {On, Off, On}, {3012, 3012, 3012}},
        {"mnuFile", {On, On, Off}, {3019, 3019, 0}},
        {"mnuOption", {On, On, Off}, {3028, 3028, 0}},
        {"mnuselecthost", {On, K, Off}, {0, 0, 0}},
        {"mnuhistory", {On, K, Off}, {0, 0, 0}},
        {"mnuExport", {On, K, Off}, {0, 0, 0}},
        {"mnudeletedata", {Off, On, K}, {0, 0, 0}},
        {"mnushow", {Off, On, K}, {0, 0, 0}},
        {"mnuPrintSetup", {Off, Off, Off}, {3008, 3008, 0}},
        {"mnuOnlineUpdate", {K, K, K}, {8106, 8106, 8106}},
        {"popdelete", {Off, On, Off}, {0, 0, 0}},
        {"popshow", {Off, On, Off}, {0, 0, 0}},
    };
    for (const auto& c : cases)
        for (SearchWindowMode mode : kAllSearchWindowModes) {
            const SearchItemInMode s = SearchItemSetting(c.item, mode);
            const int m = ModeIndex(mode);
            EXPECT_EQ(s.shown, c.shown[m]) << c.item << " in mode " << m;
            EXPECT_EQ(s.resId, c.resId[m]) << c.item << " in mode " << m;
        }
    // A local-records window pages, saves, exports and prints its own rows
    // from its load on; the colour legend is a local list's.
    for (const char* item : {"mnuNextBatch", "mnuupbatch", "mnuJump", "mnurefresh", "mnusavetodb", "mnuExport", "mnuPrint"})
        EXPECT_EQ(SearchItemSetting(item, SearchWindowMode::LocalRecords).enabled, On) << item;
    EXPECT_EQ(SearchItemSetting("colorexp", SearchWindowMode::LocalRecords).enabled, On);
    EXPECT_EQ(SearchItemSetting("colorexp", SearchWindowMode::Remote).enabled, Off);
    EXPECT_EQ(SearchItemSetting("colorexp", SearchWindowMode::AuthorityLookup).enabled, K);
    EXPECT_EQ(SearchItemSetting("mnuCloseAll", SearchWindowMode::AuthorityLookup).enabled, On);
    // An item the table does not name is left alone in every mode.
    for (SearchWindowMode mode : kAllSearchWindowModes) {
        const SearchItemInMode s = SearchItemSetting("mnuabout", mode);
        EXPECT_EQ(s.shown, K);
        EXPECT_EQ(s.resId, 0);
        EXPECT_EQ(s.enabled, K);
    }
}

}  // namespace
