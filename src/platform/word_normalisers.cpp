#include "platform/word_normalisers.h"

#include "platform/hex_digit.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <vector>

QString StripPunctuation(const QString& text, bool toBlanks) {
    static const char16_t kMarks[] = {
        0xFF01, 0x00B7, 0x2026, 0x002D, 0xFF08, 0xFF09, 0xFF5E, 0x300A, 0x300B, 0xFF0C, 0x3002, 0x3001, 0x0022,
        0xFF1A, 0xFF1B, 0x0060, 0x007E, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025, 0x005E, 0x0026, 0x002A, 0x0028,
        0x0029, 0x005F, 0x002B, 0x003D, 0x007C, 0x005C, 0x007B, 0x007D, 0x005B, 0x005D, 0x003A, 0x003B, 0x0027,
        0x003C, 0x003E, 0x002C, 0x002E, 0x003F, 0x002F, 0x2014, 0xFF0B, 0xFF0E, 0xFF1F, 0xFE59, 0xFE5A, 0x3008,
        0x3009, 0x3010, 0x3011, 0x300C, 0x300D, 0x300E, 0x300F, 0xFE3B, 0xFE3C, 0xFE41, 0xFE42, 0xFE43, 0xFE44,
        0x201D, 0x201C, 0x301D, 0x301E, 0x2018, 0xFE51, 0x02CB, 0x0060, 0x02CA, 0x0009, 0x000A, 0x000D};
    static_assert(sizeof kMarks / sizeof kMarks[0] == 77);
    // Which code units are marks, by value.
    static const std::vector<bool> isMark = [] {
        std::vector<bool> table(0x10000, false);
        for (char16_t m : kMarks) table[m] = true;
        return table;
    }();
    // The marks the text holds.  Turning a mark into a blank or removing it
    // brings in no other mark, so a mark absent now stays absent, and its
    // turn in the walk below changes nothing but the blank folding.
    QVarLengthArray<char16_t, 8> present;
    for (QChar c : text)
        if (isMark[c.unicode()] && !present.contains(c.unicode())) present.append(c.unicode());
    const QString doubleBlank = QStringLiteral("  ");
    bool doubles = toBlanks && text.contains(doubleBlank);
    if (present.isEmpty() && !doubles) return text;

    QString out = text;
    for (char16_t m : kMarks) {
        const bool here = present.contains(m);
        if (!toBlanks) {
            if (here) out.remove(QChar(m));
            continue;
        }
        if (here) {
            out.replace(QChar(m), QLatin1Char(' '));
            doubles = out.contains(doubleBlank);
        }
        // One pass per mark, as the fixed list is walked: four blanks become two.
        if (doubles) {
            out.replace(doubleBlank, QStringLiteral(" "));
            doubles = out.contains(doubleBlank);
        }
    }
    return out;
}

QString NormalizeSpaces(const QString& text, int mode) {
    if (mode == 1) {
        QString out = text;
        out.remove(QLatin1Char(' '));
        return out;
    }
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ')) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) out.append(QLatin1Char(' '));
        pendingBlank = false;
        out.append(c);
    }
    return out;
}

QString HexToText(const QString& hex) {
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(char(16 * HexDigitValue(hex[i]) + HexDigitValue(hex[i + 1])));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}
