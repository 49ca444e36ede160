#include "records/marc8_decoder.h"

#include "platform/ascii_widen.h"
#include "records/marc8_sets.h"
#include "records/marc8_table.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>

#include <array>
#include <bit>
#include <bitset>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

namespace {

constexpr char kAscii = 'B';
constexpr char kLatin = 'E';
// Unicode's stream-safe limit: after this many non-starters in a row a
// combining grapheme joiner goes in, so that no input can make a run of marks
// that normalization would have to sort at length.
constexpr int kMaxNonStarters = 30;
constexpr char32_t kGraphemeJoiner = 0x034F;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEscape = 0x1B;

// The C1 controls MARC-8 defines (as MARC::Charset and yaz read them); 0 for
// every other byte from 0x80 to 0x9F.
char32_t Marc8C1Control(unsigned char b) {
    switch (b) {
    case 0x88: return 0x0098;  // non-sort begin
    case 0x89: return 0x009C;  // non-sort end
    case 0x8D: return 0x200D;  // zero width joiner
    case 0x8E: return 0x200C;  // zero width non-joiner
    default: return 0;
    }
}

bool IsMark(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing;
}

// Whether a character that is no mark MARC-8 writes before its base may
// still change under normalization form C: it has a combining class, it is
// not its own NFC (a singleton such as a compatibility ideograph), or it may
// compose with the character before it (the starters of that kind are Indic
// vowel signs and Hangul jamo, U+0900-U+11FF and U+1B00-U+1BFF, and the kana
// voicing marks).  Every other character (Greek, Cyrillic, Hebrew, the CJK
// ideographs, Hangul syllables) leaves the text in NFC as it stands.  Read
// from Qt's tables once per code point and thread.
bool MayChangeUnderNfc(char32_t c) {
    if (c < 0x0300) return false;
    if ((c >= 0x0900 && c <= 0x11FF) || (c >= 0x1B00 && c <= 0x1BFF) || c == 0x3099 || c == 0x309A) return true;
    if (c > 0xFFFF) return QChar::combiningClass(c) != 0 || QChar::decompositionTag(c) == QChar::Canonical;
    thread_local std::bitset<0x10000> known, changes;
    if (!known.test(c)) {
        bool change = QChar::combiningClass(c) != 0;
        if (!change && QChar::decompositionTag(c) == QChar::Canonical) {
            const QString alone = QString::fromUcs4(&c, 1);
            change = alone.normalized(QString::NormalizationForm_C) != alone;
        }
        known.set(c);
        changes.set(c, change);
    }
    return changes.test(c);
}

// A character of a single-byte set other than ASCII and Extended Latin, with
// what the decoder needs to know of it.
struct SetEntry {
    char32_t code = 0;  // 0: the set has nothing there
    bool combining = false;
    bool mayChange = false;  // MayChangeUnderNfc
    bool plain = false;      // a starter of one UTF-16 unit: written as it stands
};
using SetTable = std::array<SetEntry, 128>;

// The 7-bit positions of the set of `finalByte`, read once per set and thread.
const SetTable& SingleSetTable(char finalByte) {
    thread_local std::array<std::unique_ptr<SetTable>, 128> tables;
    std::unique_ptr<SetTable>& table = tables[size_t(uchar(finalByte) & 0x7F)];
    if (!table) {
        table = std::make_unique<SetTable>();
        for (int byte = 0; byte < 128; ++byte) {
            const Marc8SetChar c = Marc8SetCharacter(finalByte, uchar(byte));
            (*table)[size_t(byte)] = {c.code, c.combining, c.code != 0 && MayChangeUnderNfc(c.code),
                                      c.code != 0 && !c.combining && c.code < 0x10000 &&
                                          QChar::combiningClass(c.code) == 0};
        }
    }
    return *table;
}

// What the Extended Latin table holds for each first byte, read from the
// table once: the character of the byte on its own, the second bytes that
// can continue a longer sequence, and what such a pair decodes to when no
// third byte can matter.  Most bytes of a record then decode without a walk
// through the table; the walk is left for sequences of three bytes.
struct LatinIndex {
    static constexpr qint32 kWalk = -1;    // a pair whose meaning the walk must find

    std::shared_ptr<const yaz_trie> root;  // the table it was read from
    bool directory = false;                // otherwise every lookup walks the table
    std::array<qint32, 256> single{};
    std::bitset<256> singleIsMark;  // the character of the byte alone is a combining mark
    std::array<std::bitset<256>, 256> next{};
    // Per first byte that can begin a longer sequence: per second byte, the
    // character of the pair (0: the pair is nothing, the first byte stands
    // alone) or kWalk.
    std::array<std::unique_ptr<std::array<qint32, 256>>, 256> pairs{};

    explicit LatinIndex(std::shared_ptr<const yaz_trie> table) : root(std::move(table)) {
        if (!root || !root->isDirectory()) return;
        directory = true;
        for (int b = 0; b < 256; ++b) {
            const yaz_dir& slot = root->trie_coldir->Item(b + 1);
            single[size_t(b)] = slot.dir_to;
            if (slot.dir_to > 0) singleIsMark.set(size_t(b), IsMark(char32_t(slot.dir_to)));
            const yaz_trie* sub = slot.dir_ptr.get();
            if (!sub) continue;
            std::bitset<256>& follow = next[size_t(b)];
            auto& pair = pairs[size_t(b)];
            pair = std::make_unique<std::array<qint32, 256>>();
            pair->fill(0);
            if (sub->isDirectory()) {
                for (int x = 0; x < 256; ++x) {
                    const yaz_dir& s2 = sub->trie_coldir->Item(x + 1);
                    if (s2.dir_to > 0 || s2.dir_ptr) follow.set(size_t(x));
                    (*pair)[size_t(x)] = s2.dir_ptr ? kWalk : std::max(s2.dir_to, 0);
                }
            } else {
                // The walk takes the first entry of the list that matches.
                std::bitset<256> decided;
                for (int i = 1; i <= sub->trie_colflat->count(); ++i) {
                    const yaz_flat& entry = sub->trie_colflat->Item(i);
                    if (entry.key.isEmpty()) {  // cannot tell: always walk
                        follow.set();
                        pair->fill(kWalk);
                        break;
                    }
                    const auto x = size_t(uchar(entry.key[0]));
                    follow.set(x);
                    if (decided.test(x)) continue;
                    decided.set(x);
                    (*pair)[x] = entry.key.size() == 1 ? std::max(entry.flat_to, 0) : kWalk;
                }
            }
        }
    }

    // What the pair at bytes[p], bytes[p + 1] decodes to (see pairs), for a
    // first byte that can continue with the second (mayContinue).
    qint32 pairAt(const unsigned char* bytes, qsizetype p) const {
        if (!directory || !pairs[bytes[p]]) return kWalk;
        return (*pairs[bytes[p]])[bytes[p + 1]];
    }

    // Whether the table may hold a sequence of two bytes or more that starts
    // at bytes[p] (n bytes in all).
    bool mayContinue(const unsigned char* bytes, qsizetype p, qsizetype n) const {
        return !directory || (p + 1 < n && next[bytes[p]].test(bytes[p + 1]));
    }
};

// The index of the current table, kept per thread.  It holds the table it
// was read from, so a rebuild meanwhile leaves that table intact for this
// thread; the next field of the thread reads the new one.
const LatinIndex& CurrentIndex() {
    thread_local std::unique_ptr<LatinIndex> index;
    if (!index || !trie_marc8 || index->root.get() != trie_marc8.get())
        index = std::make_unique<LatinIndex>(Marc8TrieRoot());
    return *index;
}

// The longest sequence of the table at bytes[p]: the answer of the walk
// through the table (LookupMarc8Trie), found through the index.
Marc8Match LookupLatin(const LatinIndex& index, const yaz_trie* table, const unsigned char* bytes, qsizetype p,
                       qsizetype n) {
    if (p < 0 || p >= n) return {};
    const qint32 pair = index.mayContinue(bytes, p, n) ? index.pairAt(bytes, p) : 0;
    if (pair == LatinIndex::kWalk) return LookupMarc8Trie(table, p, n, bytes);
    if (pair > 0) return {pair, 2};
    if (index.single[bytes[p]] > 0) return {index.single[bytes[p]], 1};  // the byte on its own
    return {};
}

// Widens the bytes at the start of `from` that are below 0x80 and no escape,
// at most `n` of them, to units at `to` (room for `n`), sixteen a step where
// SSE2 is there; returns how many there were.
qsizetype WidenPlainBytes(const unsigned char* from, qsizetype n, char16_t* to) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i escape = _mm_set1_epi8(char(kEscape));
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(chunk, zero));
        const unsigned stop =
            unsigned(_mm_movemask_epi8(chunk)) | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, escape)));
        if (stop) return i + std::countr_zero(stop);
    }
#endif
    for (; i < n && from[i] < 0x80 && from[i] != kEscape; ++i) to[i] = char16_t(from[i]);
    return i;
}

class Decoder {
public:
    // Decodes the bytes after the first `plain` of them, which are below
    // 0x80 with no escape and whose units `out` already ends with; room for
    // `size` units in all follows what `out` held before.
    Decoder(const unsigned char* data, qsizetype size, QString& out, qsizetype base, qsizetype plain)
        : m_d(data), m_n(size), m_out(out), m_base(base) {
        m_p = plain;
        m_begin = reinterpret_cast<char16_t*>(m_out.data()) + m_base;
        m_w = m_begin + plain;
        m_end = m_begin + size;
    }

    void run() {
        m_index = &CurrentIndex();
        m_trie = m_index->root.get();
        m_nextEscape = escapeFrom(m_p);
        // The bytes before m_p are below 0x80 with no escape among them and
        // already written; the last of them may be an L or l to give back.
        if (givesBackLetter(m_p, 0)) {
            --m_p;
            --m_w;
        }
        while (m_p < m_n) {
            if (m_pending.isEmpty() && defaultState()) {
                plainRun();
                if (m_p >= m_n) break;
            }
            step();
        }
        flush();
        const qsizetype written = m_w - m_begin;
        if (m_normalise) {
            const QString text = QStringView(m_begin, written).toString().normalized(QString::NormalizationForm_C);
            m_out.resize(m_base);
            m_out += text;
        } else {
            m_out.resize(m_base + written);
        }
    }

    // Whether every byte was decoded: no U+FFFD for a byte and no damaged escape.
    bool whole() const { return m_whole; }

private:
    // Makes room for `units` more units of text after m_w.  The text is
    // written straight into m_out after what it held before this call.
    Q_ALWAYS_INLINE void room(qsizetype units) {
        if (m_end - m_w >= units) return;
        const qsizetype used = m_w - m_begin;
        m_out.resize(m_base + std::max<qsizetype>(used + units, 2 * (m_end - m_begin)));
        m_begin = reinterpret_cast<char16_t*>(m_out.data()) + m_base;
        m_w = m_begin + used;
        m_end = reinterpret_cast<char16_t*>(m_out.data()) + m_out.size();
    }

    bool defaultState() const { return m_g0 == kAscii && !m_g0Multi && m_g1 == kLatin && !m_g1Multi; }

    qsizetype escapeFrom(qsizetype from) const {
        const void* at = from < m_n ? std::memchr(m_d + from, kEscape, size_t(m_n - from)) : nullptr;
        return at ? static_cast<const unsigned char*>(at) - m_d : m_n;
    }

    // In the default state with no mark waiting every byte below 0x80 but
    // the escape stands for itself: the printable bytes and the blank are
    // ASCII, a control is written as it stands and the subfield code after
    // a delimiter is ASCII anyway.  So the bytes up to the next byte of the
    // upper half or the next escape are widened as they are, sixteen a step.
    // An L or l right before a byte of the upper half may begin a sequence
    // of the table (L or l with the middle dot) unless it is a subfield
    // code: such a letter is left to the table lookup.
    void plainRun() {
        if (m_nextEscape < m_p) m_nextEscape = escapeFrom(m_p);
        const qsizetype limit = m_nextEscape;
        if (limit <= m_p) return;
        room(limit - m_p);
        qsizetype q = m_p + WidenAsciiPrefix(m_d + m_p, limit - m_p, m_w);
        if (q < limit && givesBackLetter(q, m_p)) --q;
        m_w += q - m_p;
        if (q > m_p) m_nonStarters = 0;
        m_p = q;
    }

    // Whether the run of plain bytes from `start` to `end` ends with an L or
    // l that begins a sequence of the table with the byte at `end` (it is no
    // subfield code).
    bool givesBackLetter(qsizetype end, qsizetype start) const {
        if (end <= start || end >= m_n || m_d[end] < 0x80) return false;
        const unsigned char last = m_d[end - 1];
        return (last == 'L' || last == 'l') && !(end - 2 >= start && m_d[end - 2] == 0x1F) &&
               m_index->mayContinue(m_d, end - 1, m_n);
    }

    // One character, control or escape sequence from m_p on.
    void step() {
        const unsigned char b = m_d[m_p];
        if (b == 0x1B) {
            escape();
        } else if ((b == 0x7F && m_g0Multi) || (b == 0xFF && m_g1Multi)) {
            // Inside a multibyte set 0x7F starts a character of its own
            // (four codes of the East Asian set: dashes, quotes, trade mark).
            if (eaccWithDel(b & 0x80)) return;
            if (b == 0x7F) {
                control(b);
            } else {
                undefined();  // 0xFF: no character of its own
            }
        } else if (b < 0x20 || b == 0x7F) {
            control(b);
        } else if (b == 0x20) {
            put(U' ', false);
            ++m_p;
        } else if (b < 0x80) {
            if (m_g0Multi) eacc(0x00);
            else if (defaultState()) latin();
            else single(m_g0, b);
        } else if (b >= 0xA1 && b <= 0xFE) {
            if (m_g1Multi) eacc(0x80);
            else if (defaultState()) latin();
            else single(m_g1, b & 0x7F);
        } else if (b < 0xA0) {
            // A C1 control ends a run of marks.
            flush();
            if (const char32_t c = Marc8C1Control(b)) {
                append(c);
                ++m_p;
            } else {
                undefined();
            }
        } else {
            undefined();  // 0xA0, 0xFF: no character of their own
        }
    }

    void append(char32_t c) {
        if (c < 0x0300) {  // nothing below U+0300 combines
            m_nonStarters = 0;
            room(1);
            *m_w++ = char16_t(c);
            return;
        }
        if (QChar::combiningClass(c) != 0) {
            if (++m_nonStarters > kMaxNonStarters) {
                appendUnit(kGraphemeJoiner);
                m_nonStarters = 1;
            }
        } else {
            m_nonStarters = 0;
        }
        appendUnit(c);
    }

    void appendUnit(char32_t c) {
        room(2);
        if (c < 0x10000) {
            *m_w++ = char16_t(c);
        } else {
            *m_w++ = QChar::highSurrogate(c);
            *m_w++ = QChar::lowSurrogate(c);
        }
    }

    // A decoded character: marks wait for their base; a base is written
    // with the waiting marks right after it (after its own first code point
    // when it is a precomposed character, so the marks that came first in
    // MARC-8 stay nearest to the base).
    void put(char32_t c, bool combining) {
        if (combining) {
            m_pending.append(c);
            m_normalise = true;  // marks may compose or need ordering
            return;
        }
        if (m_pending.isEmpty()) {
            append(c);
            return;
        }
        if (QChar::decompositionTag(c) != QChar::Canonical) {
            append(c);
            for (char32_t mark : m_pending) append(mark);
        } else {
            const QList<uint> parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4();
            append(parts.isEmpty() ? c : char32_t(parts.front()));
            for (char32_t mark : m_pending) append(mark);
            for (qsizetype i = 1; i < parts.size(); ++i) append(char32_t(parts[i]));
        }
        m_pending.clear();
        m_normalise = true;
    }

    void flush() {
        if (m_pending.isEmpty()) return;
        for (char32_t mark : m_pending) append(mark);
        m_pending.clear();
    }

    // A byte that the set in use does not define: U+FFFD, never a guess.
    void undefined(qsizetype length = 1) {
        put(kReplacement, false);
        m_whole = false;
        m_p += length;
    }

    void control(unsigned char b) {
        flush();
        append(b);
        ++m_p;
        // The subfield code after a delimiter is ASCII whatever set is in use.
        if (b == 0x1F && m_p < m_n && m_d[m_p] > 0x20 && m_d[m_p] < 0x7F) {
            append(m_d[m_p]);
            ++m_p;
        }
    }

    // Default state: the Extended Latin table, longest match first.
    void latin() {
        if (m_index->directory) {
            // The index answers all but sequences of three bytes.
            const unsigned char b = m_d[m_p];
            qint32 pair = 0;
            if (m_p + 1 < m_n && m_index->next[b].test(m_d[m_p + 1])) pair = (*m_index->pairs[b])[m_d[m_p + 1]];
            if (pair > 0) return base(char32_t(pair), 2);
            if (pair == 0 && m_index->single[b] > 0) {
                const auto alone = char32_t(m_index->single[b]);
                if (!m_index->singleIsMark.test(b)) return base(alone, 1);
                ++m_p;
                put(alone, true);
                return;
            }
        }
        const Marc8Match m = LookupLatin(*m_index, m_trie, m_d, m_p, m_n);
        if (!m) {
            // An ASCII byte the table has nothing longer for is itself; a
            // byte of the G1 half it lacks is undefined.
            if (m_d[m_p] >= 0x80) return undefined();
            put(m_d[m_p], false);
            ++m_p;
            return;
        }
        const auto c = char32_t(m.codePoint);
        const bool mark = m_index->directory ? m_index->singleIsMark.test(m_d[m_p]) : IsMark(c);
        put(c, m.length == 1 && mark);
        m_p += m.length;
    }

    // A character that is no mark, read from `length` bytes.
    void base(char32_t c, int length) {
        m_p += length;
        if (c < 0x0300 && m_pending.isEmpty()) {
            room(1);
            *m_w++ = char16_t(c);
            m_nonStarters = 0;
            return;
        }
        put(c, false);
    }

    // One byte of a single-byte set (7-bit position).
    void single(char set, unsigned char byte) {
        if (set == kAscii) {
            ++m_p;
            put(byte, false);
            return;
        }
        if (set == kLatin) {
            const unsigned char full = byte | 0x80;
            const qint32 code = m_trie->trie_coldir->Item(full + 1).dir_to;
            if (code <= 0) return undefined();
            ++m_p;
            put(char32_t(code), IsMark(char32_t(code)));
            return;
        }
        const SetEntry& c = SingleSetTable(set)[byte & 0x7F];
        if (c.code == 0) return undefined();
        ++m_p;
        if (c.mayChange) m_normalise = true;
        if (c.plain && m_pending.isEmpty()) {
            room(1);
            *m_w++ = char16_t(c.code);
            m_nonStarters = 0;
            return;
        }
        put(c.code, c.combining);
    }

    // Three bytes of the East Asian set, in G0 (high 0x00) or G1 (0x80).
    void eacc(unsigned char high) {
        // The second and third bytes may be the blank: the ideographic
        // space (0x212320) and two punctuation marks of the set have one.
        auto ok = [&](qsizetype i, unsigned char low) {
            return i < m_n && m_d[i] >= (high | low) && m_d[i] <= (high | 0x7E);
        };
        if (!ok(m_p, 0x21) || !ok(m_p + 1, 0x20) || !ok(m_p + 2, 0x20)) return undefined();
        const Marc8SetChar c = Marc8EaccCharacter(m_d[m_p] & 0x7F, m_d[m_p + 1] & 0x7F, m_d[m_p + 2] & 0x7F);
        if (c.code == 0) return undefined(3);
        m_p += 3;
        if (MayChangeUnderNfc(c.code)) m_normalise = true;  // e.g. compatibility ideographs
        put(c.code, c.combining);
    }

    // A character of the East Asian set whose first byte is 0x7F (G0) or
    // 0xFF (G1): its other two bytes are taken as they stand -- the set's
    // table holds such codes with a blank or a C0 byte in them -- when the
    // three name a character; otherwise nothing is consumed.
    bool eaccWithDel(unsigned char high) {
        if (m_p + 2 >= m_n) return false;
        const unsigned char b2 = m_d[m_p + 1], b3 = m_d[m_p + 2];
        if ((b2 & 0x80) != high || (b3 & 0x80) != high) return false;
        const Marc8SetChar c = Marc8EaccCharacter(0x7F, b2 & 0x7F, b3 & 0x7F);
        if (c.code == 0) return false;
        m_p += 3;
        put(c.code, c.combining);
        return true;
    }

    // Designates a set the decoder knows into G0 or G1; false (nothing
    // changes) for a set it does not know.
    bool designate(bool g1, char finalByte, bool multibyte) {
        if (multibyte) {
            if (!IsKnownMarc8Set(finalByte, true)) return false;
        } else if (finalByte != kAscii && finalByte != kLatin && !IsKnownMarc8Set(finalByte, false)) {
            return false;
        }
        if (g1) {
            m_g1 = finalByte;
            m_g1Multi = multibyte;
        } else {
            m_g0 = finalByte;
            m_g0Multi = multibyte;
        }
        return true;
    }

    // An escape sequence.  One that designates a known set is taken whole
    // and none of its bytes reaches the text.  Anything else is damage: the
    // ESC stays as U+001B and reading goes on with the byte after it.
    void escape() {
        auto finalAt = [&](qsizetype i) { return i < m_n && m_d[i] >= 0x21 && m_d[i] <= 0x7E; };
        const qsizetype p = m_p;
        auto taken = [&](bool known, qsizetype length) {
            if (!known) return damagedEscape();
            m_p = p + length;
        };
        if (!finalAt(p + 1)) return damagedEscape();
        const unsigned char b1 = m_d[p + 1];
        switch (b1) {
        case 'g':
        case 'b':
        case 'p':
            return taken(designate(false, char(b1), false), 2);
        case 's':
            return taken(designate(false, kAscii, false), 2);
        case '(':
        case ',':
        case ')':
        case '-':
            if (!finalAt(p + 2)) return damagedEscape();
            return taken(designate(b1 == ')' || b1 == '-', char(m_d[p + 2]), false), 3);
        case '$': {
            if (!finalAt(p + 2)) return damagedEscape();
            const unsigned char b2 = m_d[p + 2];
            if (b2 == '(' || b2 == ',' || b2 == ')' || b2 == '-') {
                if (!finalAt(p + 3)) return damagedEscape();
                return taken(designate(b2 == ')' || b2 == '-', char(m_d[p + 3]), true), 4);
            }
            return taken(designate(false, char(b2), true), 3);
        }
        default:
            return damagedEscape();
        }
    }

    // An escape byte that begins no sequence the decoder knows: kept in the
    // text (a control character, so it ends a run of marks) and reported.
    void damagedEscape() {
        flush();
        append(kEscape);
        m_whole = false;
        ++m_p;
    }

    const unsigned char* m_d;
    qsizetype m_n;
    QString& m_out;
    qsizetype m_base = 0;          // the size of m_out before this call
    char16_t* m_begin = nullptr;   // the text of this call in m_out
    char16_t* m_w = nullptr;       // where the next unit goes
    char16_t* m_end = nullptr;     // the end of the room made in m_out
    qsizetype m_p = 0;
    qsizetype m_nextEscape = 0;  // where the next escape byte from m_p on is (m_n: none)
    const yaz_trie* m_trie = nullptr;
    const LatinIndex* m_index = nullptr;
    char m_g0 = kAscii;
    char m_g1 = kLatin;
    bool m_g0Multi = false;
    bool m_g1Multi = false;
    QVarLengthArray<char32_t, 8> m_pending;
    int m_nonStarters = 0;
    bool m_normalise = false;
    bool m_whole = true;
};

}  // namespace

bool AppendMarc8(const char* data, qsizetype size, QString& out) {
    if (size <= 0) return true;
    // Most fields are bytes below 0x80 with no escape among them: their own
    // text, no table needed (an L or l can only begin a longer sequence
    // before a byte of the upper half).
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const qsizetype base = out.size();
    out.resize(base + size);
    const qsizetype plain = WidenPlainBytes(bytes, size, reinterpret_cast<char16_t*>(out.data()) + base);
    if (plain == size) return true;
    Decoder decoder(bytes, size, out, base, plain);
    decoder.run();
    return decoder.whole();
}

qsizetype DecodePlainMarc8(const char* data, qsizetype size, char16_t* out) {
    return WidenPlainBytes(reinterpret_cast<const unsigned char*>(data), size, out) == size ? size : -1;
}

Marc8UpperByte Marc8DefaultUpperByte(unsigned char byte) {
    if (byte < 0x80) return Marc8UpperByte::Undefined;
    if (byte < 0xA0) return Marc8C1Control(byte) ? Marc8UpperByte::Control : Marc8UpperByte::Undefined;
    const LatinIndex& index = CurrentIndex();
    const Marc8Match alone = LookupLatin(index, index.root.get(), &byte, 0, 1);
    if (!alone) return Marc8UpperByte::Undefined;
    return IsMark(char32_t(alone.codePoint)) ? Marc8UpperByte::Mark : Marc8UpperByte::Graphic;
}

Marc8Match LookupMarc8Latin(const unsigned char* bytes, qsizetype position, qsizetype size) {
    const LatinIndex& index = CurrentIndex();
    return LookupLatin(index, index.root.get(), bytes, position, size);
}

QString DecodeMarc8(const char* data, qsizetype size) {
    QString out;
    AppendMarc8(data, size, out);
    return out;
}
