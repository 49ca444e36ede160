#pragma once
// The registry rule checker: runs the rule families that a switch string
// selects, in order, over one record and the rule tree of its format; the
// first family that finds errors shows its messages in one box and ends the
// run, each family that passes shows its confirmation.  The switches of the
// local save and the submission are stored in section "checkmarc".
#include <QString>
#include <QStringList>

class colfield;
class RuleCheckRun;

// One family as the checker, its switch and the constraint check dialog
// name it.
struct RuleFamilyInfo {
    QString key;           // the switch's value name in section "checkmarc"
    QString caption;       // the dialog's check box caption
    QString confirmation;  // the box shown when the family passes
};
// The five families in the order they run (switch string positions 1 to 5).
const QList<RuleFamilyInfo>& RuleFamilies();

// The stored switches as a switch string of five "1"/"0" characters; a value
// is on when it reads as true ("true", "True", ...); no section: "00000".
QString StoredRuleSwitches();
// Stores the switches of a switch string ("1" on, anything else off) as
// "true"/"false", in family order.
void SaveRuleSwitches(const QString& switches);

// Starts a new run over the rule tree of `marctype`: no messages, limit 40.
void ResetRuleCheck(const QString& marctype = {});
// The state of the last run; its messages stay until the next run.
RuleCheckRun& LastRuleCheck();

// Checks `record` against the rule tree of `marctype`.  With readflag -1 the
// switches are the stored ones and `checkstr` is ignored; otherwise
// `checkstr` is the switch string.  -1 when every selected family passed (or
// none was selected), 0 when a family found errors and its messages were
// shown.  A family whose rules are missing ("注册表出错") counts as passed
// but shows no confirmation.
int CheckMarc(const colfield& record, const QString& marctype, int readflag, const QString& checkstr);
