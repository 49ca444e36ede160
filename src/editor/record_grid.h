#pragma once
// The cataloguing window's record grid `fg3` and field tree `tvwdb` as one
// model.  The grid has seven columns and one row per field and per subfield
// of the working record; the tree has a root node ("u1"), one node per field
// and one node per shown subfield.  Row 0 is the header row, row 1 the root
// row; a row shows the tree node whose number its RowData holds (0: an
// inserted empty row with no node yet).  The Qt views (editor/ui/
// record_grid_views.h, over the adapters of record_grid_adapters.h) only show
// this model; everything the editing code reads from the grid
// control (texts, RowData, heights, per-cell edit mark, back colour and font
// size, cursor, cell editor text, the current-row holder, the status text)
// lives here.
//
// Binding.  A field node is bound to its `field` object of the working record
// and a subfield node to its `subfield` object (record_model.h keeps their
// addresses stable), so a row knows its field and subfield, never a position:
// the record place of a subfield is found from the object, also when some of
// the field's subfields (authority-controlled $7) have no row.
//
// The grid shows the record; it keeps no copy of it.  The cells that show
// what the record holds -- a row's tag, indicators, subfield code and
// content or data (columns 2 to 5), and each tree line -- are read from the
// field or subfield the row's node is bound to whenever they are read
// (RecordCellText, NodeLine).  The edit under way is kept in one object,
// the grid's GridEdit (editor/grid_edit.h): the cell being edited, its
// open editor, the text typed, where the edit began and whether it
// changed.  Only that cell may show text of its own (what was typed, not
// yet stored), and only while its edit lasts: the step that settles the
// grid after every event (SettleOwnTexts) gives it up once its editor has
// closed.  A write into any other cell that shows the record is refused
// where it is made (SetTextMatrix reports it as a GridEditFault).  A row
// bound to nothing (a waiting row an add inserted, not yet stored) holds
// its texts itself.  The captions, the status word and the root and
// header rows are the grid's own.
//
// The open cell editor belongs to the edit's cell: a change that takes its
// row out, folds it, draws the grid anew, moves the cursor off that cell
// or moves the edit to another cell closes the editor first, so no editor
// stands over another row or stores into it.
//
// Columns: 0 blank ("*" on the root row), 1 caption, 2 tag (field rows),
// 3 indicators (a blank shown as "_"), 4 subfield code with its bar
// (subfield rows), 5 content or data, 6 status word (hidden, width 0).
// Heights and widths are in twips: a height of 0 hides (folds) a row, -1
// is the default height.
#include "editor/editor_profile.h"
#include "editor/field_rules.h"
#include "editor/grid_edit.h"
#include "editor/subfield_text.h"
#include "editor/typed_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class colfield;
struct RuleWindowState;
class field;
class subfield;
class RecordGrid;

constexpr int kGridCols = 7;
// Column widths in twips when none are saved (column 6 is never shown).
inline constexpr std::array<int, kGridCols> kDefaultColWidths{200, 2200, 400, 700, 600, 6000, 0};

// One tree node.  Its key is "u" followed by its number.
struct GridNode {
    int number = 0;          // node number n (key "u" & n)
    QString text;            // "编目字段", the tag, or the subfield code as stored
    QString Tag;             // " " root, the tag, or the code in settings form ("|A1")
    QString image;           // "closed", "open", "add", "update"
    GridNode* parent = nullptr;
    std::vector<GridNode*> children;  // in tree order
    // The record objects this node shows: a field node its field; a subfield
    // node its subfield (and its parent's field).  nullptr while not bound
    // (the root, or a node whose record object is not made yet).
    field* boundField = nullptr;
    subfield* boundSubfield = nullptr;

    mutable int indexHint = -1;  // where IndexInParent found this node last
    // Where its bound field and subfield were last found in the record
    // (1-based), so that reading a cell finds them at once.
    mutable int fieldHint = 0;
    mutable int subfieldHint = 0;

    QString Key() const { return QStringLiteral("u") + QString::number(number); }
    // 1 root, 2 field, 3 subfield: from the first character of Tag.
    int Kind() const;
    // Place among the parent's children, 0-based; -1 for the root.
    int IndexInParent() const;
};

// Whether `node` is the leader pseudo-field's (tag "000"), wherever its row
// stands: a field added above it moves it down.  The leader is never
// deleted or cut.
bool IsLeaderNode(const GridNode* node);

// One grid cell: its text, the uncommitted-edit mark (1 while an edit of the
// cell is not committed; never edited reads 0), its own back colour (none:
// the grid's) and font size in points (0: the grid's).  A cell that shows
// the record keeps neither text nor mark: the record and the grid's edit
// (GridEdit) hold them.
struct GridCell {
    // The grid's own text (a caption, the status word, a cell of the root,
    // header or a waiting row).
    QString text;
    int editMark = 0;
    std::optional<quint32> backColor;  // 0x00BBGGRR
    double fontSize = 0;
    bool bold = false;
    bool insetText = false;  // the text drawn engraved (light below-right): the header's captions
};

// What a row the editing commands put in is: the row of a field or of a
// subfield (its node, given next, binds it to its record object, whose
// texts it shows), or a waiting row (an add not typed yet, bound to
// nothing, holding what is typed into it itself).
enum class GridRowKind { Field, Subfield, Waiting };

struct GridRow {
    std::array<GridCell, kGridCols> cells;
    int rowData = 0;   // number of the node this row shows; 0 none
    int height = -1;   // twips; 0 folded, -1 default
    bool waiting = false;  // a waiting row (GridRowKind::Waiting)
};

// One coordinate of the edit's cell (RecordGrid::n_editrow, n_editcol) as
// the editing code reads and writes it, a plain number: reading gives the
// grid's edit's row (column); writing moves the edit to that cell
// (RecordGrid::SetEditCell), which closes an editor open over another cell.
class EditCellCoordinate {
public:
    EditCellCoordinate(const EditCellCoordinate&) = delete;
    operator int() const;
    EditCellCoordinate& operator=(int value);
    EditCellCoordinate& operator=(const EditCellCoordinate& other) { return *this = static_cast<int>(other); }
    EditCellCoordinate& operator+=(int d) { return *this = static_cast<int>(*this) + d; }
    EditCellCoordinate& operator-=(int d) { return *this = static_cast<int>(*this) - d; }
    EditCellCoordinate& operator++() { return *this += 1; }
    EditCellCoordinate& operator--() { return *this -= 1; }

private:
    friend class RecordGrid;
    EditCellCoordinate(RecordGrid& grid, bool row) : m_grid(&grid), m_row(row) {}
    RecordGrid* m_grid;
    bool m_row;
};

// The display colours the grid paints with (0x00BBGGRR), from the settings
// section "colorset".
struct RecordGridColours {
    quint32 n_addcolor = 0xFFFFFF;
    quint32 n_updatecolor = 0xFFFFFF;
    quint32 n_unmodifycolor = 0xFDC7BB;
    quint32 n_zdcolor = 0xC0C0C0;
    quint32 n_errorcolor = 0xFFFFFF;
    quint32 n_warncolor = 0xFFFFFF;
    quint32 n_allbackcolor = 0xDFDFDF;
    quint32 n_allforecolor = 0x000000;
    // The colours the process state holds (LoadColourSettings).
    static RecordGridColours FromAppState();
};

// What the model needs from the editor window's state; the window's state
// object fills it (and keeps marcType and language current).
struct RecordGridContext {
    colfield* record = nullptr;     // the working record (Mcolfield_allRecord)
    QString marcType;               // Ms_marcstring: "usmarc", "cnmarc", "mckmarc"
    int language = 0;               // n_language: 0 Chinese, 1 Western, 2 Japanese, 3 Russian
    RecordGridColours colours;
    // IsSeparateEditField: the tag is listed for separate editing (row
    // status "unmodify" instead of "zd").  Unset: no tag is.
    std::function<bool(const QString& tag)> isSeparateEditField;
    // StampEntryDate(record, tag): writes today's date into a blank entry
    // date of the record's first "008" (positions 0-5) or "100" (first
    // subfield, positions 0-7); -1 when the field exists.  ShowRecord then
    // shows the stamped field and subfield in their rows.  Unset: nothing is
    // stamped.
    std::function<int(colfield& record, const QString& tag)> stampEntryDate;
    // What this window's editor does otherwise than the bibliographic one.
    EditorProfile profile;
};

// The editing strip's boxes that the editing code fills with the current row
// and reads what was typed from (maskedbox1 tag, maskedbox2 indicators as
// typed, with blanks, or the subfield code, Combo2 the code chosen in the
// strip's code list, rtx1 content, Label1 the caption or indicator
// description, Label3 "指示符" or "子字段").  The authority window shows them
// in its strip; the bibliographic window has no strip.
struct CurrentRowHolder {
    QString maskedbox1;
    QString maskedbox2;
    QString Combo2;
    QString rtx1;
    // rtx1 beside what each character stands for, as the box took its
    // typing, for the node numbered rtx1Node; it is the box's while its
    // text is rtx1 (RecordGrid::StripEditForm).
    TypedText rtx1Typed;
    int rtx1Node = 0;
    QString Label1;
    QString Label3;
    bool maskedbox1Enabled = true;
    bool maskedbox2Enabled = true;
    bool rtx1Enabled = true;
    quint32 rtx1BackColor = kWhite;  // white, or a system colour while the box is disabled

    // System colour numbers as the window's palette knows them.
    static constexpr quint32 kWhite = 0xFFFFFF;
    static constexpr quint32 kInactiveTitleBar = 0x80000003;  // a grid click found no tag
    static constexpr quint32 kInactiveBorder = 0x8000000B;    // the root, or nothing shown
};

// Told of every change, so a view can follow (the adapters).  Between
// gridAboutToReset and gridReset everything may change at once.
class RecordGridObserver {
public:
    virtual ~RecordGridObserver() = default;
    virtual void gridAboutToReset() {}
    virtual void gridReset() {}
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted(int /*first*/, int /*last*/) {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved(int /*first*/, int /*last*/) {}
    virtual void cellsChanged(int /*firstRow*/, int /*lastRow*/, int /*firstCol*/, int /*lastCol*/) {}
    virtual void rowHeightChanged(int /*row*/) {}
    virtual void columnWidthChanged(int /*col*/) {}
    virtual void nodeAboutToBeInserted(GridNode* /*parent*/, int /*index*/) {}
    virtual void nodeInserted(GridNode* /*parent*/, int /*index*/) {}
    virtual void nodeAboutToBeRemoved(GridNode* /*parent*/, int /*index*/) {}
    virtual void nodeRemoved(GridNode* /*parent*/, int /*index*/) {}
    virtual void nodeChanged(GridNode* /*node*/) {}
    virtual void nodeMadeVisible(GridNode* /*node*/) {}
    virtual void cursorChanged() {}
    virtual void editCellRequested(int /*row*/, int /*col*/) {}
    // The cell editor was closed by the editing logic (a command that
    // finished the edit, a row inserted or removed under it): a view closes
    // its editor widget without writing its text back.
    virtual void editCellClosed() {}
    // The status text (the indicator help of the current field) changed.
    virtual void statusTextChanged() {}
    // The record may have changed under any cell and tree line: the views
    // draw them anew from the record.
    virtual void recordRedrawn() {}
    // The grid is going away; the observer must forget it.
    virtual void gridDestroyed() {}
};

class RecordGrid {
public:
    explicit RecordGrid(RecordGridContext context = {});
    ~RecordGrid();
    RecordGrid(const RecordGrid&) = delete;
    RecordGrid& operator=(const RecordGrid&) = delete;

    RecordGridContext& context() { return m_ctx; }
    const RecordGridContext& context() const { return m_ctx; }

    void addObserver(RecordGridObserver* observer);
    void removeObserver(RecordGridObserver* observer);

    // --- Member state the editing code shares -------------------------------
    GridNode* node_current = nullptr;   // the current node (root, field or subfield)
    GridNode* node_curfield = nullptr;  // field node of the current selection
    GridNode* node_lastsub = nullptr;   // subfield node added or updated last
    int n_rowkind = 1;                  // kind of the current node: 1 root, 2 field, 3 subfield
    int n_currow = 0;                   // grid row of node_current
    // The edit under way (see GridEdit): the cell being edited, its editor,
    // what was typed and where the edit began.
    GridEdit& Edit() { return m_edit; }
    const GridEdit& Edit() const { return m_edit; }
    EditCellCoordinate n_editrow{*this, true};   // the edit's cell: its row ...
    EditCellCoordinate n_editcol{*this, false};  // ... and column (2 tag, 3 indicators, 4 code, 5 content)
    // Moves the edit to (row, col): an editor open over another cell closes
    // first, and text the edit held in the cell it leaves is given up.
    void SetEditCell(int row, int col);
    quint32 n_savedcolor = 0;           // the colour SetRowStatus painted last

    CurrentRowHolder holder;            // the editing strip's boxes
    // The holder shows subfield row `row`: the tag of its field (the first
    // row above with one), its code and data; the tag box disabled, the code
    // and content boxes enabled.
    void HoldSubfieldRow(int row);
    QString statusText;                 // status bar panel 2 (set it through SetStatusText)
    // Sets the status text; a view shows it in its status bar.
    void SetStatusText(const QString& text);

    // --- Whole record --------------------------------------------------------
    // What the record holds as a cell of node's row shows it: column 2 a
    // field's tag, 3 its indicators ("_" for a blank), 4 a subfield's code,
    // 5 a field's content (ShownFieldContent) or a subfield's data (GridData,
    // a CNMARC 4xx link without its $7 pieces); the empty text for the
    // columns a row leaves blank.  A null text when the node shows no
    // field or subfield of the record (not bound, or its object is gone).
    QString RecordCellText(const GridNode& node, int col) const;
    // The same, beside what each character shown stands for (the edit
    // form, editor/subfield_text.h): what an edit of the cell is taken back
    // against.  Both null when the node shows nothing of the record.
    ShownText ShownRecordText(const GridNode& node, int col) const;
    // The field a field node (or a subfield node's field) shows and the
    // subfield a subfield node shows, when they are in the record now;
    // nullptr otherwise.  They are found without reading a node's object
    // that may be gone.
    const field* LiveField(const GridNode* node) const;
    const subfield* LiveSubfield(const GridNode* node) const;
    // A tree node's line: the tag of its field, the code of its subfield,
    // the root's caption.
    QString NodeLine(const GridNode* node) const;
    // The record columns: tag, indicators, code, content.
    static bool IsRecordColumn(int col) { return col >= 2 && col <= 5; }
    // Whether a cell holds the text of an edit under way (the edit's cell,
    // while the edit holds text there).
    bool HoldsOwnText(int row, int col) const;
    // Ends the edit held in a cell: it shows the record again, unmarked
    // (any other cell is left as it is, but for its mark).
    void DropOwnText(int row, int col);
    // An edit given up or refused and given back: a record cell of a bound
    // row shows the record again (DropOwnText); any other cell (a waiting
    // row's) takes back `began`, the text its edit began from.
    void GiveBackCell(int row, int col, const QString& began);
    // Whether a cell shows what the record holds (a record cell of a row
    // whose node is bound to a record object now).
    bool ShowsRecord(int row, int col) const;
    // What the record holds in a cell that shows the record, whatever an
    // edit under way holds there; any other cell's text.
    QString RecordedTextAt(int row, int col) const;
    // The same in the edit form (what each character shown stands for:
    // editor/subfield_text.h), as copies and commands take it.
    QString RecordedStandsAt(int row, int col) const;
    // What a cell shows beside what each character stands for: the text
    // an edit holds in its cell as the edit took it, the record's as the
    // record holds it, any other cell's text as it stands.
    TypedText CellTypedText(int row, int col) const;
    // What a cell's text stands for, in the edit form (CellTypedText).
    QString EditFormAt(int row, int col) const { return CellTypedText(row, col).Stands(); }
    // The edit's text (EditText) in the edit form: as its editor took it,
    // change by change (GridEdit::typed); a text a command put there in its
    // place as its cell holds it, or, from nowhere the edit knows, as it
    // looks.
    QString EditFormOfEdit() const;
    // The edit's typing starts from what its cell shows now (an editor
    // opening on it with the cell's text).
    void StartTyping();
    // The editor changed the edit's text: `removed` characters from
    // `position` gave way to `inserted`, typed.  The edit's text follows.
    void EditTyped(int position, int removed, const QString& inserted);
    // The editor over the edit's cell went from `before` to `now` by
    // `change` (null: a change no caret explains).  A commit that leaves the
    // editor open sets the edit's text to its cell's new look without the
    // editor showing it: typing then goes on from what the editor showed,
    // each character as it stood there, never from its look alone.
    void EditorChanged(const LineChange& change, const QString& before, const QString& now);
    // The strip's content box (holder.rtx1) in the edit form, for `node`'s
    // cell: as the box took its typing (holder.rtx1Typed), or as the record
    // holds the text the box shows.
    QString StripEditForm(const GridNode* node) const;
    // The strip's content box shows what the record holds in `node`'s
    // content cell.
    void HoldStripContent(const GridNode* node);
    // The strip's content box changed: `removed` characters from
    // `position` gave way to `inserted`, typed.  The box's text follows.
    void StripTyped(int position, int removed, const QString& inserted);
    // The step after every event: text the edit holds in its cell with no
    // editor open over it is given up (and reported: GridEditFault::GivenUp),
    // and the views draw the record anew.  True when the cursor's cell gave
    // up an edit.
    bool SettleOwnTexts();

    // Rebuilds grid and tree from the working record: a field row and node per
    // field, a subfield row (folded) and node per shown subfield, captions
    // from the rules, status "zd" or "unmodify", the entry date stamped.
    // resetWidths -1 also writes headers, colours and column widths.
    void ShowRecord(int resetWidths);
    // What a field's row shows in its content column, as ShowRecord shows
    // it (an authority-controlled heading without its $7).
    QString ShownFieldContent(const field& f) const;
    ShownText ShownFieldText(const field& f) const;
    // Tells the views to bring a node into sight (the tree opens its
    // parents); the current node stays.
    void MakeNodeVisible(GridNode* node);
    // Empties grid and tree (header and root row, root node "u1").
    void SetupEditorGrid(int setHeaders);

    // The occurrence number of the current field among the fields of tag's
    // group before it, in tree order (SameTagGroup under the rule tree
    // marcType: in MARC 21 1xx-9xx and CNMARC 2xx-9xx the first digit).
    int GetFieldOrdinal(const QString& tag);
    // The number of field nodes whose Tag equals tag.  Every caller passes
    // exact -1; no other comparison is defined.
    int CountTagFields(const QString& tag, int exact) const;

    // --- Rows: status, heights, lookups -----------------------------------
    void SetRowStatus(int row, int level, const QString& status);
    void SetNodeStatusImage(GridNode* node, int level, const QString& status);
    void SetFieldRowHeight(int row);
    static int GetDisplayWidth(const QString& text);
    // Fits row n_editrow for editing and opens the cell editor.
    void SizeEditRow();
    QString GetEditCellText(int column, bool committed) const;
    // The content the edit commits, as GetEditCellText(5, committed) reads
    // it, beside what each character stands for.
    ShownText GetEditCellTyped(bool committed) const;
    void DetectRowKind(int row);
    int FindTagRow(const QString& text, int startRow) const;
    int FindNodeRow(const QString& key) const;
    // The row showing `node`, or 0.
    int FindNodeRowOf(const GridNode* node) const;
    QString GetTagNodeKey(const QString& tag, int n) const;
    // A subfield node: the 1-based place of its subfield in the record field;
    // a field node: the place of the field's first subfield with that code
    // (display form).  -1 for the root or when not found.
    int GetSubfieldPosition(const GridNode* node, const QString& code) const;
    // Rebuilds a field's subfield rows and nodes from its bound record field
    // (`row` its row), up to the first subfield without a code.  Rebuilt rows
    // are folded and marked "update", and so are their nodes.  With the
    // profile's subfieldRowsInPlace, rows that still match the subfields in
    // number and order keep their rows and nodes (their cells are
    // rewritten), and every row shows open, marked "update".
    void ReloadSubfieldRows(int row, GridNode* fieldNode);
    // Binds the subfield nodes of a field node bound to f after its
    // subfields were rebuilt (or the field was put back into the record as a
    // new object): each node takes the next subfield of f with its code; a
    // node without one is unbound.  False when a node is left unbound or a
    // shown subfield of f has no node: the rows no longer show the field (the
    // profile's subfieldRowsInPlace then rebuilds them).
    bool RebindSubfieldNodes(GridNode* fieldNode, field* f);
    // Rewrites the rows of a field whose subfields still match them in number
    // and order (node, code, caption and data from the record); false
    // (nothing changed) otherwise.
    bool RewriteSubfieldRows(int fieldRow, GridNode* fieldNode);
    // Nothing to do: the callers that finish a field change call it.
    void RefreshFieldNode(GridNode* fieldNode);

    // --- The grid control ----------------------------------------------------
    int Rows() const { return static_cast<int>(m_rows.size()); }
    QString TextMatrix(int row, int col) const;
    // Writes a cell's text.  A cell that shows the record takes it only
    // when it is the edit's cell (the text of the edit under way; the
    // record's own text ends it); written into any other such cell, a text
    // other than the record's is refused and reported (GridEditFault).
    void SetTextMatrix(int row, int col, const QString& text);
    int RowData(int row) const;
    void SetRowData(int row, int n);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    int CellEditMark(int row, int col) const;
    void SetCellEditMark(int row, int col, int mark);
    std::optional<quint32> CellBackColor(int row, int col) const;
    void SetCellBackColor(int row, int col, std::optional<quint32> colour);
    double CellFontSize(int row, int col) const;
    // The grid's own back and fore colours (set from the context's colours
    // when the headers are set up).
    quint32 GridBackColor() const { return m_gridBack; }
    quint32 GridForeColor() const { return m_gridFore; }
    // Alignment of a column's cells: 1 left and vertically centred, 0 general.
    int ColAlignment(int col) const { return m_colAlign[static_cast<size_t>(col)]; }
    // Sets a column's alignment (1: left, vertically centred; 0: the view's
    // default).  The views read it at their next paint.
    void SetColAlignment(int col, int alignment) {
        if (col >= 0 && col < kGridCols) m_colAlign[static_cast<size_t>(col)] = alignment;
    }
    const GridRow& RowAt(int row) const;
    // Appends a row (row -1) or inserts it at row, of `kind`, with its
    // caption (column 1).  Nothing of the record is handed to it: a field or
    // subfield row shows what its node, given next, is bound to.  Returns
    // its row.
    int AddItem(GridRowKind kind, const QString& caption = {}, int row = -1);
    void RemoveItem(int row);
    // Removes the row an add command inserted, which waits for its tag or
    // code and shows no node; false, nothing removed, when `row` is the
    // header or root row, beyond the grid, or no waiting row (an index kept
    // from a waiting row gone before, or from an add that waited in the
    // strip's boxes and inserted none).
    bool RemoveWaitingRow(int row);
    // Removes `count` rows from `first` on as one range.
    void RemoveItems(int first, int count);

    // The cursor (current cell) and the cell editor.
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    // Moves the cursor; a subfield's code cell it leaves shows its code in
    // the display form again ("|a", see ShowCodeAsRecorded).
    void SetCursor(int row, int col);
    // What was typed into the open editor, with its caret and selection
    // (the edit's: GridEdit::text, selStart, selLength).
    QString& EditText = m_edit.text;
    int& EditSelStart = m_edit.selStart;
    int& EditSelLength = m_edit.selLength;
    bool EditorOpen() const { return m_edit.m_editorOpen; }
    // The row and column the open editor belongs to, the edit's cell (-1
    // when none is open, or its row is gone).
    int EditorRow() const;
    int EditorCol() const { return m_edit.m_editorOpen ? m_edit.m_col : -1; }
    // Opens the cell editor on the current cell with the cell's text.
    void EditCell();
    // An editor (the grid's own, or one a window lays over the grid) opens
    // on (row, col): the edit is that cell's from now on.
    void OpenEditorOn(int row, int col);
    // Closes the cell editor; a view's open editor widget closes with it.
    void CloseEditor();

    // --- The tree control ------------------------------------------------------
    GridNode* Root() const { return m_root; }
    // Every node in insertion order (the tree's node collection).
    const std::vector<std::unique_ptr<GridNode>>& Nodes() const { return m_nodes; }
    GridNode* NodeByKey(const QString& key) const;
    GridNode* NodeByNumber(int n) const { return m_byNumber.value(n, nullptr); }
    // The node a row shows (RowData), or nullptr.
    GridNode* NodeOfRow(int row) const;
    // 1 + the number of the last node of the collection.
    int NextNodeNumber() const;
    // Adds a node with the next number under parent at index (-1: last).
    GridNode* AddNode(GridNode* parent, int index, const QString& text, const QString& tag,
                      const QString& image);
    // Removes a node and its children.
    void RemoveNode(GridNode* node);
    void SetNodeImage(GridNode* node, const QString& image);
    void SetNodeText(GridNode* node, const QString& text, const QString& tag);

    // --- Binding --------------------------------------------------------------
    void BindNode(GridNode* node, field* f, subfield* s = nullptr);
    // The record field a node belongs to (a subfield node: its field's).
    static field* FieldOfNode(const GridNode* node);
    field* FieldOfRow(int row) const { return FieldOfNode(NodeOfRow(row)); }
    subfield* SubfieldOfRow(int row) const;
    // 1-based place of a field in the working record; 0 when it is not there.
    int RecordIndexOf(const field* f) const;
    // The field node before which a node for `f` belongs so that the tree
    // keeps the record's order: the node of the first field after `f` in
    // the record that has one; nullptr when none follows (the node goes
    // last).
    GridNode* FieldNodeAfter(const field* f) const;
    // 1-based place of a subfield in its field; 0 when it is not there.
    static int SubfieldIndexOf(const field* f, const subfield* s);

    // The caption of a tag (code empty) or subfield from the rules, with the
    // key "caption", or "cncaption" in Russian cataloguing.
    QString Caption(const QString& tag, const QString& code = {}) const;

    // While a rebuild runs, observers get one reset instead of single
    // changes (also for a window that builds its rows itself).
    struct Batch {
        explicit Batch(RecordGrid& g);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        RecordGrid& grid;
    };

private:
    void Notify(const std::function<void(RecordGridObserver*)>& f);
    void CellsChanged(int firstRow, int lastRow, int firstCol, int lastCol);
    void ClearAll();
    void WriteHeaderAndRootRow();
    void AddRootNode();
    ShownText FieldRowText(const field& f, bool controlled) const;
    // Whether a tag's rules make it authority-controlled ("guifan_attr"),
    // read once a rule tree and tag.
    bool ControlledTag(const QString& tag) const;
    mutable QHash<QString, bool> m_controlledTags;
    void LoadColumnWidths();
    GridRow& RowRef(int row);
    // Inserts ready rows at `row` (clamped like AddItem) as one range.
    void InsertItems(int row, std::vector<GridRow> rows);
    // Paints a row's status colour and word: 1 painted, 0 no colour for the
    // status, -1 the row is an added one and keeps its colour.
    int PaintRowStatus(GridRow& row, int level, const QString& status);
    // The subfields of f that have rows: up to the first one without a
    // code, an authority-controlled heading's $7 among its last three left
    // out.
    std::vector<subfield*> ShownSubfields(field& f) const;
    // The caption of a subfield row (Russian cataloguing: "cncaption" of the
    // subfields of the Russian variant, empty for the others).
    QString SubfieldRowCaption(const QString& tag, const QString& code) const;
    // ReloadSubfieldRows without keeping anything: the old rows and nodes go,
    // new ones are added (folded, "update").
    void RebuildSubfieldRows(int row, GridNode* fieldNode);

    // Closes the open editor when it belongs to a row of [first, last].
    void CloseEditorOnRows(int first, int last);
    // The row holding a node's cells, or -1.
    const GridRow* RowObject(int row) const;

    RecordGridContext m_ctx;
    std::vector<RecordGridObserver*> m_observers;
    // Each row on the heap, so a row going in or out moves pointers, not
    // the rows after it.
    std::vector<std::unique_ptr<GridRow>> m_rows;
    std::array<int, kGridCols> m_colWidth{};
    std::array<int, kGridCols> m_colAlign{};
    std::vector<std::unique_ptr<GridNode>> m_nodes;
    QHash<int, GridNode*> m_byNumber;
    GridNode* m_root = nullptr;
    quint32 m_gridBack = 0xDFDFDF;
    quint32 m_gridFore = 0;
    int m_row = 1;
    int m_col = 1;
    GridEdit m_edit;
    int m_batch = 0;  // > 0 while a rebuild sends one reset instead of single changes
    // A cell that shows the record (a record column of a row bound to a
    // record object now): its record text, else the null text.
    QString RecordedIn(const GridRow& r, int col) const;
    // The edit's cell's text given up: the edit no longer holds one.
    void ForgetHeld();
};

// StampEntryDate (aids/entry_date.h) over this grid's cells: stamps today's
// date into the first field `tag` of `record` (format `marc`) when its date
// positions are blank, the grid's rows showing the result.
int StampEntryDateInGrid(RecordGrid& grid, colfield& record, const QString& marc, const QString& tag);

// The window's state as the field rules read it: its format, language and
// waiting-row flag, with the grid's edited row, row kind and current node.
RuleWindowState GridRuleState(const RecordGrid& grid, const QString& Ms_marcstring, int n_marcformat,
                              int n_language, int flag_newrow);

// The record grid as the repeat and indicator checks read it (RuleGrid).
class RecordRuleGrid : public RuleGrid {
public:
    explicit RecordRuleGrid(RecordGrid& grid) : m_grid(grid) {}
    int Rows() const override { return m_grid.Rows(); }
    QString TextMatrix(int row, int col) const override { return m_grid.TextMatrix(row, col); }
    int FindNodeRow(const QString& key) const override {
        const int r = m_grid.FindNodeRow(key);
        return r > 0 ? r : -1;
    }

private:
    RecordGrid& m_grid;
};
