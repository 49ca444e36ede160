/*
 * Plain text helpers without shared state: one drops subfield codes and unwanted subfields from an
 * embedded field, the others prepare pinyin words and take their initials.
 */
#include "submission/title_texts.h"

#include <QStringList>

namespace {

bool IsCodeExcluded(QChar code, const QString& kind) {
    if (kind == QLatin1String("2"))
        return code == QLatin1Char('f') || code == QLatin1Char('A') || code == QLatin1Char('g');
    if (kind == QLatin1String("5"))
        return (code >= QLatin1Char('A') && code <= QLatin1Char('Z')) || code == QLatin1Char('z');
    return false;
}

}  // namespace

QString GetEmbeddedTitleText(const QString& text, const QString& kind) {
    QString out;
    out.reserve(text.size());
    bool excluded = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('|')) {
            if (i + 1 >= text.size()) break;
            excluded = IsCodeExcluded(text.at(i + 1), kind);
            // Steps over the code character as well, so it is not copied as data; the loop's own
            // increment only passes the "|".
            ++i;
            continue;
        }
        if (!excluded) out += c;
    }
    return out;
}

QString GetWordInitials(const QString& text) {
    QString out;
    // Only a blank separates words: "hong-lou" gives "H", but "HL" once BlankBreaksAndHyphens has
    // been applied.
    for (const QString& word : text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out += word.left(1).toUpper();
    return out;
}

QString BlankBreaksAndHyphens(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('-'))
            c = QLatin1Char(' ');
    return out;
}
