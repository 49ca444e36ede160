#pragma once
// The position tables of the coded-field editor: which codes it knows ("008",
// "100a", "115b" ...), the length of each value, the type digit that keys
// the value lists and picks the caption set, the number of position groups,
// and for each group its caption (a resource string, 3301-9221) and the
// positions the caption names between its parentheses.
#include <QString>

#include <optional>

// One code's row of the table.
struct CodedFieldSpec {
    QString code;       // "008", "100a" ...
    int typeDigit = 0;  // the material type for "008"
    int length = 0;     // length of the whole value
    int groups = 0;     // number of position groups
};

// The row of `code`; for "008" `materialType` (n_codedtype) gives the type
// digit and the group count.  nullopt for a code the editor does not know.
std::optional<CodedFieldSpec> FindCodedFieldSpec(const QString& code, int materialType);

// The caption id of group `group` (from 0) of `code`, with `typeDigit` and
// the MARC format ("usmarc-rus" picks the Russian 008 captions); 0 when the
// code has no caption prefix for that type.
int CodedCaptionId(const QString& code, int typeDigit, const QString& marc, int group);

// A group as its caption describes it.
struct CodedGroupInfo {
    int captionId = 0;
    QString caption;     // the resource string; empty for a hidden group
    bool visible = false;  // a caption of two or more characters exists
    int first = 0;       // first position, counted from 0
    int length = 0;      // number of positions (0 for a hidden group)
    QString key;         // the position key of its value list ("06", "9-12")
};

// First position, length and list key from a caption: the text between the
// first "(" and the first ")"; "a-b" covers a..b, a single number one
// position; no parentheses (or no number) gives one position.
CodedGroupInfo CodedGroupFromCaption(const QString& caption);

// Group `group` of `code`: its caption from the resource table, hidden when
// the string is missing or one character or shorter.
CodedGroupInfo CodedGroup(const QString& code, int typeDigit, const QString& marc, int group);

// The value-list key of the field: the code followed by the type digit
// ("0080", "00811", "100a0", "128c2").
QString CodedListKey(const QString& code, int typeDigit);
