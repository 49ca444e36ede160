#pragma once
// The authority editor's working state and the steps of its own, without
// widgets.  One object per authority window: it holds the working authority
// record, the record as handed over, the grid rows and tree nodes that show
// the record (a RecordGrid) and the texts of the editing controls.  The
// window only shows this object and forwards its events to it, so grid,
// tree and record change together or not at all.
//
// The editing itself is the one editor core of editor/, which the
// bibliographic editor uses too: the record edits (FieldEdits), the commits
// of a typed tag or code and the tree's NodeClick (EditorEditing), the
// grid's click, double-click, keys and cell entry (CellEvents), the rules,
// row status, subfield rows and the clipboard.  This object is their editing
// state (a CellEditState) and gives them its grid, whose profile
// (AuthorityEditorProfile) names where the authority editor works otherwise.
// What is the authority window's alone stays here: the authority kinds, the
// record as handed over, templates, the in-grid editors of full-screen
// editing and the editing strip's boxes with their changed markers.
//
// The rules come from the MARC rule tree of the settings store under the
// window's authority kind: "configuration\gfusmarc" (MARC 21 authority) or
// "configuration\gfcnmarc" (CNMARC authority).  Nothing here caches a rule.
//
// Grid layout (RecordGrid): row 0 header, row 1 the root row ("*",
// "编目字段"), then one row per field, each followed by one row per subfield
// (folded, height 0, until the field is opened).  Columns: 0 blank, 1
// caption, 2 tag, 3 indicators as stored, 4 subfield code ("|a"), 5 content
// or subfield data, 6 (hidden) the status word of the row.  A row shows the
// node whose number its RowData holds; node keys are "u" followed by the
// number; a field node's Tag is its tag, a subfield node's Tag the code in
// settings form ("|A1" for "|A").
//
// The strip's boxes are the grid's current-row holder (grid().holder:
// maskedbox1 tag, maskedbox2 indicators or code, Combo2 the chosen code,
// rtx1 content, Label1, Label3); the in-grid text editor txt1 and code list
// Combo1 edit the grid's editor text (grid().EditText: the typed text, or
// the letter of the chosen code).
#include "authority/authority_cell_edit.h"
#include "editor/cell_commit.h"
#include "editor/cell_edit_state.h"
#include "editor/cell_events.h"
#include "editor/field_edits.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "records/record_model.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class EditorView;

// What a right-button release asks of the popup menu: shown or not, and the
// items it changes (unset: the item keeps its state).
struct PopupRequest {
    bool show = false;
    std::optional<bool> addFieldEnabled;     // pop_addzd
    std::optional<bool> addSubfieldEnabled;  // pop_addsubzd
    std::optional<bool> editVisible;         // pop_edit
};

// One record of an authority template: part 1 the tag, part 2 the
// indicators (or, beginning with "|", a subfield code), part 3 the content.
struct TemplateRecord {
    QString part1;
    QString part2;
    QString part3;
};

// The profile of the authority editor's grid: where it edits otherwise than
// the bibliographic editor (editor/editor_profile.h).
EditorProfile AuthorityEditorProfile();

// The commands of the Ctrl keys on the authority window's grid (key codes
// of the letters): the window's Ctrl keys (authority_window_commands.h);
// with a text editor open (the in-grid editor, the strip's content box)
// A add field, D delete, S save, T submit, Z add subfield.
QString AuthorityGridKeyCommand(int keyCode, bool editorOpen);

class AuthorityEditor : public CellEditState {
public:
    // `view`: the window (none: the grid model alone), the one view of the
    // editing cores, given once.
    explicit AuthorityEditor(EditorView* view = nullptr,
                             RecordGridColours colours = RecordGridColours::FromAppState());
    AuthorityEditor(const AuthorityEditor&) = delete;
    AuthorityEditor& operator=(const AuthorityEditor&) = delete;
    ~AuthorityEditor();

    RecordGrid& grid() { return m_grid; }
    const RecordGrid& grid() const { return m_grid; }
    // The editing cores over this window's grid and state.
    EditorEditing& editing() { return *m_editing; }
    CellEvents& events() { return *m_events; }
    FieldEdits Edits() { return FieldEdits(m_grid, *this); }
    EditorView* View() const { return m_view; }

    // --- Window state (the load step sets the first group afresh) ----------
    colfield col_record;        // the working authority record
    colfield col_origrecord;    // the record as handed over
    QString str_gfmarc;         // "gfusmarc" or "gfcnmarc" (also the state's Ms_marcstring)
    QString str_marctype;       // "usmarc" or "cnmarc"
    QString str_template;       // template file of the window
    QList<TemplateRecord> col_template;  // the parsed template while a record is built from it
    // The waiting inserted row is flag_newrow / flag_newrowgrid (-1 a field
    // row) / n_newrow of the editing state; the node an add made, or whose
    // code the strip changes, is grid().node_lastsub.

    // --- Loading --------------------------------------------------------------
    // A handed-over record: kind and MARC type from marcType ("usmarc" gives
    // "gfusmarc", anything else "gfcnmarc"); both copies made from it.  Every
    // state of the previous use of the window starts afresh.
    void LoadRecord(const colfield* record, const QString& marcType);
    // The kind from a template or file name: "gfusmarc" when its last three
    // characters begin with "u" ("tpl.u" / ".uml" / ".usu"), else "gfcnmarc";
    // str_marctype follows.
    void SetAuthorityKind(const QString& name);
    // A new record from a template file: kind from the name, the template
    // read, built and shown.  A template that yields nothing gives the record
    // of the leader pseudo-field "000" alone (and no template file).
    void LoadTemplate(const QString& path);
    // Rebuilds the working record from the record as handed over (the reset
    // command once its question was answered OK) and shows it.
    void ResetRecord();

    // --- Templates ------------------------------------------------------------
    // Reads a template file into col_template.  "u" as the last letter of the
    // name: UTF-16LE after its byte-order mark (skipped only when there);
    // else the system code page.  A name without "." says "文件格式不对"
    // (unless it is "null") and empties the template; a missing file says
    // "没有模板文件" and keeps it.
    void ReadTemplateFile(const QString& path);
    // Records end with character 28; the first record whose tag or second
    // part is longer than 3 characters, or that lacks two commas, ends the
    // reading.  An empty text changes nothing.
    void ParseTemplateText(const QString& text);
    // Appends the template's field records to the record and shows them,
    // in template order (ShowRecord calls it first).
    void LoadTemplateRecord();
    bool TemplateHasTag(const QString& tag, const QString& code = {}) const;
    // 1 + the field nodes of the tag's group already in the tree.
    int GetTagBlock(const QString& tag) const;
    // False for 001 (and a root row without a node) unless a new row is pending.
    bool IsFieldModifiable(const QString& tag, GridNode* node);

    // --- Display ---------------------------------------------------------------
    void ResetGridAndTree();
    // Draws the record into grid and tree; the tree opens on its first
    // field (its node is made visible, which opens the root).  Whatever was
    // being edited on the rows shown before is given up first: the in-grid
    // editors close, no row waits, the strip's boxes count as unchanged.
    void ShowRecord();
    static int GetNodePosition(const GridNode* node);
    int FindNodeRow(const QString& key) const { return m_grid.FindNodeRow(key); }

    // --- Row status and repeatability -------------------------------------
    // Whether a row is shown bold: a field row marked with a status word.
    bool IsRowBold(int row) const;
    // 0 allowed, -1 refused (with its message): the not-repeatable test of
    // the shared field rules (FindRepeatConflict) on this window's grid.  The
    // row `ownRow` (the row being changed, -1 none) never counts as a
    // duplicate field.
    int CheckRepeatable(const QString& repeat, const QString& value, const QString& fieldKey, int ownRow = -1);

    // --- Rules ---------------------------------------------------------------
    // The window's state as the shared field rules read it, the authority
    // kind's rule tree; `ownRow` the row being changed (-1 none), which never
    // counts as a duplicate.
    RuleWindowState RuleState(int ownRow = -1) const;
    // The shared indicator test (CheckIndicatorRule, indicators as typed) on
    // this window: in the grid the edited row takes the checked pair, in the
    // strip the indicator box does.
    bool IndicatorsAllowed(const QString& tag, const QString& typed);

    // --- Grid and tree events (the rest are the shared cores') ----------------
    PopupRequest TreeMouseUp(int button);
    PopupRequest GridMouseUp(int button);
    // The grid's EnterCell: the shared cell entry, unless txt1 holds an
    // unfinished edit (it keeps its cell).
    void Fg3EnterCell();
    // The grid's LeaveCell: leaving the cell of a subfield row that waits
    // for its code leaves the code list unchosen, the row goes
    // (Combo1LostFocus).
    void Fg3LeaveCell();
    // The grid's Click: the shared click on the grid's current row; `place`
    // false selects without opening an in-grid editor.  The strip shows it.
    void GridClick(bool place);
    // An add waiting in the strip's boxes is given up as the strip is taken
    // to a row (a click on the grid or the tree).
    void LeaveAddWaitingInStrip();
    // No box of the strip counts as typed in any more.
    void ForgetStripTyping();
    // The strip shows the leader, whose tag box takes no typing (as the
    // grid's tag cell of the leader takes none).
    bool StripShowsLeaderTag() const;
    // The grid's cell (row, col) is the leader's tag, which the editor laid
    // over it takes nothing into: no key, input method, paste or drop.
    bool CellIsLeaderTag(int row, int col) const;
    // An add command's field waits in the strip for its tag: none typed
    // yet, or one the rules refused.  It has no field of the record yet.
    bool FieldWaitsInStripForItsTag() const;
    // Typing in the indicator or content box meant for that field is
    // refused ("字段名输入有误"), the tag box given the focus: true when so.
    bool RefuseTypingForWaitingField();
    // The strip's second box is a subfield's code box (its code list takes
    // its place when it has the focus), not a field's indicator box.
    bool StripShowsCodeBox() const;
    // The row kind of the node the strip shows (a field or a subfield): a
    // commit from the strip's boxes is that row's.
    void TakeShownRowKind();
    void Collapse(GridNode* node) { m_grid.SetNodeImage(node, QStringLiteral("closed")); }
    void Expand(GridNode* node) { m_grid.SetNodeImage(node, QStringLiteral("open")); }

    // --- Template commands (authority_template.cpp) ---------------------------
    // 切换模板: the record is replaced by one built from the template at
    // `path`, through the shared template switch (editor/template_switch.h).
    // The kind and MARC type stay: the template's fields become fields of a
    // record of the window's kind.  A template that
    // yields nothing (a name without ".", a missing or empty file) changes
    // nothing and answers false.  The parsed template is emptied after the
    // build.
    bool SwitchToTemplate(const QString& path);

    // --- Typing: in-grid editors and editing strip (authority_cell_edit.cpp) --
    // Changed markers of the strip's boxes: "0" unchanged since the box got
    // the focus, "1" changed.  The in-grid text editor's is the editing
    // state's txt1Tag; its keys are the grid's shared cell-editor keys
    // (events().KeyDownEdit), those of the code list too but Enter.
    // The strip's boxes show the current field or subfield as the record
    // holds it, but a box the cataloguer typed into (its changed marker
    // "1"), and not while an add waits in them: the step after every event.
    void SettleStrip();
    // What the strip's tag, indicator-or-code and content boxes show of the
    // current node when nothing is typed into them: its field's tag, its
    // indicators with blanks (a subfield: its code), its content or data as
    // its grid row shows them.  False for the root or a node bound to no
    // record object.
    bool StripTexts(QString* tag, QString* second, QString* content) const;
    // An in-grid editor open over another cell than the grid's current one
    // is left (Txt1LostFocus, Combo1LostFocus) on its own cell.
    void LeaveEditorOfAnotherCell();
    QString maskedbox1Tag = QStringLiteral("0");
    QString maskedbox2Tag = QStringLiteral("0");
    QString Combo2Tag = QStringLiteral("0");
    QString rtx1Tag = QStringLiteral("0");
    int rtx1Height = 405;  // the content box's height in twips (FitContentBox)

    // Sizes row n_editrow for its text and opens the editor of n_editcol.
    void PlaceCellEditor();
    void Combo1GotFocus();
    void Combo1KeyPress(int& keyAscii);
    // A key that moves the edit off the code list (Up, Down, Alt+Right)
    // takes the code chosen in it first, as Enter does (a refused one is
    // said): the list closes and the edit row is the current node's, for
    // the move to go on from.
    void Combo1TakeChoiceBeforeMove();
    void Combo1LostFocus();
    void Txt1GotFocus();
    void Txt1LostFocus();
    void Maskedbox1GotFocus();
    void Maskedbox1KeyPress(int& keyAscii);
    void Maskedbox1LostFocus();
    void Maskedbox2GotFocus();
    void Maskedbox2KeyPress(int& keyAscii);
    void Maskedbox2LostFocus();
    void Combo2GotFocus();
    void Combo2KeyPress(int& keyAscii);
    void Combo2LostFocus();
    void Rtx1GotFocus();
    void Rtx1KeyDown(int& keyCode, int shift);
    void Rtx1LostFocus();
    // The content box's height for its text (nothing in full-screen editing).
    void FitContentBox();
    // Commits the typed tag (the in-grid editor's or the strip's) through the
    // shared AddNewField; true when the rules refused it (its message shown).
    bool CommitTypedTag();
    // The strip's tag box: commits the tag the box shows to the field the
    // strip shows (CommitTypedTag, the row kind taken from that field).
    bool CommitStripTag();
    // Commits the chosen code through the shared AddNewSubfield; a refused
    // code in the strip gives the indicator or code box back what the row
    // shows.
    void CommitChosenCode();
    // The strip's boxes cleared and disabled (the caption stays).
    void ClearStrip();

    // Sets the kind ("gfusmarc" / "gfcnmarc") everywhere it is read: here
    // (and str_marctype), in the editing state and in the grid's context.
    void TakeKind(const QString& gfmarc);

private:
    // Before the record is drawn anew: the edits of the rows shown so far
    // are given up and the editors over them closed.
    void CloseEditorsOfShownRows();
    void ShowRecordRows();
    QStringList MemberCodes(const QString& tag) const;
    // No inserted row waits any more (and none counts as a field row).
    void NoRowWaits();
    void RemovePendingRow(bool fieldRow);
    // The strip's content commit; false when refused.
    bool CommitRtx1Content();
    bool CommitMaskedbox2Indicators();

    EditorView* m_view = nullptr;
    RecordGrid m_grid;
    std::unique_ptr<EditorEditing> m_editing;
    std::unique_ptr<CellEvents> m_events;
};
