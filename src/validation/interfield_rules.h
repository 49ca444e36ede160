#pragma once
// The inter-field rules of the rule checker (section "corresp" of the run's
// format): when a record holds a field, or a subfield of a field, it must
// hold each of a list of other fields or subfields.
#include <QString>

class colfield;
class RuleCheckRun;

// A field reference: a tag alone ("245") or a tag, one blank and a subfield
// code with its bar ("245 |h"), split at the first blank.  A tag alone is
// present when the record has a field with exactly that tag; a tag with a
// code when the first field with that tag has a subfield with exactly that
// code.
struct FieldReference {
    QString tag;
    QString code;  // empty for a field reference
    bool present = false;
};
FieldReference FindFieldReference(const colfield& record, const QString& reference);

// Runs the rules over the record (messages of kinds 24 to 27); true when the
// family added a message or ended at the message limit.
bool CheckInterFieldRules(RuleCheckRun& run, const colfield& record);
