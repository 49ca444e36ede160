#include "editor/editor_profile.h"

RuleTreeKind RuleTreeKindOf(const QString& name) {
    // The trees the program knows; an authority tree's records are ordered
    // as the bibliographic records of the same family.
    if (name == QLatin1String("usmarc")) return {name, name, QLatin1Char('1'), false};
    if (name == QLatin1String("cnmarc")) return {name, name, QLatin1Char('2'), false};
    if (name == QLatin1String("gfusmarc")) return {name, QStringLiteral("usmarc"), QLatin1Char('1'), true};
    if (name == QLatin1String("gfcnmarc")) return {name, QStringLiteral("cnmarc"), QLatin1Char('2'), true};
    return {name, name, QChar(), false};
}

bool SameTagGroup(const QString& ruleTree, const QString& tag, const QString& other) {
    const QChar low = RuleTreeKindOf(ruleTree).blockDigit;
    const QChar first = tag.isEmpty() ? QChar() : tag.at(0);
    const bool block = !low.isNull() && first >= low && first <= QLatin1Char('9');
    if (block) return !other.isEmpty() && other.at(0) == first;
    return other == tag;
}
