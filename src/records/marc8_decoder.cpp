#include "records/marc8_decoder.h"

#include "records/marc8_sets.h"
#include "records/marc8_table.h"

#include <QChar>
#include <QVarLengthArray>

namespace {

constexpr char kAscii = 'B';
constexpr char kLatin = 'E';
// Unicode's stream-safe limit: after this many non-starters in a row a
// combining grapheme joiner goes in, so that no input can make a run of marks
// that normalization would have to sort at length.
constexpr int kMaxNonStarters = 30;
constexpr char32_t kGraphemeJoiner = 0x034F;
constexpr char32_t kReplacement = 0xFFFD;

bool IsMark(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing;
}

class Decoder {
public:
    Decoder(const unsigned char* data, qsizetype size, QString& out) : m_d(data), m_n(size), m_out(out) {}

    void run() {
        m_buf.reserve(m_n);
        m_root = Marc8TrieRoot();
        m_trie = m_root.get();
        while (m_p < m_n) {
            const unsigned char b = m_d[m_p];
            if (b > 0x20 && b < 0x7F && b != 'L' && b != 'l' && m_pending.isEmpty() && defaultState()) {
                // A run of plain ASCII (L and l may begin L or l with the middle dot).
                qsizetype q = m_p + 1;
                while (q < m_n && m_d[q] >= 0x20 && m_d[q] < 0x7F && m_d[q] != 'L' && m_d[q] != 'l') ++q;
                const qsizetype old = m_buf.size();
                m_buf.resize(old + (q - m_p));
                char16_t* dst = m_buf.data() + old;
                for (qsizetype i = m_p; i < q; ++i) *dst++ = m_d[i];
                m_nonStarters = 0;
                m_p = q;
                continue;
            }
            if (b == 0x1B) {
                escape();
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
                // C1 control bytes pass through and end a run of marks.
                flush();
                append(b);
                ++m_p;
            } else {
                put(b, false);  // 0xA0, 0xFF: no character of their own
                ++m_p;
            }
        }
        flush();
        const QStringView text(m_buf.constData(), m_buf.size());
        if (m_normalise) m_out += text.toString().normalized(QString::NormalizationForm_C);
        else m_out += text;
    }

private:
    bool defaultState() const { return m_g0 == kAscii && !m_g0Multi && m_g1 == kLatin && !m_g1Multi; }

    void append(char32_t c) {
        if (c < 0x0300) {  // nothing below U+0300 combines
            m_nonStarters = 0;
            m_buf.append(char16_t(c));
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
        if (c < 0x10000) {
            m_buf.append(char16_t(c));
        } else {
            m_buf.append(QChar::highSurrogate(c));
            m_buf.append(QChar::lowSurrogate(c));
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
        const QList<uint> parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4();
        append(parts.isEmpty() ? c : char32_t(parts.front()));
        for (char32_t mark : m_pending) append(mark);
        for (qsizetype i = 1; i < parts.size(); ++i) append(char32_t(parts[i]));
        m_pending.clear();
        m_normalise = true;
    }

    void flush() {
        for (char32_t mark : m_pending) append(mark);
        m_pending.clear();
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
        const Marc8Match m = LookupMarc8Trie(m_trie, m_p, m_n, m_d);
        if (!m) {
            put(m_d[m_p], false);
            ++m_p;
            return;
        }
        const auto c = char32_t(m.codePoint);
        put(c, m.length == 1 && IsMark(c));
        m_p += m.length;
    }

    // One byte of a single-byte set (7-bit position).
    void single(char set, unsigned char byte) {
        ++m_p;
        if (set == kAscii) {
            put(byte, false);
            return;
        }
        if (set == kLatin) {
            const unsigned char full = byte | 0x80;
            const qint32 code = m_trie->trie_coldir->Item(full + 1).dir_to;
            if (code > 0) put(char32_t(code), IsMark(char32_t(code)));
            else put(full, false);
            return;
        }
        const Marc8SetChar c = Marc8SetCharacter(set, byte);
        if (c.code >= 0x0300) m_normalise = true;
        if (c.code == 0) put(kReplacement, false);
        else put(c.code, c.combining);
    }

    // Three bytes of the East Asian set, in G0 (high 0x00) or G1 (0x80).
    void eacc(unsigned char high) {
        auto ok = [&](qsizetype i) {
            return i < m_n && m_d[i] >= (high | 0x21) && m_d[i] <= (high | 0x7E);
        };
        if (!ok(m_p) || !ok(m_p + 1) || !ok(m_p + 2)) {
            put(kReplacement, false);
            ++m_p;
            return;
        }
        const Marc8SetChar c = Marc8EaccCharacter(m_d[m_p] & 0x7F, m_d[m_p + 1] & 0x7F, m_d[m_p + 2] & 0x7F);
        m_p += 3;
        if (c.code >= 0x0300) m_normalise = true;  // e.g. compatibility ideographs
        if (c.code == 0) put(kReplacement, false);
        else put(c.code, c.combining);
    }

    void designate(bool g1, char finalByte, bool multibyte) {
        if (multibyte) {
            if (!IsKnownMarc8Set(finalByte, true)) return;  // unknown: the sets stay as they are
        } else if (finalByte != kAscii && finalByte != kLatin && !IsKnownMarc8Set(finalByte, false)) {
            return;
        }
        if (g1) {
            m_g1 = finalByte;
            m_g1Multi = multibyte;
        } else {
            m_g0 = finalByte;
            m_g0Multi = multibyte;
        }
    }

    // An escape sequence; none of its bytes reaches the text.  A sequence
    // cut off by the end of the bytes, or by a byte that cannot end it (a
    // control character such as the delimiter), is dropped up to that byte.
    void escape() {
        auto finalAt = [&](qsizetype i) { return i < m_n && m_d[i] >= 0x21 && m_d[i] <= 0x7E; };
        auto dropTo = [&](qsizetype i) { m_p = i < m_n ? i : m_n; };
        const qsizetype p = m_p;
        if (!finalAt(p + 1)) {
            dropTo(p + 1);
            return;
        }
        const unsigned char b1 = m_d[p + 1];
        switch (b1) {
        case 'g':
        case 'b':
        case 'p':
            designate(false, char(b1), false);
            m_p = p + 2;
            return;
        case 's':
            designate(false, kAscii, false);
            m_p = p + 2;
            return;
        case '(':
        case ',':
        case ')':
        case '-':
            if (!finalAt(p + 2)) {
                dropTo(p + 2);
                return;
            }
            designate(b1 == ')' || b1 == '-', char(m_d[p + 2]), false);
            m_p = p + 3;
            return;
        case '$': {
            if (!finalAt(p + 2)) {
                dropTo(p + 2);
                return;
            }
            const unsigned char b2 = m_d[p + 2];
            if (b2 == '(' || b2 == ',' || b2 == ')' || b2 == '-') {
                if (!finalAt(p + 3)) {
                    dropTo(p + 3);
                    return;
                }
                designate(b2 == ')' || b2 == '-', char(m_d[p + 3]), true);
                m_p = p + 4;
            } else {
                designate(false, char(b2), true);
                m_p = p + 3;
            }
            return;
        }
        default:
            m_p = p + 1;  // a lone escape byte: dropped
            return;
        }
    }

    const unsigned char* m_d;
    qsizetype m_n;
    QString& m_out;
    QVarLengthArray<char16_t, 1024> m_buf;  // the text of this call, appended to m_out at the end
    qsizetype m_p = 0;
    std::shared_ptr<const yaz_trie> m_root;
    const yaz_trie* m_trie = nullptr;
    char m_g0 = kAscii;
    char m_g1 = kLatin;
    bool m_g0Multi = false;
    bool m_g1Multi = false;
    QVarLengthArray<char32_t, 8> m_pending;
    int m_nonStarters = 0;
    bool m_normalise = false;
};

}  // namespace

void AppendMarc8(const char* data, qsizetype size, QString& out) {
    if (size <= 0) return;
    Decoder(reinterpret_cast<const unsigned char*>(data), size, out).run();
}

QString DecodeMarc8(const char* data, qsizetype size) {
    QString out;
    AppendMarc8(data, size, out);
    return out;
}
