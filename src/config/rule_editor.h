#pragma once
// The decisions of the MARC settings editor and its value input dialog over
// the MARC rule tree (configuration\<format>\... of the second settings
// application).  Every change is written to the store at once.
#include <QList>
#include <QString>
#include <QStringList>

// What the last click in the editor's tree chose.
enum class RuleNodeKind { None = 0, Root = 1, Field = 2, Subfield = 3 };

// The fields of a format with their subfield keys, in member order.
struct RuleTreeField {
    QString tag;
    QStringList subfieldKeys;
};
struct RuleTreeContent {
    bool memberListPresent = false;
    QList<RuleTreeField> fields;
};
RuleTreeContent LoadRuleTreeContent(const QString& format);

// "MARC设置－[USMARC]" for "usmarc".
QString RuleEditorCaption(const QString& format);

// The property rows shown for a field or subfield rule of a format.
QStringList RulePropertyRows(const QString& format, RuleNodeKind kind);

struct RuleProperty {
    QString row;    // the row's text, also its key
    QString value;  // the stored value ("" when none)
};
// The property rows of a rule with their stored values (values stored under
// the Chinese names show in their rows too; a field without subfields shows
// no indicator rows; a rule holding "Rusdefine" shows "Russian" as "True").
QList<RuleProperty> ReadRuleProperties(const QString& format, const QString& tag, const QString& subfieldKey);

// The rule section of a field (empty subfield key) or subfield.
QString RuleEditorSection(const QString& format, const QString& tag, const QString& subfieldKey = {});

// "update" lower-cased is "true".
bool IsLocalRule(const QString& format, const QString& tag, const QString& subfieldKey = {});
// "Rusdefine" lower-cased is not "true".
bool IsRussianChangeable(const QString& format, const QString& tag, const QString& subfieldKey = {});
// The field rule's "nosubfieldflag" reads True.
bool GetNoSubfieldFlag(const QString& format, const QString& tag);

// The value name a property row is saved under ("名称" -> "caption",
// "Russian" -> "Rusupdate" ...).
QString PropertyValueName(const QString& row);

// Whether a row may be changed; shows "该属性不可修改" when not.
bool CanChangeProperty(const QString& format, const QString& tag, const QString& subfieldKey, const QString& row);
// Saves a changed property under its value name.
void SaveRuleProperty(const QString& format, const QString& tag, const QString& subfieldKey, const QString& row,
                      const QString& value);

enum class AddRuleResult {
    Added,
    Empty,          // an empty name: nothing written, nothing shown
    InvalidName,    // not three digits: "字段名输入有误"
    Duplicate,      // "不可添加重复字段" / "不可添加重复子字段"
    NoSubfields,    // "该字段不可增加子字段"
};

// The defaults of a new field and subfield rule, with their member entries.
void SaveNewFieldRule(const QString& format, const QString& tag);
void SaveNewSubfieldRule(const QString& format, const QString& tag, const QString& code);

// Adds a field rule; the name must be three digits.
AddRuleResult AddFieldRule(const QString& format, const QString& name);
// Adds a subfield rule below `tag` (the subfield code as typed, "|A" is
// keyed "|A1").  Refuses a field whose rule says it has no subfields.
AddRuleResult AddSubfieldRule(const QString& format, const QString& tag, const QString& code);

enum class DeleteRuleResult { Deleted, NotLocal, HasSubfields };
// Deletes a locally defined field rule without subfields.
DeleteRuleResult DeleteFieldRule(const QString& format, const QString& tag);
// Deletes a locally defined subfield rule; the field's member section goes
// when it is left empty.
DeleteRuleResult DeleteSubfieldRule(const QString& format, const QString& tag, const QString& subfieldKey);

// --- value input dialog -----------------------------------------------------

// The choice items a caption asks for (empty: a text box).
QStringList ValueChoiceItems(const QString& lblcaption);
// The length limit of the text box (0: none).
int ValueTextLimit(const QString& lblcaption);
// A new subfield name must begin with "|" and, trimmed, be two characters.
bool IsValidNewSubfieldName(const QString& text);
// The width of the text box in twips for a current value.
int ValueTextBoxWidth(const QString& txttext);
