#pragma once
// Byte encodings on the Z39.50 wire: query terms, scan terms, database names
// and user names travel in the character set of the connection (GBK for the
// Chinese union catalogue, UTF-8 for Unicode hosts, the code page of a locale
// id such as "1041" for other hosts).  These helpers convert between text and
// such bytes through the program's character sets (records/charsets.h), so
// the component encodes a term exactly as the query builder's term encoder
// does.  Names are the settings' names: "GBK", "default", "utf-8",
// "unicode(utf-8)", or a locale id.
#include <QByteArray>
#include <QString>

namespace zwire {

// The wire character set for a connection character set: "GBK" for "GBK",
// "default" and the empty name; "utf-8" for "utf-8", "unicode(utf-8)",
// "unicode", "ucs-2" and "big5" (terms of Unicode hosts always travel as
// UTF-8); a locale id as it is.
QString WireCharset(const QString& charset);

bool IsUtf8Charset(const QString& charset);

// Text to bytes.  False (and `error` says which character) when a character
// cannot be encoded or the name is unknown.
bool EncodeText(const QString& text, const QString& charset, QByteArray* out, QString* error = nullptr);
// The same, for texts that cannot fail in practice (names, user names):
// what cannot be encoded is left out.
QByteArray EncodeTextLossy(const QString& text, const QString& charset);

// Bytes to text; undecodable bytes become U+FFFD, an unknown name reads as GBK.
QString DecodeText(const QByteArray& bytes, const QString& charset);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const QByteArray& bytes);

// Messages of a server (init texts, diagnostics, update answers): UTF-8 when
// the bytes are valid UTF-8, else the connection's character set.
QString DecodeServerText(const QByteArray& bytes, const QString& charset);

// Hex digits as the program writes them ("0"-"9", upper-case "A"-"F"), an
// even count -> bytes.  False for anything else (odd length, lower-case or
// other characters, empty text).
bool DecodeHex(const QString& hex, QByteArray* out);

// Bytes -> upper-case hex, two digits a byte.
QString EncodeHex(const QByteArray& bytes);

}  // namespace zwire
