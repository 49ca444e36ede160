#pragma once
// What differs between the editors that stand on one record grid: the
// bibliographic editor (rule trees "usmarc", "cnmarc", "mckmarc") and the
// authority editor ("gfusmarc", "gfcnmarc").  The grid, the record edits,
// the cell and tree events and the commits are one code; what a rule tree
// implies is data (RuleTreeKind), and where the authority editor behaves
// otherwise that is a named option of its profile, carried by its grid's
// context (RecordGridContext::profile).  A default profile is the
// bibliographic editor's.
#include <QChar>
#include <QString>

// A MARC rule tree and the records edited under it.
struct RuleTreeKind {
    QString name;        // the tree's name in "configuration\<name>"
    QString recordType;  // the MARC type its records are ordered and placed by
    // The lowest first digit of the tags that are counted and placed by
    // their block of equal first digit (1xx-9xx in MARC 21, 2xx-9xx in
    // CNMARC); other tags count by the whole tag.  Null: whole tags only.
    QChar blockDigit;
    // An authority format: its rules are read under its own name, and the
    // union catalogue's number 099 $a is no field of its records.
    bool authority = false;
};

// The kind of a rule tree by its name; an unknown name is its own record
// type, counted by whole tags.
RuleTreeKind RuleTreeKindOf(const QString& name);

// Whether a field node's Tag `other` falls in the group of `tag` under the
// rule tree: the same block (first digit) where `tag` counts by its block,
// the same tag otherwise.
bool SameTagGroup(const QString& ruleTree, const QString& tag, const QString& other);

// The command id a Ctrl key runs from the grid (key code of the letter);
// editorOpen: a cell editor is open.  Empty when the key runs nothing.
using GridKeyCommandFn = QString (*)(int keyCode, bool editorOpen);

struct EditorProfile {
    // ---- Rows.
    // An added row is known by its status word "add" (its colour may equal
    // the grid's own background) and keeps its look until "unmodify"; its
    // field row's height is still set.  Otherwise by its add colour, and it
    // keeps its height too.
    bool addedRowsByStatusWord = false;
    // "zd" colours field rows only.
    bool zdOnFieldRowsOnly = false;
    // A field row whose status is set takes the default height, not one
    // fitted to its content.
    bool fieldRowsAtDefaultHeight = false;
    // A field row given a status word that colours it ("add", "update",
    // "unmodify", "zd") is also drawn bold; subfield rows never are.
    bool boldStatusRows = false;
    // A tree click in the strip layout scrolls the grid so that the node's
    // row is the top row (otherwise only a 920 is put at the top).
    bool treeClickRowToTop = false;
    // ReloadSubfieldRows keeps the rows and nodes of a field whose subfields
    // still have their shape (it rewrites their cells), shows the rows open
    // and marks them "update"; a rebind that leaves nodes without their
    // subfields rebuilds the rows.  Otherwise the rows are rebuilt, folded.
    bool subfieldRowsInPlace = false;

    // ---- Typing.
    // The text is typed in editors laid over the grid (full-screen editing)
    // or in the strip, each with a changed marker of its own: the grid's
    // cells carry no edit marks, a commit happens when the window asks for
    // it, entering a cell only moves the edit cell, a node click leaves the
    // edit cell to the grid's EnterCell, and no cell holds a typed tag (no
    // row is left out of the repeat test).  Otherwise the cell is edited in
    // place and carries the edit mark.
    bool overlaidEditors = false;
    // Blanks of typed text: only trailing blanks go, and fields without
    // subfields (control fields, "nosubfieldflag") keep theirs.  Otherwise
    // the "specialflag" rules trim, and coded fields keep theirs.
    bool trimTrailingBlanksOnly = false;
    // Indicators are checked as typed: two positions, one position refused,
    // more than two checked as two empty positions (none, in a field with
    // subfields, is its two blanks).  Otherwise a missing position is a
    // blank.
    bool indicatorsAsTyped = false;
    // A new field starts with the subfields its rule marks mandatory (920
    // with the library's name); a changed tag marks the field's subfield rows
    // "update" and shows the new tag's indicator description.
    bool newFieldFromRule = true;
    // A changed subfield code: the subfield is removed and added again at
    // its place with the data its row shows.  Otherwise the subfield keeps
    // its object, data and place and only its code changes.
    bool recodeByDeleteAndAdd = true;
    // A click on an inserted row not yet filled (no tag, no code) changes
    // nothing.
    bool unfilledRowsIgnoreClicks = false;

    // ---- Commands.
    // Delete and cut of a field with subfields leave the root current, of a
    // field's last subfield that field; otherwise the next field (or the
    // root after the last one).
    bool deletionSelectsHolder = false;
    // The commands, and the keys typed into a cell, check the user's right
    // to edit the current field (IsEditAllowed: 005, 008, 1xx ...) and
    // refuse with its message.  Otherwise only the control number 001 is
    // refused to the keys ("无权修改"), and the commands check nothing.
    bool commandsCheckEditRights = true;
    // A paste shows the field or subfield as the record took it: its rows
    // from the record, without a status colour, the subfield rows of a
    // single pasted field folded; a not-repeatable subfield is refused with
    // the field's message as well, and a paste before anything was copied
    // says nothing.  Otherwise the copied texts, marked "add", and the
    // messages of a field paste before anything was copied.
    bool pastesAsRecorded = false;

    // ---- Keys.
    // The moves of a cell editor (Tab, Up, Down, the Alt arrows) take place
    // only while nothing is typed into it; once something is, they are keys
    // of the text.  Otherwise a move commits the typed text first (a refused
    // commit keeps the cell) and then moves.
    bool movesOnlyUntyped = false;
    // Up and Down in a cell editor go to the row above or below, into its
    // content column, from a field row as from a subfield row.  Otherwise a
    // field row's Up and Down go to the previous or next field in the same
    // column, as Alt+Up and Alt+Down do in every editor.
    bool arrowsStepEveryRow = false;
    // The commands of the Ctrl keys on the grid; none: GridShortcutCommand
    // (editor/cell_events.h).
    GridKeyCommandFn gridKeyCommand = nullptr;
};
