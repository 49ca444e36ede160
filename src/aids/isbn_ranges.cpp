#include "aids/isbn_ranges.h"

#include <algorithm>
#include <cstring>

namespace {

// Length of the element that follows `prefix` in `digits` (from `at`), by
// the ranges listed under that prefix; 0 when none holds it.
int ElementLength(const QString& prefix, const QString& digits, qsizetype at) {
    const std::span<const IsbnRange> table = IsbnRangeTable();
    const QByteArray key = prefix.toLatin1();
    auto first = std::lower_bound(table.begin(), table.end(), key,
                                  [](const IsbnRange& r, const QByteArray& k) { return std::strcmp(r.prefix, k.constData()) < 0; });
    for (auto it = first; it != table.end() && key == it->prefix; ++it) {
        const qsizetype len = static_cast<qsizetype>(std::strlen(it->low));
        if (at + len > digits.size()) continue;
        const QByteArray part = digits.mid(at, len).toLatin1();
        if (std::strcmp(part.constData(), it->low) >= 0 && std::strcmp(part.constData(), it->high) <= 0)
            return static_cast<int>(len);
    }
    return 0;
}

}  // namespace

QString IsbnPublisherPrefixByRanges(const QString& isbn13) {
    if (isbn13.size() != 13) return {};
    // The check character (the last; "X" in an ISBN-10) is not read.
    for (QChar c : isbn13.left(12))
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    const QString ean = isbn13.left(3);
    const int group = ElementLength(ean, isbn13, 3);
    if (group == 0) return {};
    const int registrant = ElementLength(isbn13.left(3 + group), isbn13, 3 + group);
    if (registrant == 0) return {};
    return isbn13.mid(3, group + registrant);
}
