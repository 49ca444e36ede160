#include "records/record_model.h"

#include "shell/runtime_error.h"

#include <algorithm>
#include <array>

namespace {

[[noreturn]] void ThrowOutOfRange() {
    throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

// Embedded linking fields of CNMARC: 4xx and 604 hold whole fields as "|1".
bool IsEmbeddedMode(const QString& type, const QString& tag) {
    return type == QLatin1String("cnmarc") &&
           (tag == QLatin1String("604") || tag.startsWith(QLatin1Char('4')));
}

// A field is built as a data field when the record type is not "usmarc" or
// the tag is 010 or higher, and indicators are given.
bool IsDataField(const QString& type, const QString& tag, const QString& indicator) {
    return (type != QLatin1String("usmarc") || TagValue(tag) >= 10) && !indicator.isEmpty();
}

bool IsAllDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The second indicator of a 246 as a number; a blank or any other
// non-digit ranks below every digit.
int SecondIndicatorRank(const field& f) {
    if (f.indicator.size() < 2) return -1;
    const QChar c = f.indicator.at(1);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    return -1;
}

// A subfield code as a string.  The common one-character codes ("|a")
// come from a table, so building a record does not allocate for each code.
QString CodeString(QStringView code) {
    static const std::array<QString, 128> table = [] {
        std::array<QString, 128> t;
        for (char16_t c = 0; c < 128; ++c) t[c] = QString(QLatin1Char('|')) + QChar(c);
        return t;
    }();
    if (code.size() == 2 && code[0] == QLatin1Char('|') && code[1].unicode() < 128)
        return table[code[1].unicode()];
    return code.toString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Ordering keys

std::int64_t TagValue(const QString& tag) {
    std::int64_t v = 0;
    int digits = 0;
    for (QChar c : tag) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || digits == 9) break;
        v = v * 10 + (c.unicode() - '0');
        ++digits;
    }
    return v;
}

namespace {
// The first character of a tag as a digit value, -1 when it is none.
int FirstDigit(const QString& tag) {
    if (tag.isEmpty()) return -1;
    const QChar c = tag.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}
}  // namespace

OrderKey::OrderKey(const QString& marctype, const QString& tag) {
    const int d = FirstDigit(tag);
    if (marctype == QLatin1String("cnmarc")) m_block = d >= 2;
    else if (marctype == QLatin1String("usmarc")) m_block = d >= 1;
}

std::int64_t OrderKey::keyOf(const QString& tag) const {
    if (m_block) return std::max(FirstDigit(tag), 0);
    return TagValue(tag);
}

// ---------------------------------------------------------------------------
// colsubfield

colsubfield::colsubfield(const colsubfield& other) {
    m_items.reserve(other.m_items.size());
    for (const auto& s : other.m_items) m_items.push_back(std::make_unique<subfield>(*s));
}

colsubfield& colsubfield::operator=(const colsubfield& other) {
    if (this != &other) {
        colsubfield copy(other);
        *this = std::move(copy);
    }
    return *this;
}

subfield& colsubfield::Item(int Index) {
    if (Index < 1 || Index > count()) ThrowOutOfRange();
    return *m_items[static_cast<size_t>(Index - 1)];
}

const subfield& colsubfield::Item(int Index) const {
    if (Index < 1 || Index > count()) ThrowOutOfRange();
    return *m_items[static_cast<size_t>(Index - 1)];
}

subfield* colsubfield::insert(const QString& subid, const QString& subcontent, int subindex) {
    if (subindex < 1 || subindex > count()) return nullptr;
    auto s = std::make_unique<subfield>(subfield{subid, subcontent});
    subfield* result = s.get();
    m_items.insert(m_items.begin() + (subindex - 1), std::move(s));
    return result;
}

int colsubfield::Delete(int Index, bool realflag) {
    if (Index < 1 || Index > count()) return 0;
    if (count() == 1 && !realflag) {
        // The empty placeholder goes in first, then the old subfield leaves,
        // so the field keeps exactly one subfield.
        m_items.insert(m_items.begin(), std::make_unique<subfield>());
        m_items.erase(m_items.begin() + 1);
        return 2;
    }
    m_items.erase(m_items.begin() + (Index - 1));
    return 1;
}

subfield& colsubfield::append(const QString& subid, const QString& subcontent) {
    m_items.push_back(std::make_unique<subfield>(subfield{subid, subcontent}));
    return *m_items.back();
}

// ---------------------------------------------------------------------------
// field

field::field() : subfields(std::in_place) {}

QString field::contentrefresh() const {
    if (!subfields) return content;
    QString out;
    const int n = subfields->count();
    qsizetype total = 0;
    for (int i = 1; i <= n; ++i) {
        const subfield& s = subfields->Item(i);
        total += s.subid.size() + s.subcontent.size();
    }
    out.reserve(total);
    for (int i = 1; i <= n; ++i) {
        const subfield& s = subfields->Item(i);
        out += s.subid;
        out += s.subcontent;
    }
    return out;
}

// ---------------------------------------------------------------------------
// colfield

colfield::colfield(const colfield& other)
    : subseparator(other.subseparator),
      submarclen(other.submarclen),
      marctype(other.marctype),
      constraintflag(other.constraintflag) {
    m_fields.reserve(other.m_fields.size());
    for (const auto& f : other.m_fields) m_fields.push_back(std::make_unique<field>(*f));
}

colfield& colfield::operator=(const colfield& other) {
    if (this != &other) {
        colfield copy(other);
        *this = std::move(copy);
    }
    return *this;
}

field& colfield::Item(int Index) {
    if (Index < 1 || Index > count()) ThrowOutOfRange();
    return *m_fields[static_cast<size_t>(Index - 1)];
}

const field& colfield::Item(int Index) const {
    if (Index < 1 || Index > count()) ThrowOutOfRange();
    return *m_fields[static_cast<size_t>(Index - 1)];
}

void colfield::append_field(field f) {
    m_fields.push_back(std::make_unique<field>(std::move(f)));
}

void colfield::ParseDisplayContent(field& f, const QString& content) const {
    colsubfield& subs = *f.subfields;
    const qsizetype L = content.size();
    if (L == 0) {
        subs.append(QString(), QString());
        return;
    }
    const qsizetype w = std::max(submarclen, 0) + 1;
    const bool embedded = IsEmbeddedMode(marctype, f.id);
    const QString start = embedded ? QStringLiteral("|1") : QStringLiteral("|");
    // 0-based: a subfield starts at pos; its code is the w characters there.
    qsizetype pos = 0;
    subs.reserve(content.count(start));
    while (pos < L - 1) {
        const QString code = CodeString(QStringView(content).mid(pos, w));
        const qsizetype next = pos + w < L ? content.indexOf(start, pos + w) : -1;
        if (next >= 0) {
            subs.append(code, content.mid(pos + w, next - (pos + w)));
            pos = next;
        } else {
            subs.append(code, pos + w < L ? content.mid(pos + w) : QString());
            break;
        }
    }
}

void colfield::ParseExchangeContent(field& f, const QString& content, const QString& type) const {
    colsubfield& subs = *f.subfields;
    const qsizetype L = content.size();
    if (L < 2) {
        subs.append(QString(), QString());
        return;
    }
    const qsizetype codeLen = std::max(submarclen, 0);
    const QChar delim(static_cast<char16_t>(std::clamp(subseparator, 0, 0xFFFF)));
    const bool embedded = IsEmbeddedMode(type, f.id);
    QString start(delim);
    if (embedded) start += QLatin1Char('1');
    // 0-based: the content begins with a delimiter, so the first code
    // character stands at index 1.
    qsizetype pos = 1;
    subs.reserve(content.count(start));
    QString code;
    while (pos < L) {
        const QStringView chars = QStringView(content).mid(pos, codeLen);
        if (chars.size() == 1 && chars[0].unicode() < 128) {
            const QChar bar[2] = {QLatin1Char('|'), chars[0]};
            code = CodeString(QStringView(bar, 2));
        } else {
            code = QLatin1Char('|') + chars.toString();
        }
        pos += codeLen;
        const qsizetype next = pos < L ? content.indexOf(start, pos) : -1;
        QString data;
        if (next >= 0) {
            data = content.mid(pos, next - pos);
        } else {
            data = pos < L ? content.mid(pos) : QString();
        }
        if (embedded) data.replace(QChar(0x1F), QLatin1Char('|'));
        subs.append(code, data);
        if (next < 0) break;
        pos = next + 1;
    }
}

field colfield::BuildField(const QString& id, const QString& indicator, const QString& content,
                           const QString& type, bool exchange) const {
    field f;
    f.id = id;
    f.indicator = indicator;
    if (!IsDataField(type, id, indicator)) {
        f.subfields.reset();
        f.content = content;
        return f;
    }
    if (exchange) {
        ParseExchangeContent(f, content, type);
        f.content = f.contentrefresh();
    } else {
        ParseDisplayContent(f, content);
        f.content = content;
    }
    return f;
}

void colfield::add(field newfield, int findex) {
    auto owned = std::make_unique<field>(std::move(newfield));
    const int n = count();
    if (findex >= 0 && findex <= n - 1) {
        m_fields.insert(m_fields.begin() + findex, std::move(owned));
        return;
    }
    if (n == 0) {
        m_fields.push_back(std::move(owned));
        return;
    }
    const OrderKey order(marctype, owned->id);
    const std::int64_t newKey = order.keyOf(owned->id);
    auto key = [&](int pos) { return order.keyOf(m_fields[static_cast<size_t>(pos - 1)]->id); };

    int low = 1, high = n;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (newKey > key(mid)) low = mid + 1;
        else high = mid;
    }
    int p = high;
    // insertAt: 1-based position the new field takes.
    int insertAt;
    if (order.block() || newKey != key(p)) {
        insertAt = newKey > key(p) ? p + 1 : p;
    } else if (TagValue(owned->id) != 246) {
        while (p < n && key(p + 1) == newKey) ++p;
        insertAt = p + 1;
    } else {
        const int rank = SecondIndicatorRank(*owned);
        if (rank < SecondIndicatorRank(*m_fields[static_cast<size_t>(p - 1)])) {
            insertAt = p;
        } else {
            while (p < n && key(p + 1) == newKey &&
                   SecondIndicatorRank(*m_fields[static_cast<size_t>(p)]) <= rank)
                ++p;
            insertAt = p + 1;
        }
    }
    m_fields.insert(m_fields.begin() + (insertAt - 1), std::move(owned));
}

void colfield::insert(const QString& id, const QString& indicator, const QString& content, int findex) {
    add(BuildField(id, indicator, content, marctype, false), findex);
}

field* colfield::append(const QString& id, const QString& indicator, const QString& content,
                        const QString& type, const QString& contentflag) {
    if (!IsAllDigits(id)) return nullptr;
    auto owned = std::make_unique<field>(
        BuildField(id, indicator, content, type, contentflag == QLatin1String("org")));
    field* result = owned.get();
    const OrderKey order(type, id);
    const std::int64_t newKey = order.keyOf(id);
    // Scan from the last field backwards: the new field goes right after the
    // first one whose key is not greater than its own.
    int pos = count();
    while (pos >= 1 && order.keyOf(m_fields[static_cast<size_t>(pos - 1)]->id) > newKey) --pos;
    m_fields.insert(m_fields.begin() + pos, std::move(owned));
    return result;
}

bool colfield::Delete(int findex) {
    if (findex < 1 || findex > count()) return false;
    m_fields.erase(m_fields.begin() + (findex - 1));
    return true;
}

void colfield::sort() {
    std::stable_sort(m_fields.begin(), m_fields.end(),
                     [](const std::unique_ptr<field>& a, const std::unique_ptr<field>& b) {
                         return TagValue(a->id) < TagValue(b->id);
                     });
}
