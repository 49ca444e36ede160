#pragma once
// The value of one hexadecimal digit as the hex forms of query terms and the
// MARC-8 table keys write them: upper-case "A" to "F" and decimal digits.
#include <QChar>
#include <QString>

// "A".."F" (upper case only) give 10..15; any other text is read as a
// decimal integer ("0".."9" give 0..9, blanks around it are allowed).  A text
// that is not a number ("a", "G", "") throws RuntimeError 13 (type mismatch);
// a number outside the 16-bit range throws RuntimeError 6 (overflow).
int HexDigitValue(const QString& digit);
int HexDigitValue(QChar digit);
