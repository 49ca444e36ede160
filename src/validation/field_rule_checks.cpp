/*
 * Walks a record twice against the rule tree held by the run, once for what must be there and once
 * for whether each field obeys its tag's rules. The run supplies the rules, collects the messages
 * and counts them in `n_errorno`, which both passes read at the start and again at the end to tell
 * whether they added anything. The message limit is asked about before each message is added, and
 * a reached limit ends the pass at once. The second pass narrows step by step, from tag to
 * indicators, length and necessary codes and then to single subfields, and a field that fails an
 * early step may skip the later ones.
 */
#include "validation/field_rule_checks.h"

#include "platform/like_pattern.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"
#include "records/authority_link.h"
#include "records/record_model.h"
#include "validation/rule_check_run.h"

#include <QSet>

namespace {

// Only U+0020 counts as blank, so a tab or a full-width space is content; an empty string is
// blank.
bool IsBlankText(const QString& s) {
    for (QChar c : s)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

// A fixed length: digits only and above 0; anything else is no fixed length.
int FixedLength(const QString& value) {
    if (value.isEmpty()) return 0;
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    bool ok = false;
    // `toInt` fails on a digit string too large for an int, which then counts as no fixed length;
    // "007" gives 7 and "0" gives 0.
    const int n = value.toInt(&ok);
    return ok ? n : 0;
}

// The subfields of a field in order: none for a control field.  With
// `withPlaceholder` false the empty placeholder a data field keeps when it has
// no subfield is left out (the presence tests look for codes, which it has
// none of); the per-subfield checks count it, so a data field holding nothing
// else is reported for its code.
QList<const subfield*> FieldSubfields(const field& f, bool withPlaceholder) {
    // The list borrows pointers into the field, so it must not outlive the field or a change to
    // its subfields.
    QList<const subfield*> out;
    if (!f.subfields) return out;
    for (int i = 1; i <= f.subfields->count(); ++i) {
        const subfield& s = f.subfields->Item(i);
        if (!withPlaceholder && s.subid.isEmpty() && s.subcontent.isEmpty()) continue;
        out << &s;
    }
    return out;
}

// A value list item of the form "x(...)" never matches.
bool IsParenthesised(const QString& item) {
    if (!item.endsWith(QLatin1Char(')'))) return false;
    const qsizetype open = item.indexOf(QLatin1Char('('));
    return open >= 0 && open < item.size() - 1;
}

}  // namespace

// Items are not trimmed, so a blank after a comma joins the character set: "a, b" tests "[a]" and
// then "[ b]", which also accepts a blank.
int MatchValueList(const QString& list, const QString& value) {
    const QStringList items = list.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (IsParenthesised(item)) continue;
        if (Like(value, QLatin1Char('[') + item + QLatin1Char(']'))) return 1;
    }
    return 4;
}

// The empty rule and "UN" have to be tested before the list, since "UN" read as a list item would
// become "[UN]" and accept the letter U or N.
int CheckIndicatorValue(const QString& rule, const QString& c) {
    if (rule.isEmpty()) return c.isEmpty() ? 1 : 2;
    if (rule == QLatin1String("UN")) return c == QLatin1String(" ") ? 1 : 3;
    return MatchValueList(rule, c);
}

// `fieldindex` picks the field and `tag` only goes into the message, so each repetition of a tag
// is judged by its own subfields. For the list "a,b" a field holding only "|a" gets one message,
// for "b".
bool CheckNecessarySubfields(RuleCheckRun& run, const colfield& record, const QString& tag, const QString& list,
                             int fieldindex) {
    const QList<const subfield*> subs = FieldSubfields(record.Item(fieldindex), false);
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString code = QLatin1Char('|') + item;
        bool present = false;
        for (const subfield* s : subs)
            if (s->subid == code) present = true;
        if (present) continue;
        if (run.LimitReached()) return false;
        run.AddRuleError(8, tag, 0, item);
    }
    return true;
}

bool CheckMandatory(RuleCheckRun& run, const colfield& record) {
    // Without the member section there is nothing to compare with, so `family_not_run` is what
    // tells this false from a pass that found nothing.
    if (!run.SectionExists(QStringLiteral("member"))) {
        MsgBox(QStringLiteral("注册表出错"));
        run.family_not_run = true;
        return false;
    }
    const int before = run.n_errorno;
    for (const QString& tag : run.MandatoryFields()) {
        bool present = false;
        // The first field with the tag decides, because the loop stops there whether or not its
        // content is blank.
        for (int i = 1; i <= record.count(); ++i) {
            const field& f = record.Item(i);
            if (f.id != tag) continue;
            present = !IsBlankText(f.content);
            break;
        }
        if (present) continue;
        if (run.LimitReached()) return true;
        run.AddRuleError(1, tag);
    }
    // Only fields the record has are visited here, so an absent tag yields no messages about its
    // subfields.
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        // Each mandatory subfield member as (member key, display code).
        const QList<QPair<QString, QString>> members = run.MandatorySubfields(f.id);
        if (members.isEmpty()) continue;
        const QList<const subfield*> subs = FieldSubfields(f, false);
        for (const auto& member : members) {
            const QString& code = member.second;
            bool present = false;
            // One non-blank occurrence is enough; other occurrences of the same code may be blank.
            for (const subfield* s : subs)
                if (s->subid == code && !IsBlankText(s->subcontent)) present = true;
            if (present) continue;
            if (run.LimitReached()) return true;
            run.AddRuleError(1, f.id + code);
        }
    }
    return run.n_errorno != before;
}

bool CheckFieldRules(RuleCheckRun& run, const colfield& record) {
    const int before = run.n_errorno;
    // Ends the family (false) when the limit is reached, else reports.
    auto report = [&run](int kind, const QString& tag, int n = 0, const QString& s1 = {}, const QString& s2 = {},
                         const QString& s3 = {}) {
        if (run.LimitReached()) return false;
        run.AddRuleError(kind, tag, n, s1, s2, s3);
        return true;
    };
    QSet<QString> seenTags;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        const QString& tag = f.id;
        // Looked up before the insert, otherwise the first field of a tag would count as its own
        // repetition.
        const bool repeated = seenTags.contains(tag);
        seenTags.insert(tag);
        // A non-const reference, because the indicator results found below are stored in the tag's
        // rules for later fields.
        RuleCheckRun::TagRules& rules = run.RulesOfTag(tag);
        if (rules.field.isEmpty()) {
            if (!report(2, tag)) return true;
            continue;
        }
        if (repeated && rules.repeat == QLatin1String("NR")) {
            if (!report(7, tag)) return true;
            continue;
        }
        const QString& r1 = rules.indicator1;
        const QString& r2 = rules.indicator2;
        const int L = int(f.indicator.size());
        // A wrong indicator length gives one message of kind 12 in place of the tests by
        // character. With one rule empty, a single indicator still goes to those tests.
        if (L > 2 || (!r1.isEmpty() && !r2.isEmpty() && L < 2)) {
            if (!report(12, tag, 0, f.indicator)) return true;
        } else {
            for (int p = 1; p <= 2; ++p) {
                const QString& rule = p == 1 ? r1 : r2;
                // The result for a character is the same every time: found
                // once per tag, position and character (below U+0100).
                const qsizetype at = p - 1;
                // Slot 256 stands for a missing character, so each position's table needs 257
                // entries. Characters from U+0100 up get slot -1 and are worked out each time.
                const int unit = at < f.indicator.size() ? f.indicator[at].unicode() : 256;
                const int slot = at < f.indicator.size() && unit >= 256 ? -1 : unit;
                qint8* known = slot >= 0 ? &rules.indicatorResults[size_t(at)][size_t(slot)] : nullptr;
                // Zero can mean "not yet known" because CheckIndicatorValue returns only 1 to 4.
                int result = known ? *known : 0;
                if (result == 0) {
                    result = CheckIndicatorValue(rule, f.indicator.mid(at, 1));
                    if (known) *known = qint8(result);
                }
                // Results 2, 3 and 4 become message kinds 3, 4 and 5.
                if (result != 1 && !report(result + 1, tag, p, f.indicator.mid(at, 1), rule)) return true;
            }
        }
        const int fixed = FixedLength(rules.length);
        // The flag passed with kind 6 is 1 for content that is too long and 0 for content that is
        // too short; kind 15 below uses the same flag.
        if (fixed > 0 && f.content.size() != fixed) {
            if (!report(6, tag, f.content.size() > fixed ? 1 : 0, QString::number(fixed))) return true;
        }
        const QString& subnecessary = rules.subnecessary;
        // A list wholly in parentheses is not enforced: "a,b" is checked, "(a,b)" is skipped.
        if (!subnecessary.isEmpty() &&
            !(subnecessary.startsWith(QLatin1Char('(')) && subnecessary.endsWith(QLatin1Char(')')))) {
            if (!CheckNecessarySubfields(run, record, tag, subnecessary, i)) return true;
        }
        // Two empty indicator rules mean a tag without indicators, and its subfields are not
        // checked. The necessary codes were tested above, before this exit.
        if (r1.isEmpty() && r2.isEmpty()) {
            if (!f.indicator.isEmpty() && !report(9, tag)) return true;
            continue;
        }
        if (f.indicator.isEmpty()) {
            if (!report(10, tag)) return true;
            continue;
        }
        const QList<const subfield*> subs = FieldSubfields(f, true);
        // Marks later subfields already dealt with at the first occurrence of their code, so that
        // they are not reported again when `v` reaches them.
        QList<bool> marked(subs.size(), false);
        // Measures subfield number v against the fixed length of its code.
        auto measure = [&](int v, const QString& code, int limit) {
            const qsizetype len = subs[v - 1]->subcontent.size();
            if (limit <= 0 || len == limit) return true;
            return report(15, tag, len > limit ? 1 : 0, QString::number(v), code, QString::number(limit));
        };
        for (int v = 1; v <= subs.size(); ++v) {
            if (marked[v - 1]) continue;
            const QString code = subs[v - 1]->subid;
            // The authority lookup's marks on a heading are no subfields of
            // the format and have no rules to be checked against.
            if (rules.linkMarks && IsAuthorityLinkMark(code)) continue;
            // A code is the bar and one character; the empty placeholder fails here and gets kind
            // 11.
            if (code.size() != 2) {
                if (!report(11, tag, v, code)) return true;
                continue;
            }
            const RuleCheckRun::SubfieldRules& codeRules = rules.Subfield(run, tag, code);
            // Unknown codes are not marked, so every occurrence is reported under its own number.
            if (!codeRules.known) {
                if (!report(14, tag, v, code)) return true;
                continue;
            }
            const bool nonRepeatable = codeRules.nonRepeatable;
            const int limit = FixedLength(codeRules.length);
            // For subfields a, b, a with "|a" not repeatable, number 3 is marked, kind 13 is
            // reported once for number 1, and only number 1 is measured. Were "|a" repeatable,
            // numbers 1 and 3 would both be measured.
            if (nonRepeatable) {
                bool again = false;
                for (int w = v + 1; w <= subs.size(); ++w) {
                    if (subs[w - 1]->subid != code) continue;
                    marked[w - 1] = true;
                    again = true;
                }
                if (again && !report(13, tag, v, code)) return true;
                if (!measure(v, code, limit)) return true;
            } else {
                for (int w = v; w <= subs.size(); ++w) {
                    if (subs[w - 1]->subid != code) continue;
                    if (!measure(w, code, limit)) return true;
                    marked[w - 1] = true;
                }
            }
        }
    }
    return run.n_errorno != before;
}
