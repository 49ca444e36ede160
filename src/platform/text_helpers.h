#pragma once
// Small checks on texts that several readers of settings, queries and
// records make the same way.
#include <QStringView>

// '0'..'9' only: other scripts' digits and full-width digits are not digits
// in tags, numbers and ports.
constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True when `text` is not empty and every character of it is an ASCII digit.
inline bool IsAsciiDigits(QStringView text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!IsAsciiDigit(c.unicode())) return false;
    return true;
}
