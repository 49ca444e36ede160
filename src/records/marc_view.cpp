/*
 * Turns three-character tag patterns into a compiled form and walks the record model's 1-based
 * field and subfield lists with it, for reading and for changing in place. Record lookups compile
 * the pattern once, then test it against each tag in turn until one fits. Field reads go through a
 * pointer that may be null, and they test it first, so a failed lookup can be chained into another
 * read. Edits find their field through the same position search, change the subfield list, then
 * rebuild the field's content from it.
 */
#include "records/marc_view.h"

#include <algorithm>

namespace marc_view_detail {

namespace {

// Accepts ASCII digits only; QChar::isDigit would also let digits of other scripts match an X.
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One character of a pattern as UTF-16; a non-ASCII byte of a UTF-8 pattern
// becomes U+FFFF, which no tag holds.
char16_t Unit(QChar c) { return c.unicode(); }
char16_t Unit(QLatin1Char c) { return c.unicode(); }
char16_t Unit(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? b : 0xFFFF;
}

}  // namespace

// The size is counted in the pattern's own encoding, so a UTF-8 pattern must be three bytes. Any
// other length leaves m_valid false, and matches() then refuses every tag.
TagPattern::TagPattern(QAnyStringView pattern) {
    if (pattern.size() != 3) return;
    // visit() passes the text in its actual encoding, and the overloads of Unit bring each element
    // to UTF-16.
    pattern.visit([this](auto text) {
        for (int i = 0; i < 3; ++i) {
            const char16_t c = Unit(text[i]);
            m_chars[i] = c == u'x' ? u'X' : c;
        }
    });
    m_valid = true;
}

// "6XX" accepts "650" (6 is equal, 5 and 0 are digits) but refuses "6A0" at its second character.
// Letters other than X compare case-sensitively.
bool TagPattern::matches(const QString& tag) const {
    if (!m_valid || tag.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        const char16_t c = tag.at(i).unicode();
        if (m_chars[i] == u'X' ? !IsAsciiDigit(c) : c != m_chars[i]) return false;
    }
    return true;
}

}  // namespace marc_view_detail

using marc_view_detail::TagPattern;

namespace {

// The size test comes first because it keeps both at() calls in range for an empty subid.
bool HasCode(const subfield& s, QChar code) {
    return s.subid.size() == 2 && s.subid.at(0) == u'|' && s.subid.at(1) == code;
}

}  // namespace

QChar MarcFieldView::indicator(int position) const {
    if (!m_field || position < 1 || position > 2 || m_field->indicator.size() < position) return {};
    return m_field->indicator.at(position - 1);
}

// A subfield that is present with empty data reads the same as a missing one; hasSubfield() tells
// them apart.
QString MarcFieldView::subfield(QChar code) const {
    if (!m_field || !m_field->subfields) return {};
    const colsubfield& subs = *m_field->subfields;
    for (int i = 1; i <= subs.count(); ++i)
        if (HasCode(subs.Item(i), code)) return subs.Item(i).subcontent;
    return {};
}

bool MarcFieldView::hasSubfield(QChar code) const {
    if (!m_field || !m_field->subfields) return false;
    const colsubfield& subs = *m_field->subfields;
    for (int i = 1; i <= subs.count(); ++i)
        if (HasCode(subs.Item(i), code)) return true;
    return false;
}

QStringList MarcFieldView::subfields(QChar code) const {
    QStringList out;
    if (!m_field || !m_field->subfields) return out;
    const colsubfield& subs = *m_field->subfields;
    for (int i = 1; i <= subs.count(); ++i)
        if (HasCode(subs.Item(i), code)) out << subs.Item(i).subcontent;
    return out;
}

MarcFieldView::iterator MarcFieldView::begin() const {
    const colsubfield* subs = m_field && m_field->subfields ? &*m_field->subfields : nullptr;
    // Starting from 0 skips any uncoded entries at the front. With no subfield list this gives 1,
    // the same as end(), so the loop body never runs.
    return iterator(subs, iterator::NextCoded(subs, 0));
}

MarcFieldView::iterator MarcFieldView::end() const {
    const colsubfield* subs = m_field && m_field->subfields ? &*m_field->subfields : nullptr;
    return iterator(subs, subs ? subs->count() + 1 : 1);
}

// Valid only on a position that NextCoded stopped at before the end: that guarantees the
// two-character subid read here. The returned data refers to the stored text, not to a copy.
MarcSubfieldView MarcFieldView::iterator::operator*() const {
    const ::subfield& s = m_subfields->Item(m_at);
    return MarcSubfieldView{s.subid.at(1), s.subcontent};
}

// A subfield has a code when its subid is the bar and one character; the
// empty placeholder (and any other form) is passed over.
int MarcFieldView::iterator::NextCoded(const colsubfield* subfields, int at) {
    if (!subfields) return 1;
    const int n = subfields->count();
    int i = at + 1;
    while (i <= n) {
        const QString& id = subfields->Item(i).subid;
        if (id.size() == 2 && id.at(0) == u'|') break;
        ++i;
    }
    return i;
}

MarcFieldRange::MarcFieldRange(const colfield* record, QAnyStringView pattern) : m_record(record) {
    m_patterns.append(TagPattern(pattern));
}

MarcFieldRange::MarcFieldRange(const colfield* record, std::initializer_list<QAnyStringView> patterns)
    : m_record(record) {
    m_patterns.reserve(qsizetype(patterns.size()));
    for (QAnyStringView p : patterns) m_patterns.append(TagPattern(p));
}

// The walk goes over fields, not patterns, so a field that fits several patterns is still listed
// once.
bool MarcFieldRange::Matches(const QString& tag) const {
    for (const TagPattern& p : m_patterns)
        if (p.matches(tag)) return true;
    return false;
}

int MarcFieldRange::iterator::Next(const colfield* record, const MarcFieldRange* range, int at) {
    const int n = record->count();
    int i = at + 1;
    if (range)
        while (i <= n && !range->Matches(record->Item(i).id)) ++i;
    // The clamp keeps an iterator already at the end where it is: with 3 fields, at = 4 gives i =
    // 5, brought back to 4.
    return std::min(i, n + 1);
}

MarcFieldView MarcRecordView::field(QAnyStringView tag) const {
    const TagPattern pattern(tag);
    for (int i = 1; i <= m_record->count(); ++i) {
        const ::field& f = m_record->Item(i);
        if (pattern.matches(f.id)) return MarcFieldView(f);
    }
    return {};
}

// Positions start at 1, which leaves 0 free to mean that no tag matched.
int MarcRecordView::position(QAnyStringView tag) const {
    const TagPattern pattern(tag);
    for (int i = 1; i <= m_record->count(); ++i)
        if (pattern.matches(m_record->Item(i).id)) return i;
    return 0;
}

int MarcRecordView::lastPosition(QAnyStringView tag) const {
    const TagPattern pattern(tag);
    for (int i = m_record->count(); i >= 1; --i)
        if (pattern.matches(m_record->Item(i).id)) return i;
    return 0;
}

namespace {

// Builds the two-character form that HasCode and NextCoded recognise: 'd' gives "|d".
QString Subid(QChar code) { return QStringLiteral("|") + code; }

}  // namespace

// Later subfields with the same code keep their data.
void MarcFieldEdit::setSubfield(QChar code, const QString& data) {
    if (!m_edit || !m_edit->subfields) return;
    colsubfield& subs = *m_edit->subfields;
    for (int i = 1; i <= subs.count(); ++i)
        if (HasCode(subs.Item(i), code)) {
            subs.Item(i).subcontent = data;
            m_edit->content = m_edit->contentrefresh();
            return;
        }
    addSubfield(code, data);
}

void MarcFieldEdit::addSubfield(QChar code, const QString& data) {
    if (!m_edit || !m_edit->subfields) return;
    m_edit->subfields->append(Subid(code), data);
    m_edit->content = m_edit->contentrefresh();
}

int MarcFieldEdit::removeSubfields(QChar code, Qt::CaseSensitivity cs) {
    if (!m_edit || !m_edit->subfields) return 0;
    colsubfield& subs = *m_edit->subfields;
    // For a character without case, such as '9', this is the code itself, so the second test below
    // adds nothing.
    const QChar other = cs == Qt::CaseInsensitive ? (code.isUpper() ? code.toLower() : code.toUpper()) : code;
    int removed = 0;
    // Runs downwards so that a deletion cannot shift the positions still to be visited.
    for (int i = subs.count(); i >= 1; --i)
        if (HasCode(subs.Item(i), code) || HasCode(subs.Item(i), other)) {
            subs.Delete(i, false);
            ++removed;
        }
    // One rebuild after the loop serves all the deletions, and an unchanged field keeps its
    // content untouched.
    if (removed) m_edit->content = m_edit->contentrefresh();
    return removed;
}

MarcFieldEdit MarcRecordEdit::field(QAnyStringView tag) {
    const int at = position(tag);
    // Position 0 becomes an empty edit, on which later changes do nothing.
    return at ? MarcFieldEdit(m_edit->Item(at)) : MarcFieldEdit();
}

MarcFieldEdit MarcRecordEdit::addField(const QString& tag, const QString& indicators, const QString& content) {
    ::field* added = m_edit->append(tag, indicators, content, m_edit->marctype, QStringLiteral("nothing"));
    return added ? MarcFieldEdit(*added) : MarcFieldEdit();
}

int MarcRecordEdit::removeFields(QAnyStringView pattern) {
    const TagPattern match(pattern);
    int removed = 0;
    // Runs from the end for the same reason as removeSubfields. With 600, 650, 700 and "6XX",
    // items 2 and 1 go and the result is 2; an upward walk would delete 600, move 650 into its
    // place and step over it.
    for (int i = m_edit->count(); i >= 1; --i)
        if (match.matches(m_edit->Item(i).id)) {
            m_edit->Delete(i);
            ++removed;
        }
    return removed;
}
