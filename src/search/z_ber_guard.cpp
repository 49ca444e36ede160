/*
 * Walks the bytes of one encoded message and refuses it when an identifier, a length or the
 * nesting does not hold together, or when a constructed element has the shape of a string.
 * CheckIncomingBer turns away empty input and gives the rest to a Checker, whose run() starts
 * element() at offset 0 and then demands that it ended on the last byte. element() reads
 * identifiers and lengths through header(), recurses into the children and hands back an end
 * offset, which is where the parent looks for the next sibling. The first failure puts its text in
 * m_why, and the false result unwinds the recursion.
 */
#include "search/z_ber_guard.h"

#include <cstdint>

namespace {

// The class is the top two bits of the identifier byte: 0x04 >> 6 is 0, while 0xA0 >> 6 is 2, the
// context-specific class.
constexpr int kUniversal = 0;

// The universal tags of string types: BIT STRING, OCTET STRING,
// UTF8String, NumericString to IA5String, UTCTime, GeneralizedTime,
// GraphicString to BMPString.
bool IsUniversalString(uint32_t tag) {
    switch (tag) {
    case 3: case 4: case 12: case 18: case 19: case 20: case 21: case 22: case 23: case 24:
    case 25: case 26: case 27: case 28: case 29: case 30:
        return true;
    default:
        return false;
    }
}

// Offsets here count from the start of the whole buffer, not from the element.
struct Header {
    int cls = 0;
    bool constructed = false;
    uint32_t tag = 0;
    bool indefinite = false;
    int64_t length = 0;  // content length (definite only)
    int64_t contentStart = 0;
};

class Checker {
public:
    // Keeps the pointer without copying, so the buffer must outlive the Checker.
    Checker(const unsigned char* d, int64_t n) : m_d(d), m_n(n) {}

    bool run(QString* why) {
        int64_t end = 0;
        if (!element(0, m_n, 0, false, &end, nullptr)) {
            if (why) *why = m_why;
            return false;
        }
        if (end != m_n) {
            if (why) *why = QStringLiteral("bytes after the end of the message at offset %1").arg(end);
            return false;
        }
        return true;
    }

private:
    bool fail(const QString& text, int64_t at) {
        m_why = QStringLiteral("%1 at offset %2").arg(text).arg(at);
        return false;
    }

    // `limit` is the end of the enclosing element, so a child whose header or content reaches into
    // its parent's next sibling fails here.
    bool header(int64_t pos, int64_t limit, Header* h) {
        if (pos >= limit) return fail(QStringLiteral("an element is cut off"), pos);
        const unsigned char first = m_d[pos++];
        h->cls = first >> 6;
        h->constructed = (first & 0x20) != 0;
        h->tag = first & 0x1F;
        if (h->tag == 0x1F) {
            // Tag numbers from 31 up follow in base 128, with the high bit set on each byte but
            // the last: 0x81 0x00 gives (1 << 7) | 0 = 128.
            h->tag = 0;
            for (int k = 0;; ++k) {
                if (pos >= limit) return fail(QStringLiteral("a tag number is cut off"), pos);
                const unsigned char b = m_d[pos++];
                if (k == 0 && b == 0x80) return fail(QStringLiteral("a tag number has a leading zero"), pos - 1);
                // Four bytes carry 28 bits. The fifth is refused before the shift, so the 32-bit
                // tag cannot overflow.
                if (k == 4) return fail(QStringLiteral("a tag number is too long"), pos - 1);
                h->tag = (h->tag << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
        }
        if (pos >= limit) return fail(QStringLiteral("a length is cut off"), pos);
        const unsigned char l = m_d[pos++];
        h->indefinite = false;
        if (l < 0x80) {
            h->length = l;
        } else if (l == 0x80) {
            if (!h->constructed) return fail(QStringLiteral("a primitive element has an indefinite length"), pos - 1);
            h->indefinite = true;
            h->length = 0;
        } else {
            // The low seven bits count the length bytes that follow: 0x82 0x01 0x00 announces two
            // and gives 1 * 256 + 0 = 256. With four at most, v stays below 2^32.
            const int bytes = l & 0x7F;
            if (bytes > 4) return fail(QStringLiteral("a length does not fit"), pos - 1);
            int64_t v = 0;
            for (int k = 0; k < bytes; ++k) {
                if (pos >= limit) return fail(QStringLiteral("a length is cut off"), pos);
                v = (v << 8) | m_d[pos++];
            }
            h->length = v;
        }
        h->contentStart = pos;
        if (!h->indefinite && h->length > limit - pos)
            return fail(QStringLiteral("an element's length (%1) runs past its container").arg(h->length), pos);
        return true;
    }

    // Checks the element at `pos` (which must end by `limit`); `*end` gets
    // the offset after it.  `anyContent`: the element is an EXTERNAL's
    // single-ASN1-type, which may hold one element of any kind.
    // `outer`, when given, learns the element's class, form and tag.
    bool element(int64_t pos, int64_t limit, int depth, bool anyContent, int64_t* end, Header* outer) {
        // The outermost element has depth 0. Testing before the header is read bounds the
        // recursion whatever the bytes say.
        if (depth > kMaxBerDepth) return fail(QStringLiteral("elements are nested too deep"), pos);
        Header h;
        if (!header(pos, limit, &h)) return false;
        if (outer) *outer = h;
        if (!h.constructed) {
            *end = h.contentStart + h.length;
            return true;
        }
        if (h.cls == kUniversal && IsUniversalString(h.tag))
            return fail(QStringLiteral("a string in constructed encoding"), pos);
        // For an indefinite length this is just the furthest the content may reach; the real end
        // is found by the loop below, which then sets `closed`.
        const int64_t stop = h.indefinite ? limit : h.contentStart + h.length;
        int64_t at = h.contentStart;
        int children = 0;
        bool onlyOctetStrings = true;
        bool hasOid = false;
        bool closed = !h.indefinite;
        // The children are walked twice: their headers first, to learn
        // whether an OBJECT IDENTIFIER stands among them (an EXTERNAL), then
        // each child whole.
        int64_t scan = at;
        while (scan < stop) {
            if (h.indefinite && scan + 1 < stop && m_d[scan] == 0 && m_d[scan + 1] == 0) break;
            Header c;
            if (!header(scan, stop, &c)) return false;
            if (c.cls == kUniversal && !c.constructed && c.tag == 6) hasOid = true;
            if (c.indefinite) break;  // its end is known only by walking it
            scan = c.contentStart + c.length;
        }
        while (at < stop) {
            if (h.indefinite && at + 1 < stop && m_d[at] == 0 && m_d[at + 1] == 0) {
                at += 2;
                closed = true;
                break;
            }
            // A single zero as the last available byte is half an end-of-contents. Without this
            // test it would be read as an element with tag 0 and reported less clearly.
            if (h.indefinite && at + 1 >= stop && m_d[at] == 0)
                return fail(QStringLiteral("an end-of-contents is cut off"), at);
            Header c;
            int64_t next = 0;
            Header peek;
            if (!header(at, stop, &peek)) return false;
            // This matches the identifier byte 0xA0, and only beside an OBJECT IDENTIFIER;
            // elsewhere an [0] gets the ordinary tests.
            const bool exempt = hasOid && peek.cls == 2 && peek.constructed && peek.tag == 0;
            if (!element(at, stop, depth + 1, exempt, &next, &c)) return false;
            ++children;
            if (!(c.cls == kUniversal && !c.constructed && c.tag == 4)) onlyOctetStrings = false;
            at = next;
        }
        if (!closed) return fail(QStringLiteral("an element of indefinite length has no end-of-contents"), stop);
        if (!h.indefinite && at != stop) return fail(QStringLiteral("an element's content does not fill it"), at);
        *end = h.indefinite ? at : stop;
        // These tests need the complete list of children, so they come after the walk. Universal
        // elements skip them because a SEQUENCE may well be empty or hold nothing but OCTET
        // STRINGs.
        if (h.cls != kUniversal && !anyContent) {
            if (children == 0) return fail(QStringLiteral("an empty constructed element (a string in constructed encoding)"), pos);
            if (onlyOctetStrings) return fail(QStringLiteral("a string in constructed encoding"), pos);
        }
        if (anyContent && children != 1) return fail(QStringLiteral("an EXTERNAL's single-ASN1-type holds %1 elements").arg(children), pos);
        return true;
    }

    const unsigned char* m_d;
    int64_t m_n;
    QString m_why;
};

}  // namespace

// `why` is written only on failure, so a caller must not read it after a true result.
bool CheckIncomingBer(const char* buf, int len, QString* why) {
    if (!buf || len <= 0) {
        if (why) *why = QStringLiteral("an empty message");
        return false;
    }
    return Checker(reinterpret_cast<const unsigned char*>(buf), len).run(why);
}
