/*
 * Edits one fixed-length coded value through groups that are slices of the single string m_value.
 * The constructor finds the code's table entry and builds the groups; for an unknown code it stops
 * there. A typed key goes from Type through Accepts, which asks the lookup for the group's scope,
 * into m_value. A pick from a list goes through Choose and SetGroupText and does not consult
 * Accepts. Both paths share the current group and caret, so Choose writes wherever ListOf,
 * MoveCaret or Type last pointed.
 */
#include "aids/coded_field_editor.h"

#include "platform/like_pattern.h"

#include <algorithm>

PositionValueLookup LookupIn(ReferenceStore& store) {
    return [&store](const QString& field, const QString& position) { return store.FindPositionValues(field, position); };
}

namespace {

bool SkipsDate(const QString& code) { return code == QLatin1String("008") || code == QLatin1String("100a"); }

// The keys a box takes at all: a blank, "+", "-", "_", digits and ASCII letters.
bool AcceptedKey(QChar ch) {
    const char16_t c = ch.unicode();
    return c == u' ' || c == u'+' || c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

bool InClass(const QString& members, const QString& text) {
    return LikePattern(QLatin1Char('[') + members + QLatin1Char(']')).matches(text);
}

}  // namespace

CodedFieldEditor::CodedFieldEditor(const CodedFieldRequest& request, PositionValueLookup lookup, QDate today)
    : m_lookup(std::move(lookup)), m_code(request.code), m_value(request.value) {
    const std::optional<CodedFieldSpec> spec = FindCodedFieldSpec(request.code, request.type);
    if (!spec) return;
    m_known = true;
    m_typeDigit = spec->typeDigit;
    m_length = spec->length;
    // The format matters for the 008 only (its Russian caption sets).
    m_marc = m_code == QLatin1String("008") ? request.marc : QString();

    // An empty 008 becomes just the six date characters and an empty 100a just eight, without
    // padding to 40 or 36, so boxes past the date start out empty and later writes fill the gap
    // with blanks. An empty value of another code stays empty, and one longer than the table's
    // length keeps its tail here.
    if (m_value.isEmpty() && m_code == QLatin1String("008")) m_value = today.toString(QStringLiteral("yyMMdd"));
    else if (m_value.isEmpty() && m_code == QLatin1String("100a")) m_value = today.toString(QStringLiteral("yyyyMMdd"));
    else if (!m_value.isEmpty() && m_value.size() < m_length) m_value = m_value.leftJustified(m_length, QLatin1Char(' '));

    for (int i = 0; i < spec->groups; ++i) m_groups << CodedGroup(m_code, m_typeDigit, m_marc, i);
}

QString CodedFieldEditor::GroupText(int g) const {
    if (g < 0 || g >= m_groups.size() || !m_groups[g].visible) return {};
    return m_value.mid(m_groups[g].first, m_groups[g].length);
}

// An invalid or hidden group, an unset lookup and a lookup that throws all look like a missing
// row, and Accepts then lets through whatever AcceptedKey takes.
std::optional<PositionValues> CodedFieldEditor::Row(int g) const {
    if (!m_lookup || g < 0 || g >= m_groups.size() || !m_groups[g].visible) return std::nullopt;
    try {
        return m_lookup(listKey(), m_groups[g].key);
    } catch (...) {
        // A failing query is a group without a list.
        return std::nullopt;
    }
}

CodedFieldEditor::ValueList CodedFieldEditor::ListOf(int g) {
    ValueList list;
    if (g < 0 || g >= m_groups.size()) return list;
    // Set before the lookup, so the current group changes even when no row is found.
    m_curGroup = g;
    const std::optional<PositionValues> row = Row(g);
    if (!row) return list;
    list.found = true;
    if (row->scope == QLatin1String("|n|") || row->sel_value.isEmpty()) return list;
    list.entries = row->sel_value.split(QLatin1Char(','));
    // The fill character's entry is offered in the Russian 008 only.
    const bool keepFill = m_code == QLatin1String("008") && m_marc == QLatin1String("usmarc-rus");
    if (!keepFill && list.entries.last().startsWith(QLatin1String("| "))) list.entries.removeLast();
    return list;
}

void CodedFieldEditor::MoveCaret(int g, int k) {
    if (g < 0 || g >= m_groups.size()) return;
    m_curGroup = g;
    // Stored from 1 and not limited to the box; Choose clamps it before use.
    m_caretPos = k + 1;
}

bool CodedFieldEditor::Accepts(int g, int k, QChar ch) {
    if (!AcceptedKey(ch)) return false;
    const std::optional<PositionValues> row = Row(g);
    if (!row || row->scope == QLatin1String("$n$")) return true;
    QString scope = row->scope;
    if ((m_code == QLatin1String("128b") || m_code == QLatin1String("128c")) && m_typeDigit == 2 &&
        m_groups[g].key == QLatin1String("0-1"))
        scope += QStringLiteral("wu,wz,uu");
    if (!InClass(scope, QString(ch))) return false;
    if (!scope.contains(QLatin1Char(','))) return true;
    // A list of codes of the first item's length: a box holds consecutive
    // codes, each of which must be one of the list.
    const QString firstItem = scope.section(QLatin1Char(','), 0, 0);
    // With one-character items, or a first item whose class takes a hyphen, the scope is not read
    // as a code list and the class test above is enough.
    if (firstItem.size() <= 1 || InClass(firstItem, QStringLiteral("-"))) return true;
    const int L = firstItem.size();
    const QString box = GroupText(g);
    // With scope "aa,ab,ba" L is 2. Typing b at k 1 after an a looks for "ab" in the list. Typing
    // b at k 2 begins a new code, and the comma put before both scope and prefix makes ",b" match
    // only at the start of an item.
    if ((k + 1) % L == 0) return scope.contains(box.mid(k - (L - 1), L - 1).leftJustified(L - 1, QLatin1Char(' ')) + ch);
    const int start = k - k % L;
    const QString prefix = box.mid(start, k % L).leftJustified(k % L, QLatin1Char(' ')) + ch;
    return (QLatin1Char(',') + scope).contains(QLatin1Char(',') + prefix);
}

CodedFieldEditor::Typed CodedFieldEditor::Type(int g, int k, QChar ch) {
    Typed t;
    if (g < 0 || g >= m_groups.size() || !m_groups[g].visible) return t;
    const int len = m_groups[g].length;
    // A one-position box replaces its character even when the caret stands after it.
    if (len == 1) k = 0;
    // After the box's last position there is nothing to replace.
    if (k < 0 || k >= len) return t;
    if (!Accepts(g, k, ch)) return t;
    const int pos = Position(g, k);
    if (m_value.size() < pos) m_value = m_value.leftJustified(pos, QLatin1Char(' '));
    if (m_value.size() == pos) m_value += ch;
    else m_value[pos] = ch;
    // A value longer than the table allows loses its tail at the first accepted key, but never the
    // character just typed.
    if (m_value.size() > m_length) m_value.truncate(std::max(m_length, pos + 1));
    t.accepted = true;
    t.caret = std::min(k + 1, len);
    // In a group of 4, a key at k 3 gives caret 4 and a stored caret of 5; the focus moves on, yet
    // g stays the current group.
    MoveCaret(g, t.caret);
    if (k == len - 1) t.focusGroup = NextGroup(g);
    return t;
}

int CodedFieldEditor::FirstVisible(int from, int step) const {
    const int n = m_groups.size();
    for (int i = 0, g = from; i < n; ++i, g += step) {
        g = (g % n + n) % n;
        if (m_groups[g].visible) return g;
    }
    return -1;
}

int CodedFieldEditor::NextGroup(int g) const {
    if (m_groups.isEmpty()) return -1;
    int next = g + 1;
    // With 19 groups the 008 goes from 18 to 1, whereas a 105a with 7 goes from 6 to 0.
    if (next > lastGroup()) next = SkipsDate(m_code) && m_groups.size() > 1 ? 1 : 0;
    return FirstVisible(next, 1);
}

int CodedFieldEditor::PreviousGroup(int g) const {
    if (m_groups.isEmpty()) return -1;
    int prev = g - 1;
    if (prev < 0 || (SkipsDate(m_code) && prev < 1)) prev = lastGroup();
    return FirstVisible(prev, -1);
}

QString CodedFieldEditor::EntryCode(const QString& entry) {
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    QString code = blank < 0 ? entry : entry.left(blank);
    if (code == QLatin1String("#")) return QStringLiteral(" ");
    if (code == QLatin1String("##")) return QStringLiteral("  ");
    if (code.endsWith(QLatin1Char('#'))) code[code.size() - 1] = QLatin1Char(' ');
    return code;
}

int CodedFieldEditor::Choose(const QString& entry) {
    const int g = m_curGroup;
    if (g < 0 || g >= m_groups.size() || !m_groups[g].visible) return -1;
    const QString code = EntryCode(entry);
    if (code.isEmpty()) return -1;
    const int len = m_groups[g].length;
    const int p = std::clamp(m_caretPos, 1, len);
    QString box = GroupText(g);
    if (box.isEmpty()) {
        box = code;
    } else if (code.size() == 1) {
        if (box.size() < p) box += code;
        else box[p - 1] = code[0];
    } else if (code.size() == len) {
        box = code;
    } else {
        // A longer code replaces as many characters from p on; when fewer
        // remain the box ends with the code.
        const int start = std::min(p - 1, std::max(0, len - int(code.size())));
        // With len 6 and a code of 2, p 3 replaces offsets 2 and 3, while p 6 is drawn back to
        // start 4 so that the code still fits.
        box = box.left(start).leftJustified(start, QLatin1Char(' ')) + code + box.mid(start + code.size());
    }
    SetGroupText(g, box.left(len));
    m_caretPos = p;
    return std::min(p, len - 1);
}

void CodedFieldEditor::SetGroupText(int g, const QString& text) {
    const int first = m_groups[g].first;
    if (m_value.size() < first) m_value = m_value.leftJustified(first, QLatin1Char(' '));
    // The count stops at the end of the value: with 6 characters and first 6 it is 0, and the text
    // is appended. Characters after the replaced ones stay where they are.
    m_value.replace(first, std::min<qsizetype>(text.size(), std::max<qsizetype>(0, m_value.size() - first)), text);
}
