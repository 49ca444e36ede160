#include "query/term_encoding.h"

#include "query/hex_digit.h"
#include "query/term_quoting.h"
#include "shell/runtime_error.h"
#include "shell/user_prompts.h"

#include <QByteArray>
#include <QStringConverter>

#include <cerrno>
#include <iconv.h>

namespace {

const QString kTypeMismatch = QStringLiteral("类型不匹配");

// Bytes of `text` in the code page that iconv calls `name`; a character the
// code page cannot hold becomes "?" as the platform's conversion writes it.
QByteArray EncodeInCodePage(const QString& text, const char* name) {
    iconv_t cd = iconv_open(name, "UTF-16LE");
    if (cd == iconv_t(-1)) throw RuntimeError(ErrNo::TypeMismatch, kTypeMismatch);
    QByteArray out;
    out.reserve(text.size() * 2);
    char buffer[16];
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const char* in = reinterpret_cast<const char*>(text.constData() + i);
        size_t inLeft = size_t(len) * 2;
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, const_cast<char**>(&in), &inLeft, &o, &outLeft) == size_t(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.append('?');
        } else {
            out.append(buffer, qsizetype(o - buffer));
        }
        i += len - 1;
    }
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &o, &outLeft) != size_t(-1)) out.append(buffer, qsizetype(o - buffer));
    iconv_close(cd);
    return out;
}

const char* CodePageOfLocale(int lcid) {
    switch (lcid) {
    case 2052: case 4100: return "CP936";
    case 1028: case 3076: case 5124: return "CP950";
    case 1041: return "CP932";
    case 1042: return "CP949";
    case 1049: case 1058: case 1059: case 1026: case 3098: case 1087: return "CP1251";
    case 1029: case 1038: case 1045: case 1050: case 1051: case 1060: case 2074: return "CP1250";
    case 1032: return "CP1253";
    case 1055: return "CP1254";
    case 1037: return "CP1255";
    case 1025: return "CP1256";
    case 1061: case 1062: case 1063: return "CP1257";
    case 1066: return "CP1258";
    case 1054: return "CP874";
    default: break;
    }
    // The Western European locales.
    switch (lcid & 0x3ff) {
    case 0x07: case 0x09: case 0x0c: case 0x0a: case 0x10: case 0x13: case 0x16: case 0x1d:
    case 0x14: case 0x06: case 0x0b: case 0x0f: case 0x03: case 0x2d: case 0x36:
        return "CP1252";
    default:
        return nullptr;
    }
}

QString HexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

bool IsOperator(QStringView token) {
    return token == u"and" || token == u"or" || token == u"not";
}

bool IsResultSetName(QStringView token) {
    if (token.size() < 4 || !token.startsWith(u"Set")) return false;
    for (qsizetype i = 3; i < token.size(); ++i)
        if (!token[i].isDigit()) return false;
    return true;
}

qsizetype NextBlank(const QString& s, qsizetype from) {
    qsizetype b = s.indexOf(QLatin1Char(' '), from);
    return b < 0 ? s.size() : b;
}

}  // namespace

QueryCharsetKind ClassifyQueryCharset(const QString& charset) {
    const QString n = charset.trimmed().toLower();
    if (n == u"ucs-2" || n == u"unicode" || n == u"utf-8" || n == u"unicode(utf-8)" || n == u"big5")
        return QueryCharsetKind::Utf8;
    if (n == u"gbk" || n == u"default") return QueryCharsetKind::Gbk;
    bool ok = false;
    n.toInt(&ok);
    return ok ? QueryCharsetKind::Locale : QueryCharsetKind::Unknown;
}

bool IsUnicodeConnectionCharset(const QString& charset) {
    const QString n = charset.trimmed().toLower();
    return n == u"ucs-2" || n == u"unicode" || n == u"utf-8";
}

QString TermToHex(const QString& text, const QString& charset) {
    switch (ClassifyQueryCharset(charset)) {
    case QueryCharsetKind::Utf8: {
        if (text.isEmpty()) return {};
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError() || bytes.isEmpty()) {
            const qsizetype len = text.size();
            MsgBox(QStringLiteral("%1 %2 %3 %4")
                       .arg(int(text.at(0).unicode() & 0xff))
                       .arg(len)
                       .arg(0)
                       .arg(3 * len + 1));
            return {};
        }
        return HexOf(bytes);
    }
    case QueryCharsetKind::Gbk:
        return HexOf(EncodeInCodePage(text, "CP936"));
    case QueryCharsetKind::Locale: {
        const char* cp = CodePageOfLocale(charset.trimmed().toInt());
        if (!cp) throw RuntimeError(ErrNo::TypeMismatch, kTypeMismatch);
        return HexOf(EncodeInCodePage(text, cp));
    }
    case QueryCharsetKind::Unknown:
        break;
    }
    throw RuntimeError(ErrNo::TypeMismatch, kTypeMismatch);
}

QString EncodeQueryTerms(const QString& query, const QString& charset) {
    if (ClassifyQueryCharset(charset) == QueryCharsetKind::Gbk) return query;
    QString out;
    out.reserve(query.size() * 3);
    const qsizetype n = query.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = query[i];
        if (c == QLatin1Char(' ')) {
            out.append(c);
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            QuotedTerm q = ReadQuotedTerm(query, i);
            if (q.ok) {
                const qsizetype end = NextBlank(query, q.end);
                if (q.end < n && query[q.end] == QLatin1Char('/')) {
                    out.append(TermToHex(q.term, charset));
                    out.append(QStringView(query).mid(q.end, end - q.end));
                } else {
                    out.append(QStringView(query).mid(i, end - i));  // a quoted word without attribute fields
                }
                i = end;
                continue;
            }
        }
        const qsizetype end = NextBlank(query, i);
        const QStringView token = QStringView(query).mid(i, end - i);
        const qsizetype slash = token.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            out.append(TermToHex(token.left(slash).toString(), charset));
            out.append(token.mid(slash));
            i = end;
        } else if (IsOperator(token) || IsResultSetName(token)) {
            out.append(token);
            i = end;
        } else {
            // The first word of an unquoted term with blanks: the term runs to
            // the next "/".
            const qsizetype s = query.indexOf(QLatin1Char('/'), i);
            if (s < 0) {
                out.append(QStringView(query).mid(i));
                break;
            }
            const qsizetype e = NextBlank(query, s);
            out.append(TermToHex(query.mid(i, s - i), charset));
            out.append(QStringView(query).mid(s, e - s));
            i = e;
        }
    }
    return out;
}

QString HexToText(const QString& hex) {
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(char(16 * HexDigitValue(hex.mid(i, 1)) + HexDigitValue(hex.mid(i + 1, 1))));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}
