#pragma once
// Applying an edit to the working record.  The editing commands first make
// the grid rows and tree nodes look as the record will look (or, for a new
// field or subfield, insert its row); `ApplyFieldEdit` then brings the record
// model in line and, at subfield level, rewrites the field row's content cell
// (column 5).  Field-level modes never touch the grid.
//
// Existing fields and subfields are reached through the tree's binding
// (record_grid.h): the current node knows its `field` and `subfield`, so an
// edit lands on that very object even when some subfields have no row (the
// $7 of an authority-controlled heading).  Only a NEW field is placed by the
// occurrence rule: `GetFieldOrdinal` turns the current node into an
// occurrence within the tag's block (or tag) and `LocateField` finds the
// record field that the new one goes before; without one it is appended
// after the last field of its block or tag.
//
// Nothing current (no `node_current`, or `n_rowkind` 0): every call changes
// nothing ("find" answers -1).  A subfield current: a field-level call acts
// on that subfield's field.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EditorView;
class RecordGrid;
class colfield;
struct GridNode;
class field;
class subfield;

// The field clipboard shared by the editor windows (copy and cut fill it).
struct FieldClipboard {
    QString str_clipind;       // indicators of a copied field
    QString str_clipcontent;   // content of a copied field, or data of a copied subfield
    // Rows copied from the grid: the texts of grid columns 1 to 5 (element 2
    // the tag, 3 the indicators as shown, 5 the content; numbered from 1).
    QList<QStringList> col_clipboard;
};

// The window's editing variables that the edit operations hand to each
// other.  The editor window's state object holds one.
struct FieldEditState {
    QString str_pendingind;        // indicators handed to a field-level add; an update leaves the stored ones here
    QString str_pendingcontent;    // content handed to a field-level add; an update leaves the new content here
    QString str_authoritycontent;  // a heading handed back by the authority lookup, used by a field "update"
    GridNode* node_authority = nullptr;  // the field node remembered when an authority lookup started
    int n_foundfield = -1;         // record index (1-based) of the field "find" located; -1 none
    int flag_keepsubpos = 0;       // -1: a subfield "add" goes back to n_deletedsubpos
    int n_deletedsubpos = 0;       // place of the subfield the last subfield "delete" removed
    int flag_newrow = 0;           // -1 while an inserted empty row waits to be filled
    int flag_newrowgrid = 0;       // -1 while that row is a field row edited in the grid
    // The text the next "update" (a field's content or a subfield's data),
    // "updateflag" (a field's indicators) or subfield "add" stores, handed
    // over by its caller; taken by that edit.  None: the edit reads the
    // edited cell, the strip's box or the editor over the grid.
    std::optional<QString> str_updatetext;
    // -1 typing in the grid (its cells, or editors laid over them); 0 in the
    // strip beside it, whose boxes (the grid's current-row holder) hold the
    // typed tag, indicators, code and content.
    int flag_gridedit = 0;
    const FieldClipboard* clipboard = nullptr;  // none: an empty clipboard

    // The record object the last "add", "paste" or "pasteall" made, for the
    // caller that adds its tree node afterwards (BindNode).
    field* fieldAdded = nullptr;
    subfield* subfieldAdded = nullptr;

    // The window showing the grid: its tree's NodeClick makes a node current
    // (EditorView::ClickNode).  None: MakeNodeCurrent does the grid part.
    EditorView* view = nullptr;
};

// Puts a new field into the record: before the field at record index
// `before` (1-based; 0 or none there: after the last field of its group),
// built and parsed under the rule tree `ruleTree` (an authority record's 4xx
// are ordinary fields, not embedded links) and ordered by the tree's record
// type.  The record's marctype is the record type afterwards.  The field
// made, or nullptr when the tag is no tag.
field* PlaceNewField(colfield& record, const QString& ruleTree, int before, const QString& tag,
                     const QString& indicators, const QString& content);

// A field that keeps its content exactly as typed, blanks included: a
// control field (000-009) or one whose rule says it takes no subfields.
bool FieldKeepsBlanks(const QString& ruleTree, const QString& tag);

// Whether a field under the tag can be a data field (indicators and
// subfields): every tag but a MARC 21 control tag (001-009).
bool TagTakesIndicators(const QString& ruleTree, const QString& tag);

// Whether `content` can stand as the content of a field `tag`: data without
// a leading bar (a control field's) fits only a field that takes no
// subfields; under any other tag it would be read as a subfield code.
bool ContentFitsTag(const QString& ruleTree, const QString& tag, const QString& content);

// The grid part of a node click: `node_current`, `n_rowkind` (from the node's
// Tag), `n_currow` and `n_editrow` (its row), the row unfolded when hidden
// and made the grid's current row (the column stays).
void MakeNodeCurrent(RecordGrid& grid, GridNode* node);

class FieldEdits {
public:
    FieldEdits(RecordGrid& grid, FieldEditState& state) : m_grid(grid), m_state(state) {}

    // The one edit operation.  mode: "add", "addpy", "addrelate", "update",
    // "updatepy", "updaterelate", "updateflag", "delete", "paste",
    // "pasteall", "find" (any other word does nothing).  id: the tag (level
    // 2) or the subfield code with its bar (level 3).  level: 2 field, 3
    // subfield.  row: at level 3 the field's grid row, whose column 5 is
    // rewritten.  node: the field node for "addrelate" and "updaterelate".
    // position: the record place of the subfield for "addpy" and "updatepy".
    // The last argument is not read.  False when it changed (or found)
    // nothing: no current node, an unknown mode, a field or subfield the
    // record does not hold.
    //
    // The typed text an "update" takes: the grid's edited cell; with the
    // profile's overlaidEditors, the strip's content box in the strip
    // layout.  "updateflag" takes the indicators the field's row shows.
    // "find" takes the current field when it has the tag, else the field of
    // the tag the current place locates.  With the profile's
    // subfieldRowsInPlace a field-level "update" also shows the content in
    // the field's row and brings its subfield rows in line.
    bool ApplyFieldEdit(const QString& mode, const QString& id, int level, int row, GridNode* node, int position,
                        int last = 0);

    // Puts a value into grid, tree and record by program and decides
    // between update and add.  Modes: "py" (the pinyin subfield `code`, an
    // upper-case "|A", of the current source subfield), "addrelate_gc" (the
    // current holdings field), "controlnumber" (001, 099 ...), "addnewfield"
    // (a field inserted before the current node, or updated there).
    void SetFieldValue(const QString& tag, const QString& code, const QString& value, const QString& mode,
                       int occurrence, const QString& nodeKey, const QString& indicators);

    // Runs the window's NodeClick handler (or MakeNodeCurrent).
    void ClickNode(GridNode* node);

private:
    bool ApplyFieldLevel(const QString& mode, const QString& id);
    bool ApplySubfieldLevel(const QString& mode, const QString& id, int row, GridNode* node, int position);
    // Typed text with its blanks as the profile keeps them (`flag` the
    // field's or subfield's "specialflag" rule); `keepsAll`: a field whose
    // content keeps every blank.
    QString KeptBlanks(const QString& text, const QString& flag, bool keepsAll) const;
    void SetSubfieldPinyin(const QString& code, const QString& value);
    void SetFieldLevelValue(const QString& tag, const QString& code, const QString& value, const QString& mode,
                            int occurrence, const QString& nodeKey, const QString& indicators);
    bool NothingCurrent() const;
    QString NewRowCaption(const QString& tag, const QString& code) const;

    RecordGrid& m_grid;
    FieldEditState& m_state;
};
