/*
 * Enforces rules of the form "a record that holds this must also hold that". CheckInterFieldRules
 * reads each rule from the run's settings, resolves the trigger and then each required reference
 * through FindFieldReference, and turns every absence into a message on the run. A trigger that is
 * absent skips its rule, so the required references are read only when they matter.
 */
#include "validation/interfield_rules.h"

#include "records/record_model.h"
#include "validation/rule_check_run.h"

FieldReference FindFieldReference(const colfield& record, const QString& reference) {
    FieldReference ref;
    // Everything after the first blank, further blanks included, becomes the code and is compared
    // exactly: "245 |h" gives tag "245" and code "|h".
    const qsizetype blank = reference.indexOf(u' ');
    ref.tag = blank < 0 ? reference : reference.left(blank);
    if (blank >= 0) ref.code = reference.mid(blank + 1);
    if (ref.tag.isEmpty()) return ref;
    // The first field with exactly the tag, in record order (a scan: equal
    // tags need not stand together, and a record's order is not relied on).
    const field* first = nullptr;
    for (int i = 1; i <= record.count() && !first; ++i)
        if (record.Item(i).id == ref.tag) first = &record.Item(i);
    if (!first) return ref;
    if (blank < 0) {
        ref.present = true;
    } else if (first->subfields) {
        for (int i = 1; i <= first->subfields->count() && !ref.present; ++i)
            ref.present = first->subfields->Item(i).subid == ref.code;
    }
    return ref;
}

bool CheckInterFieldRules(RuleCheckRun& run, const colfield& record) {
    const QString base = QStringLiteral("corresp");
    const int rules = ReadRuleCount(run.SectionValue(base, QStringLiteral("total")));
    bool found = false;
    // Rule sections count from 0 ("corresp\0"), but their "corval" entries count from 1.
    for (int r = 0; r < rules; ++r) {
        const QString section = base + u'\\' + QString::number(r);
        const int required = ReadRuleCount(run.SectionValue(section, QStringLiteral("total")));
        if (required <= 0) continue;
        const FieldReference trigger = FindFieldReference(record, run.SectionValue(section, QStringLiteral("value")));
        if (!trigger.present) continue;
        for (int k = 1; k <= required; ++k) {
            const QString text = run.SectionValue(section, QStringLiteral("corval") + QString::number(k));
            if (text.isEmpty()) continue;
            const FieldReference need = FindFieldReference(record, text);
            if (need.present) continue;
            // Set before the limit test, because a family cut off at the limit must still answer
            // true.
            found = true;
            if (run.LimitReached()) return true;
            if (trigger.code.isEmpty()) {
                if (need.code.isEmpty())
                    run.AddRuleError(24, trigger.tag, 0, need.tag);
                else
                    run.AddRuleError(25, trigger.tag, 0, need.tag, need.code);
            } else {
                // Trigger "100 |a" needing "200" gives kind 26; needing "200 |b" gives kind 27.
                if (need.code.isEmpty())
                    run.AddRuleError(26, trigger.tag, 0, trigger.code, need.tag);
                else
                    run.AddRuleError(27, trigger.tag, 0, trigger.code, need.tag, need.code);
            }
        }
    }
    return found;
}
