#pragma once
// What the record grid `fg3` does around one cell: arriving in a cell, the
// check before its editor opens (with the subfield-code list), following the
// typing, the end of the edit, the check before the cursor moves, the click
// and double-click, keys with and without an open editor, leaving a cell,
// the start of an edit, the library-name tooltip of a 920 $a row and the
// states of the grid's popup menu.  The grid control raises the events; the
// window forwards them here.  Everything is plain logic on the grid model,
// so it is tested on key codes and cell texts without a widget.
//
// Conventions: -1 true, 0 false; a key code set to 0 is swallowed (it never
// reaches the cell editor or the grid); Cancel -1 refuses.  Grid rows: 0 the
// header, 1 the root row, then field rows (tag in column 2) each followed by
// its subfield rows (code in column 4).  The edit mark of a cell is 1 while
// it holds text not yet committed.
//
// What the handlers ask of the window (committing a cell, moving the grid's
// cursor, the tree's selection, the commands of the shortcuts ...) goes
// through the window's EditorView, so the same logic serves every window
// that shows a record grid.
#include "editor/cell_edit_state.h"
#include "editor/field_rules.h"

#include <QHash>
#include <QStringList>
#include <QString>

#include <functional>

class EditorView;
class RecordGrid;
struct GridNode;
struct FieldEditState;

// The command id a Ctrl key runs from the grid (the ids of the editor
// windows' commands, editorwindow/editor_window_commands.h); empty when the
// key is no shortcut there.  editorOpen: a cell editor is open (Ctrl+E
// opens the coded-field editor only from the grid itself).
//   A "pop_addzd"  D "pop_delete"  E "pop_edit"  F "ResubmitAsUpdate"
//   L "AuthorityLookup"  P "mnupy"  S "mnusaveas1"  T "mnuSubmit"  Z "pop_addsubzd"
QString GridShortcutCommand(int keyCode, bool editorOpen);

// Visible and enabled state of one popup menu item.
struct MenuItemState {
    bool visible = true;
    bool enabled = true;
};

class CellEvents {
public:
    // The window's grid and its one editing state; `view`: the window (null:
    // the grid model alone, as the core's tests use it).
    CellEvents(RecordGrid& grid, CellEditState& state, EditorView* view = nullptr);

    // The grid colour that shows while a cell is edited (the edited cell's
    // back colour, 0x00BBGGRR), and the value the start of an edit saved.
    quint32 editColour = 0xFFFFFF;
    quint32 n_editcolor = 0xFFFFFF;
    // What the before-edit check prepared for the editor: the input mask
    // ("999" tag, "aa" indicators, empty for content), the drop-down list of
    // the code column (letters joined by "|", an upper-case letter followed
    // by character 31), and the selection.
    QString editMask;
    QString codeList;

    // --- Grid events ----------------------------------------------------------
    void EnterCell();
    void BeforeEdit(int row, int col, int& cancel);
    void ChangeEdit();
    void AfterEdit();
    // Esc cancelled the edit of (row, col): the grid has put back the text
    // the cell held when its editor opened.  The cell is marked, and the
    // edit counted as changed, only while that text still differs from
    // where the cell's edit began (a refused edit stays pending); the code
    // cell of an inserted subfield row takes its row away.
    void CancelEdit(int row, int col);
    void BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, int& cancel);
    // An edit of (row, col) that a commit refused stays the cell's edit: its
    // editor opens on it again with the refused text, still marked, and the
    // edit counts as changed as it did before the commit (`changed`), so
    // leaving the cell meets the same refusal until it is corrected or given
    // up with Esc.
    void ReopenRefusedEdit(int row, int col, int changed);
    // fromMouse: the click came from the mouse over a cell.
    void Click(bool fromMouse = false);
    void DblClick();
    void KeyDown(int& keyCode, int shift);

    // --- Keys in the cell editor ------------------------------------------------
    // A key in the editor of cell (n_editrow, n_editcol): the grid's own
    // editor, or one laid over the grid (the profile's overlaidEditors, whose
    // typed text is committed here through the editing core and whose
    // changed marker is the state's txt1Tag).
    void KeyDownEdit(int row, int col, int& keyCode, int shift);
    static void KeyPressEdit(int row, int col, int& keyAscii);
    // A Ctrl key in a cell editor (or another text box of the window): runs
    // the command the profile's table gives it, leaves Ctrl+C to the box or
    // swallows the key; false for a paste, a cut or Ctrl alone, which go on
    // as typing.
    bool KeyDownEditCtrl(int& keyCode);
    // True when KeyDownEditCtrl keeps the Ctrl key `keyCode` from the
    // editor (a command of the window's, or nothing): all but copy, paste,
    // cut and Ctrl alone.  An editor's own menu shows no such key beside
    // its items.
    static bool CtrlKeyKeptFromEditor(int keyCode);
    // Esc in an editor laid over the grid: the editor is left, nothing typed
    // stored (a refused text held open for its correction included), the
    // cell showing what the record holds; a row waiting for its tag or code
    // goes.
    void GiveUpOverlaidEditor();
    // Commits the text typed into an editor laid over the grid, in the edit
    // column: the tag (always: an empty waiting row goes), the indicators of
    // a field row, the content.  Nothing typed commits nothing.  -1 committed
    // (the marker "0"), 0 refused (its message shown; the marker stays "1",
    // the text in the editor).
    int CommitOverlaidEditor();
    // The same commit when the editor is left (its question answered OK):
    // a refused tag closes it all the same, the row waiting for the tag
    // goes and the marker is "0".
    int LeaveOverlaidEditor();

    // --- Leaving, start of edit, tooltip, popup -----------------------------
    void LeaveCell();
    // The grid lost the keyboard focus: the cell is left, unless a commit of
    // the cell is running (a message box it shows takes the focus and gives
    // it back; the commit itself decides what becomes of the cell).
    void LostFocus();
    void StartEdit();
    // The tooltip text for the grid's current row: the library name of the
    // code in the current cell of a 920 $a row, read from the reference
    // database of the program folder; "" otherwise or when nothing is found.
    // A reference database that cannot be read is reported by the error
    // reporter, once for the cell the cursor stands on.
    QString TooltipText(const QString& programFolder);
    // Sets the popup items (by name) for the current row; false when the
    // menu is not to open (not the right button, not the caption column,
    // strip mode, or no row kind).  Items a row kind does not set keep their
    // state in `items`.
    bool PreparePopup(int button, QHash<QString, MenuItemState>& items) const;

    // The code list of a field for the code cell (the offered members'
    // letters, without those kept out), in settings order, and the member
    // letters as the settings give them.
    struct CodeList {
        QString list;          // "a|b|A\x1f"
        QStringList letters;   // letters of every member, in settings order
        QStringList offered;   // letters offered
    };
    CodeList BuildCodeList(const QString& tag, const QString& fieldContent) const;

    // Whether the content of field row `row` may be typed with these
    // indicators (as the row or the strip's box holds them): a field with
    // subfields needs indicators its rules allow.  Refused: their message
    // is shown and the indicators open for their correction (the indicator
    // cell in the grid, the strip's indicator box), so the next key does
    // not meet the same refusal.
    bool IndicatorsAllowTyping(int row, const QString& indicators);

    // Previous and next field rows of row r (0 when none).
    int PreviousFieldRow(int r) const;
    int NextFieldRow(int r) const;
    // Whether the current field or subfield may be edited (`CanEditSelection`
    // with no node; the profile's commandsCheckEditRights): -1 yes, 0 no.
    int CanEditSelection(const QString& tagOrCode) const;

private:
    int Commit(int source, int show);
    void MoveTo(int row, int col);
    void Adjust();
    void Reopen();
    // Whether `row` is the inserted field row that waits for its tag.
    bool WaitingFieldRow(int row) const;
    void ClickNodeOfRow(int row);
    void ShowNode(GridNode* node);
    void RunShortcut(int keyCode, bool editorOpen);
    // The command of a Ctrl key on the grid: the profile's table, else
    // GridShortcutCommand.
    QString ShortcutCommand(int keyCode, bool editorOpen) const;
    // The tree's NodeClick of the window (or the grid part alone).
    void ClickNode(GridNode* node);
    QString CurrentFieldTag() const;
    // The edit cell holds typed text not committed, and marking it so.
    bool Typed() const;
    void MarkTyped();
    // A move of the edit cell to another row: the row waiting for its tag or
    // code goes first (it holds nothing typed), the row's node is chosen.
    void MoveToRow(int row, int col);
    void KeyDownEditAlt(int& keyCode, int startMark, int startChanged);
    bool KeyDownEditNavigate(int& keyCode, int startMark, int startChanged);
    // The commit of the edit before a move of the edit cell (the profile's
    // movesOnlyUntyped: nothing to commit).
    int CommitBeforeMove();
    // Whether the edit cell may go to another column of the grid's row.
    bool ColumnMoveAllowed() const;
    void KeyDownEditEnter(int& keyCode, int startMark, int startChanged);
    bool LeaveUntypedFieldRow();
    void DropWaitingSubfieldRow();
    void DropWaitingFieldRow(int editrow);
    void LandOn(int row);
    void KeyDownEditTyping(int& keyCode);
    void Refusal(int& keyCode, int startMark, int startChanged);
    void RightsRefusal(int& keyCode);
    bool NoSubfields(const QString& tag) const;

    RecordGrid& m_grid;
    CellEditState& m_s;
    EditorView* m_view = nullptr;
    QString m_tooltipFailureAt;  // the cell whose tooltip failure was last reported
};

// The strip's subfield-code chooser `Combo2`: its items are every member of
// the field in display form ("|a", "|A"), in settings order, nothing kept
// out.  Empty when the field has no member settings.
QStringList Combo2Items(const QString& Ms_marcstring, const QString& tag);

// The chooser's handlers.  It is shown only in strip mode; the window shows
// or hides the widget as `visible` says.
class Combo2Chooser {
public:
    bool visible = false;   // shown in the place of maskedbox2
    bool droppedDown = false;
    QStringList items;      // "|a", "|A": every member of the field, settings order
    QString text;           // the chosen item
    QString changeMarker = QStringLiteral("0");  // the control's Tag: "1" once its text was changed

    // Fills the list for `tag` and drops it open; with no member settings
    // the chooser closes, the waiting row is dropped and
    // "找不到该子字段设置" is shown.
    void GotFocus(const QString& Ms_marcstring, const QString& tag, int& flag_newrow);
    // Rights first (canEdit answers -1 or 0; "无权修改" and the key swallowed
    // on 0); Enter with a chosen code while label3 reads "子字段" adds the
    // subfield, closes the chooser and moves on to the content box.
    void KeyPress(int& keyAscii, const QString& label3, const std::function<int()>& canEdit,
                  const std::function<void()>& addNewSubfield, const std::function<void()>& focusContent);
    // Leaving without Enter drops the choice and the waiting row.
    void LostFocus(int& flag_newrow);
};
