#pragma once
// The editor window's geometry rules, in twips: the size it opens at, the
// minimum a resize keeps, the splitter's bounds and the width left to the
// content column.
#include "platform/settings_store.h"

#include <QList>

struct EditorWindowSize {
    int height = 0;
    int width = 0;
};

// The size `PlaceWindow` gives from the values of section
// `defaultwindowsize`: the whole-number part of "height" when
// 4000 < height < 10000, else 7600; of "width" when 5400 < width < 16000,
// else 11200.  A missing or non-numeric value counts as out of range.
EditorWindowSize PlacedWindowSize(const QList<SettingPair>& saved);

// The size a resize keeps: at least 4000 high and 11800 wide.
EditorWindowSize AtLeastMinimumSize(EditorWindowSize size);

// The tree's width for a splitter dropped at `split`: at least 1300, at most
// the window's width - 1500 (that bound wins).
int SplitTreeWidth(int split, int windowWidth);

// The width of the content column (5) after a resize: what columns 0 to 4
// leave of the window's width, less 550; `current` when that is 100 or less.
int ContentColumnWidth(int windowWidth, const QList<int>& columns0to4, int current);

// The grid's width beside a revealed tree: the fixed 11800 less the tree,
// the splitter and 400.
int GridWidthBesideTree(int treeWidth, int splitterWidth);
