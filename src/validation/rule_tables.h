#pragma once
// The union catalogue's own minimum requirements, built into the program as
// six field rule tables (full "X" and brief "J" level for CNMARC, USMARC
// Western and USMARC Russian records), and the two smaller checks that the
// record validator runs just before them: subfield codes and repeat limits.
//
// Every check appends its findings (each ending with ";") to one of the
// validator's two lists: a list holds one entry per field of the record, the
// field at position i (1-based) writing to entry i - 1, and one more entry at
// index record.count() for the record as a whole.  The lists must have at
// least record.count() + 1 entries.  Nothing is ever replaced, only appended.
//
// A field "holds data" when it is a field without subfields whose trimmed
// content is not empty, or a field with a subfield whose trimmed data is not
// empty; a field without data is passed over by every check here.
#include <QString>
#include <QStringList>
#include <QStringView>

class colfield;

// The built-in table for a cataloguing language (0 Chinese, 1 Western,
// 2 Japanese, 3 Russian) and level ("J" brief, anything else full), exactly as
// the program holds it; empty for any other language.
QStringView BuiltInRuleTable(int language, const QString& level);

// Picks the table for language and level, adapts a working copy of it to
// the material (0 book, 1 serial, 11 integrating resource; others are not
// checked) and subtype (the template chooser's index, or -1), tests the
// mandatory fields and the presence rules written in code (264/260, 801,
// classification and subjects of union records), and walks the record's
// fields against the table.  Indicators that a one-character or "U" rule
// fixes are corrected in `record` (the validator's copy) without a message.
// `marcFormat` is the window's format name for rule-tree lookups.  True when
// nothing was appended to `errorList`.
bool CheckRuleTable(colfield& record, int language, int material, int subtype, const QString& level,
                    bool newRecord, QStringList& errorList, const QString& marcFormat);

// Reports subfield codes outside 0-9, a-z and "|" (CNMARC also allows A and
// B; Russian and other languages allow everything) as "子字段名|X不正确;".
// Fields whose tag the rule tree marks as user-added (`update` "True") are
// left alone, and so are the authority lookup's marks "|=" and "|?" in the
// fields that take them (records/authority_link.h).  True when nothing was
// appended to `warningList`.
bool CheckSubfieldCodes(const colfield& record, int language, QStringList& warningList,
                        const QString& marcFormat);

// Counts the fields tagged `tag` that hold data; from the third on each gets
// "只能重复2次;" in `errorList`.  Returns the count.
int CheckRepeatLimit(const colfield& record, const QString& tag, QStringList& errorList);
