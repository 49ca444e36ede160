#include "validation/check_digits.h"

#include "platform/text_helpers.h"
#include "platform/user_prompts.h"

namespace {

// Digit value of an ASCII digit, or -1.
int DigitValue(QChar c) {
    return IsAsciiDigit(c.unicode()) ? c.unicode() - u'0' : -1;
}

bool CheckEan13(QStringView digits) {
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int value = DigitValue(digits[i]);
        if (value < 0) return false;
        sum += (i % 2 == 0) ? value : 3 * value;
    }
    return sum % 10 == 0;
}

}  // namespace

bool CheckIsbnIssn(const QString& number, const QString& kind, const std::function<void()>& afterMessage) {
    const bool isbn = kind.compare(QLatin1String("isbn"), Qt::CaseInsensitive) == 0;
    QString plain = number;
    plain.remove(u'-');

    // An ISBN is an ISBN-13 only when it has the 978/979 prefix and a digit
    // where an ISBN-10 would already have ended; an ISBN-10 of the groups
    // 978 and 979 (followed by nothing, a blank or a qualifier) stays one.
    int length = isbn ? 10 : 8;
    if (isbn && (plain.startsWith(QLatin1String("978")) || plain.startsWith(QLatin1String("979"))) &&
        plain.size() > 10 && DigitValue(plain[10]) >= 0)
        length = 13;

    if (plain.size() < length) return false;
    const QStringView digits = QStringView(plain).left(length);
    if (length == 13) return CheckEan13(digits);

    int sum = 0;
    for (int i = 0; i < length; ++i) {
        const QChar c = digits[i];
        const bool last = i == length - 1;
        int value;
        if (c == u'x' || c == u'X') {
            if (!last) return false;
            value = 10;
        } else {
            value = DigitValue(c);
        }
        if (value < 0) {
            MsgBox(kind.toUpper() + QStringLiteral("有误"), vbOKOnly, ProductTitle());
            if (afterMessage) afterMessage();
            return false;
        }
        sum += value * (last ? 1 : length - i);
    }
    return sum % 11 == 0;
}
