#pragma once
// What the editing logic of a record grid asks of the window that shows it:
// the one interface between the grid's core logic (CellEvents, the grid's
// event handling; EditorEditing, the editing commands; FieldEdits, the
// record edits; the authority editor's typing in its strip and its editors
// over the grid) and an editor window.  The window implements it and hands
// it over once, when it builds those objects; both editor windows on a
// record grid (the bibliographic editor Formbm, the authority editor Formgf)
// implement this one interface on their own widgets.  What a window does
// not have (the bibliographic window has no strip and edits in the grid's
// own cell editor; the authority window has no special characters and no
// follow-ups of a commit) keeps the default: nothing happens.
//
// Everything here is about the grid, the field tree and the strip beside
// them, the window's command dispatch and the window steps around a load;
// nothing names a widget.  Without a view (the core's own tests) the logic
// uses the grid model alone: the cursor moves in the model, a commit asked
// of the view answers -1, and whatever a widget would show does nothing.
#include <QString>
#include <QStringList>

struct GridNode;
struct SpecialCharRequest;

// The strip's boxes a handler may give the focus to: the tag box
// (maskedbox1), the indicator or code box (maskedbox2), the code list
// (Combo2), the content box (rtx1), and the field tree beside the strip.
enum class StripBox { Tag, Indicators, CodeList, Content, Tree };

class EditorView {
public:
    virtual ~EditorView() = default;

    // ---- The grid --------------------------------------------------------
    // Moves the grid's cursor to (row, col), raising the grid's move events
    // (BeforeRowColChange, LeaveCell, EnterCell); a handler may refuse.
    virtual void MoveCursor(int row, int col) = 0;
    // Opens the cell editor on the current cell again.
    virtual void ReopenCellEditor() = 0;
    // Fits row n_editrow of the grid to its content.
    virtual void AdjustCurrentRowHeight() = 0;
    // Shows this grid row at the top of the grid.
    virtual void ScrollRowToTop(int row) = 0;
    // The grid takes the keyboard focus.
    virtual void FocusGrid() = 0;
    // Lets the window's pending events run once (a grid move's handlers).
    virtual void ProcessEvents() = 0;

    // ---- The field tree --------------------------------------------------
    // Makes the node visible and the tree's selected node.
    virtual void SelectTreeNode(GridNode* node) = 0;

    // ---- The editing the window connects ----------------------------------
    // Commits the pending cell edit.  source -1: the text stored in cell
    // (n_editrow, n_editcol); 0: the open editor's text.  show 0: no message
    // boxes.  -1 committed or nothing to commit, 0 refused.
    virtual int CommitCellEdit(int source, int show) = 0;
    // Ends or drops a pending cell edit before a command reads the record.
    virtual void FinishCellEdit() = 0;
    // The tree's NodeClick: makes the node current (grid row, tree
    // selection, current-row holder).
    virtual void ClickNode(GridNode* node) = 0;
    // The grid's LeaveCell handling (the open editor closes).
    virtual void LeaveCell() = 0;

    // ---- Commands and their states ----------------------------------------
    // Runs one of the window's commands by its command id (the ids of
    // editorwindow/editor_window_commands.h: "pop_addzd", "mnusaveas1" ...),
    // as its menu item would.
    virtual void RunCommand(const QString& id) = 0;
    // Enables or disables the special-character commands.
    virtual void EnableSpecialChars(bool /*on*/) {}
    // Enables or disables the add-field command of the edit menu.
    virtual void EnableAddField(bool on) = 0;
    // The check mark of the subfield fold switch.
    virtual void CheckSpanSwitch(bool /*on*/) {}
    // The special-character picker; false when no picker could be shown
    // (the request is then left as it was).
    virtual bool PickSpecialChar(SpecialCharRequest& /*request*/) { return false; }

    // ---- Follow-ups of a committed subfield (by its specialflag) ----------
    // "P": the pinyin subfield of (tag, code); mode is the commit's mode.
    virtual void AddPinyinSubfield(const QString& /*tag*/, const QString& /*code*/, int /*mode*/) {}
    // "A" and "gc": the dependent fields of the field row.
    virtual void CreateDependentFields(int /*row*/, const QString& /*flag*/) {}

    // ---- Window steps around a record or template read into the window ----
    // The record's kind (format, language, material) from a file's name.
    virtual void DetectRecordKind(const QString& /*file*/) {}
    // Placement and captions of the window.
    virtual void PlaceWindow() {}
    // The common step after every load (material, language, caption).
    virtual void AfterRecordLoaded() {}

    // ---- The strip beside the grid (strip editing) ---------------------
    // One of its boxes takes the focus.
    virtual void FocusStrip(StripBox /*box*/) {}
    // The code list shown in place of the indicator or code box (or that
    // box back); the code list cleared, filled with `codes` in order and
    // dropped down; the strip's widgets refreshed from the grid's current-row
    // holder.
    virtual void ShowStripCodeList(bool /*shown*/) {}
    virtual void FillStripCodeList(const QStringList& /*codes*/) {}
    virtual void ShowStrip() {}

    // ---- Editors laid over the grid (full-screen editing) ---------------
    // The text editor laid over cell (row, col), brought to the front and
    // shown, holding `text` (at most maxLength characters, 0 no limit) and
    // given the focus; the code list is hidden.
    virtual void ShowTextEditor(int /*row*/, int /*col*/, int /*maxLength*/, const QString& /*text*/) {}
    // The text editor shown again with the focus.
    virtual void FocusTextEditor() {}
    virtual void HideTextEditor() {}
    virtual bool TextEditorVisible() const { return false; }
    // The code list laid over the code cell of `row` and given the focus
    // (its focus handler fills it); the text editor is hidden.
    virtual void ShowCodeList(int /*row*/) {}
    // The code list cleared, filled with `codes` in order and dropped down.
    virtual void FillCodeList(const QStringList& /*codes*/) {}
    virtual void HideCodeList() {}
    virtual bool CodeListVisible() const { return false; }
};
