#include "validation/position_rules.h"

#include "platform/like_pattern.h"
#include "records/record_model.h"
#include "validation/field_rule_checks.h"
#include "validation/rule_check_run.h"

#include <QList>

#include <functional>

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length of one unit: 1 when the value is empty, 0 (no usable unit) when
// it holds anything but digits, else its number.
int ReadUnitLength(const QString& text) {
    if (text.isEmpty()) return 1;
    const int n = ReadRuleCount(text);
    return n < 0 ? 0 : n;
}

QString Num(int n) { return QString::number(n); }

// The 1-based places of the record's fields whose tag equals `tag` exactly,
// in record order.  Equal tags need not stand together (a USMARC record is
// ordered only by the first digit of its data field tags), so every field of
// the tag is taken, not only the first run of them.
QList<int> FieldsWithTag(const colfield& record, const QString& tag) {
    QList<int> out;
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) out << i;
    return out;
}

bool IsDataField(const field& f) { return !f.indicator.isEmpty() && f.subfields.has_value(); }

// A stretch of a text by 1-based start and length; short or empty where the
// text ends first.
QString Stretch(const QString& text, int start, int length) {
    if (start - 1 >= text.size()) return {};
    return text.mid(start - 1, length);
}

// One failing unit: what a message needs besides the rule's own texts.
struct Unit {
    int start = 0;
    int length = 0;
};

// Cuts `range` of `text` into units of `unit` characters and calls report()
// for every unit whose stretch is not allowed by `values`.  report() returns
// false to end the family (the message limit).  Units past the end of the
// text are all empty and fare alike: once one of them passes, the rest do.
bool ForEachFailingUnit(const QString& text, PositionRange range, int unit, const QString& values,
                        const std::function<bool(Unit)>& report) {
    for (int offset = 0; offset < range.length; offset += unit) {
        const int start = range.start + offset;
        const QString stretch = Stretch(text, start, unit);
        if (MatchValueList(values, stretch) != 4) {
            if (stretch.isEmpty()) break;
            continue;
        }
        if (!report({start, unit})) return false;
    }
    return true;
}

// Family-wide state: the run, whether the family has found anything.
struct Family {
    RuleCheckRun& run;
    bool found = false;

    // Adds a message unless the limit is reached; false ends the family.
    template <class... A>
    bool Add(int kind, const QString& tag, int n, const A&... texts) {
        found = true;
        if (run.LimitReached()) return false;
        run.AddRuleError(kind, tag, n, texts...);
        return true;
    }
};

// Where a unit stands, counted as the position editor and its position
// tables count: from 0, within the data of the subfield the unit lies in.
// The rules themselves count 1-based in the text they examine, which for a
// data field is its display content with every subfield's bar and code.
struct Place {
    int position = 0;  // 0-based
    int subfield = 0;  // the subfield's 1-based place among its field's subfields; 0 when none is named
    QString code;      // that subfield's code with its bar; empty when none is named
};

// A 1-based start in a field's content.  In a data field it becomes the
// place in the data of the subfield it falls in, that subfield named; a start
// past the end of the content counts on from the last subfield's data.  A
// control field's content is its data.  A start on a subfield's bar or code
// (no place in any data), or in a content that is not its subfields', stays
// a 0-based place in the content.
Place PlaceInContent(const field& f, int start) {
    const int at = start - 1;
    if (!IsDataField(f) || f.subfields->count() == 0 || f.content != f.contentrefresh()) return {at, 0, QString()};
    const colsubfield& subs = *f.subfields;
    int offset = 0;
    for (int i = 1; i <= subs.count(); ++i) {
        const subfield& s = subs.Item(i);
        const int dataStart = offset + int(s.subid.size());
        const int dataEnd = dataStart + int(s.subcontent.size());
        if (at < dataStart) return {at, 0, QString()};
        if ((at < dataEnd || i == subs.count()) && !s.subid.isEmpty()) return {at - dataStart, i, s.subid};
        offset = dataEnd;
    }
    return {at, 0, QString()};
}

// ---- Position value rules.

// The texts a sub-rule examines in one field: the content, or the data of
// every subfield whose code letter the pattern chooses ("c," or ",c"
// matches), with the subfield's place (0 for the content).
QList<QPair<QString, int>> ChosenTexts(const field& f, const QString& pattern) {
    QList<QPair<QString, int>> texts;
    if (pattern.isEmpty()) {
        texts.append({f.content, 0});
        return texts;
    }
    if (!IsDataField(f)) return texts;
    const LikePattern like(pattern);
    for (int i = 1; i <= f.subfields->count(); ++i) {
        const subfield& s = f.subfields->Item(i);
        if (s.subid.size() < 2) continue;
        const QChar c = s.subid[1];
        if (like.matches(QString(c) + u',') || like.matches(u',' + QString(c))) texts.append({s.subcontent, i});
    }
    return texts;
}

// One sub-rule of a position value rule over one field; false ends the family.
bool RunValueSubRule(Family& fam, const QString& tag, const field& f, const QString& section) {
    RuleCheckRun& run = fam.run;
    const QString pattern = run.SectionValue(section, QStringLiteral("subfield"));
    const int tests = ReadRuleCount(run.SectionValue(section, QStringLiteral("total")));
    if (tests < 0) return true;
    for (const auto& chosen : ChosenTexts(f, pattern)) {
        const QString& text = chosen.first;
        const int place = chosen.second;
        for (int k = 1; k <= tests; ++k) {
            const QString values = run.SectionValue(section, QStringLiteral("value") + Num(k));
            const int unit = ReadUnitLength(run.SectionValue(section, QStringLiteral("unitlen") + Num(k)));
            const PositionRange range = ParseRange(run.SectionValue(section, QStringLiteral("position") + Num(k)));
            if (values.isEmpty() || unit <= 0 || !range.usable() || range.length % unit != 0) continue;
            const bool goOn = ForEachFailingUnit(text, range, unit, values, [&](Unit u) {
                if (!pattern.isEmpty())
                    return fam.Add(17, tag, place, pattern, Num(u.start - 1), Num(u.length), values);
                const Place at = PlaceInContent(f, u.start);
                if (at.code.isEmpty()) return fam.Add(16, tag, at.position, Num(u.length), values);
                return fam.Add(17, tag, at.subfield, at.code, Num(at.position), Num(u.length), values);
            });
            if (!goOn) return false;
        }
    }
    return true;
}

// ---- Conditional position rules.

struct Condition {
    QString value;                 // the stretch at the condition range
    QString text;                  // the text it stands in (the targets of an "in" rule)
    const field* owner = nullptr;  // the field whose content the text is; none for a subfield's data
};

QList<Condition> CollectConditions(const field& f, const QString& code, PositionRange range) {
    QList<Condition> out;
    if (code.isEmpty()) {
        const QString v = Stretch(f.content, range.start, range.length);
        if (!v.isEmpty()) out.append({v, f.content, &f});
        return out;
    }
    if (!IsDataField(f)) return out;
    const QString subid = u'|' + code;
    for (int i = 1; i <= f.subfields->count(); ++i) {
        const subfield& s = f.subfields->Item(i);
        if (s.subid != subid) continue;
        const QString v = Stretch(s.subcontent, range.start, range.length);
        if (!v.isEmpty()) out.append({v, s.subcontent, nullptr});
    }
    return out;
}

// Whether a sub-rule's `value` names the condition value: one of its
// comma-separated items equals it, compared as text.
bool ValueNames(const QString& value, const QString& condition) {
    for (QStringView item : QStringView(value).split(u','))
        if (item == condition) return true;
    return false;
}

// The target of a "cross" test: "tag-code-range" with the code possibly
// empty.
struct CrossTarget {
    QString tag;
    QString code;
    QString range;
    bool valid = false;
};

CrossTarget ParseCrossTarget(const QString& identy) {
    CrossTarget t;
    const qsizetype first = identy.indexOf(u'-');
    if (first < 0) return t;
    const qsizetype second = identy.indexOf(u'-', first + 1);
    if (second < 0) return t;
    t.tag = identy.left(first);
    t.code = identy.mid(first + 1, second - first - 1);
    t.range = identy.mid(second + 1);
    bool digitDashDigit = false;
    for (qsizetype i = 0; i + 2 < t.range.size() && !digitDashDigit; ++i)
        digitDashDigit = IsAsciiDigit(t.range[i]) && t.range[i + 1] == u'-' && IsAsciiDigit(t.range[i + 2]);
    t.valid = !t.tag.isEmpty() && digitDashDigit;
    return t;
}

// A text a test examines, with the field whose content it is (none for a
// subfield's data).
struct TargetText {
    QString text;
    const field* owner = nullptr;
};

// The texts a "cross" test examines: the content of every field with the
// target tag, or -- with a code -- the data of every subfield with that code
// in those fields; none when the first field with the tag lacks the code.
QList<TargetText> CrossTexts(const colfield& record, const CrossTarget& target) {
    QList<TargetText> texts;
    const QList<int> fields = FieldsWithTag(record, target.tag);
    if (target.code.isEmpty()) {
        for (int i : fields) texts.append({record.Item(i).content, &record.Item(i)});
        return texts;
    }
    for (int i : fields) {
        const field& f = record.Item(i);
        if (f.subfields) {
            for (int s = 1; s <= f.subfields->count(); ++s)
                if (f.subfields->Item(s).subid == target.code)
                    texts.append({f.subfields->Item(s).subcontent, nullptr});
        }
        if (i == fields.first() && texts.isEmpty()) break;  // the first field with the tag decides
    }
    return texts;
}

struct ConditionalRule {
    QString section;
    QString tag;
    bool cross = false;
    QString code;  // condition subfield code without its bar, or empty
    PositionRange range;
};

// The message of a failing unit of a conditional rule, its places counted
// as the position editor counts them.  The condition stands at `cond`, the
// unit at `unit` in field `targetTag`.  The condition and the unit in one
// text (the same subfield, or one field without subfields) give kind 18 or
// 19; otherwise the message names the unit's field and, where they have one,
// both subfields (kinds 20 to 23) -- also for an "in" rule over a data field's
// content whose unit lies in another subfield than its condition.
bool AddConditionalMessage(Family& fam, const QString& tag, int fieldIndex, bool sameText, const Place& cond,
                           const QString& condLen, const QString& condition, const QString& targetTag,
                           const Place& unit, const QString& unitLen, const QString& values) {
    const QString cs = Num(cond.position), us = Num(unit.position);
    if (sameText) {
        if (cond.code.isEmpty()) return fam.Add(18, tag, cond.position, condLen, condition, us, unitLen, values);
        return fam.Add(19, tag, cond.position, condLen, cond.code, condition, us, unitLen, values);
    }
    if (cond.code.isEmpty()) {
        if (unit.code.isEmpty())
            return fam.Add(20, tag, fieldIndex, cs, condLen, condition, targetTag, us, unitLen, values);
        return fam.Add(21, tag, fieldIndex, cs, condLen, condition, targetTag, unit.code, us, unitLen, values);
    }
    if (unit.code.isEmpty())
        return fam.Add(22, tag, fieldIndex, cond.code, cs, condLen, condition, targetTag, us, unitLen, values);
    return fam.Add(23, tag, fieldIndex, cond.code, cs, condLen, condition, targetTag, unit.code, us, unitLen,
                   values);
}

// The tests of one applying sub-rule for one condition; false ends the
// family.
bool RunConditionalTests(Family& fam, const colfield& record, const ConditionalRule& rule, int fieldIndex,
                         const QList<Condition>& conditions, const Condition& condition, const QString& section,
                         int tests) {
    RuleCheckRun& run = fam.run;
    const QString condCode = rule.code.isEmpty() ? QString() : u'|' + rule.code;
    const QString condLen = Num(rule.range.length);
    const Place condAt = condition.owner ? PlaceInContent(*condition.owner, rule.range.start)
                                         : Place{rule.range.start - 1, 0, condCode};
    for (int k = 1; k <= tests; ++k) {
        const QString identy = run.SectionValue(section, QStringLiteral("identy") + Num(k));
        const QString values = run.SectionValue(section, QStringLiteral("identyvalue") + Num(k));
        const int unit = ReadUnitLength(run.SectionValue(section, QStringLiteral("unitlen") + Num(k)));
        if (values.isEmpty() || unit <= 0) continue;
        QList<TargetText> targets;
        CrossTarget target;
        QString rangeText = identy;
        if (rule.cross) {
            target = ParseCrossTarget(identy);
            if (!target.valid) continue;
            targets = CrossTexts(record, target);
            rangeText = target.range;
        } else {
            for (const Condition& c : conditions) targets.append({c.text, c.owner});
        }
        const PositionRange range = ParseRange(rangeText);
        if (targets.isEmpty() || !range.usable() || range.length % unit != 0) continue;
        for (const TargetText& text : targets) {
            const bool goOn = ForEachFailingUnit(text.text, range, unit, values, [&](Unit u) {
                const QString ul = Num(u.length);
                const Place unitAt = text.owner ? PlaceInContent(*text.owner, u.start)
                                                : Place{u.start - 1, 0, rule.cross ? target.code : condCode};
                // An "in" rule's unit stands in the condition's own text,
                // unless a data field's content puts them in two subfields.
                const bool sameText = !rule.cross && (!condition.owner || unitAt.subfield == condAt.subfield);
                return AddConditionalMessage(fam, rule.tag, fieldIndex, sameText, condAt, condLen, condition.value,
                                             rule.cross ? target.tag : rule.tag, unitAt, ul, values);
            });
            if (!goOn) return false;
        }
    }
    return true;
}

bool OnlyRangeCharacters(const QString& text) {
    for (QChar c : text)
        if (!IsAsciiDigit(c) && c != u'|' && c != u'-') return false;
    return true;
}

}  // namespace

PositionRange ParseRange(const QString& text) {
    if (text.isEmpty() || !OnlyRangeCharacters(text)) return {};
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        const int n = ReadRuleCount(text);
        if (n < 0) return {};
        return {n + 1, 1};
    }
    const QString first = text.left(dash), second = text.mid(dash + 1);
    const int n = ReadRuleCount(first), m = ReadRuleCount(second);
    if (n < 0 || m < 0) return {};
    return {n + 1, m - n + 1};
}

bool CheckPositionValues(RuleCheckRun& run, const colfield& record) {
    Family fam{run};
    const QString base = QStringLiteral("bitvalue");
    const int rules = ReadRuleCount(run.SectionValue(base, QStringLiteral("total")));
    for (int r = 0; r < rules; ++r) {
        const QString section = base + u'\\' + Num(r);
        const QString tag = run.SectionValue(section, QStringLiteral("field"));
        const int subRules = ReadRuleCount(run.SectionValue(section, QStringLiteral("total")));
        if (subRules <= 0 || tag.isEmpty()) continue;
        for (int i : FieldsWithTag(record, tag)) {
            for (int j = 0; j < subRules; ++j)
                if (!RunValueSubRule(fam, tag, record.Item(i), section + u'\\' + Num(j))) return true;
        }
    }
    return fam.found;
}

bool CheckConditionalPositions(RuleCheckRun& run, const colfield& record) {
    Family fam{run};
    const QString base = QStringLiteral("bitcurvalue");
    const int rules = ReadRuleCount(run.SectionValue(base, QStringLiteral("total")));
    for (int r = 0; r < rules; ++r) {
        ConditionalRule rule;
        rule.section = base + u'\\' + Num(r);
        rule.tag = run.SectionValue(rule.section, QStringLiteral("field"));
        const int subRules = ReadRuleCount(run.SectionValue(rule.section, QStringLiteral("total")));
        const QString type = run.SectionValue(rule.section, QStringLiteral("type"));
        const QString identy = run.SectionValue(rule.section, QStringLiteral("identy"));
        const qsizetype dash = identy.indexOf(u'-');
        if (subRules <= 0 || dash < 0 || !OnlyRangeCharacters(identy) || rule.tag.isEmpty()) continue;
        if (type != QLatin1String("in") && type != QLatin1String("cross")) continue;
        rule.cross = type == QLatin1String("cross");
        rule.code = identy.left(dash);
        rule.range = ParseRange(identy.mid(dash + 1));
        if (!rule.range.usable()) continue;
        for (int i : FieldsWithTag(record, rule.tag)) {
            const QList<Condition> conditions = CollectConditions(record.Item(i), rule.code, rule.range);
            for (const Condition& c : conditions) {
                for (int j = 0; j < subRules; ++j) {
                    const QString section = rule.section + u'\\' + Num(j);
                    const int tests = ReadRuleCount(run.SectionValue(section, QStringLiteral("total")));
                    if (tests <= 0 || !ValueNames(run.SectionValue(section, QStringLiteral("value")), c.value))
                        continue;
                    if (!RunConditionalTests(fam, record, rule, i, conditions, c, section, tests)) return true;
                }
            }
        }
    }
    return fam.found;
}
