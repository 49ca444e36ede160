/*
 * Does the size arithmetic of the editor window: its saved or default size, the minimum size, and
 * the widths of the tree, the grid and the content column. The functions keep no state and touch
 * no widget, so the caller applies the results.
 */
#include "editorwindow/editor_window_layout.h"

#include <cmath>
#include <optional>

namespace {

// The whole-number part of a saved value; nothing for an absent or
// non-numeric one.
std::optional<int> WholeNumber(const QList<SettingPair>& saved, const QString& name) {
    for (const SettingPair& p : saved) {
        // The first entry with the name decides, even when its value is unusable.
        if (p.first.compare(name, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const double v = p.second.trimmed().toDouble(&ok);
        // The 1e9 limit keeps the cast below within int range.
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9) return std::nullopt;
        return static_cast<int>(std::trunc(v));
    }
    return std::nullopt;
}

}  // namespace

EditorWindowSize PlacedWindowSize(const QList<SettingPair>& saved) {
    EditorWindowSize s{7600, 11200};
    if (saved.isEmpty()) return s;
    const auto h = WholeNumber(saved, QStringLiteral("height"));
    const auto w = WholeNumber(saved, QStringLiteral("width"));
    // Both bounds are exclusive: a saved height of 4000 is ignored, 4001 is used.
    if (h && *h > 4000 && *h < 10000) s.height = *h;
    if (w && *w > 5400 && *w < 16000) s.width = *w;
    return s;
}

EditorWindowSize AtLeastMinimumSize(EditorWindowSize size) {
    if (size.height < 4000) size.height = 4000;
    if (size.width < 11800) size.width = 11800;
    return size;
}

int SplitTreeWidth(int split, int windowWidth) {
    if (split < 1300) split = 1300;
    // Applied last, so this limit wins in a narrow window: width 2500 gives 1000, below the 1300
    // minimum.
    if (split > windowWidth - 1500) split = windowWidth - 1500;
    return split;
}

int ContentColumnWidth(int windowWidth, const QList<int>& columns0to4, int current) {
    int spare = windowWidth - 550;
    for (int w : columns0to4) spare -= w;
    // Width 11200 with columns totalling 4000 gives 6650; at 100 or less the current width stays.
    return spare > 100 ? spare : current;
}

int GridWidthBesideTree(int treeWidth, int splitterWidth) { return 11800 - treeWidth - splitterWidth - 400; }
