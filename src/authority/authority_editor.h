#pragma once
// The authority editor's working state and every operation that changes it,
// without widgets.  One object per authority window: it holds the working
// authority record, the record as handed over, the grid rows and tree nodes
// that show the record (a RecordGrid), the current selection and the texts
// of the editing controls.  The window only shows this object and forwards
// its events to it, so grid, tree and record change together or not at all.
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
#include "authority/authority_cell_edit.h"
#include "editor/record_grid.h"
#include "records/record_model.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// The rule values of one tag or subfield code: every value of its section,
// plus problem() 1 when the section had no value (no rule), 0 otherwise.
class AuthorityRules {
public:
    QString Item(const QString& name) const;
    int problem() const { return m_problem; }
    const QList<QPair<QString, QString>>& values() const { return m_values; }

private:
    friend class AuthorityEditor;
    QList<QPair<QString, QString>> m_values;
    int m_problem = 1;
};

// The texts and states of the window's editing controls.  In full-screen
// editing the in-grid editors are used (txt1 for a tag, indicators or
// content; Combo1 a subfield code); in the strip layout the strip's boxes
// (maskedbox1 tag, maskedbox2 indicators or code, Combo2 code, rtx1
// content).  The window copies the typed texts in before a commit and shows
// what the operations write back.
struct AuthorityControls {
    QString txt1;
    QString Combo1;
    QString maskedbox1;
    QString maskedbox2;
    QString Combo2;
    QString rtx1;
    QString Label1;              // the caption or indicator description of the strip
    QString Label3;              // "指示符" or "子字段": what maskedbox2 holds
    bool maskedbox1Enabled = false;
    bool maskedbox2Enabled = false;
    bool rtx1Enabled = false;
    quint32 rtx1BackColor = kInactiveBorder;  // white, or a system colour when disabled
    bool mnuEditInsertWordEnabled = true;

    // System colour numbers as the window's palette knows them.
    static constexpr quint32 kWhite = 0xFFFFFF;
    static constexpr quint32 kInactiveTitleBar = 0x80000003;
    static constexpr quint32 kInactiveBorder = 0x8000000B;
};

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

class AuthorityEditor {
public:
    explicit AuthorityEditor(RecordGridColours colours = RecordGridColours::FromAppState());
    AuthorityEditor(const AuthorityEditor&) = delete;
    AuthorityEditor& operator=(const AuthorityEditor&) = delete;

    RecordGrid& grid() { return m_grid; }
    const RecordGrid& grid() const { return m_grid; }

    // --- Window state (the load step sets the first group afresh) ----------
    colfield col_record;        // the working authority record
    colfield col_origrecord;    // the record as handed over
    QString str_gfmarc;         // "gfusmarc" or "gfcnmarc"
    QString str_marctype;       // "usmarc" or "cnmarc"
    QString str_template;       // template file of the window
    QList<TemplateRecord> col_template;  // the parsed template while a record is built from it
    int flag_gridedit = 0;      // -1 full-screen editing in the grid, 0 tree and strip
    AuthorityControls controls;

    GridNode* node_edit = nullptr;  // the node an add made, or whose code the strip changes
    int flag_newrow = 0;            // -1 while an inserted empty row waits to be filled
    int flag_newfieldrow = 0;       // -1 when that row is a field row, 0 a subfield row
    int n_newrow = 0;               // its grid row
    QString str_pendingind;         // indicators handed to a field-level "add"
    QString str_pendingcontent;     // content handed to a field-level "add"
    int n_foundfield = -1;          // record index "find" located, -1 none
    AuthorityRules col_rules;       // the rule read last

    // The window's hooks (unset in tests): give the content box the focus;
    // place the in-grid editor over the current cell.
    std::function<void()> focusContent;
    std::function<void()> placeCellEditor;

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
    void ShowRecord();
    int GetFieldOrdinal(const QString& tag) const;
    static int GetNodePosition(const GridNode* node);
    int FindNodeRow(const QString& key) const { return m_grid.FindNodeRow(key); }
    QString ShowIndicatorText(const QString& tag) const;

    // --- Row status and repeatability -------------------------------------
    void SetRowStatus(int row, int level, const QString& status);
    // Whether a row is shown bold: a field row marked with a status word.
    bool IsRowBold(int row) const;
    // 0 allowed, -1 refused (with its message).  The row `ownRow` (the row
    // being changed, -1 none) never counts as a duplicate.
    int CheckRepeatable(const QString& repeat, const QString& value, const QString& fieldKey, int ownRow = -1);

    // --- Rules and commits -------------------------------------------------
    AuthorityRules readcollection(const QString& tag, const QString& code);
    bool CheckFieldRule(const QString& tag, const QString& code, const QString& parentKey, int ownRow = -1);
    bool CheckIndicators(const QString& kind, const QString& tag, const QString& value, const QString& code);
    // Returns false when nothing changed.
    bool ApplyFieldEdit(const QString& mode, const QString& id, int level, int row);
    void AddNewField();
    void AddNewSubfield();
    void SetNodeStatusImage(GridNode* node, int level, const QString& mode) {
        m_grid.SetNodeStatusImage(node, level, mode);
    }
    // The record object the last field-level "add"/"paste"/"pasteall" made.
    field* lastAddedField() const { return m_lastField; }
    // The record object the last subfield add or paste made.
    subfield* lastAddedSubfield() const { return m_lastSubfield; }

    // --- Grid and tree events ------------------------------------------------
    void Click(int row);
    void NodeClick(GridNode* node);
    void DblClick();
    void KeyDown(int keyCode);
    PopupRequest TreeMouseUp(int button);
    PopupRequest GridMouseUp(int button);
    void EnterCell(int row, int col, bool editPending);
    void Collapse(GridNode* node) { m_grid.SetNodeImage(node, QStringLiteral("closed")); }
    void Expand(GridNode* node) { m_grid.SetNodeImage(node, QStringLiteral("open")); }

    // --- Template commands (authority_template.cpp) ---------------------------
    // 切换模板: the record is replaced by one built from the template at
    // `path`, and the kind and MARC type follow the template's name.  The
    // template is read aside first: a template that yields nothing (a name
    // without ".", a missing or empty file) changes nothing and answers
    // false.  The parsed template is emptied after the build.
    bool SwitchTemplate(const QString& path);

    // --- Typing: in-grid editors and editing strip (authority_cell_edit.cpp) --
    AuthorityEditorView* view = nullptr;  // the window (unset: nothing is shown)
    // Changed markers: "" before the first focus (txt1 only), "0" unchanged
    // since the box got the focus, "1" changed.
    QString txt1Tag;
    QString maskedbox1Tag = QStringLiteral("0");
    QString maskedbox2Tag = QStringLiteral("0");
    QString Combo2Tag = QStringLiteral("0");
    QString rtx1Tag = QStringLiteral("0");
    int rtx1Height = 405;  // the content box's height in twips (FitContentBox)

    // Sizes row n_editrow for its text and opens the editor of n_editcol.
    void PlaceCellEditor();
    // Makes `row` current and the edit row, in column `col` (-1 keeps it),
    // and places the editor there.
    void MoveEditCell(int row, int col);
    void Combo1GotFocus();
    void Combo1KeyDown(int& keyCode, int shift);
    void Combo1KeyPress(int& keyAscii);
    void Combo1LostFocus();
    void Txt1GotFocus();
    // A Ctrl key in txt1 or rtx1: runs the editor's command (Ctrl+A, D, S,
    // T, Z), leaves a copy to the box or swallows any other; false for a
    // paste, a cut or Ctrl alone, which count as an edit of the box.
    bool TextBoxCtrlKey(int& keyCode);
    void Txt1KeyDown(int& keyCode, int shift);
    void Txt1LostFocus();
    // Rebuilds a field's subfield rows and nodes from the record.
    void ReloadSubfieldRows(int row, GridNode* node);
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
    // True when the last AddNewField refused the tag (its message shown).
    bool TagRefused() const { return m_tagRefused; }

private:
    QString FieldTagAbove(int row) const;
    GridNode* FieldNodeOf(GridNode* node) const;
    bool HasNoSubfields(const QString& tag) const;
    QString IndicatorsForNewField(const QString& mode, const QString& tag) const;
    int OccurrenceFor(int level, const QString& id) const;
    field* AppendField(const QString& tag, const QString& ind, const QString& content);
    field* InsertField(const QString& tag, const QString& ind, const QString& content, int occurrence);
    void RebindSubfieldNodes(GridNode* fieldNode, field* f);
    void ShowFieldContent(int row, field& f);

    RecordGrid m_grid;
    field* m_lastField = nullptr;
    subfield* m_lastSubfield = nullptr;

    // --- Typing (authority_cell_edit.cpp) -----------------------------------
    bool m_tagRefused = false;
    bool m_noPlace = false;  // the grid's Click selects without opening an editor
    void GridClick(bool place);
    void MovePrevOrNext(int step, int col);
    QStringList MemberCodes(const QString& tag) const;
    void RemovePendingRow(bool fieldRow);
    // The content commit of txt1 (onEnter) or of a left editor; false when it
    // stopped early (nothing committed, the editor keeps its text).
    bool CommitTxt1Content(bool onEnter);
    bool CommitTxt1Indicators();
    // The strip's content commit; false when refused.
    bool CommitRtx1Content();
    bool CommitMaskedbox2Indicators();
    // Typed field content in the form the record takes: as typed for a
    // field without subfields, else parsed (nullopt: refused with a message).
    std::optional<QString> TypedFieldContent(const QString& tag, const QString& text);
};
