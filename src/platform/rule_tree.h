#pragma once
// The MARC rule tree: per format the member list of fields and one rule
// section per field and subfield, below "configuration\" of the second
// settings application.  These functions read the store on every lookup,
// so a change made in the settings editor shows at the next lookup; the rule
// checker keeps its own snapshot, dropped when the settings change count
// moves (SettingsChangeCount).
#include <QString>
#include <QStringList>

// The key form (mode other than -1: "|A" -> "|A1") or the display form
// (mode -1: "|A1" -> "|A") of a subfield code.  An upper-case letter is
// recognised at the second character ("|A") or as the only character ("A").
QString ConvertSubfieldKey(int mode, const QString& code);

// One value of the tree; absent values read as "" except "nosubfieldflag",
// which reads "False".  An empty subfield code reads the field rule.
QString GetRuleValue(const QString& marctype, const QString& tag, const QString& key,
                     const QString& subfieldcode = {});

// The settings section of a field rule or (with a subfield code) a
// subfield rule, relative to the second settings application.
QString RuleSection(const QString& marctype, const QString& tag, const QString& subfieldcode = {});

// Member lists in stored order: the fields of a format and the subfield keys
// of a field.
QStringList RuleFieldMembers(const QString& marctype);
QStringList RuleSubfieldMembers(const QString& marctype, const QString& tag);

