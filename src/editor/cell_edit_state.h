#pragma once
// The one state object of a record grid's editing, which the editing cores
// (FieldEdits, CellEvents, EditorEditing) take by reference: what the edit
// operations hand to each other (FieldEditState), the record's kind as the
// rules read it, and what the cell and tree handling keeps between events.
// Each editor window's state derives from it (the bibliographic editor's
// EditorFormVariables, the authority editor's AuthorityEditor).
//
// Flags follow the program's convention: -1 true, 0 false.
#include "editor/field_edits.h"
#include "editor/field_rules.h"

#include <QString>

class RecordGrid;

struct CellEditState : FieldEditState {
    // ---- The record's kind as the rules read it.
    QString Ms_marcstring;  // the rule tree: "usmarc", "cnmarc", "mckmarc"; "gfusmarc", "gfcnmarc" (authority)
    int n_marcformat = 0;   // 0 usmarc, 1 cnmarc, 2 mckmarc (an authority window: 0 gfusmarc, 1 gfcnmarc)
    int n_language = 0;     // cataloguing language: 0 Chinese, 1 Western, 2 Japanese, 3 Russian
    int n_material = 0;     // material type: 0 book, 1 serial, 2 music, 3 map, ...

    // ---- Cell editing (the edit under way itself, its cell, text and
    // changed flag, is the grid's: RecordGrid::Edit()).
    int flag_editing = 0;        // -1 once a cell was entered or a content editor opened
    int flag_spansubfields = 0;  // the subfield fold switch: -1 lets a double-click fold and unfold
    int n_newrow = 0;            // grid row of the inserted row that waits (flag_newrow -1)
    int flag_droppingrow = 0;    // -1 while AddNewSubfield drops an inserted row whose code cell is open
    int flag_committing = 0;     // -1 while CommitCellEdit runs (its message boxes take and give back the focus)
    // The changed marker of a text editor laid over the grid (the profile's
    // overlaidEditors), whose cells carry no edit marks: "" before its first
    // focus, "0" unchanged since it got the focus or was committed, "1"
    // typed into.
    QString txt1Tag;
    RuleCollection col_rules;    // rule values of one tag or subfield, as the last rule test read them

    // ---- A pending authority lookup.
    int n_authoritykind = 0;     // 1 name heading, 2 title heading
    int n_authorityocc = 0;      // occurrence of the field whose heading is to be looked up
    QString str_authoritytag;    // tag of that field

    // The state as the field rules and rights read it, with the grid's
    // edited row, row kind and current node.
    RuleWindowState RuleState(const RecordGrid& grid) const;

    // The grid's cursor has arrived in its current cell, by a key, a click
    // or the tree: that cell is the one being edited, an edit of it starts
    // from the text it shows now, and nothing of it is pending.  Editors
    // laid over the grid keep their own changed markers.
    void EnterCell(RecordGrid& grid);

    // An edit of the cell at row, col begins, from the text the cell shows
    // now, unless one is already under way (its beginning stays).  The text
    // an earlier cell began from never stands for this one's: a row taken
    // away under the cursor leaves the cursor on another cell.
    void BeginEdit(RecordGrid& grid, int row, int col);

    // A refused edit left in the cell at row, col (its mark still set) that
    // nothing holds open any more: the cell shows what the record holds
    // again and is no longer marked as changed.  A cell the record holds no
    // text for (RecordedCellText null) is left as it is.
    void ShowRefusedEditAsRecorded(RecordGrid& grid, int row, int col);
    static QString RecordedCellText(const RecordGrid& grid, int row, int col);

    // The step after every event: the grid gives up every text of an edit
    // whose editor has closed (SettleOwnTexts), so each cell shows what the
    // record holds; an edit of the cursor's cell given up so is no longer
    // pending.
    void SettleEdits(RecordGrid& grid);

    // Another record (or the same one read again) replaces the one shown:
    // the edits of the record that goes go with it -- the text an edit holds
    // in its cell, the edited column, the row kind, the current cell's
    // uncommitted-edit mark, an inserted row that waits for its tag or
    // code, and what the last add made.
    void DropEditsOfShownRecord(RecordGrid& grid);
};
