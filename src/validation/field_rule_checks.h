#pragma once
// The first two families of the registry rule checker: mandatory fields and
// subfields, and the per-field rules (known tag, repetition, indicators,
// fixed lengths, necessary subfields and subfield codes).  Both read the
// run's rule tree and report through the run's messages; neither changes the
// record.  Upper-case subfield codes ("|A") are looked up in their key form
// ("|A1"), the form the rule editor and the seed store them in, and shown as
// the record has them.
#include <QString>

class colfield;
class RuleCheckRun;

// Family 1: every "M" tag of the member list present with non-blank content,
// every "M" subfield of a field's member list present with non-blank data.
// Without a member list it shows "注册表出错", marks the family as not run
// and reports nothing.  True when it added messages.
bool CheckMandatory(RuleCheckRun& run, const colfield& record);

// Family 2: every field against the rules of its tag and subfield codes.  A
// field whose tag is "NR" is reported on every later field with that tag,
// adjacent or not, and gets no further checks.  The authority lookup's marks
// ("|=", "|?") in the fields of a tag that takes them are not checked: no
// subfield rule defines them.  True when it added messages.
bool CheckFieldRules(RuleCheckRun& run, const colfield& record);

// One indicator character c ("" when the indicators are too short) against
// its rule: 1 allowed; 2 the rule is empty but there is a character; 3 the
// rule is "UN" and c is not a blank; 4 c is not in the rule's value list.
int CheckIndicatorValue(const QString& rule, const QString& c);

// 1 when the whole value matches "[" + item + "]" (the Like matcher) for an
// item of the comma-separated list, else 4.  An item holding "(" and ending
// with ")" never matches.  "0-9u" is one character; "a-z][a-z][a-z" three.
int MatchValueList(const QString& list, const QString& value);

// Reports kind 8 for each comma-separated code (without its bar) of `list`
// that field number `fieldindex` (1-based) lacks; an empty subfield counts as
// present.  False when the message limit ended the family.
bool CheckNecessarySubfields(RuleCheckRun& run, const colfield& record, const QString& tag, const QString& list,
                             int fieldindex);
