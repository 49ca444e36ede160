#include "records/charsets.h"

#include "platform/ascii_widen.h"
#include "platform/runtime_error.h"
#include "platform/text_helpers.h"
#include "records/code_pages.h"
#include "records/marc8_decoder.h"

#include <QStringDecoder>

#include <cstring>

namespace {

constexpr int kInvalidCall = 5;

bool IsGbkName(const QString& name) {
    return name.size() == 3 && name.compare(QLatin1String("GBK"), Qt::CaseInsensitive) == 0;
}

// A locale id written as a decimal number (blanks around it allowed).
bool ParseLocaleId(const QString& name, int& value) {
    const QString t = name.trimmed();
    if (t.size() > 9 || !IsAsciiDigits(t)) return false;
    int v = 0;
    for (QChar c : t) v = v * 10 + (c.unicode() - u'0');
    value = v;
    return true;
}

Charset CodePageCharset(CharsetKind kind, int codePage, const QString& name) {
    const CodePageCodec* codec = CodePageCodec::ForCodePage(codePage);
    if (!codec)
        throw RuntimeError(kInvalidCall, QStringLiteral("无法转换字符集 %1（代码页 %2）").arg(name).arg(codePage));
    Charset c;
    c.kind = kind;
    c.codePage = codePage;
    c.codec = codec;
    // Whether the code page keeps ASCII as it is (all Windows code pages do;
    // the table says so for certain).
    char ascii[128];
    for (int i = 0; i < 128; ++i) ascii[i] = char(i);
    QString decoded;
    codec->decode(ascii, 128, decoded);
    c.asciiAsIs = decoded.size() == 128;
    for (int i = 0; c.asciiAsIs && i < 128; ++i) c.asciiAsIs = decoded.at(i).unicode() == i;
    return c;
}

// Decodes well-formed UTF-8 from the start of `in` into `out` and returns
// how many bytes it took; `out` moves past what was written.  It stops before
// anything that is not plainly a character (a malformed or cut-off sequence,
// an overlong form, a surrogate, a noncharacter, a byte-order mark) and
// leaves the rest to Qt's decoder, whose handling of such input is the rule.
// Stopping only at character boundaries, the two together give exactly what
// Qt's decoder gives for the whole.
qsizetype DecodePlainUtf8(const unsigned char* in, qsizetype n, char16_t*& out) {
    qsizetype i = 0;
    char16_t* o = out;
    while (i < n) {
        // The ASCII run from here in one go (`out` has a unit for every
        // byte still to come, as WidenAsciiPrefix needs).
        const qsizetype ascii = WidenAsciiPrefix(in + i, n - i, o);
        i += ascii;
        o += ascii;
        if (i >= n) break;
        const unsigned c = in[i];
        auto tail = [&](qsizetype k) { return i + k < n && (in[i + k] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c < 0xE0) {
            if (!tail(1)) break;
            *o++ = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (!tail(1) || !tail(2)) break;
            const char32_t u = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE ||
                u == 0xFEFF)
                break;
            *o++ = char16_t(u);
            i += 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (!tail(1) || !tail(2) || !tail(3)) break;
            const char32_t u = ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) |
                               (in[i + 3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF || (u & 0xFFFE) == 0xFFFE) break;
            *o++ = QChar::highSurrogate(u);
            *o++ = QChar::lowSurrogate(u);
            i += 4;
        } else {
            break;
        }
    }
    out = o;
    return i;
}

// The code point at text[i] and how many units it takes (a lone surrogate
// is one unit of its own).
char32_t CodePointAt(QStringView text, qsizetype i, int* units) {
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(u, text[i + 1].unicode());
    }
    *units = 1;
    return u;
}

// Where the code point that ends before text[i] begins.
qsizetype PreviousCodePoint(QStringView text, qsizetype i) {
    if (i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate()) return i - 2;
    return i - 1;
}

bool IsNonStarter(QStringView text, qsizetype i) {
    int units = 0;
    return QChar::combiningClass(CodePointAt(text, i, &units)) != 0;
}

// A code page's bytes of `text`: as it stands where the code page holds it;
// a letter it cannot hold so (its base and the combining marks after it) is
// composed on its own and written composed when the code page holds that.
// Returns -1, or the position of the character that stopped the text as it
// stood when even the composed letter has no form in the code page (nothing
// is then appended).
qsizetype EncodeComposingWhereNeeded(const CodePageCodec& codec, QStringView text, QByteArray& out) {
    const qsizetype before = out.size();
    qsizetype from = 0;  // text[0, from) is in `out`
    for (;;) {
        const qsizetype mark = out.size();
        const qsizetype stop = codec.encode(text.mid(from), out);
        if (stop < 0) return -1;
        const qsizetype at = from + stop;
        // The letter around it: back to its base, on over the marks after it.
        qsizetype start = at;
        while (start > from && IsNonStarter(text, start)) start = PreviousCodePoint(text, start);
        qsizetype end = at;
        int units = 0;
        CodePointAt(text, end, &units);
        end += units;
        while (end < text.size() && IsNonStarter(text, end)) {
            CodePointAt(text, end, &units);
            end += units;
        }
        const QString composed = text.mid(start, end - start).toString().normalized(QString::NormalizationForm_C);
        out.truncate(mark);
        QByteArray letter;
        if (composed == text.mid(start, end - start) || codec.encode(composed, letter) >= 0) {
            out.truncate(before);
            return at;
        }
        codec.encode(text.mid(from, start - from), out);  // held as it stands: it came before `at`
        out += letter;
        from = end;
        if (from >= text.size()) return -1;
    }
}

}  // namespace

int LocaleAnsiCodePage(int localeId) {
    switch (localeId) {
    case 0:      // neutral
    case 1024:   // user default
    case 2048:   // system default
        return kSystemCodePage;
    // Chinese: the mainland and Singapore use GBK, Taiwan, Hong Kong and Macao Big5.
    case 2052:
    case 4100:
        return 936;
    case 1028:
    case 3076:
    case 5124:
        return 950;
    // Serbian, Croatian and Bosnian: Latin or Cyrillic by sublanguage.
    case 1050: case 2074: case 4122: case 5146: case 6170:
        return 1250;
    case 3098: case 7194: case 8218:
        return 1251;
    // Azerbaijani and Uzbek: Latin or Cyrillic.
    case 1068: case 1091:
        return 1254;
    case 2092: case 2115:
        return 1251;
    default:
        break;
    }
    switch (localeId & 0x3FF) {  // the primary language
    case 0x01: case 0x20: case 0x29: return 1256;                      // Arabic, Urdu, Persian
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F:
    case 0x44: case 0x50: return 1251;                                 // Cyrillic
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C:
    case 0x24: return 1250;                                            // Central European
    case 0x08: return 1253;                                            // Greek
    case 0x0D: return 1255;                                            // Hebrew
    case 0x11: return 932;                                             // Japanese
    case 0x12: return 949;                                             // Korean
    case 0x1E: return 874;                                             // Thai
    case 0x1F: return 1254;                                            // Turkish
    case 0x25: case 0x26: case 0x27: return 1257;                      // Baltic
    case 0x2A: return 1258;                                            // Vietnamese
    case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B:
    case 0x0C: case 0x0F: case 0x10: case 0x13: case 0x14: case 0x16:
    case 0x1D: case 0x21: case 0x2D: case 0x36: case 0x38: case 0x3E:
    case 0x41: case 0x56: return 1252;                                 // Western European
    default: return 0;
    }
}

bool IsUtf16CharsetName(const QString& name) {
    return name == QLatin1String("ucs-2") || name == QLatin1String("unicode");
}

int CharsetUnitWidth(const QString& name) {
    return IsUtf16CharsetName(name) ? 2 : 1;
}

namespace {

Charset ResolveCharsetName(const QString& name, CharsetUse use) {
    Charset c;
    if (IsUtf16CharsetName(name)) {
        c.kind = CharsetKind::Utf16Le;
        c.asciiAsIs = true;
        return c;
    }
    if (name == QLatin1String("utf-8") || (use == CharsetUse::Read && name == QLatin1String("unicode(utf-8)"))) {
        c.kind = CharsetKind::Utf8;
        c.asciiAsIs = true;
        return c;
    }
    if (use == CharsetUse::Read && name == QLatin1String("MARC-8")) {
        c.kind = CharsetKind::Marc8;
        return c;
    }
    if (IsGbkName(name) || name == QLatin1String("default"))
        return CodePageCharset(CharsetKind::SystemCodePage, kSystemCodePage, name);
    int localeId = 0;
    if (!ParseLocaleId(name, localeId))
        throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("类型不匹配：字符集 \"%1\"").arg(name));
    const int codePage = LocaleAnsiCodePage(localeId);
    if (codePage == 0) throw RuntimeError(kInvalidCall, QStringLiteral("未知的区域标识 %1").arg(name));
    return CodePageCharset(CharsetKind::LocaleCodePage, codePage, name);
}

}  // namespace

Charset ResolveCharset(const QString& name, CharsetUse use) {
    struct Last {
        QString name;
        CharsetUse use = CharsetUse::Read;
        Charset charset;
        bool valid = false;
    };
    thread_local Last last;
    if (last.valid && last.use == use && last.name == name) return last.charset;
    const Charset c = ResolveCharsetName(name, use);  // throws for a bad name, which is not remembered
    last.name = name;
    last.use = use;
    last.charset = c;
    last.valid = true;
    return c;
}

QString GetCodecCharset(const QString& language) {
    const QString l = language.toLower();
    static const std::pair<const char*, const char*> table[] = {
        {"chinese(sample)", "2052"}, {"french(canada)", "3084"}, {"french(france)", "1036"},
        {"german(germany)", "1031"}, {"japanese", "1041"},       {"korean", "1042"},
        {"unicode", "ucs-2"},        {"unicode(ucs-2)", "ucs-2"}, {"unicode(utf-8)", "utf-8"},
        {"ucs-2", "ucs-2"},          {"utf-8", "utf-8"},
    };
    for (const auto& [from, to] : table)
        if (l == QLatin1String(from)) return QString::fromLatin1(to);
    return QStringLiteral("GBK");
}

qsizetype DecodeIntoBuffer(const Charset& charset, const char* data, qsizetype size, char16_t* out, bool* whole) {
    if (!charset.decodesIntoBuffer()) return -1;
    if (whole) *whole = true;
    if (size <= 0) return 0;
    switch (charset.kind) {
    case CharsetKind::Utf16Le: {
        // Little-endian pairs, taken as they are.  An odd last byte forms no
        // character: it is left out, and said so.
        const qsizetype units = size / 2;
        const auto* src = reinterpret_cast<const unsigned char*>(data);
        for (qsizetype k = 0; k < units; ++k) out[k] = char16_t(src[2 * k] | (src[2 * k + 1] << 8));
        if (whole && size % 2 != 0) *whole = false;
        return units;
    }
    case CharsetKind::Utf8: {
        // Malformed sequences become U+FFFD, a byte-order mark stays a character.
        char16_t* end = out;
        const qsizetype plain = DecodePlainUtf8(reinterpret_cast<const unsigned char*>(data), size, end);
        if (plain < size) {
            QStringDecoder decoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            end = reinterpret_cast<char16_t*>(
                decoder.appendToBuffer(reinterpret_cast<QChar*>(end), QByteArrayView(data + plain, size - plain)));
            if (whole && decoder.hasError()) *whole = false;
        }
        return end - out;
    }
    case CharsetKind::Marc8:
    case CharsetKind::SystemCodePage:
    case CharsetKind::LocaleCodePage:
        break;
    }
    return -1;
}

bool AppendDecodedBytes(const Charset& charset, const char* data, qsizetype size, QString& out) {
    if (size <= 0) return true;
    switch (charset.kind) {
    case CharsetKind::Utf16Le:
    case CharsetKind::Utf8: {
        // Straight into `out`.
        const qsizetype base = out.size();
        out.resize(base + size);  // never more units than bytes
        bool whole = true;
        const qsizetype units =
            DecodeIntoBuffer(charset, data, size, reinterpret_cast<char16_t*>(out.data()) + base, &whole);
        out.resize(base + units);
        return whole;
    }
    case CharsetKind::Marc8:
        return AppendMarc8(data, size, out);
    case CharsetKind::SystemCodePage:
    case CharsetKind::LocaleCodePage:
        return charset.codec->decode(data, size, out);
    }
    return true;
}

QString DecodeBytes(const Charset& charset, const char* data, qsizetype size) {
    QString out;
    AppendDecodedBytes(charset, data, size, out);
    return out;
}

QString DecodeByteRange(const QString& charset, qsizetype start, qsizetype count, const QByteArray& bytes) {
    if (count <= 0) throw RuntimeError(kInvalidCall, QStringLiteral("无效的字节数 %1").arg(count));
    if (start < 0 || start > bytes.size() || count > bytes.size() - start)
        throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
    const Charset c = ResolveCharset(charset, CharsetUse::Read);
    return DecodeBytes(c, bytes.constData() + start, count);
}

qsizetype EncodeText(const Charset& charset, QStringView text, QByteArray& out) {
    switch (charset.kind) {
    case CharsetKind::Utf16Le: {
        const qsizetype base = out.size();
        out.resize(base + text.size() * 2);
        auto* dst = reinterpret_cast<unsigned char*>(out.data()) + base;
        const char16_t* src = text.utf16();
        for (qsizetype k = 0; k < text.size(); ++k) {
            dst[2 * k] = static_cast<unsigned char>(src[k] & 0xFF);
            dst[2 * k + 1] = static_cast<unsigned char>(src[k] >> 8);
        }
        return -1;
    }
    case CharsetKind::Utf8: {
        // UTF-8 holds every code point but not a lone surrogate; a text with
        // one appends nothing.  Encoded straight into `out` (a record is
        // written field by field, so no temporary per field).
        const char16_t* s = text.utf16();
        const qsizetype n = text.size();
        const qsizetype base = out.size();
        out.resize(base + n * 3);  // three bytes a unit at most (a pair: four for two)
        auto* const begin = reinterpret_cast<unsigned char*>(out.data());
        unsigned char* dst = begin + base;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = s[i];
            if (u < 0x80) {
                *dst++ = static_cast<unsigned char>(u);
            } else if (u < 0x800) {
                *dst++ = static_cast<unsigned char>(0xC0 | (u >> 6));
                *dst++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (!QChar::isSurrogate(u)) {
                *dst++ = static_cast<unsigned char>(0xE0 | (u >> 12));
                *dst++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                *dst++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                const char32_t c = QChar::surrogateToUcs4(u, s[++i]);
                *dst++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                *dst++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                *dst++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *dst++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                out.truncate(base);
                return i;
            }
        }
        out.truncate(dst - begin);
        return -1;
    }
    case CharsetKind::Marc8:
        return text.isEmpty() ? -1 : 0;  // never written
    case CharsetKind::SystemCodePage:
    case CharsetKind::LocaleCodePage:
        return EncodeComposingWhereNeeded(*charset.codec, text, out);
    }
    return 0;
}

QString DescribeCharacterAt(QStringView text, qsizetype position) {
    if (position < 0 || position >= text.size()) return {};
    char32_t c = text[position].unicode();
    if (QChar::isHighSurrogate(c) && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[position], text[position + 1]);
    QString shown;
    if (!QChar::isSurrogate(c) && QChar::isPrint(c)) shown = QStringLiteral("“") + QString::fromUcs4(&c, 1) + QStringLiteral("” ");
    return shown + QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

QByteArray Utf16BeToLe(const QByteArray& bigEndian) {
    qsizetype from = 0;
    if (bigEndian.size() >= 2 && uchar(bigEndian[0]) == 0xFE && uchar(bigEndian[1]) == 0xFF) from = 2;
    const qsizetype units = (bigEndian.size() - from) / 2;
    QByteArray out(units * 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < units; ++k) {
        out[2 * k] = bigEndian[from + 2 * k + 1];
        out[2 * k + 1] = bigEndian[from + 2 * k];
    }
    return out;
}

QByteArray Utf16LeToBe(const QByteArray& littleEndian, bool withByteOrderMark) {
    const qsizetype units = littleEndian.size() / 2;
    QByteArray out;
    out.reserve(units * 2 + 2);
    if (withByteOrderMark) out.append("\xFE\xFF", 2);
    for (qsizetype k = 0; k < units; ++k) {
        out.append(littleEndian[2 * k + 1]);
        out.append(littleEndian[2 * k]);
    }
    return out;
}
