// Where an ISBN's group and publisher code end, by the agency's ranges and
// by the lookup key's rules: the answer is always the digits that follow
// the EAN prefix, never more.
#include "aids/isbn_prefix.h"
#include "aids/isbn_ranges.h"
#include "platform/runtime_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    // The bytes also as 13 digits, so that most inputs reach the table.
    QString digits = QStringLiteral("978");
    for (size_t i = 0; i < size && digits.size() < 13; ++i) digits += QChar(u'0' + data[i] % 10);
    if (size > 0 && data[0] & 1) digits[2] = QLatin1Char('9');
    for (const QString& isbn : {text, digits}) {
        const QString prefix = IsbnPublisherPrefixByRanges(isbn);
        if (!prefix.isEmpty() && (isbn.size() != 13 || !isbn.mid(3).startsWith(prefix) || prefix.size() > 10)) std::abort();
        try {
            IsbnPrefixKey(isbn);
        } catch (const RuntimeError&) {
            // The number the ranges do not hold, as the lookup reports it.
        }
    }
    return 0;
}
