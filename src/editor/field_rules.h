#pragma once
// Field rules and editing rights of the bibliographic editor.
//
// What a tag or a subfield allows is never built in: every decision reads the
// MARC rule tree in the settings store (application "d3950urodir\myapp",
// sections "configuration\<marc>\<tag>[\<code key>]") at the moment it is
// taken, so a rule changed in the rule editor applies to the very next check
// of every open editor window.  Nothing here caches a rule.
//
// The checks read a little of the editor's state: the window's format and
// language, the grid row being edited, whether an inserted empty row waits,
// the kind and tag of the current row.  They take it as plain values
// (RuleWindowState) and read the record grid's cells through RuleGrid, so the
// grid model and the edit operations can call them without a window.
//
// Messages go through UserPrompts (OK button, product title).  After an
// indicator or rights refusal the window gives its grid the focus; these
// functions have no widget and leave that to the caller (a false answer
// after a shown message).
#include <QList>
#include <QPair>
#include <QString>

// The record grid's cells as the repeat and indicator checks see them:
// column 2 the tag, 3 the indicators ("_" for a blank), 4 the subfield code
// ("|a"; empty on field rows), 5 the content.  Row 0 is the header, row 1 the
// leader, field and subfield rows follow from row 2.
class RuleGrid {
public:
    virtual ~RuleGrid() = default;
    // Number of rows, header included (rows 0 to Rows() - 1).
    virtual int Rows() const = 0;
    virtual QString TextMatrix(int row, int col) const = 0;
    // The grid row of the tree node with this key ("u" and the node number),
    // or -1 when no row shows it.
    virtual int FindNodeRow(const QString& nodeKey) const = 0;
};

// The editor window's state that the checks read.
struct RuleWindowState {
    QString Ms_marcstring;  // the window's MARC format: "usmarc", "cnmarc", ...
    int n_marcformat = 0;   // 0 usmarc, 1 cnmarc, 2 mckmarc: the rule family readcollection reads
    int n_language = 0;     // cataloguing language; 3 Russian
    int flag_newrow = 0;    // -1 while an inserted empty row waits to be filled
    int n_editrow = 0;      // grid row whose cell is being edited
    int n_rowkind = 0;      // current row: 1 the root row, 2 a field row, 3 a subfield row
    // Whether a tree node is current (`node_current` is set), its Tag (a tag,
    // or a code such as "|a" for a subfield node), and the tag of the current
    // field node (`node_curfield`: the current node on a field row, its parent
    // on a subfield row).
    bool hasCurrentNode = false;
    QString currentNodeTag;
    QString curfieldTag;
    // Indicators are checked as typed (the authority editor's rule,
    // EditorProfile::indicatorsAsTyped): see CheckIndicatorRule.
    bool indicatorsAsTyped = false;
};

// The rule values of one tag or subfield as readcollection loaded them, plus
// the item "problem": 0 when the rule section was found and accepted, 1 when
// it was missing (or, in Russian mode, not part of the Russian variant).
class RuleCollection {
public:
    // The value stored under `name` (value names compare without regard to
    // case, as the store's do); empty when absent.
    QString Item(const QString& name) const;
    bool Contains(const QString& name) const;
    int problem() const { return m_problem; }
    // Every value in the order the store returned it ("problem" excluded).
    const QList<QPair<QString, QString>>& values() const { return m_values; }

private:
    friend RuleCollection readcollection(const RuleWindowState&, const QString&, const QString&);
    QList<QPair<QString, QString>> m_values;
    int m_problem = 1;
};

// The format name of n_marcformat: 0 "usmarc", 1 "cnmarc", 2 "mckmarc".
QString MarcFormatName(int n_marcformat);

// Loads every value of the rule section of tag `cfield` (and of subfield
// `csubfield` when it is not empty; "|A" is read under its key "|A1") of the
// format n_marcformat, or of the authority rule tree Ms_marcstring names
// ("gfusmarc", "gfcnmarc").  In Russian mode only rules whose Rusupdate or
// Rusdefine is "True" load; others give problem 1.
RuleCollection readcollection(const RuleWindowState& state, const QString& cfield, const QString& csubfield);

// True when the field (empty code) or the subfield `code` may be added
// without breaking a non-repeatable rule.  A 099 $a of a bibliographic
// record is refused at once and silently (the union catalogue assigns it).  A missing rule refuses with
// "找不到该字段设置" when showMessages is set.  fieldNodeKey is empty for a
// field, the key of the field's node for a subfield.
bool CheckRepeatRule(const RuleWindowState& state, const RuleGrid& grid, const QString& tag, const QString& code,
                     const QString& fieldNodeKey, bool showMessages);

// True when `repeatRule` is "NR" and the grid already holds the tag (a field:
// empty fieldNodeKey) or the code inside the field of fieldNodeKey.  The row
// being edited counts only with countEditedRow.  A field conflict says
// "不能添加重复字段" when showMessage is set or an inserted row waits; a
// subfield conflict says "不能添加重复子字段" when showMessage is set.  A
// three-character code ("|A1", the store's key form) matches the grid code
// made of its first two characters.
bool FindRepeatConflict(const RuleWindowState& state, const RuleGrid& grid, const QString& repeatRule,
                        const QString& tagOrCode, const QString& fieldNodeKey, bool countEditedRow,
                        bool showMessage);

// Indicators are always two positions.  "_" (the grid's blank), "#" (the
// MARC documentation's blank) and a typed blank are a blank position; a
// missing position is blank.  The record form has a space for each blank
// ("0 "), the display form "_" ("0_").  Longer texts keep their first two
// positions.
QString IndicatorsForRecord(const QString& text);
QString IndicatorsForDisplay(const QString& text);
// Indicators as typed, without padding or cutting: as the grid shows them
// ("_" for each blank), and as typed in a box (a blank for each "_" or "#").
QString IndicatorsShown(const QString& indicators);
QString IndicatorsTyped(const QString& shown);
// Typed indicators as the rule test takes them: blanks for "_", "#" and
// typed blanks, and one typed position completed by a blank ("0" is "0 ").
QString TypedIndicatorValue(const QString& typed);

// Checks the indicators (blanks as spaces, or in any form IndicatorsForRecord
// reads; one character stands for it and a blank; none, for a field with
// subfields, its two blanks, as "__" is; more than two are two empty
// positions, which only empty rules admit) against the tag's
// indicator1 and indicator2 rules.  With state.indicatorsAsTyped one
// character is refused at once.  Allowed: when the grid row being edited holds this tag
// its column 3 gets the pair with "_" for each blank, and the answer is true.
// Refused: with showMessage the three-line message (tag & "指示符输入有误",
// the two allowed ranges), false.  A kind other than "indicator" answers
// true.  `code` is not read.
bool CheckIndicatorRule(const RuleWindowState& state, RuleGrid* grid, const QString& kind, const QString& tag,
                        const QString& indicators, const QString& code, bool showMessage);

// One indicator character against one rule: "," is never allowed; "UN" allows
// only a blank; otherwise the character equals the whole rule or matches the
// class "[" & rule & "]" (an empty character only an empty rule).
bool MatchIndicatorValue(const QString& character, const QString& rule);

// "指示符1:<rule1> 指示符2:<rule2>", or empty when the tag has neither rule.
QString GetIndicatorCaption(const QString& Ms_marcstring, const QString& tag);

// True when the tag is listed in "configuration\<marc>\seditfield" (fields
// edited only through separate coded-data editors).
bool IsSeparateEditField(const QString& Ms_marcstring, const QString& tag);

// Whether the current selection may be changed; `tagOrCode` is the tag of
// the row (or, on a subfield row, its code).  In this order: while an
// inserted row waits and the current row is not a subfield row, allowed; the
// leader row, refused; 005 and 999, refused; 008, 100, 105, 110 and (outside
// USMARC) 003, the level test; USMARC 003, refused.  Any other tag or code
// goes by the current field's tag: 005 and 999 refused; 008 and 003 refused
// in USMARC, else the level test; 100, 105 and 110 refused in CNMARC (their
// subfields change only through the coded-data editors), else the level
// test; any other field allowed.  The level test allows remote level 0
// (AppState().n_remotelevel) only.
bool IsEditAllowed(const RuleWindowState& state, const QString& tagOrCode);

// The guard of the cut, delete, paste and add-subfield commands: false
// (silently) without a current node; false with "无权修改" when
// IsEditAllowed refuses the current node's Tag (no message when `tell` is
// false: a command that only asks ahead).
bool CheckEditRight(const RuleWindowState& state, bool tell = true);
