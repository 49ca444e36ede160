/*
 * Reads one character as an upper-case hex digit and longer text as a signed decimal number in the
 * 16-bit range. The text form passes single characters to the character form, and both throw
 * RuntimeError on bad input.
 */
#include "platform/hex_digit.h"

#include "platform/runtime_error.h"
#include "platform/text_helpers.h"

namespace {
constexpr int kOverflow = 6;
}

int HexDigitValue(QChar digit) {
    const char16_t c = digit.unicode();
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (IsAsciiDigit(c)) return c - u'0';
    throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
}

int HexDigitValue(const QString& digit) {
    // Blanks are not trimmed before this test, so "A" gives 10 but " A" is read as decimal and
    // throws a type mismatch.
    if (digit.size() == 1) return HexDigitValue(digit.front());
    // Longer texts: a decimal integer with an optional sign, blanks around it.
    const QString t = digit.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i >= t.size()) throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
    long long value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (!IsAsciiDigit(c)) throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
        value = value * 10 + (c - u'0');
        // Stopping here keeps value small however long the text is. 32768 itself must pass, since
        // "-32768" is valid; without the sign the check below rejects it.
        if (value > 32768) throw RuntimeError(kOverflow, QStringLiteral("溢出"));
    }
    if (negative) value = -value;
    if (value > 32767 || value < -32768) throw RuntimeError(kOverflow, QStringLiteral("溢出"));
    return int(value);
}
