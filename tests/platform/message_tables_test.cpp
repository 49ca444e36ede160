/*
 * Checks the fixed text tables and the colour settings that are loaded into AppState(). The
 * loaders fill the shared state, and the tests read it back by index or by field. Colours go
 * through the settings store as decimal text, so those tests save a value first and then load.
 */
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceTable, HasNoDuplicateOrMalformedEntries) {
    EXPECT_EQ(ResourceTableProblems(), QStringList{});
    EXPECT_EQ(ResString(3086), "文件");
    EXPECT_EQ(ResString(3099), "marc设置");
    EXPECT_FALSE(HasResString(1));
}

TEST(MessageTables, EntriesReadBackByNumber) {
    LoadEditorMessages();
    LoadEditorCaptions();
    const ProcessState& s = AppState();
    // The sizes are asserted first because the lines below index up to 59 and 75.
    ASSERT_EQ(s.str_message.size(), 60);
    ASSERT_EQ(s.str_label.size(), 76);
    EXPECT_EQ(s.str_message[27], "选择模板文件");
    EXPECT_EQ(s.str_message[3], "找不到该字段设置");
    EXPECT_EQ(s.str_message[29], "载入文件");
    EXPECT_EQ(s.str_message[59], "读取文件出错");
    EXPECT_EQ(s.str_label[0], "编目字段");
    EXPECT_EQ(s.str_label[75], "集成性资源(IS)");
    EXPECT_EQ(s.str_label[62], "unicode(UCS-2)");
    for (const QString& t : s.str_message) EXPECT_FALSE(t.isEmpty());
    for (const QString& t : s.str_label) EXPECT_FALSE(t.isEmpty());
}

TEST(Colours, OneStoredColourAndDefaultsForTheRest) {
    SaveSetting(kAppMy, "colorset", "selbackcolor", "255");
    LoadColourSettings();
    const ProcessState& s = AppState();
    EXPECT_EQ(s.n_selbackcolor, 255u);
    // Just one colour was stored, so the rest must come from the defaults.
    EXPECT_EQ(s.n_unmodifycolor, 0xFDC7BBu);
    EXPECT_EQ(s.n_addcolor, 0xFFFFFFu);
    EXPECT_EQ(s.n_zdcolor, 0xC0C0C0u);
    EXPECT_EQ(s.n_allbackcolor, 0xDFDFDFu);
    EXPECT_EQ(s.n_allforecolor, 0u);
    EXPECT_EQ(s.n_errorcolor, 0xFFFFFFu);
}

TEST(Colours, NamesMustMatchExactlyAndBadNumbersKeepDefaults) {
    SaveSetting(kAppMy, "colorset", "AddColor", "1");        // differs in letter case: ignored
    SaveSetting(kAppMy, "colorset", "zdcolor", "not a number");  // keeps its default
    SaveSetting(kAppMy, "colorset", "warncolor", "65280");
    SaveSetting(kAppMy, "colorset", "unknown", "7");
    // If loading merely overwrote the colours it found in the store, this 42 would survive, since
    // "AddColor" doesn't count as "addcolor".
    AppState().n_addcolor = 42;  // reloading starts from the defaults
    LoadColourSettings();
    const ProcessState& s = AppState();
    EXPECT_EQ(s.n_addcolor, 0xFFFFFFu);
    EXPECT_EQ(s.n_zdcolor, 0xC0C0C0u);
    // The stored "65280" is decimal for 0x00FF00.
    EXPECT_EQ(s.n_warncolor, 0x00FF00u);
}

TEST(Colours, SavedColourIsUsedByTheNextLoad) {
    SaveColourSetting("errorcolor", 0x0000FF);
    EXPECT_EQ(AppState().n_errorcolor, 0x0000FFu);
    // Saving also sets the colour in memory, so the state is reset to make the next check depend
    // on the stored value.
    ResetAppState();
    LoadColourSettings();
    EXPECT_EQ(AppState().n_errorcolor, 0x0000FFu);
    EXPECT_EQ(GetSetting(kAppMy, "colorset", "errorcolor"), "255");
}

}  // namespace
