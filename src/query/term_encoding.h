#pragma once
// Query terms written as hexadecimal bytes in a host's character set, and
// UTF-8 hex read back.
//
// Character-set names compare without regard to case:
//   "ucs-2", "unicode", "utf-8", "unicode(utf-8)", "big5"  -> UTF-8 bytes
//   "GBK", "default"                                       -> GBK (CP936)
//   a decimal locale id ("2052", "1041", ...)              -> that locale's code page
// Any other name is a type mismatch (RuntimeError 13).
#include "platform/word_normalisers.h"

#include <QString>

// Which family a character-set name belongs to.
enum class QueryCharsetKind { Utf8, Gbk, Locale, Unknown };
QueryCharsetKind ClassifyQueryCharset(const QString& charset);
// True for the names whose connections take the Unicode variant of a query
// ("ucs-2", "unicode", "utf-8", any case).
bool IsUnicodeConnectionCharset(const QString& charset);

// Hex form (two upper-case digits a byte, nothing between) of `text` in the
// named character set.  The empty text gives "".  Text that is not valid
// UTF-16 (an unpaired surrogate) cannot be converted to UTF-8: a message box
// shows four numbers (the first byte of the text's UTF-16LE bytes, its length,
// the first byte of the output buffer, the buffer size 3 * length + 1) and
// the result is "".  Throws RuntimeError 13 for an unknown name, 5 for a
// locale id without a code page and 5 (naming it) for a character the code
// page cannot hold, which would otherwise be searched for as "?".
QString TermToHex(const QString& text, const QString& charset);

// The query with every term field written in hex for the character set; a
// "GBK" or "default" query comes back unchanged.  Operators ("and", "or",
// "not"), result-set names ("Set" and a number) and attribute fields pass
// unchanged.  A quoted term (see term_quoting.h) runs to its closing quote
// whatever it holds and is encoded bare: the hex holds the term's own bytes,
// without the quotes and escapes.  An unquoted term runs from the first word
// that is neither an operator nor a result-set name to its first "/", so a
// multi-word term is encoded whole.
QString EncodeQueryTerms(const QString& query, const QString& charset);

// HexToText (UTF-8 hex read back) lives in platform/word_normalisers.h.
