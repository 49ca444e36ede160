#pragma once
// Byte encodings on the Z39.50 wire: query terms, scan terms, database names
// and user names travel in the code page of the connection (GBK for the
// Chinese union catalogue, UTF-8 for Unicode hosts, CP932 and the like for
// hosts named by a locale id).  These helpers convert between text and such
// bytes; they are the component's own and live in their own namespace.
#include <QByteArray>
#include <QString>

namespace zwire {

// The iconv name of the code page for a connection character set as the
// settings name it: "GBK", "default" and "2052" give "GBK"; "utf-8",
// "unicode(utf-8)", "unicode", "ucs-2" and "big5" give "UTF-8" (terms of
// Unicode hosts always travel as UTF-8); a locale id gives its ANSI code page
// ("1041" CP932, "1042" CP949, "1028" CP950, "1049" CP1251, other Western
// locales CP1252).  Any other text is taken as an iconv name already.
QString CodePageForCharset(const QString& charset);

bool IsUtf8CodePage(const QString& codePage);

// Text to bytes in the code page.  Characters the code page cannot hold make
// `ok` false (the rest is still converted); an unknown code page gives empty
// bytes and `ok` false.
QByteArray EncodeText(const QString& text, const QString& codePage, bool* ok = nullptr);

// Bytes in the code page to text; invalid sequences become U+FFFD.
QString DecodeText(const QByteArray& bytes, const QString& codePage);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const QByteArray& bytes);

// Text received from a server whose encoding is not announced: UTF-8 when the
// bytes are valid UTF-8, else the given code page.
QString DecodeServerText(const QByteArray& bytes, const QString& fallbackCodePage);

// Hex digits as the program writes them ("0"-"9", upper-case "A"-"F"), an
// even count -> bytes.  False for anything else (odd length, lower-case or
// other characters, empty text).
bool DecodeHex(const QString& hex, QByteArray* out);

// Bytes -> upper-case hex, two digits a byte.
QString EncodeHex(const QByteArray& bytes);

}  // namespace zwire
