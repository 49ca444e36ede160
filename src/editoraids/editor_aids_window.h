#pragma once
// What the cataloguing aids that write into an editor window's record need
// of that window: its grid and tree model (RecordGrid, bound to the working
// record), its edit state (FieldEditState: pending texts, the authority
// heading, the NodeClick handler) and a few of its actions.  The aids are
// plain functions over this, so that the window's command registry reaches
// each of them in a line.
#include "editor/field_edits.h"
#include "editor/record_grid.h"

#include <QString>

#include <functional>

class PinyinChooser;
class IsbnPrefixDialogs;
class colfield;

struct EditorAidsWindow {
    RecordGrid& grid;
    FieldEditState& edit;
    // CommitCellEdit of the window with mode 0 and its messages on: -1
    // committed or nothing pending, 0 refused.  Unset: nothing is pending.
    std::function<int()> commitCellEdit = {};
    // FinishCellEdit of the window.  Unset: nothing is pending.
    std::function<void()> finishCellEdit = {};
    // The grid takes the focus.
    std::function<void()> focusGrid = {};
    // Lets waiting window events run once.
    std::function<void()> doEvents = {};
    // The pinyin chooser `frmpyts`; none: the first reading is taken.
    PinyinChooser* chooser = nullptr;
    // The prefix dialog `frmISBN`; none: a missing prefix is not registered.
    IsbnPrefixDialogs* isbnDialogs = nullptr;

    const QString& marc() const { return grid.context().marcType; }
    colfield* record() const { return grid.context().record; }
    FieldEdits edits() { return FieldEdits(grid, edit); }
    int CommitCellEdit() { return commitCellEdit ? commitCellEdit() : -1; }
    void FinishCellEdit() {
        if (finishCellEdit) finishCellEdit();
    }
    void FocusGrid() {
        if (focusGrid) focusGrid();
    }
    void DoEvents() {
        if (doEvents) doEvents();
    }
};
