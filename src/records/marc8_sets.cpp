#include "records/marc8_sets.h"

#include <yaz/yaz-iconv.h>

#include <QChar>
#include <QHash>
#include <QString>

#include <array>
#include <map>

namespace {

// One converter per thread, from MARC-8 to UTF-8.
class Probe {
public:
    Probe() : m_cd(yaz_iconv_open("UTF-8", "MARC8")) {}
    ~Probe() {
        if (m_cd) yaz_iconv_close(m_cd);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Converts `designation`, the character bytes, the return to ASCII and
    // an "x", and tells from where the "x" lands whether the character is a
    // base (it comes before the x) or a mark (yaz moves marks after their
    // base, so it comes after the x).
    Marc8SetChar ask(const QByteArray& designation, const QByteArray& character, const QByteArray& back) {
        if (!m_cd) return {};
        QByteArray in = designation + character + back + "x";
        char out[64];
        char* inPtr = in.data();
        size_t inLeft = size_t(in.size());
        char* outPtr = out;
        size_t outLeft = sizeof out;
        yaz_iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = yaz_iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r == size_t(-1)) {
            yaz_iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            return {};
        }
        yaz_iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        yaz_iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const QList<uint> codes = QString::fromUtf8(out, outPtr - out).toUcs4();
        if (codes.size() != 2) return {};
        if (codes[1] == 'x' && codes[0] != 'x') return {char32_t(codes[0]), false};
        if (codes[0] == 'x' && codes[1] != 'x') return {char32_t(codes[1]), true};
        return {};
    }

private:
    yaz_iconv_t m_cd;
};

Probe& ThreadProbe() {
    thread_local Probe probe;
    return probe;
}

QByteArray Designation(char finalByte) {
    switch (finalByte) {
    case 'g':
    case 'b':
    case 'p':
        return QByteArray("\x1b") + finalByte;  // Greek symbols, subscripts, superscripts
    default:
        return QByteArray("\x1b(") + finalByte;
    }
}

QByteArray ReturnToAscii(char finalByte) {
    return (finalByte == 'g' || finalByte == 'b' || finalByte == 'p') ? QByteArray("\x1bs") : QByteArray("\x1b(B");
}

}  // namespace

bool IsKnownMarc8Set(char finalByte, bool multibyte) {
    if (multibyte) return finalByte == '1';
    switch (finalByte) {
    case 'g': case 'b': case 'p': case 'N': case 'Q': case 'S': case '2': case '3': case '4':
        return true;
    default:
        return false;
    }
}

Marc8SetChar Marc8SetCharacter(char finalByte, unsigned char byte) {
    if (byte < 0x21 || byte > 0x7E || !IsKnownMarc8Set(finalByte, false)) return {};
    using Table = std::array<Marc8SetChar, 128>;
    thread_local std::map<char, Table> tables;
    auto it = tables.find(finalByte);
    if (it == tables.end()) {
        Table table{};
        const QByteArray designation = Designation(finalByte);
        const QByteArray back = ReturnToAscii(finalByte);
        for (int b = 0x21; b <= 0x7E; ++b)
            table[size_t(b)] = ThreadProbe().ask(designation, QByteArray(1, char(b)), back);
        it = tables.emplace(finalByte, table).first;
    }
    return it->second[byte];
}

Marc8SetChar Marc8EaccCharacter(unsigned char b1, unsigned char b2, unsigned char b3) {
    auto inRange = [](unsigned char b) { return b >= 0x21 && b <= 0x7E; };
    if (!inRange(b1) || !inRange(b2) || !inRange(b3)) return {};
    const quint32 key = (quint32(b1) << 16) | (quint32(b2) << 8) | b3;
    thread_local QHash<quint32, Marc8SetChar> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const char bytes[3] = {char(b1), char(b2), char(b3)};
    const Marc8SetChar c = ThreadProbe().ask(QByteArray("\x1b$1"), QByteArray(bytes, 3), QByteArray("\x1b(B"));
    // Bounded: a file of made-up codes must not grow the cache without end.
    if (cache.size() >= 65536) cache.clear();
    cache.insert(key, c);
    return c;
}
