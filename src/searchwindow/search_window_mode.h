#pragma once
// The modes of a search window.  One window class serves them all; the mode
// decides which menus and items show, what an item runs, how the rows are
// laid out and painted, and what a double-click on a row opens.
//
// A window's mode is fixed at its load step, with one change later: a
// local-records window that connects to a host becomes a remote search
// window (SetRemoteMode).

enum class SearchWindowMode {
    Remote,           // a remote search window (winstate "select", or "" for search window 1)
    LocalRecords,     // a local-records window (flag_localwin -1)
    AuthorityLookup,  // an authority lookup of the frame (winstate "gf_default1"/"gf_default2")
};

// How many modes there are; the per-mode tables have one entry for each.
inline constexpr int kSearchWindowModes = 3;

inline int ModeIndex(SearchWindowMode mode) { return static_cast<int>(mode); }

// Every mode, in table order.
inline constexpr SearchWindowMode kAllSearchWindowModes[kSearchWindowModes] = {
    SearchWindowMode::Remote, SearchWindowMode::LocalRecords, SearchWindowMode::AuthorityLookup};

// The mode of a window: an authority lookup whatever its flags, else a
// local-records window or a remote one.
inline SearchWindowMode SearchWindowModeOf(bool authorityLookup, bool localRecords) {
    if (authorityLookup) return SearchWindowMode::AuthorityLookup;
    return localRecords ? SearchWindowMode::LocalRecords : SearchWindowMode::Remote;
}
