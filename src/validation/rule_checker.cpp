/*
 * Runs the selected rule families over a record and shows the outcome in message boxes. CheckMarc
 * settles the switch string, replaces the one shared run state, then calls the family functions by
 * position and stops at the first that leaves messages. The family list, the switch string and the
 * function array are tied together by position alone.
 */
#include "validation/rule_checker.h"

#include "config/setting_values.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "validation/field_rule_checks.h"
#include "validation/interfield_rules.h"
#include "validation/position_rules.h"
#include "validation/rule_check_run.h"

namespace {

const QString kSwitchSection = QStringLiteral("checkmarc");

}  // namespace

const QList<RuleFamilyInfo>& RuleFamilies() {
    // The order matters beyond display: the index also selects the switch character, the check
    // function and the CNMARC exception in CheckMarc.
    static const QList<RuleFamilyInfo> families = {
        {QStringLiteral("necessary"), QStringLiteral("字段必备性检测"), QStringLiteral("字段必备性检测正确")},
        {QStringLiteral("field"), QStringLiteral("字段检测"), QStringLiteral("字段检测正确")},
        {QStringLiteral("value"), QStringLiteral("内容取值范围检测"), QStringLiteral("内容取值范围检测正确")},
        {QStringLiteral("bitlimit"), QStringLiteral("位间约束检测"), QStringLiteral("位间约束检测正确")},
        {QStringLiteral("fieldlimit"), QStringLiteral("字段间必备性约束检测"), QStringLiteral("字段间必备性约束检测正确")},
    };
    return families;
}

QString StoredRuleSwitches() {
    // One character per family is required, because the loop writes to switches[pos] in place.
    QString switches = QStringLiteral("00000");
    const QList<SettingPair> values = GetAllSettings(kAppMy, kSwitchSection);
    for (int pos = 0; pos < RuleFamilies().size(); ++pos) {
        // The scan goes on after a match, so with several entries of one name a single true one
        // switches the family on.
        for (const SettingPair& kv : values) {
            if (kv.first.compare(RuleFamilies()[pos].key, Qt::CaseInsensitive) != 0) continue;
            if (SettingReadsTrue(kv.second)) switches[pos] = QLatin1Char('1');
        }
    }
    return switches;
}

void SaveRuleSwitches(const QString& switches) {
    for (int pos = 0; pos < RuleFamilies().size(); ++pos) {
        // Positions past the end of a short string are stored as off.
        const bool on = pos < switches.size() && switches[pos] == QLatin1Char('1');
        SaveSetting(kAppMy, kSwitchSection, RuleFamilies()[pos].key,
                    on ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

RuleCheckRun& LastRuleCheck() {
    static RuleCheckRun run;
    return run;
}

// Assigning a new object also puts the limit and the language flag back to their defaults.
// References from LastRuleCheck() stay valid and now show the new run.
void ResetRuleCheck(const QString& marctype) { LastRuleCheck() = RuleCheckRun(marctype); }

int CheckMarc(const colfield& record, const QString& marctype, int readflag, const QString& checkstr) {
    const QString switches = readflag == -1 ? StoredRuleSwitches() : checkstr;
    ResetRuleCheck(marctype);
    RuleCheckRun& run = LastRuleCheck();
    // Must keep the order of RuleFamilies().
    static const RuleFamily families[] = {CheckMandatory, CheckFieldRules, CheckPositionValues,
                                          CheckConditionalPositions, CheckInterFieldRules};
    const bool cnmarc = marctype.compare(QLatin1String("cnmarc"), Qt::CaseInsensitive) == 0;
    for (int pos = 0; pos < RuleFamilies().size(); ++pos) {
        if (pos >= switches.size() || switches[pos] != QLatin1Char('1')) continue;
        // The position value rules are not written for CNMARC yet.
        if (pos == 2 && cnmarc) {
            MsgBox(QStringLiteral("暂不能检测"));
            continue;
        }
        // Cleared for each family; otherwise one with missing rules would suppress the
        // confirmations of those after it.
        run.family_not_run = false;
        families[pos](run, record);
        // The message list decides, not the family's return value. It is empty before each family
        // because any message ends the run here.
        if (!run.str_errorlist.isEmpty()) {
            MsgBox(run.str_errorlist);
            return 0;
        }
        if (!run.family_not_run) MsgBox(RuleFamilies()[pos].confirmation);
    }
    return -1;
}
