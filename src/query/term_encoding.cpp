/*
 * Writes query terms as upper-case hex bytes in the character set of a host. TermToHex classifies
 * the set name and encodes one term as UTF-8 or in a code page. EncodeQueryTerms scans a whole
 * query, finds where each term begins and ends, passes terms to TermToHex and copies blanks,
 * operators, result-set names and attribute fields as they stand. An exception from a term the
 * code page cannot hold leaves the scan at once, with no partial query returned.
 */
#include "query/term_encoding.h"

#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/term_quoting.h"
#include "records/charsets.h"

#include <QByteArray>
#include <QStringConverter>


namespace {

const QString kTypeMismatch = QStringLiteral("类型不匹配");

// The bytes of `text` in a code page.  A character the code page cannot hold
// would be searched for as something else: it is refused with a message
// naming it.
QByteArray EncodeInCodePage(const QString& text, const QString& charsetName) {
    const Charset charset = ResolveCharset(charsetName, CharsetUse::Write);
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype bad = EncodeText(charset, text, out);
    if (bad >= 0)
        throw RuntimeError(5, QStringLiteral("检索词中的字符 %1 不能用字符集 %2 表示")
                                  .arg(DescribeCharacterAt(text, bad), charsetName));
    return out;
}

QString HexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

bool IsOperator(QStringView token) {
    return token == u"and" || token == u"or" || token == u"not";
}

bool IsResultSetName(QStringView token) {
    // Four characters are the shortest name: Set3 passes, Set alone does not and is read as the
    // start of a term.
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
    // Numbers are tried after the names; 2052 becomes Locale, and whether it has a code page is
    // settled only when a term is encoded.
    bool ok = false;
    n.toInt(&ok);
    return ok ? QueryCharsetKind::Locale : QueryCharsetKind::Unknown;
}

bool IsUnicodeConnectionCharset(const QString& charset) {
    const QString n = charset.trimmed().toLower();
    // Narrower than the Utf8 kind: big5 and unicode(utf-8) are encoded as UTF-8 but do not count
    // here.
    return n == u"ucs-2" || n == u"unicode" || n == u"utf-8";
}

QString TermToHex(const QString& text, const QString& charset) {
    switch (ClassifyQueryCharset(charset)) {
    case QueryCharsetKind::Utf8: {
        // Empty input must leave here: the test below takes empty bytes for a failure and then
        // reads the first character.
        if (text.isEmpty()) return {};
        // Stateless makes a lone surrogate at the end an error instead of a state held over for a
        // next call.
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
        return HexOf(EncodeInCodePage(text, QStringLiteral("GBK")));
    case QueryCharsetKind::Locale:
        return HexOf(EncodeInCodePage(text, charset.trimmed()));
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
                    // In UTF-8 "a/b"/4/3///1/ becomes 612F62/4/3///1/, so the term's own slash is
                    // no longer mistaken for a field separator.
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
            // The text data base/4/ arrives here at data, which has no slash; the term is taken up
            // to the slash and the result is 646174612062617365/4/. With no slash left, the
            // remaining text is copied unchanged.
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

