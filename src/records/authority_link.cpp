/*
 * Tests marks by exact match and feeds the header's template from the rule tree.
 */
#include "records/authority_link.h"

#include "platform/rule_tree.h"

bool IsAuthorityLinkCode(QChar code) { return code == QLatin1Char('=') || code == QLatin1Char('?'); }

bool IsAuthorityLinkMark(QStringView subid) {
    return subid.size() == 2 && subid[0] == QLatin1Char('|') && IsAuthorityLinkCode(subid[1]);
}

bool TakesAuthorityLinkMarks(const QString& marctype, const QString& tag) {
    // The single lambda argument selects the template, not this two-string overload.
    return TakesAuthorityLinkMarks([&](const QString& key) { return GetRuleValue(marctype, tag, key); });
}
