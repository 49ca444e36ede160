#pragma once
// The edit under way on a record grid, kept in one place: which cell is
// being edited, whether an editor is open over it, the text the cell showed
// when the edit began and when its editor opened, the text typed so far,
// whether it changed, and the text the cell holds of its own until the
// edit ends.  As a Qt view keeps uncommitted text in its delegate's editor
// until it is committed, the grid keeps what is typed into a cell here, not
// in the cell: every other cell that shows the record reads the record.
//
// The grid owns one (RecordGrid::Edit()), and the grid's cells, the commit
// step and the random-input check all ask it.  The grid's own names for
// its parts stay as the editing code knows them: n_editrow and n_editcol
// are the edit's cell, EditText its typed text, EditorRow/EditorCol the
// cell while an editor is open (the same cell), CellEditMark of that cell
// its changed mark.
//
// One rule follows from it: a cell that shows what the record holds takes
// text of its own only from the edit under way on that cell (its open
// editor, or the commit step of that edit).  Any other write into such a
// cell is a fault of the code that made it: the grid refuses it where it
// is made and reports it (GridEditFault), and so does the step that
// settles the windows after every event for text an edit left in its cell
// after its editor closed.
#include "editor/typed_text.h"

#include <QString>

#include <functional>
#include <optional>

class RecordGrid;

class GridEdit {
public:
    // The cell being edited: its row and column (2 tag, 3 indicators, 4
    // subfield code, 5 content; other columns edit nothing).  Rows put in
    // or taken out above it move it with its row.
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    bool IsCell(int row, int col) const { return row == m_row && col == m_col; }
    // An editor (the grid's own, or one a window lays over the grid) is open
    // over the cell.
    bool EditorOpen() const { return m_editorOpen; }
    // The text the cell shows of its own while the edit holds it (what was
    // typed, not yet stored, or a refused text kept for its correction);
    // none while the cell shows the record.
    const std::optional<QString>& Held() const { return m_held; }

    // What was typed into the open editor (RecordGrid::EditText), with its
    // caret and selection.
    QString text;
    // The same text beside what each of its characters stands for, taken
    // change by change where the editor made it (TypedText); it is the
    // edit's while typed.Shown() is `text` (RecordGrid::EditFormOfEdit).
    TypedText typed;
    int selStart = 0;
    int selLength = 0;
    // The text the cell showed when its edit began (entering the cell, or
    // the first key of an edit), which a commit compares with.
    QString began;
    // The text the cell showed when its editor opened; Esc gives it back.
    QString atOpen;
    // 1 while the text being edited differs from where the edit began, 0
    // otherwise (the editing code's flag_changed).
    int changed = 0;

private:
    friend class RecordGrid;
    int m_row = 0;
    int m_col = 0;
    bool m_editorOpen = false;
    std::optional<QString> m_held;
    QString m_heldStands;  // what each character of m_held stands for
    int m_mark = 0;  // the cell's uncommitted-edit mark while it shows the record
};

// A write into a cell that shows the record from anything but the edit
// under way on that cell (refused where it was made), or text an edit left
// in its cell after its editor closed (given up by the settle step).
struct GridEditFault {
    enum Kind { RefusedWrite, GivenUp } kind = RefusedWrite;
    int row = 0;
    int col = 0;
    QString text;      // the text written, or given up
    QString recorded;  // what the record holds there
    // The fault in words, naming the cell and both texts.
    QString Describe() const;
};

// Who hears of such faults.  Without one, both are written to the error log
// (the program drops them and goes on).  The tests fail on a refused write;
// the random-input check reports both.  Gives back the handler installed before.
using GridEditFaultHandler = std::function<void(const GridEditFault&)>;
GridEditFaultHandler SetGridEditFaultHandler(GridEditFaultHandler handler);
void ReportGridEditFault(const GridEditFault& fault);
