#pragma once
// Rule-tree values for the rule checker's tests: (section below the format,
// value name, value) rows written into the store the checker reads, records
// built as the editor builds them, and one run of a family over a record.
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "validation/rule_check_run.h"

#include <QString>

#include <array>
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

// (tag, indicators, display content) of each field.
using RecordFields = std::vector<std::array<QString, 3>>;

// A record built the way the editor builds one: each field placed in order
// and parsed from its display content.
inline colfield BuildRecord(const QString& marc, const RecordFields& fields) {
    colfield r;
    r.marctype = marc;
    for (const auto& f : fields) r.append(f[0], f[1], f[2], marc, QString());
    return r;
}

// 008 of a book: 0-based 6 type of date "s", 7-10 date 1, 11-14 date 2.
inline const QString kBook008 = QStringLiteral("200101s2001    xxu           000 1 eng d");
