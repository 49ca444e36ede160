#pragma once
// Cell editing of the record grid and the commands around it: the add-field
// and add-subfield commands and the commit of a typed tag, code or content
// (AddNewField, AddNewSubfield, CommitCellEdit, FinishCellEdit); the tree's
// events (NodeClick and its fellows) and the grid's double-click fold; copy,
// cut, delete and paste through the shared field clipboard; special
// characters and the subfield fold switch.
//
// All of it is core logic over the window's grid and tree model
// (RecordGrid) and its one editing state (CellEditState); the windows only
// forward their events and menu items here.  What needs a widget (the grid's focus, letting
// window events run, scrolling, menu item states, the special-character
// picker, the follow-ups of a committed value) goes through the window's
// EditorView; without one the logic runs on the model alone (tests).
//
// Results follow the program's convention: -1 committed or allowed, 0
// refused.
#include "editor/cell_edit_state.h"
#include "editor/field_edits.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"

#include <QString>

class EditorView;
class colfield;
struct SharedFieldClipboard;

// The special-character picker's conversation: the editor text and caret
// go in; OK or Cancel, the text with the inserted characters and the caret
// after them come back.
struct SpecialCharRequest {
    QString Ranges;       // "all" or "register"
    QString sourceText;   // TextBox_Source.Text
    int sourceSelStart = 0;
    QString sourceStands;  // what each character of sourceText stands for (the edit form)
    QString FormType;     // "OK" or "Cancel"
    QString ReturnString;
    int ReturnPos = 0;
    QString ReturnStands;  // what each character of ReturnString stands for
};

// The states of the popup items the tree's right click sets.
struct TreePopupState {
    bool show = false;          // the popup appears
    bool addzdEnabled = true;   // pop_addzd
    bool addsubzdEnabled = true;  // pop_addsubzd (unchanged on a subfield or the root)
    bool addsubzdSet = false;   // whether addsubzdEnabled was decided
    bool editVisible = true;    // pop_edit
};

class EditorEditing {
public:
    // The window's grid and its one editing state; `view`: the window (null:
    // the grid model alone).  The editing state's view (FieldEditState::view)
    // becomes the same, so the record edits make nodes current through the
    // window too.
    EditorEditing(RecordGrid& grid, CellEditState& state, EditorView* view = nullptr);

    // ---- Adding fields and subfields --------------------------------------
    // pop_addzd: commits a pending edit, then inserts an empty waiting row
    // (above the current field, or after the last row with the root current)
    // with the tag cell current.
    void pop_addzd_Click();
    // pop_addsubzd: an empty waiting subfield row below the field's last
    // subfield row (a field current) or above the current subfield.
    void pop_addsubzd_Click();
    // Commits the tag of a new field (or a new tag of the current field).
    // fromCell 0: the cell editor holds the text (the grid's own, or the
    // editor laid over the grid); -1: the cell does; the strip's tag box in
    // the strip layout.  A refusal by the rules (its message shown) answers
    // false and leaves the tag cell marked; everything else true.
    bool AddNewField(int fromCell, int& showMessages);
    // Commits the code of a new subfield (or a new code of the current
    // subfield): the cell's (or its editor's) letter, or the code chosen in
    // the strip's code list.  -1 committed or nothing to commit, 0 refused.
    int AddNewSubfield(int fromCell, int& showMessages);

    // ---- Committing a cell edit -------------------------------------------
    // Commits the edit of cell (n_editrow, n_editcol) into record, grid and
    // tree.  mode 0: the cell editor still holds the text (EditText); -1: the
    // cell holds it.  -1 committed, nothing to commit or the waiting row was
    // dropped; 0 refused (the cell keeps its text and mark).
    // Commits the open cell for a command: true when an edit was pending
    // and the commit refused it (the cell open again for its correction).
    bool OpenCellRefused();
    int CommitCellEdit(int mode, int& showMessages);
    // Commits content typed for the current row (n_currow, the row of
    // node_current; n_editrow names the same row): a field row's text must
    // begin with "|" when the field has subfields (else "请输入|符" and 0) and
    // is split into subfields, kept as typed where the field keeps its
    // blanks; a subfield row's data is trimmed by its rule.  Then the row's
    // cell, its status, the record and the node.  mode as CommitCellEdit's;
    // -1 committed or nothing to commit, 0 refused (nothing changed).
    // `typed` is the text as its editor shows it beside what each character
    // stands for, as the editor took it (RecordGrid::EditFormOfEdit,
    // StripEditForm).
    int CommitTypedContent(const ShownText& typed, int mode, int showMessages);
    // Commits indicators typed for the field row `row` (the current field):
    // checked against the tag's rules, then the row's indicator cell, its
    // status, the record, the follow-up fields of a "gc" field and the
    // field's node.  "_", "#" and a typed blank are blanks; one typed
    // position is that position and a blank.  False when the rules refused
    // them (their message shown when showMessages is not 0): nothing changed.
    bool CommitTypedIndicators(int row, const QString& typed, int showMessages);
    // Ends or drops a pending cell edit before a command reads the record: a
    // refused edit gets the cell's text from before the edit back.
    void FinishCellEdit();

    // ---- Tree events and the current-row holder ---------------------------
    // Makes node current: row kind, current row (unfolded when folded), the
    // grid's row, the tree's selection and the current-row holder.
    void tvwdb_NodeClick(GridNode* node);
    TreePopupState tvwdb_MouseUp(int button);
    void tvwdb_Collapse(GridNode* node);
    void tvwdb_Expand(GridNode* node);
    // The holder's content box changed while a row of field 928 is current:
    // its line breaks go.
    void Rtx1Changed();

    // ---- Field clipboard and deletion -------------------------------------
    void pop_copy_Click();
    void pop_cut_Click();
    void pop_delete_Click();
    void pop_paste_Click();
    void PasteFromClipboard();
    // The row an add command inserted that still waits for its tag or code
    // goes, and nothing else; the current node is shown again.  False when
    // no row waited.
    bool DropWaitingRow();

    // ---- Special characters and the fold switch ---------------------------
    void mnuInsertS_Click();   // range "all"
    void InsertSpecialChar();  // range "register"
    void mnuspansubfields_Click();

    // The process's clipboard this window uses.
    SharedFieldClipboard& clipboard();

private:
    RecordGrid& G() { return m_grid; }
    CellEditState& S() { return m_s; }
    FieldEdits Edits() { return FieldEdits(m_grid, m_s); }
    colfield& Record() { return *m_grid.context().record; }
    RuleWindowState RuleState() const;
    void ClickNode(GridNode* node);
    void Focus();
    void MoveCursor(int row, int col);
    bool Marked(int row, int col) const;
    void CommonEnding(int mode);
    int InsertWaitingRow(int row, int col);
    // A command that interrupts an edit in the grid's own cell editor puts
    // back the colour the cell had before the edit painted it.
    void PutBackEditedCellColour();
    // Whether the add commands put a waiting row into the grid (not in the
    // strip layout of editors over the grid).
    bool WaitingRowIsShown() const;
    // A commit from the open editor (mode 0) stored the edit, or found
    // nothing to store, and no move followed: the editor stays open over
    // its cell, and the edit goes on from what the record holds there now.
    void ContinueEditFromRecord();
    int CommitTag(int mode, int& showMessages);
    int CommitIndicators(int mode, int& showMessages);
    int CommitCode(int mode, int& showMessages);
    // After a refused code of an inserted subfield row (the row already
    // removed): the field's row becomes current, at its caption.
    void DropRefusedWaitingRow();
    // The inserted waiting row sized (its editor opened over the grid).
    void ShowWaitingRow();
    // The strip layout's add: the strip's boxes wait for the new field's
    // tag (field) or the new subfield's code, no row is inserted.
    void WaitInStrip(bool field);
    int CommitContent(int mode, int& showMessages);
    // Whether a field's typed content is stored as typed, not split.
    bool KeepsTypedContent(const QString& tag) const;
    // The editing strip is where the typing happens (not the grid).
    bool InStrip() const { return m_grid.context().profile.overlaidEditors && m_s.flag_gridedit == 0; }
    int CommitFieldContent(int mode, const QString& txt);
    int CommitSubfieldContent(int mode, const QString& txt);
    void InsertSpecial(const QString& range);
    bool IsLinkedHeading(const QString& tag, const QString& content) const;
    bool IsProtected410Link(GridNode* sub) const;
    QString RuleSectionRepeat(GridNode* node) const;
    void FillClipboardSingle();
    // The user may edit the current field, or the profile checks no rights;
    // a refusal is told unless `tell` is false.
    bool MayEdit(bool tell = true);
    // An editor laid over the grid is still shown after the window left it
    // (its commit refused, or its edit given up and its cell shown again):
    // a command that takes rows out leaves them as they are.
    bool OverlaidEditorStays() const;
    // Ends the edit under way (FinishCellEdit) for a command on the current
    // row, and makes the row chosen before it current again when the commit
    // left another; false when the command does nothing (an editor over the
    // grid stays, unless `editorMayStay`, or the chosen row went).
    bool FinishEditOnChosenRow(bool editorMayStay = false);
    // Whether 删除 leaves the node where it is (the root, the leader, a
    // linked heading's controlled subfield, a protected 410 link).
    bool DeleteRefusedFor(GridNode* cur) const;
    // Whether the edit under way in the grid's own cell editor is in a row
    // that a command on `cur` takes away (cur's row, or one of its
    // subfields').
    bool EditUnderWayInRowsOf(GridNode* cur) const;
    // 删除 about to take away the row of the edit under way in the grid's
    // own cell editor (the current node's row, or one of its subfields'):
    // the edit is given up, nothing typed stored; true when it was.
    bool GiveUpEditInDeletedRows();
    // Whether 剪切 leaves `cur` in the record (as 删除 does, and a linked
    // heading, a field without rules).
    bool CutRefusedFor(GridNode* cur) const;
    void RemoveOneRow(GridNode* next, GridNode* fallback);
    GridNode* ShowFieldAsRecorded(field& added, const QString& copiedCaption, int subfieldRowHeight);
    void FollowCurrentNode();

    RecordGrid& m_grid;
    CellEditState& m_s;
    EditorView* m_view = nullptr;
    // Whether a commit adds what its field's rules derive from the text
    // stored (a pinyin subfield, the fields built from another): off while
    // 剪切 stores typing in the rows it then takes away.
    bool m_commitDerives = true;
};

// The grid text of an authority-controlled heading without the trailing $7
// subfields that the grid does not show (the record keeps them).
QString HideTrailingSubfield7(QString d);
