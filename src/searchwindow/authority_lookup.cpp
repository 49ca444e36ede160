/*
 * Turns an authority record into list texts and carries the cataloguer's choice back into the
 * heading held by the editor. Free functions do the record work: the tag groups read from the
 * settings drive the row texts, and other helpers build an accepted or an unmatched heading field.
 * AuthorityLookup wraps them in a session around the editor's one-field record, changing that
 * record first and then calling ModifyNode to write it back. A pending flag ties the steps
 * together: accepting or giving up clears it, and End marks the heading unmatched only while it is
 * still set.
 */
#include "searchwindow/authority_lookup.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/field_lookup.h"

#include <algorithm>

namespace {

// Rule set name of the authority format: "usmarc" gives "gfusmarc", the same prefix the member
// list's settings path uses.
QString AuthorityRules(const QString& marctype) { return QStringLiteral("gf") + marctype; }

QString FirstSubfieldA(const colfield& record, const QString& tag, const QString& marctype, int occurrence) {
    return GetFieldValue(record, QStringLiteral("find"), tag, marctype, occurrence, QStringLiteral("|a"), 1,
                         QStringLiteral("nothing"));
}

}  // namespace

AuthorityTagGroups ReadAuthorityTagGroups(const QString& marctype) {
    AuthorityTagGroups g;
    const auto members = GetAllSettings(AppState().str_appname,
                                        QStringLiteral("configuration\\gf") + marctype + QStringLiteral("\\member"));
    g.found = !members.isEmpty();
    const bool us = marctype == QLatin1String("usmarc");
    for (const auto& kv : members) {
        const QString& tag = kv.first;
        // The trimmed number serves only for the range tests; the tag is kept as stored. A key
        // that is not a number is skipped.
        bool numeric = false;
        const int t = tag.trimmed().toInt(&numeric);
        if (!numeric) continue;
        // Heading ranges depend on the format: 245 is dropped for "usmarc" but is a heading tag
        // for other types, while 150 is the reverse.
        if (us && t >= 100 && t < 200) g.col_tags1xx << tag;
        else if (!us && t >= 200 && t < 300) g.col_tags2xx << tag;
        else if (t >= 400 && t < 500) g.col_tags4xx << tag;
        else if (t >= 500 && t < 600) g.col_tags5xx << tag;
    }
    return g;
}

// Without a first $a it returns before touching the caption, so the caller's value stays. Later
// gaps are skipped: "A", nothing, "C" gives "A,C".
QString GetAuthorityReferences(const colfield& record, const QString& tag, const QString& marctype,
                               QString* caption) {
    const QString a = FirstSubfieldA(record, tag, marctype, 1);
    if (a.isEmpty()) return {};
    QString text = a;
    for (int occurrence = 2; occurrence <= 3; ++occurrence) {
        const QString more = FirstSubfieldA(record, tag, marctype, occurrence);
        if (!more.isEmpty()) text += QLatin1Char(',') + more;
    }
    if (caption) *caption = GetRuleValue(AuthorityRules(marctype), tag, QStringLiteral("caption"), QStringLiteral("|a"));
    return text;
}

AuthorityRowTexts BuildAuthorityRowText(const colfield& record, const QString& marctype,
                                        const AuthorityTagGroups& groups) {
    AuthorityRowTexts r;
    for (const QString& tag : groups.headings(marctype)) {
        const int at = LocateFieldIndex(record, tag, marctype, 1, QStringLiteral("find"));
        if (at < 1) continue;
        const QString heading = record.Item(at).contentrefresh();
        // A field with no display content does not end the search, so the caption comes from the
        // same tag as the heading text.
        if (heading.isEmpty()) continue;
        r.heading = heading;
        r.headingCaption = GetRuleValue(AuthorityRules(marctype), tag, QStringLiteral("caption"));
        break;
    }
    // Tags are tried in order and the first with text wins; texts of different tags are not
    // combined.
    for (const QString& tag : groups.col_tags4xx) {
        r.seeFrom = GetAuthorityReferences(record, tag, marctype, &r.seeFromCaption);
        if (!r.seeFrom.isEmpty()) break;
    }
    for (const QString& tag : groups.col_tags5xx) {
        r.seeAlso = GetAuthorityReferences(record, tag, marctype, &r.seeAlsoCaption);
        if (!r.seeAlso.isEmpty()) break;
    }
    return r;
}

colfield AcceptedHeading(const field& heading, const QString& headingMarc, const colfield& authority,
                         const QString& authorityMarc, const QString& tags, AcceptOutcome* outcome) {
    int at = 0;
    // The order of the rule decides: with "100,110" and a record holding only 110, the first pass
    // finds nothing and the second stops at 110.
    for (const QString& tag : tags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        at = LocateFieldIndex(authority, tag.trimmed(), authorityMarc, 1, QStringLiteral("find"));
        if (at > 0) break;
    }
    if (at < 1) {
        if (outcome) *outcome = AcceptOutcome::NoAuthorityField;
        return {};
    }
    const QString id = GetFieldValue(authority, QStringLiteral("find"), QStringLiteral("001"), authorityMarc, 1,
                                     QStringLiteral("nothing"), -1, QStringLiteral("nothing"))
                           .trimmed();
    // The value was trimmed, so a 001 of blanks counts as missing and no link is made.
    if (id.isEmpty()) {
        if (outcome) *outcome = AcceptOutcome::No001;
        return {};
    }
    colfield out;
    out.marctype = headingMarc;
    // The content carries its subfield codes inline: "|aSmith" with control number "123" becomes
    // "|aSmith|=123".
    out.append(heading.id, heading.indicator, authority.Item(at).contentrefresh() + QStringLiteral("|=") + id,
               headingMarc, QStringLiteral("nothing"));
    if (outcome) *outcome = AcceptOutcome::Accepted;
    return out;
}

// Changes at most one subfield, and a second call appends nothing more, because the "|?" left by
// the first is found again.
void MarkUnmatched(field& heading) {
    if (!heading.subfields) heading.subfields.emplace();
    colsubfield& subs = *heading.subfields;
    auto first = [&subs](const QString& code) {
        for (int i = 1; i <= subs.count(); ++i)
            if (subs.Item(i).subid == code) return i;
        return 0;
    };
    if (const int link = first(QStringLiteral("|=")); link > 0) {
        subs.Item(link).subid = QStringLiteral("|?");
        subs.Item(link).subcontent.clear();
    } else if (const int mark = first(QStringLiteral("|?")); mark > 0) {
        subs.Item(mark).subcontent.clear();
    } else {
        subs.append(QStringLiteral("|?"), QString());
    }
    // The stored content must follow the subfields, or it would still show the old link.
    heading.content = heading.contentrefresh();
}

// ---- the lookup

AuthorityLookup::AuthorityLookup(std::unique_ptr<LookupEditor> editor, const QString& winstate_,
                                 const QString& marctype_)
    : winstate(winstate_), marctype(marctype_), m_editor(std::move(editor)) {}

// Does not call End, so the owner must do so first for a disabled editor to be enabled again.
AuthorityLookup::~AuthorityLookup() = default;

bool AuthorityLookup::EditorHoldsHeading() const {
    const colfield* t = m_editor ? m_editor->aatempfield() : nullptr;
    return t && t->count() > 0;
}

void AuthorityLookup::Begin() {
    if (EditorHoldsHeading()) m_editor->SetEnabled(false);
}

AcceptOutcome AuthorityLookup::AcceptAuthorityHeading(const colfield* shown) {
    if (!EditorHoldsHeading()) return AcceptOutcome::NothingPending;
    colfield& t = *m_editor->aatempfield();
    const field heading = t.Item(1);
    const QString rule = GetRuleValue(marctype, heading.id,
                                      winstate == QLatin1String("gf_default2") ? QStringLiteral("authority_title")
                                                                               : QStringLiteral("authority_name"));
    // Tested before the record, so a missing rule is reported even when no record is shown.
    if (rule.isEmpty()) {
        ShowConfigError(5);
        return AcceptOutcome::NoRule;
    }
    if (!shown) {
        ShowConfigError(4);
        return AcceptOutcome::NoRecord;
    }
    AcceptOutcome outcome = AcceptOutcome::Accepted;
    // The heading keeps its own record's format, with the lookup's type as fallback; the authority
    // record is read under the lookup's type.
    colfield accepted = AcceptedHeading(heading, t.marctype.isEmpty() ? marctype : t.marctype, *shown, marctype,
                                        rule, &outcome);
    if (outcome == AcceptOutcome::NoAuthorityField) {
        ShowConfigError(4);
        return outcome;
    }
    if (outcome == AcceptOutcome::No001) {
        MsgBox(QStringLiteral("所选规范记录没有001字段，不能建立连接。"), vbOKOnly, ProductTitle());
        return outcome;
    }
    // The new heading must be in place before ModifyNode, which writes it out and empties the
    // record. Clearing the flag keeps End from marking the accepted heading.
    t = std::move(accepted);
    m_pending = false;
    m_editor->ModifyNode();
    return AcceptOutcome::Accepted;
}

// Leaves the pending flag alone; GiveUp and End clear it themselves.
void AuthorityLookup::MarkHeadingUnmatched() {
    if (!EditorHoldsHeading()) return;
    colfield& t = *m_editor->aatempfield();
    MarkUnmatched(t.Item(1));
    m_editor->ModifyNode();
}

void AuthorityLookup::GiveUp() {
    MarkHeadingUnmatched();
    m_pending = false;
}

// After an accepted or abandoned lookup this only enables the editor. The ended flag is set first,
// so a repeated call does nothing.
void AuthorityLookup::End() {
    if (m_ended) return;
    m_ended = true;
    if (m_pending) MarkHeadingUnmatched();
    m_pending = false;
    if (m_editor) m_editor->SetEnabled(true);
}
