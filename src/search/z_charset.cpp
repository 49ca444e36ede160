/*
 * Converts between text and the bytes of a connection, by character-set name, and between bytes
 * and hex digits. The conversions look the name up through Resolve, which turns the lookup's
 * exception into a bool; each caller then picks its own answer to an unknown name: an error, UTF-8
 * or GBK. DecodeServerText tries UTF-8 before the connection's set. No state is kept between
 * calls.
 */
#include "search/z_charset.h"

#include "platform/runtime_error.h"
#include "records/charsets.h"

#include <QStringDecoder>

namespace zwire {

QString WireCharset(const QString& charset) {
    const QString c = charset.trimmed().toLower();
    if (c.isEmpty() || c == QLatin1String("gbk") || c == QLatin1String("default")) return QStringLiteral("GBK");
    if (c == QLatin1String("utf-8") || c == QLatin1String("unicode(utf-8)") || c == QLatin1String("unicode") ||
        c == QLatin1String("ucs-2") || c == QLatin1String("big5"))
        return QStringLiteral("utf-8");
    // The comparison used a lower-case copy; other names go back trimmed but in their own case.
    return charset.trimmed();
}

bool IsUtf8Charset(const QString& charset) {
    const QString c = charset.trimmed().toLower();
    return c == QLatin1String("utf-8") || c == QLatin1String("unicode(utf-8)");
}

namespace {
// "unicode(utf-8)" is a settings name, so it is folded to "utf-8" before the lookup.
bool Resolve(const QString& name, CharsetUse use, Charset* out) {
    try {
        *out = ResolveCharset(IsUtf8Charset(name) ? QStringLiteral("utf-8") : name, use);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}
}  // namespace

bool EncodeText(const QString& text, const QString& charset, QByteArray* out, QString* error) {
    Charset cs;
    if (!Resolve(charset, CharsetUse::Write, &cs)) {
        if (error) *error = QStringLiteral("unknown character set %1").arg(charset);
        return false;
    }
    // Encoding into a local leaves `*out` untouched when a character fails.
    QByteArray bytes;
    const qsizetype bad = ::EncodeText(cs, text, bytes);
    if (bad >= 0) {
        if (error) *error = QStringLiteral("%1 cannot be sent in %2").arg(DescribeCharacterAt(text, bad), charset);
        return false;
    }
    *out = bytes;
    return true;
}

QByteArray EncodeTextLossy(const QString& text, const QString& charset) {
    Charset cs;
    if (!Resolve(charset, CharsetUse::Write, &cs)) return text.toUtf8();
    QByteArray out;
    QStringView rest(text);
    for (;;) {
        const qsizetype bad = ::EncodeText(cs, rest, out);
        if (bad < 0) break;
        // Skips the character that failed and goes on after it. A surrogate pair is two units, so
        // both are dropped; skipping one would leave a lone low surrogate to fail next.
        rest = rest.mid(bad + (rest[bad].isHighSurrogate() && bad + 1 < rest.size() ? 2 : 1));
    }
    return out;
}

QString DecodeText(const QByteArray& bytes, const QString& charset) {
    Charset cs;
    if (!Resolve(charset, CharsetUse::Read, &cs)) Resolve(QStringLiteral("GBK"), CharsetUse::Read, &cs);
    return DecodeBytes(cs, bytes.constData(), bytes.size());
}

bool IsValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy; converting it to QString runs the decoder, so hasError() must come
    // after this line.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString DecodeServerText(const QByteArray& bytes, const QString& charset) {
    if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
    return DecodeText(bytes, charset);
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
        // "4F" gives 4 * 16 + 15 = 79.
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    if (out) *out = bytes;
    return true;
}

QString EncodeHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace zwire
