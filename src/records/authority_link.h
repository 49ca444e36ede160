#pragma once
// The marks the authority lookup leaves on a heading: a subfield "|=" whose
// data is the control number (001) of the authority record the heading was
// taken from, or an empty "|?" when no authority record was found.  They are
// subfields of the program's own, not of the MARC formats: the rule tree
// defines no rule for them, so the checks pass them over in the fields the
// lookup writes into (those whose rules name them authority-controlled) and
// the preparation for the union catalogue drops them with every other
// subfield the rule tree does not define.
#include <QChar>
#include <QString>
#include <QStringView>

// Whether a subfield code (the letter after the bar) is one of the lookup's
// marks: "=" (a heading taken from an authority record) or "?" (none found).
bool IsAuthorityLinkCode(QChar code);

// The same for a code with its bar, as a subfield's subid holds it ("|=").
bool IsAuthorityLinkMark(QStringView subid);

// Whether the rules of a tag make its fields ones the lookup links: one of
// the rule values guifan_attr (authority-controlled), authority_name or
// authority_title (the authority tags a lookup takes the heading from) is
// not empty.  `ruleValue` reads one value of the tag's field rule.
template <class RuleValueOf>
bool TakesAuthorityLinkMarks(RuleValueOf&& ruleValue) {
    for (const char* key : {"guifan_attr", "authority_name", "authority_title"})
        if (!ruleValue(QString::fromLatin1(key)).isEmpty()) return true;
    return false;
}

// The same, read from the rule tree of the settings for `marctype`.
bool TakesAuthorityLinkMarks(const QString& marctype, const QString& tag);
