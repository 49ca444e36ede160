#pragma once
// What the random-input check (editor_monkey.h) knows of where typing lands
// and of what a record may hold, apart from any window:
//
// - a record's fields as they stand (RecordState), to see which of them an
//   event changed;
// - how a cell shows a character the record holds (a TAB, a non-sort mark
//   by its sign, a "|" in data by the broken bar), written here from the
//   README's words, not taken from the grid: what an edit stores is read
//   back through it;
// - what a commit makes of an editor's text (TypedValue): the characters the
//   cataloguer did not touch go back as the record held them, a typed or
//   pasted character is what it looks like (a typed "¦" in data a data bar);
//   indicators "_", "#" and a blank are blanks, two positions; a code is
//   its letter after the bar;
// - a record holds one leader, first, and a tag its rules make
//   non-repeatable once (RecordHoldsFault).
#include "editor/cell_commit_support.h"
#include "platform/rule_tree.h"
#include "records/record_model.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace monkey {

// ---- A record's fields as they stand.

struct FieldState {
    const field* f = nullptr;  // the field object (an identity only: never read through)
    QString id, indicator, content;
    // Each subfield object with its code and data.
    std::vector<std::pair<const subfield*, std::pair<QString, QString>>> subfields;
    // Tag, indicators and subfields the same (the display content is
    // derived from the subfields of a data field).
    bool SameAs(const FieldState& o) const {
        if (id != o.id || indicator != o.indicator) return false;
        if (subfields.empty() && o.subfields.empty()) return content == o.content;
        if (subfields.size() != o.subfields.size()) return false;
        for (size_t i = 0; i < subfields.size(); ++i)
            if (subfields[i].second != o.subfields[i].second) return false;
        return true;
    }
    QString Describe() const {
        return QStringLiteral("%1 [%2] \"%3\"").arg(id, indicator, content);
    }
};
using RecordState = std::vector<FieldState>;

inline RecordState RecordStateOf(const colfield& rec) {
    RecordState state;
    for (int i = 1; i <= rec.count(); ++i) {
        const field& f = rec.Item(i);
        FieldState s{&f, f.id, f.indicator, f.content, {}};
        // The empty placeholder a field keeps where it has no subfield (no
        // code, no data) is none.
        if (f.subfields)
            for (int k = 1; k <= f.subfields->count(); ++k) {
                const subfield& sub = f.subfields->Item(k);
                if (!sub.subid.isEmpty() || !sub.subcontent.isEmpty()) s.subfields.push_back({&sub, {sub.subid, sub.subcontent}});
            }
        state.push_back(std::move(s));
    }
    return state;
}

inline const FieldState* StateOfField(const RecordState& state, const field* f) {
    for (const FieldState& s : state)
        if (s.f == f) return &s;
    return nullptr;
}

// A subfield edited in a field, and the field's other subfields, before
// and after an event: the edited one found by its object, or (a commit that
// made the field's subfields anew) at its place among them; the subfields
// with a code in `skip` (pinyin subfields a commit or a command adds or
// rewrites) not counted.
struct EditedSubfield {
    std::optional<std::pair<QString, QString>> after;  // its code and data after; none when it went
    std::vector<std::pair<QString, QString>> othersBefore, othersAfter;
};
inline EditedSubfield EditedSubfieldOf(const FieldState& before, const FieldState& after, const subfield* s, const QStringList& skip) {
    using Entry = std::pair<const subfield*, std::pair<QString, QString>>;
    const auto counted = [&](const FieldState& f) {
        std::vector<Entry> kept;
        for (const Entry& e : f.subfields)
            if (!skip.contains(e.second.first)) kept.push_back(e);
        return kept;
    };
    const auto placeOf = [&](const std::vector<Entry>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == s) return qsizetype(i);
        return qsizetype(-1);
    };
    const std::vector<Entry> b = counted(before), a = counted(after);
    const qsizetype k = placeOf(b);
    qsizetype j = placeOf(a);
    if (j < 0 && k >= 0 && a.size() == b.size()) j = k;
    EditedSubfield out;
    if (j >= 0) out.after = a[size_t(j)].second;
    for (qsizetype i = 0; i < qsizetype(b.size()); ++i)
        if (i != k) out.othersBefore.push_back(b[size_t(i)].second);
    for (qsizetype i = 0; i < qsizetype(a.size()); ++i)
        if (i != j) out.othersAfter.push_back(a[size_t(i)].second);
    return out;
}

// ---- How a cell shows what a record holds.

// A bar in the data of a field shows as the broken bar, so that a bar in a
// field row always marks a subfield -- but in a CNMARC bibliographic
// record's 4xx and 604, whose data embed whole fields with their own bars.
inline bool DataBarsShownBroken(const QString& rules, const QString& tag) {
    return !(rules == QLatin1String("cnmarc") && tag.size() == 3 &&
             (tag.at(0) == QLatin1Char('4') || tag == QLatin1String("604")));
}

constexpr char16_t kBrokenBar = 0x00A6;

// The sign a cell shows for a character the record holds that it cannot
// show as it stands: a TAB "⇥", the non-sort marks of MARC-8 records "⟪"
// "⟫", of UNIMARC and CNMARC records "⦃" "⦄"; any other character itself.
inline QChar SignShownFor(QChar c) {
    switch (c.unicode()) {
    case 0x0009: return QChar(0x21E5);
    case 0x0098: return QChar(0x27EA);
    case 0x009C: return QChar(0x27EB);
    case 0x0088: return QChar(0x2983);
    case 0x0089: return QChar(0x2984);
    default: return c;
    }
}

// Whether `shown` is how a cell may show the record's character `held`:
// itself, its sign, or (a bar in data) the broken bar.
inline bool ShowsCharacter(QChar shown, QChar held, bool dataBars) {
    return shown == held || shown == SignShownFor(held) ||
           (dataBars && held == QLatin1Char('|') && shown == QChar(kBrokenBar));
}

// Data as a cell shows it.
inline QString ShownData(const QString& data, bool dataBars) {
    QString out = data;
    for (QChar& c : out) c = dataBars && c == QLatin1Char('|') ? QChar(kBrokenBar) : SignShownFor(c);
    return out;
}

inline QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

inline QString TrimEndBlanks(const QString& text) {
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1) == QLatin1Char(' ')) --e;
    return text.left(e);
}

// ---- What a commit makes of an editor's text.

// `typed`, the editor's text at the end of an edit that began from the
// record's `held` as the cell showed it (`shown`), character for character
// as the record holds it: what stands before and after the typing (the
// longest run the two texts begin and end with) is the record's, the rest
// as it looks (a "¦" in data a data bar).  Two ways to place the typing
// where a typed character equals one the record held beside it (a sign
// typed next to the character it stands for): the typing as far right, and
// as far left, as it goes.  Each is one character per character of `typed`.
// A cell that did not show the held text character for character (`aligned`
// false: a heading without its hidden $7) gives one way, every character
// as typed.
struct MappedText {
    QString text;  // the record's characters, one per character of `typed`
};
inline std::vector<MappedText> RecordCharacters(const QString& typed, const QString& held, const QString& shown,
                                                bool dataBars, bool* aligned) {
    *aligned = held.size() == shown.size();
    for (qsizetype i = 0; *aligned && i < held.size(); ++i) *aligned = ShowsCharacter(shown.at(i), held.at(i), dataBars);
    const qsizetype n = typed.size(), m = *aligned ? shown.size() : 0;
    const auto lcp = [&](qsizetype limitT, qsizetype limitS) {
        qsizetype p = 0;
        while (p < limitT && p < limitS && typed.at(p) == shown.at(p)) ++p;
        return p;
    };
    const auto lcs = [&](qsizetype fromT, qsizetype fromS) {
        qsizetype s = 0;
        while (n - s > fromT && m - s > fromS && typed.at(n - 1 - s) == shown.at(m - 1 - s)) ++s;
        return s;
    };
    const auto build = [&](qsizetype p, qsizetype s) {
        MappedText out;
        out.text.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const bool kept = i < p || i >= n - s;
            QChar c = kept ? held.at(i < p ? i : m - (n - i)) : typed.at(i);
            if (!kept && dataBars && c == QChar(kBrokenBar)) c = QLatin1Char('|');
            out.text += c;
        }
        return out;
    };
    std::vector<MappedText> ways;
    const qsizetype p = lcp(n, m);
    ways.push_back(build(p, lcs(p, p)));
    if (m > 0) {
        const qsizetype s = lcs(0, 0);
        ways.push_back(build(lcp(n - s, m - s), s));
    }
    return ways;
}

// The record's characters of a text an editor shows, followed change by
// change as the editor made each one: what each character stands for
// (`record`, one per character shown; null while not known) and whether it
// was typed (`typed`: '1' typed or pasted, '0' the record's).
struct FollowedText {
    QString shown;
    QString record;
    QString typed;
    bool Known() const { return !record.isNull() && record.size() == shown.size() && typed.size() == shown.size(); }
    // The text as the record held it, shown as `shown`.
    static FollowedText FromRecord(const QString& shown, const QString& held) {
        return {shown, held, QString(held.size(), QLatin1Char('0'))};
    }
};

// One change of an editor's text, as the editor reported it: its text
// after the change and its caret then, and for a text box the span its
// document said it changed (`from`, the characters it removed and added;
// `from` -1: no span, as a line editor reports none).  A document's span
// may be wider than the change (a change of formats beside it, the whole
// block for an input method's text).
struct ReportedChange {
    QString after;
    int caret = 0;
    int from = -1, removed = 0, added = 0;
    // A text box's caret through an input method's text: the box puts the
    // text in with a cursor of its own and keeps its caret where it stood,
    // moved along by the change, so a change before the caret does not end
    // at it.
    bool caretKept = false;
    // The change itself, where the input named it (an input method's event
    // names the characters it replaces, from the caret it found, and the
    // text it puts in their place); `namedFrom` -1: not named.
    int namedFrom = -1, namedRemoved = 0, namedAdded = 0;
};

// Where a reported change was made in `before`: the characters it took out
// (`at`, `gone` of them) and the ones it put in their place (`came`).  Text
// that comes in ends at the caret the change left, and a deletion leaves
// the caret where the text went: the caret after the change says where it
// was, whatever the caret stood at before it (a drop lands where it is let
// go, an input method's text may replace characters before the caret) --
// but in a text box an input method's text, which leaves the caret where
// it stood: its change ends before what stands the same on both sides.
// Where the editor had a selection the change took (`selStart`,
// `selLength`), the selection is what went.  The change lies inside the
// span a document reported.  A change the input named is that change,
// where the texts bear it out.  False when the texts and the caret agree on
// no single change (the program set the text, or made two changes).
inline bool LocateChange(const QString& before, const ReportedChange& c, int selStart, int selLength, qsizetype* at,
                         qsizetype* gone, qsizetype* came) {
    const QString& after = c.after;
    // Where the input named the change, it is that change: a replaced
    // character stays replaced, also by one that looks the same.  A named
    // change the texts do not bear out (the editor did not apply it as
    // named) is placed as any other.
    if (const qsizetype n = c.namedFrom; n >= 0 && c.namedRemoved >= 0 && c.namedAdded >= 0 &&
        n + c.namedRemoved <= before.size() && n + c.namedAdded <= after.size() &&
        before.size() - c.namedRemoved == after.size() - c.namedAdded &&
        QStringView(before).left(n) == QStringView(after).left(n) &&
        QStringView(before).mid(n + c.namedRemoved) == QStringView(after).mid(n + c.namedAdded)) {
        *at = n;
        *gone = c.namedRemoved;
        *came = c.namedAdded;
        return true;
    }
    const qsizetype k = c.caret;
    const qsizetype end = before.size() - (after.size() - k);  // where the change ends in `before`
    if (k < 0 || k > after.size() || end < 0 || end > before.size()) return false;
    if (QStringView(after).mid(k) != QStringView(before).mid(end)) return false;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix)) ++prefix;
    qsizetype s = std::min({prefix, k, end});
    // The selection went where the change reaches into it (or where the
    // text is the same after it: typed over with characters that look the
    // same).
    const qsizetype selEnd = selStart + selLength;
    if (selLength > 0 && selStart >= 0 && end >= selEnd && s >= selStart && (prefix < selEnd || after == before)) s = selStart;
    if (c.from >= 0 && (s < c.from || end > c.from + c.removed)) return false;
    // The caret kept: what stands the same before it on both sides stayed.
    qsizetype e = end, a = k;
    if (c.caretKept)
        while (e > s && a > s && before.at(e - 1) == after.at(a - 1)) {
            --e;
            --a;
        }
    *at = s;
    *gone = e - s;
    *came = a - s;
    return *gone >= 0 && *came >= 0;
}

// The followed text after a reported change: the characters it put in
// were typed (they stand for what they look like), every other character
// stands for what it stood for.  False (nothing changed) where the change
// cannot be placed.
inline bool FollowReportedChange(FollowedText& f, const ReportedChange& c, int selStart, int selLength) {
    qsizetype at = 0, gone = 0, came = 0;
    if (!LocateChange(f.shown, c, selStart, selLength, &at, &gone, &came)) return false;
    if (f.Known()) {
        f.record.replace(at, gone, c.after.mid(at, came));
        f.typed.replace(at, gone, QString(came, QLatin1Char('1')));
    }
    f.shown = c.after;
    return true;
}

// The record's characters of a followed text as a commit takes them: a
// "¦" typed into data where bars show broken is a data bar.
inline MappedText FollowedRecordCharacters(const FollowedText& f, bool dataBars, qsizetype length) {
    MappedText out;
    out.text = f.record.left(length);
    if (dataBars)
        for (qsizetype i = 0; i < out.text.size(); ++i)
            if (f.typed.at(i) == QLatin1Char('1') && out.text.at(i) == QChar(kBrokenBar)) out.text[i] = QLatin1Char('|');
    return out;
}

// A subfield as a commit stores it: its code (with its bar) and data.
using TypedSubfield = std::pair<QString, QString>;

// The subfields of a field row's mapped text: each typed bar (or one the
// record held as a bar, not as data) starts a subfield whose code is the
// character after it.  A text that does not begin with a bar has no
// subfields (nullopt).
inline std::optional<std::vector<TypedSubfield>> SplitSubfields(const MappedText& m, const QString& typed) {
    std::vector<TypedSubfield> subs;
    const auto isBar = [&](qsizetype i) {
        return typed.at(i) == QLatin1Char('|') && m.text.at(i) == QLatin1Char('|');
    };
    const QString trimmed = TrimBlanks(typed);
    if (trimmed.isEmpty()) return subs;
    qsizetype i = 0;
    while (i < typed.size() && typed.at(i) == QLatin1Char(' ')) ++i;
    if (!isBar(i)) return std::nullopt;
    while (i < typed.size()) {
        // i stands on a bar.
        const qsizetype codeAt = i + 1;
        qsizetype next = codeAt + 1;
        while (next < typed.size() && !isBar(next)) ++next;
        subs.push_back({QStringLiteral("|") + m.text.mid(codeAt, 1), m.text.mid(codeAt + 1, next - codeAt - 1)});
        i = next;
    }
    return subs;
}

// Indicators as a commit stores them: "_", "#" and a blank are blanks, two
// positions, a missing one blank.
inline QString TypedIndicators(const QString& typed) {
    QString out = typed.left(2);
    for (QChar& c : out)
        if (c == QLatin1Char('_') || c == QLatin1Char('#') || c.isSpace()) c = QLatin1Char(' ');
    return out.leftJustified(2, QLatin1Char(' '));
}

// ---- What a record may hold.

// A record holds one leader, as its first field, and a tag its rules (the
// rule tree `rules`) make non-repeatable ("NR") once; empty when it does.
inline QString RecordHoldsFault(const colfield& rec, const QString& rules) {
    int leaders = 0;
    QHash<QString, int> count;
    for (int i = 1; i <= rec.count(); ++i) {
        const field& f = rec.Item(i);
        if (f.id == QLatin1String("000")) {
            if (++leaders > 1) return QStringLiteral("the record holds a second leader (its %1th field)").arg(i);
            if (i != 1) return QStringLiteral("the record holds its leader as its %1th field").arg(i);
            continue;
        }
        if (++count[f.id] == 2 && GetRuleValue(rules, f.id, QStringLiteral("repeat")) == QLatin1String("NR"))
            return QStringLiteral("the record holds field %1 twice, which its rules make non-repeatable").arg(f.id);
    }
    if (leaders == 0 && rec.count() > 0) return QStringLiteral("the record holds no leader");
    return {};
}

}  // namespace monkey
