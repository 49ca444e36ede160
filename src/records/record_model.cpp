#include "records/record_model.h"

#include "platform/runtime_error.h"
#include "platform/text_helpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {


// The record types that have rules of their own; every other type text
// behaves as neither.
enum class RecordKind { Usmarc, Cnmarc, Other };

RecordKind KindOf(const QString& type) {
    if (type.size() != 6) return RecordKind::Other;
    const QChar* p = type.constData();
    if (std::memcmp(p, u"usmarc", 12) == 0) return RecordKind::Usmarc;
    if (std::memcmp(p, u"cnmarc", 12) == 0) return RecordKind::Cnmarc;
    return RecordKind::Other;
}

// Embedded linking fields of CNMARC: 4xx and 604 hold whole fields as "|1".
bool IsEmbeddedMode(RecordKind kind, const QString& tag) {
    return kind == RecordKind::Cnmarc && !tag.isEmpty() &&
           (tag.at(0) == u'4' || (tag.size() == 3 && tag.at(0) == u'6' && tag.at(1) == u'0' && tag.at(2) == u'4'));
}

}  // namespace

MarcRecordKind RecordKindOfLeader(const QString& marctype, QStringView leader) {
    if (leader.size() < 2) return MarcRecordKind::Bibliographic;
    const QChar type = leader.at(1);
    if (KindOf(marctype) == RecordKind::Usmarc)
        return type == u'z' ? MarcRecordKind::Authority : MarcRecordKind::Bibliographic;
    return type == u'x' || type == u'y' || type == u'z' ? MarcRecordKind::Authority : MarcRecordKind::Bibliographic;
}

MarcRecordKind RecordKindOf(const colfield& record, const QString& marctype) {
    if (record.count() == 0 || record.Item(1).id != QLatin1String("000")) return MarcRecordKind::Bibliographic;
    return RecordKindOfLeader(marctype, record.Item(1).content);
}

bool EmbedsFields(const QString& marctype, MarcRecordKind kind, const QString& tag) {
    return kind == MarcRecordKind::Bibliographic && IsEmbeddedMode(KindOf(marctype), tag);
}

namespace {

// A field is built as a data field when the record type is not "usmarc" or
// the tag is 010 or higher, and indicators are given.
bool IsDataField(RecordKind kind, const QString& tag, const QString& indicator) {
    return (kind != RecordKind::Usmarc || TagValue(tag) >= 10) && !indicator.isEmpty();
}

bool IsExchangeFlag(const QString& contentflag) {
    return contentflag.size() == 3 && std::memcmp(contentflag.constData(), u"org", 6) == 0;
}

// The second indicator of a 246 as a number; a blank or any other
// non-digit ranks below every digit.
int SecondIndicatorRank(const field& f) {
    if (f.indicator.size() < 2) return -1;
    const QChar c = f.indicator.at(1);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    return -1;
}

// A text over static storage: copying it neither allocates nor counts
// references.
QString StaticText(const char16_t* text, qsizetype length) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), length);
}

// The one-character ASCII subfield codes "|" + c.
constexpr auto kCodes = [] {
    std::array<std::array<char16_t, 3>, 128> t{};
    for (char16_t c = 0; c < 128; ++c) t[c] = {u'|', c, 0};
    return t;
}();

// A subfield code: the bar followed by `chars`.  The common one-character
// ASCII codes ("|a") are texts over static storage, so building a record
// neither allocates nor counts references for them.
QString BuiltCode(QStringView chars) {
    QString code;
    code.reserve(chars.size() + 1);
    code += QLatin1Char('|');
    code += chars;
    return code;
}

inline QString CodeOf(QStringView chars) {
    if (chars.size() == 1 && chars[0].unicode() < 128) return StaticText(kCodes[chars[0].unicode()].data(), 2);
    return BuiltCode(chars);
}

// A code given whole (display content: the bar and the code characters).
QString WholeCodeOf(QStringView code) {
    if (code.size() == 2 && code[0] == QLatin1Char('|')) return CodeOf(code.mid(1));
    return code.toString();
}

// The empty text that is not null (what QString::mid gives for an empty part).
QString EmptyText() {
    static constexpr char16_t nothing[1] = {0};
    return StaticText(nothing, 0);
}

// `length` characters of `storage` from `from` on, as a text of its own that
// shares storage's allocation: QString's reference count keeps the
// allocation while any such text lives, and changing one of them copies it
// first, as for any shared QString.  The character after the part must be a
// NUL, as QString keeps after its data.
//
// QString has no public way to make such a text; this sets up its data
// pointer (which Qt documents as internal) with the part's own start and
// length.  A QString made from public calls only would need an allocation
// of its own for every subfield, and reading records would take about a
// quarter longer.  To Qt the part is an ordinary text whose allocation has
// room before and after it: shared, it is copied before a change; once it is
// the last holder, Qt may grow it in place into the room of parts already
// gone.  record_storage_test applies every change callers make (append,
// prepend, insert, replace, and more) to each kind of part, while the record
// lives and after it is gone, and checks the NUL that utf16() relies on.
QString SharedPart(const QString& storage, qsizetype from, qsizetype length) {
    QString::DataPointer d = storage.data_ptr();  // takes a reference
    d.ptr += from;
    d.size = length;
    return QString(std::move(d));
}

// Where one subfield of a content lies (positions in the content).
struct SubfieldSpan {
    qsizetype code;       // first code character (exchange) or the code with its bar (display)
    qsizetype codeLength;
    qsizetype data;
    qsizetype dataLength;
    bool nullData;        // no data at all (the content ended with the code)
};

// The spans of the field being parsed; one vector per thread, reused.
std::vector<SubfieldSpan>& Spans() {
    thread_local std::vector<SubfieldSpan> spans;
    spans.clear();
    return spans;
}

// The first occurrence of `c` in text[from .. n-1], -1 when none; eight
// characters a step where SSE2 is there (fields are searched for every
// subfield delimiter).
qsizetype Find(const char16_t* text, qsizetype from, qsizetype n, char16_t c) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, needle)));
        if (mask) return i + std::countr_zero(mask) / 2;
    }
#endif
    for (; i < n; ++i)
        if (text[i] == c) return i;
    return -1;
}

// The first start of a subfield at or after `from`: the character `c`,
// followed by '1' when `one` is set.
qsizetype FindStart(QStringView text, qsizetype from, char16_t c, bool one) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (;;) {
        if (from >= n) return -1;
        const qsizetype at = Find(s, from, n, c);
        if (at < 0 || !one) return at;
        if (at + 1 < n && s[at + 1] == u'1') return at;
        from = at + 1;
    }
}

void Copy(char16_t* out, const char16_t* from, qsizetype n) {
    if (n) std::memcpy(out, from, size_t(n) * sizeof(char16_t));
}

// Delimiters (0x1F) in text[0 .. n-1] become bars.
void DelimitersToBars(char16_t* text, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (text[i] == 0x1F) text[i] = u'|';
}

}  // namespace

void ThrowSubscriptOutOfRange() {
    throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

field* AppendFieldAsItStands(colfield& record, const field& f, const QString& marctype) {
    const bool built = f.subfields.has_value() && f.content.trimmed() == f.contentrefresh().trimmed();
    field* placed =
        record.append(f.id, f.indicator, built ? QString() : f.content, marctype, QStringLiteral("nothing"));
    if (placed && built) {
        if (placed->subfields) *placed = f;  // a data field here too: as it stands
        else placed->content = f.content;
    }
    return placed;
}

void InsertFieldAsItStands(colfield& record, const field& f, int findex) {
    const bool built = f.subfields.has_value() && f.content.trimmed() == f.contentrefresh().trimmed();
    if (built && IsDataField(KindOf(record.marctype), f.id, f.indicator)) record.add(f, findex);
    else record.insert(f.id, f.indicator, f.content, findex);
}

// ---------------------------------------------------------------------------
// Ordering keys

bool HoldsNothingButItsLeader(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id != QLatin1String("000")) return false;
    return true;
}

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
    switch (KindOf(marctype)) {
    case RecordKind::Cnmarc: m_block = d >= 2; break;
    case RecordKind::Usmarc: m_block = d >= 1; break;
    case RecordKind::Other: break;
    }
}

std::int64_t OrderKey::keyOf(const QString& tag) const {
    if (m_block) return std::max(FirstDigit(tag), 0);
    return TagValue(tag);
}

// ---------------------------------------------------------------------------
// colsubfield

colsubfield::colsubfield(const colsubfield& other) : m_items(other.m_items) {}

colsubfield& colsubfield::operator=(const colsubfield& other) {
    if (this != &other) {
        colsubfield copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void colsubfield::reserve(int n) {
    m_items.reserve(n);
}

subfield* colsubfield::insert(const QString& subid, const QString& subcontent, int subindex) {
    if (subindex < 1 || subindex > count()) return nullptr;
    return m_items.insert(subindex - 1, subid, subcontent);
}

int colsubfield::Delete(int Index, bool realflag) {
    if (Index < 1 || Index > count()) return 0;
    if (count() == 1 && !realflag) {
        // The empty placeholder goes in first, then the old subfield leaves,
        // so the field keeps exactly one subfield.
        m_items.insert(0);
        m_items.erase(1);
        return 2;
    }
    m_items.erase(Index - 1);
    return 1;
}

subfield& colsubfield::append(const QString& subid, const QString& subcontent) {
    return *m_items.insert(m_items.size(), subid, subcontent);
}

// ---------------------------------------------------------------------------
// field

field::field() : subfields(std::in_place) {}

QString field::contentrefresh() const {
    if (!subfields) return content;
    QString out;
    qsizetype total = 0;
    for (const subfield* s : subfields->m_items) total += s->subid.size() + s->subcontent.size();
    out.reserve(total);
    for (const subfield* s : subfields->m_items) {
        out += s->subid;
        out += s->subcontent;
    }
    return out;
}

// ---------------------------------------------------------------------------
// colfield

colfield::colfield(const colfield& other)
    : subseparator(other.subseparator),
      submarclen(other.submarclen),
      marctype(other.marctype),
      constraintflag(other.constraintflag),
      m_fields(other.m_fields),
      m_tagOrder(other.m_tagOrder) {}

colfield& colfield::operator=(const colfield& other) {
    if (this != &other) {
        colfield copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void colfield::reserve(int n) {
    m_fields.reserve(n);
}

void colfield::append_field(field f) {
    m_fields.insert(m_fields.size(), std::move(f));
    NotePlaced(count() - 1);
}

// ---------------------------------------------------------------------------
// What placement knows about the order of the tags

namespace {
// A tag's key in block mode and in whole-tag mode (as OrderKey::keyOf).
std::int64_t DigitKey(const QString& tag) {
    return std::max(FirstDigit(tag), 0);
}

// The largest cap under which `key` over the fields never decreases: the
// lowest key that comes after a greater one.
template <class Key>
std::int64_t CapOf(const StableList<field>& fields, Key key) {
    std::int64_t cap = INT64_MAX, highest = INT64_MIN;
    for (const field* f : fields) {
        const std::int64_t k = key(f->id);
        if (k < highest) cap = std::min(cap, k);
        else highest = k;
    }
    return cap;
}

// The cap lowered so that left <= k <= right holds once each is lowered to it
// (left and right are absent at the ends of the record).
std::int64_t CapAround(std::int64_t cap, const std::optional<std::int64_t>& left, std::int64_t k,
                       const std::optional<std::int64_t>& right) {
    if (left && *left > k) cap = std::min(cap, k);
    if (right && k > *right) cap = std::min(cap, *right);
    return cap;
}
}  // namespace

void colfield::LearnTagOrder() {
    m_tagOrder.digitCap = CapOf(m_fields, DigitKey);
    m_tagOrder.valueCap = CapOf(m_fields, TagValue);
    m_tagOrder.known = true;
}

// The field at `at` (0-based) has just come in.
void colfield::NotePlaced(int at) {
    if (!m_tagOrder.known) return;  // worked out whole when next needed
    const QString* left = at > 0 ? &m_fields.at(at - 1).id : nullptr;
    const QString* right = at + 1 < count() ? &m_fields.at(at + 1).id : nullptr;
    const QString& tag = m_fields.at(at).id;
    auto around = [&](std::int64_t cap, auto key) {
        return CapAround(cap, left ? std::optional(key(*left)) : std::nullopt, key(tag),
                         right ? std::optional(key(*right)) : std::nullopt);
    };
    m_tagOrder.digitCap = around(m_tagOrder.digitCap, DigitKey);
    m_tagOrder.valueCap = around(m_tagOrder.valueCap, TagValue);
    m_tagOrder.lastAt = at;
}

// How many fields come before a new field of ordering key `key`: all up to
// the last one whose key is not greater.
int colfield::PlaceAfter(const OrderKey& order, std::int64_t key) {
    const int n = count();
    auto keyAt = [&](int i) { return order.keyOf(m_fields.at(i).id); };
    if (n == 0 || keyAt(n - 1) <= key) return n;  // arriving in order
    if (!m_tagOrder.known) LearnTagOrder();
    if (key < (order.block() ? m_tagOrder.digitCap : m_tagOrder.valueCap)) {
        // The fields with a key not greater than `key` are the first ones:
        // the answer is where that run ends.  First try where the last field
        // went and right after it (fields arriving in descending order of
        // whole tags, or of blocks), then search.
        auto ends = [&](int at) { return at < n && keyAt(at) > key && (at == 0 || keyAt(at - 1) <= key); };
        const int hint = m_tagOrder.lastAt;
        if (ends(hint)) return hint;
        if (ends(hint + 1)) return hint + 1;
        int low = 0, high = n - 1;  // the answer lies in [low, high]
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (keyAt(mid) <= key) low = mid + 1;
            else high = mid;
        }
        return low;
    }
    int pos = n - 1;
    while (pos >= 1 && keyAt(pos - 1) > key) --pos;
    return pos;
}

bool colfield::Embeds(const QString& type, const QString& tag) const {
    // The leader is looked at only for a field that could embed.
    return IsEmbeddedMode(KindOf(type), tag) && RecordKindOf(*this, type) == MarcRecordKind::Bibliographic;
}

// Display content: a subfield starts at each bar ("|1" in embedded mode); its
// code is the bar and the submarclen characters after it.  The data of all
// subfields go into one allocation, each part followed by a NUL.
void colfield::ParseDisplayContent(field& f, QStringView content) const {
    colsubfield& subs = *f.subfields;
    const qsizetype L = content.size();
    if (L == 0) {
        subs.append(QString(), QString());
        return;
    }
    const qsizetype w = std::max(submarclen, 0) + 1;
    const bool embedded = Embeds(marctype, f.id);
    std::vector<SubfieldSpan>& spans = Spans();
    qsizetype dataTotal = 0;
    // 0-based: a subfield starts at pos; its code is the w characters there.
    qsizetype pos = 0;
    while (pos < L - 1) {
        SubfieldSpan s{pos, std::min(w, L - pos), pos + w, 0, false};
        const qsizetype next = pos + w < L ? FindStart(content, pos + w, u'|', embedded) : -1;
        if (next >= 0) {
            s.dataLength = next - (pos + w);
        } else if (pos + w < L) {
            s.dataLength = L - (pos + w);
        } else {
            s.nullData = true;
        }
        dataTotal += s.dataLength ? s.dataLength + 1 : 0;
        spans.push_back(s);
        if (next < 0) break;
        pos = next;
    }
    QString storage;
    char16_t* out = nullptr;
    if (dataTotal) {
        storage = QString(dataTotal - 1, Qt::Uninitialized);  // its own NUL ends the last part
        out = reinterpret_cast<char16_t*>(storage.data());
    }
    subs.reserve(int(spans.size()));
    qsizetype at = 0;
    for (const SubfieldSpan& s : spans) {
        QString data;
        if (s.dataLength) {
            Copy(out + at, content.utf16() + s.data, s.dataLength);
            out[at + s.dataLength] = 0;
            data = SharedPart(storage, at, s.dataLength);
            at += s.dataLength + 1;
        } else if (!s.nullData) {
            data = EmptyText();
        }
        subs.m_items.insert(subs.count(), WholeCodeOf(content.mid(s.code, s.codeLength)), std::move(data));
    }
}

// Exchange content: each subfield is the submarclen code characters after a
// delimiter (in embedded mode a delimiter followed by '1'; the first code
// stands at index 1 whatever the first character is) and the data up to the
// next one.  The display content is the exchange content with a bar in place
// of the character before each code, and in embedded mode with bars for the
// delimiters inside the data.  It and the data of the subfields are written
// into one allocation: the display content, a NUL, then each subfield's data
// followed by a NUL.
void colfield::ParseExchangeContent(field& f, QStringView content, bool embedded) const {
    colsubfield& subs = *f.subfields;
    const qsizetype L = content.size();
    if (L < 2) {
        subs.append(QString(), QString());
        f.content = f.contentrefresh();
        return;
    }
    const qsizetype codeLen = std::max(submarclen, 0);
    const char16_t delim = static_cast<char16_t>(std::clamp(subseparator, 0, 0xFFFF));
    std::vector<SubfieldSpan>& spans = Spans();
    qsizetype dataTotal = 0;
    qsizetype pos = 1;
    while (pos < L) {
        SubfieldSpan s{pos, std::min(codeLen, L - pos), pos + codeLen, 0, false};
        pos += codeLen;
        const qsizetype next = pos < L ? FindStart(content, pos, delim, embedded) : -1;
        if (next >= 0) {
            s.dataLength = next - pos;
        } else if (pos < L) {
            s.dataLength = L - pos;
        } else {
            s.nullData = true;
        }
        dataTotal += s.dataLength ? s.dataLength + 1 : 0;
        spans.push_back(s);
        if (next < 0) break;
        pos = next + 1;
    }
    // The subfields follow each other without a gap from the start of the
    // content (the character before each code becomes the bar); only a
    // delimiter at the very end starts nothing and is left out.
    const SubfieldSpan& last = spans.back();
    const qsizetype display = last.nullData ? last.code + last.codeLength : last.data + last.dataLength;
    QString storage(display + dataTotal, Qt::Uninitialized);  // the last NUL is QString's own
    char16_t* const out = reinterpret_cast<char16_t*>(storage.data());
    Copy(out, content.utf16(), display);
    out[display] = 0;
    for (const SubfieldSpan& s : spans) {
        out[s.code - 1] = u'|';
        if (embedded) DelimitersToBars(out + s.data, s.dataLength);
    }
    subs.reserve(int(spans.size()));
    qsizetype at = display + 1;
    for (const SubfieldSpan& s : spans) {
        QString data;
        if (s.dataLength) {
            Copy(out + at, out + s.data, s.dataLength);
            out[at + s.dataLength] = 0;
            data = SharedPart(storage, at, s.dataLength);
            at += s.dataLength + 1;
        } else if (!s.nullData) {
            data = EmptyText();
        }
        subs.m_items.insert(subs.count(), CodeOf(content.mid(s.code, s.codeLength)), std::move(data));
    }
    f.content = SharedPart(storage, 0, display);
}

void colfield::BuildField(field& f, const QString& id, const QString& indicator, QStringView content,
                          const QString* shared, const QString& type, bool exchange) const {
    f.id = QString(id);  // copies that move in: no call for the assignment
    f.indicator = QString(indicator);
    const RecordKind kind = KindOf(type);
    if (!IsDataField(kind, id, indicator)) {
        f.subfields.reset();
        f.content = shared ? *shared : content.toString();
        return;
    }
    if (exchange) {
        ParseExchangeContent(f, content, Embeds(type, id));
    } else {
        ParseDisplayContent(f, content);
        f.content = shared ? *shared : content.toString();
    }
}

void colfield::add(field newfield, int findex) {
    const int n = count();
    if (findex >= 0 && findex <= n - 1) {
        m_fields.insert(findex, std::move(newfield));
        NotePlaced(findex);
        return;
    }
    if (n == 0) {
        m_fields.insert(0, std::move(newfield));
        NotePlaced(0);
        return;
    }
    const OrderKey order(marctype, newfield.id);
    const std::int64_t newKey = order.keyOf(newfield.id);
    auto key = [&](int pos) { return order.keyOf(m_fields.at(pos - 1).id); };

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
    } else if (TagValue(newfield.id) != 246) {
        while (p < n && key(p + 1) == newKey) ++p;
        insertAt = p + 1;
    } else {
        const int rank = SecondIndicatorRank(newfield);
        if (rank < SecondIndicatorRank(m_fields.at(p - 1))) {
            insertAt = p;
        } else {
            while (p < n && key(p + 1) == newKey && SecondIndicatorRank(m_fields.at(p)) <= rank) ++p;
            insertAt = p + 1;
        }
    }
    m_fields.insert(insertAt - 1, std::move(newfield));
    NotePlaced(insertAt - 1);
}

void colfield::insert(const QString& id, const QString& indicator, const QString& content, int findex) {
    field f;
    BuildField(f, id, indicator, content, &content, marctype, false);
    add(std::move(f), findex);
}

field* colfield::AppendBuilt(const QString& id, const QString& indicator, QStringView content, const QString* shared,
                             const QString& type, const QString& contentflag) {
    if (!IsAsciiDigits(id)) return nullptr;
    const OrderKey order(type, id);
    const int pos = PlaceAfter(order, order.keyOf(id));
    field* result = m_fields.insert(pos);
    try {
        BuildField(*result, id, indicator, content, shared, type, IsExchangeFlag(contentflag));
    } catch (...) {
        m_fields.erase(pos);
        throw;
    }
    NotePlaced(pos);
    return result;
}

field* colfield::append(const QString& id, const QString& indicator, const QString& content,
                        const QString& type, const QString& contentflag) {
    return AppendBuilt(id, indicator, content, &content, type, contentflag);
}

field* colfield::append(const QString& id, const QString& indicator, QStringView content, const QString& type,
                        const QString& contentflag) {
    return AppendBuilt(id, indicator, content, nullptr, type, contentflag);
}

void colfield::RebuildSubfields(field& f, const QString& content) {
    f.content = content;
    if (!IsDataField(KindOf(marctype), f.id, f.indicator)) {
        f.subfields.reset();
        return;
    }
    field parsed;
    parsed.id = f.id;
    ParseDisplayContent(parsed, content);
    if (!f.subfields) {
        f.subfields = std::move(parsed.subfields);
        return;
    }
    StableList<subfield>& old = f.subfields->m_items;
    const StableList<subfield>& fresh = parsed.subfields->m_items;
    const int no = old.size(), nf = fresh.size();
    auto same = [](const subfield& a, const subfield& b) { return a.subid == b.subid && a.subcontent == b.subcontent; };
    int head = 0;  // unchanged at the start
    while (head < no && head < nf && same(old.at(head), fresh.at(head))) ++head;
    int tail = 0;  // unchanged at the end
    while (tail < no - head && tail < nf - head && same(old.at(no - 1 - tail), fresh.at(nf - 1 - tail))) ++tail;
    // Between them: pair by position from the front, then from the back,
    // while the codes agree.
    int front = 0;
    while (head + front < no - tail && head + front < nf - tail &&
           old.at(head + front).subid == fresh.at(head + front).subid) {
        old.at(head + front).subcontent = fresh.at(head + front).subcontent;
        ++front;
    }
    int back = 0;
    while (head + front < no - tail - back && head + front < nf - tail - back &&
           old.at(no - tail - back - 1).subid == fresh.at(nf - tail - back - 1).subid) {
        old.at(no - tail - back - 1).subcontent = fresh.at(nf - tail - back - 1).subcontent;
        ++back;
    }
    const int from = head + front;
    for (int i = no - tail - back - 1; i >= from; --i) old.erase(i);
    for (int j = from; j < nf - tail - back; ++j) old.insert(j, fresh.at(j));
}

bool colfield::Delete(int findex) {
    if (findex < 1 || findex > count()) return false;
    m_fields.erase(findex - 1);
    return true;
}

void colfield::sort() {
    m_fields.stableSort([](const field& a, const field& b) { return TagValue(a.id) < TagValue(b.id); });
    m_tagOrder.known = false;
}
