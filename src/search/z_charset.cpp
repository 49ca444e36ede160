#include "search/z_charset.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace zwire {

QString CodePageForCharset(const QString& charset) {
    const QString c = charset.trimmed().toLower();
    if (c.isEmpty() || c == QLatin1String("gbk") || c == QLatin1String("default") ||
        c == QLatin1String("2052") || c == QLatin1String("cp936") || c == QLatin1String("936"))
        return QStringLiteral("GBK");
    if (c == QLatin1String("utf-8") || c == QLatin1String("utf8") || c == QLatin1String("unicode(utf-8)") ||
        c == QLatin1String("unicode") || c == QLatin1String("ucs-2") || c == QLatin1String("big5"))
        return QStringLiteral("UTF-8");
    bool isNumber = false;
    const int locale = c.toInt(&isNumber);
    if (isNumber) {
        switch (locale) {
        case 1041: return QStringLiteral("CP932");
        case 1042: return QStringLiteral("CP949");
        case 1028: case 3076: case 5124: return QStringLiteral("CP950");
        case 2052: case 4100: return QStringLiteral("GBK");
        case 1049: case 1058: case 1059: case 1026: case 3098: return QStringLiteral("CP1251");
        default: return QStringLiteral("CP1252");
        }
    }
    return charset.trimmed();
}

bool IsUtf8CodePage(const QString& codePage) {
    const QString c = codePage.trimmed().toLower();
    return c == QLatin1String("utf-8") || c == QLatin1String("utf8");
}

namespace {

// Runs iconv over the whole input.  Unconvertible or invalid input is
// replaced by `replacement` (given in the target code page) and reported.
QByteArray RunIconv(const QByteArray& input, const char* to, const char* from, const QByteArray& replacement,
                    int inputStep, bool* ok) {
    if (ok) *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return {};
    }
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - oLeft));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one unit of input and mark the spot.
            if (ok) *ok = false;
            out.append(replacement);
            const size_t step = std::min(inLeft, static_cast<size_t>(inputStep));
            in += step;
            inLeft -= step;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - oLeft));
    iconv_close(cd);
    return out;
}

}  // namespace

QByteArray EncodeText(const QString& text, const QString& codePage, bool* ok) {
    if (IsUtf8CodePage(codePage)) {
        if (ok) *ok = true;
        return text.toUtf8();
    }
    // UTF-16 units in host order go in; an unconvertible character is skipped
    // as one unit and replaced by '?'.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QByteArray target = codePage.toLatin1();
    return RunIconv(utf16, target.constData(), Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE",
                    QByteArray("?"), 2, ok);
}

QString DecodeText(const QByteArray& bytes, const QString& codePage) {
    if (IsUtf8CodePage(codePage)) return QString::fromUtf8(bytes);
    const QByteArray source = codePage.toLatin1();
    const char* utf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
    const char16_t replacement = 0xFFFD;
    const QByteArray r = RunIconv(bytes, utf16, source.constData(),
                                  QByteArray(reinterpret_cast<const char*>(&replacement), 2), 1, nullptr);
    return QString(reinterpret_cast<const QChar*>(r.constData()), r.size() / 2);
}

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString DecodeServerText(const QByteArray& bytes, const QString& fallbackCodePage) {
    if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
    return DecodeText(bytes, fallbackCodePage);
}

namespace {
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
}  // namespace

bool DecodeHex(const QString& hex, QByteArray* out) {
    if (hex.isEmpty() || hex.size() % 2 != 0) return false;
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    if (out) *out = bytes;
    return true;
}

QString EncodeHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace zwire
