#pragma once
// Rule-tree values for the rule checker's family tests: (section below the
// format, value name, value) rows written into the store the checker reads,
// and one run of a family over a record.
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "validation/rule_check_run.h"

#include <QString>

#include <vector>

struct RuleValue {
    const char* section;  // below "configuration\<format>", e.g. "bitvalue\\0"
    const char* key;
    const char* value;
};
using RuleValues = std::vector<RuleValue>;

inline void WriteRuleValues(const QString& marc, const RuleValues& values) {
    for (const RuleValue& v : values)
        SaveSetting(kAppMy, QStringLiteral("configuration\\") + marc + u'\\' + QString::fromUtf8(v.section),
                    QString::fromUtf8(v.key), QString::fromUtf8(v.value));
}

struct FamilyOutcome {
    bool found = false;  // what the family answered
    QString messages;    // the run's message list
    int counted = 0;     // messages counted (n_errorno - 1)
};

inline FamilyOutcome RunFamily(RuleFamily family, const QString& marc, const colfield& record) {
    RuleCheckRun run(marc);
    FamilyOutcome out;
    out.found = family(run, record);
    out.messages = run.str_errorlist;
    out.counted = run.n_errorno - 1;
    return out;
}
