#pragma once
// The record grid control `fg3` of the editor windows: the record grid view
// with in-place cell editors and the grid component's events.  The cursor is
// the grid model's (RecordGrid::Row/Col); the control moves it only through
// MoveCursorTo, which raises BeforeRowColChange (a handler may cancel the
// move), LeaveCell and EnterCell.  Its cell editors: a line editor with the
// input mask the before-edit handler chose ("999" tag, "aa" indicators, none
// for content) and a drop-down list for code cells, whose items are the
// letters of the handler's code list (a lower- and an upper-case code of one
// letter are two items; the upper-case one carries character 31 after its
// letter in the editor text).  The editor's text is the model's EditText.
//
// Events, with the arguments a handler may change by reference (a key code
// set to 0 is swallowed; Cancel -1 refuses):
//   EnterCell, BeforeEdit(row, col, cancel), StartEdit(row, col, cancel),
//   ChangeEdit, KeyDownEdit(row, col, keyCode, shift), KeyPressEdit(row, col,
//   keyAscii), AfterEdit(row, col), CancelEdit(row, col),
//   BeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel), LeaveCell,
//   Click, DblClick, KeyDown(keyCode, shift), MouseMove(button, shift, x, y),
//   MouseUp(button, shift, x, y), LostFocus.
// Esc that KeyDownEdit passes on cancels the edit: the cell gets back the
// text it held when the editor opened, nothing of the typing reaches it.
// Rows and columns are the grid's (row 0 the header, row 1 the root row).
// Keys come as virtual-key codes (editor/key_codes.h).
#include "editor/ui/record_grid_views.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QValidator;

class RecordGridControl : public RecordGridView {
    Q_OBJECT
public:
    explicit RecordGridControl(RecordGrid& grid, QWidget* parent = nullptr);
    ~RecordGridControl() override;

    // Cells are edited only once the window has connected its handlers.
    bool editable = false;

    // What the next editor of a column gets: the input mask of a line editor
    // ("999", "aa" or empty) and the code list of the code column (letters
    // joined by "|", an upper-case letter followed by character 31).
    QString EditMask;
    QString ColComboList;
    // Text colour-free back colour of the open editor (0x00BBGGRR).
    quint32 EditBackColor = 0xFFFFFF;

    // The editor's text and selection start (the model's EditText).
    QString EditText() const;
    int EditSelStart() const;
    void SetEditSelStart(int pos);

    // Opens the cell editor on the current cell (BeforeEdit, StartEdit).
    void EditCell();
    // Closes an open editor; with keep its text goes into the cell.
    void CloseCellEditor(bool keep = true);
    // Esc in the open editor: the cell gets back the text it held when the
    // editor opened, the editor closes (AfterEdit) and CancelEdit follows.
    void CancelCellEdit();
    bool EditorVisible() const;
    // The open editor widget (a QLineEdit or QComboBox), or nullptr.
    QWidget* EditorWidget() const;

    // Whether a mouse button other than the left one is down (and the left
    // one is not): a press that opens the popup.  The focus such a press
    // gives the grid from an editor a window lays over its viewport is only
    // borrowed: the editor gets it back (with Qt::PopupFocusReason) before
    // the press is handled, its edit not left.
    static bool PopupPressDown();

    // Moves the cursor to (row, col) raising the move events; false when a
    // handler cancelled the move.
    bool MoveCursorTo(int row, int col);

signals:
    void EnterCell();
    void BeforeEdit(int row, int col, int& cancel);
    void StartEdit(int row, int col, int& cancel);
    void ChangeEdit();
    void KeyDownEdit(int row, int col, int& keyCode, int shift);
    void KeyPressEdit(int row, int col, int& keyAscii);
    void AfterEdit(int row, int col);
    // The edit of (row, col) was cancelled by Esc; the cell holds its text
    // from before the edit again and the editor is closed.
    void CancelEdit(int row, int col);
    void BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, int& cancel);
    void LeaveCell();
    void Click();
    void DblClick();
    void KeyDown(int& keyCode, int shift);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void LostFocus();
    // The rows or columns in view moved (a scroll bar, the wheel, the keys).
    void Scroll();
    // The cells moved in the viewport (rows put in, taken out or folded,
    // sizes changed, a scroll): an editor a window lays over a cell follows
    // it.
    void CellsMoved();

public:
    // The grid row and column under a point of the viewport (-1 outside).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    // The view laid its rows and columns out anew (rows folded or put in
    // above the open editor, the window resized): the editor follows its
    // cell.
    void updateGeometries() override;

private:
    void OpenEditorWidget();
    // The cell the open editor belongs to: the grid's edit's cell
    // (RecordGrid::Edit()), which follows its row.
    int EditRow() const;
    int EditCol() const;
    void PlaceEditor();
    bool EditorKey(QKeyEvent* event);
    // The code list's item chosen (by its key or in the list), the shown
    // one too: the cell is marked changed.
    void ChooseCode(int item);
    bool MoveByGridKey(QKeyEvent* event);
    void FocusChanged(QWidget* old, QWidget* now);
    bool Owns(QWidget* w) const;
    void UpdateMouseCell(const QPoint& pos);
    // The line editor's undo and redo: the edit's own, which give back
    // what each character stood for (the line editor's own would give back
    // text that only looks the same).
    void UndoTyping(bool redo);
    void ShowLineMenu(const QPoint& globalPos);

    QPointer<QLineEdit> m_line;
    QPointer<QComboBox> m_combo;
    QValidator* m_indicatorValidator = nullptr;  // owned by m_line
    QWidget* m_editor = nullptr;  // the open one, or nullptr
    int m_openCount = 0;  // editors opened so far
    bool m_settingText = false;
    bool m_opening = false;  // while EditCell opens an editor (the model reports its own EditCell back)
    int m_mouseRow = -1, m_mouseCol = -1;
    bool m_hadFocus = false;
    // The overlaid editor the press under way took the focus from.
    QPointer<QWidget> m_overlaidBeforePress;
    bool m_editorRowGone = false;  // the open editor's row is being taken out
};

// The Qt input mask of a grid mask: "9" an optional digit, "a" an optional
// letter or digit; "_" shows an empty place.
QString QtInputMask(const QString& gridMask);
