#pragma once
// Cell editing of the record grid and the commands around it: the add-field
// and add-subfield commands and the commit of a typed tag, code or content
// (AddNewField, AddNewSubfield, CommitCellEdit, FinishCellEdit); the tree's
// events (NodeClick and its fellows) and the grid's double-click fold; copy,
// cut, delete and paste through the shared field clipboard; special
// characters and the subfield fold switch.
//
// All of it is core logic over the window's grid and tree model
// (RecordGrid) and its state variables; the window (Formbm) only forwards its
// events and menu items here.  What needs a widget (the grid's focus, letting
// window events run, scrolling, menu item states, the special-character
// picker, the follow-ups of a committed value) goes through the window's
// EditorView; without one the logic runs on the model alone (tests).
//
// Results follow the program's convention: -1 committed or allowed, 0
// refused.
#include "editor/field_edits.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"

#include <QString>

class EditorView;
class colfield;
struct SharedFieldClipboard;

// The window's variables that the editing commands read and write, by
// reference.  Of() binds them by name from the window's state object (the
// editor window's EditorFormState, or any object with these members).
struct EditorEditVars {
    RecordGrid* grid = nullptr;
    FieldEditState* edit = nullptr;       // pending texts, waiting row, flag_changed, view, clipboard
    colfield* Mcolfield_allRecord = nullptr;
    QString* Ms_marcstring = nullptr;
    int* n_marcformat = nullptr;
    int* n_language = nullptr;
    int* n_material = nullptr;
    QString* str_celltext = nullptr;      // text of the cell when its edit began
    int* flag_editing = nullptr;          // -1 once a cell edit has started
    int* n_newrow = nullptr;              // grid row of the waiting inserted row
    int* flag_droppingrow = nullptr;      // -1 while AddNewSubfield drops the inserted row
    RuleCollection* col_rules = nullptr;  // rule values the last repeat check loaded
    int* flag_spansubfields = nullptr;    // the subfield fold switch: -1 on, 0 off

    template <class S>
    static EditorEditVars Of(S& s) {
        EditorEditVars v;
        v.grid = &s.grid;
        v.edit = &s;
        v.Mcolfield_allRecord = &s.Mcolfield_allRecord;
        v.Ms_marcstring = &s.Ms_marcstring;
        v.n_marcformat = &s.n_marcformat;
        v.n_language = &s.n_language;
        v.n_material = &s.n_material;
        v.str_celltext = &s.str_celltext;
        v.flag_editing = &s.flag_editing;
        v.n_newrow = &s.n_newrow;
        v.flag_droppingrow = &s.flag_droppingrow;
        v.col_rules = &s.col_rules;
        v.flag_spansubfields = &s.flag_spansubfields;
        return v;
    }
};

// The special-character picker's conversation: the editor text and caret
// go in; OK or Cancel, the text with the inserted characters and the caret
// after them come back.
struct SpecialCharRequest {
    QString Ranges;       // "all" or "register"
    QString sourceText;   // TextBox_Source.Text
    int sourceSelStart = 0;
    QString FormType;     // "OK" or "Cancel"
    QString ReturnString;
    int ReturnPos = 0;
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
    // `view`: the window (null: the grid model alone).  The editing state's
    // view (FieldEditState::view) becomes the same, so the record edits make
    // nodes current through the window too.
    explicit EditorEditing(const EditorEditVars& vars, EditorView* view = nullptr);

    // ---- Adding fields and subfields --------------------------------------
    // pop_addzd: commits a pending edit, then inserts an empty waiting row
    // (above the current field, or after the last row with the root current)
    // with the tag cell current.
    void pop_addzd_Click();
    // pop_addsubzd: an empty waiting subfield row below the field's last
    // subfield row (a field current) or above the current subfield.
    void pop_addsubzd_Click();
    // Commits the tag of a new field (or a new tag of the current field).
    // fromCell 0: the cell editor holds the text; -1: the cell does.  A
    // refusal leaves the tag cell marked.
    void AddNewField(int fromCell, int& showMessages);
    // Commits the code of a new subfield (or a new code of the current
    // subfield).  -1 committed or nothing to commit, 0 refused.
    int AddNewSubfield(int fromCell, int& showMessages);

    // ---- Committing a cell edit -------------------------------------------
    // Commits the edit of cell (n_editrow, n_editcol) into record, grid and
    // tree.  mode 0: the cell editor still holds the text (EditText); -1: the
    // cell holds it.  -1 committed, nothing to commit or the waiting row was
    // dropped; 0 refused (the cell keeps its text and mark).
    int CommitCellEdit(int mode, int& showMessages);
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
    // Replaces the clipboard's rows with grid rows firstRow .. firstRow + count.
    void CopyRowsToClipboard(const int& count, const int& firstRow);
    void PasteFromClipboard();

    // ---- Special characters and the fold switch ---------------------------
    void mnuInsertS_Click();   // range "all"
    void InsertSpecialChar();  // range "register"
    void mnuspansubfields_Click();

    // The process's clipboard this window uses.
    SharedFieldClipboard& clipboard();

private:
    RecordGrid& G() { return *m_v.grid; }
    FieldEditState& S() { return *m_v.edit; }
    FieldEdits Edits() { return FieldEdits(*m_v.grid, *m_v.edit); }
    RuleWindowState RuleState() const;
    void ClickNode(GridNode* node);
    void Focus();
    void MoveCursor(int row, int col);
    bool Marked(int row, int col) const;
    void CommonEnding(int mode);
    int InsertWaitingRow(int row, int col);
    int CommitTag(int mode, int& showMessages);
    int CommitIndicators(int mode, int& showMessages);
    int CommitCode(int mode, int& showMessages);
    int CommitContent(int mode, int& showMessages);
    int CommitFieldContent(int mode, const QString& txt);
    int CommitSubfieldContent(int mode, const QString& txt);
    void InsertSpecial(const QString& range);
    bool IsLinkedHeading(const QString& tag, const QString& content) const;
    bool IsProtected410Link(GridNode* sub) const;
    QString RuleSectionRepeat(GridNode* node) const;
    void FillClipboardSingle();
    void RemoveOneRow(GridNode* next, GridNode* fallback);

    EditorEditVars m_v;
    EditorView* m_view = nullptr;
};

// The grid text of an authority-controlled heading without the trailing $7
// subfields that the grid does not show (the record keeps them).
QString HideTrailingSubfield7(QString d);
