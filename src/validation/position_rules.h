#pragma once
// The position rules of the rule checker: position value rules (section
// "bitvalue" of the run's format) and conditional position rules (section
// "bitcurvalue").  They look at stretches of a field's content -- the model's
// display content, without indicators -- or of the data of chosen subfields,
// and test each unit of a stretch against a value list (MatchValueList).
// Every field with the rule's tag is examined, wherever it stands in the
// record.  Malformed rule values skip their rule, sub-rule or test silently.
// The messages name places as the position editor's captions do: counted
// from 0 within a subfield's data, the subfield named, so a rule written
// against a data field's content ("|a" included) is reported at the place
// that the cataloguer finds in the editor; a control field's places count
// from 0 in its data.
#include <QString>

class colfield;
class RuleCheckRun;

// A range of positions: "n" is the character at 0-based position n, "n-m"
// positions n to m.  `start` is 1-based; both members are 0 when the text is
// no range.  A length of 0 or less (the second number below the first) is
// handed back as it is; callers treat it as no range.
struct PositionRange {
    int start = 0;
    int length = 0;
    bool usable() const { return start > 0 && length > 0; }
};
PositionRange ParseRange(const QString& text);

// Position value rules (messages of kinds 16 and 17); true when the family
// added a message or ended at the message limit.
bool CheckPositionValues(RuleCheckRun& run, const colfield& record);

// Conditional position rules, types "in" and "cross" (kinds 18 to 23).  A
// sub-rule applies when a condition value equals one of the comma-separated
// items of its `value`, compared as text.  True when the family added a
// message or ended at the message limit.
bool CheckConditionalPositions(RuleCheckRun& run, const colfield& record);
