/*
 * Exercises the slot tables that number search windows, editors and authority editors, and the
 * captions built from those numbers. The tables sit in the shared AppState(): the index is the
 * slot number, 0 marks a slot in use, and index 0 holds -1 and is no window. Because that state
 * outlasts each call, the order of taking and freeing slots decides every expected number.
 */
#include "platform/process_state.h"
#include "shell/window_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTables, SearchTableStartsWithWindowOneInUse) {
    EXPECT_EQ(GetFreeSearchWindowSlot(), 0);  // no table yet
    CreateSearchWindowTable();
    EXPECT_EQ(AppState().flag_querywinfree, (QVector<int>{-1, 0}));
    // The table has no free entry here, so each call appends one; indexes 0 to 3 give the size of
    // 4 checked below.
    EXPECT_EQ(GetFreeSearchWindowSlot(), 2);
    EXPECT_EQ(GetFreeSearchWindowSlot(), 3);
    // Closing 2 and opening another reuses 2; the table keeps its size.
    FreeSearchWindowSlot(2);
    EXPECT_EQ(GetFreeSearchWindowSlot(), 2);
    EXPECT_EQ(AppState().flag_querywinfree.size(), 4);
    // All closed: the lowest slot wins again.
    for (int s : {1, 2, 3}) FreeSearchWindowSlot(s);
    EXPECT_EQ(GetFreeSearchWindowSlot(), 1);
    EXPECT_EQ(AppState().flag_querywinfree.size(), 4);
}

TEST(WindowTables, EditorTablesAreMadeOnFirstUse) {
    EXPECT_EQ(GetFreeEditorSlot(), 1);
    EXPECT_EQ(GetFreeEditorSlot(), 2);
    EXPECT_EQ(GetFreeAuthorityEditorSlot(), 1);
    FreeEditorSlot(1);
    EXPECT_EQ(GetFreeEditorSlot(), 1);
    EXPECT_EQ(AppState().flag_bmwinfree, (QVector<int>{-1, 0, 0}));
    // Slots outside the table are ignored.
    FreeEditorSlot(7);
    FreeEditorSlot(-1);
    EXPECT_EQ(AppState().flag_bmwinfree.size(), 3);
}

TEST(WindowTables, Captions) {
    struct Case {
        QString winstate;
        bool local;
        int slot;
        QString caption;
    } cases[] = {
        {"select", false, 2, "查找窗体2"},      {"", false, 1, "查找窗体1"},
        {"select", true, 3, "本地记录3"},       {"gf_default1", false, 4, "规范查找窗体4"},
        {"gf_default2", true, 5, "规范查找窗体5"}, {"gf_default3", false, 6, "查找窗体6"},
        {"gf_default", false, 7, "查找窗体7"},  {"gf_default12", false, 8, "查找窗体8"},
    };
    // The winstate must match exactly: gf_default1 and gf_default2 select the 规范 caption,
    // gf_default12 does not, and the local flag makes no difference to them.
    for (const auto& c : cases)
        EXPECT_EQ(SearchWindowCaption(c.winstate, c.local, c.slot), c.caption) << c.winstate.toStdString();
    EXPECT_EQ(AuthorityEditorCaption(-1, 2), "规范模板窗体：2");
    EXPECT_EQ(AuthorityEditorCaption(0, 1), "规范编目窗体：1");
    EXPECT_EQ(EditorFileCaption() + "1", "编目窗体：1");
}

}  // namespace
