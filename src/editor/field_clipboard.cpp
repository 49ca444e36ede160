// The process's field clipboard.
#include "editor/field_clipboard.h"

#include "editor/record_grid.h"

#include <memory>

namespace {
std::unique_ptr<SharedFieldClipboard>& Holder() {
    static std::unique_ptr<SharedFieldClipboard> clip = std::make_unique<SharedFieldClipboard>();
    return clip;
}
}  // namespace

void SharedFieldClipboard::SetClipTag(const QString& tag) {
    str_cliptag = tag.left(3).leftJustified(3, QLatin1Char(' '));
}

int SharedFieldClipboard::Kind() const {
    if (!col_clipboard.isEmpty()) return 1;
    if (!str_clipcode.isEmpty()) return 2;
    if (str_cliptag == QLatin1String("   ") || str_cliptag == QString(3, QChar(0))) return 0;
    return 3;
}

SharedFieldClipboard& EditorClipboard() { return *Holder(); }

// The object stays where it is (windows keep its address); its contents
// start again.
void ResetEditorClipboard() { *Holder() = SharedFieldClipboard(); }

void CopyRowsToClipboard(const RecordGrid& grid, int count, int firstRow) {
    SharedFieldClipboard& clip = EditorClipboard();
    clip.col_clipboard.clear();
    // The rows as the record holds them (the content in the edit form, so a
    // paste takes each character back as the record held it): an edit
    // under way in one of their cells is no part of the copy.
    for (int r = firstRow; r <= firstRow + count && r < grid.Rows(); ++r)
        clip.col_clipboard.append({grid.TextMatrix(r, 1), grid.RecordedTextAt(r, 2), grid.RecordedTextAt(r, 3),
                                   grid.RecordedTextAt(r, 4), grid.RecordedStandsAt(r, 5)});
}
