#include "platform/shown_text.h"

#include <algorithm>

namespace {

// `n` moved back by one when it would cut a surrogate pair in two.
qsizetype CutBefore(const QString& text, qsizetype n) {
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) return n - 1;
    return n;
}

}  // namespace

QString BoundedText(const QString& text, qsizetype maxChars, int maxLines) {
    maxChars = std::max<qsizetype>(1, maxChars);
    maxLines = std::max(1, maxLines);
    // The end of the part that fits: at most maxChars characters, and the
    // line break that would begin line maxLines + 1 ends it.
    qsizetype end = std::min(text.size(), maxChars);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) != QLatin1Char('\n')) continue;
        if (++lines > maxLines) {
            end = i;
            break;
        }
    }
    if (end == text.size()) return text;
    end = CutBefore(text, end);
    return text.left(end) + QStringLiteral("…\n（全文共 %1 字，只显示了前 %2 字）").arg(text.size()).arg(end);
}

QString BoundedLine(const QString& text, qsizetype maxChars) {
    maxChars = std::max<qsizetype>(1, maxChars);
    const qsizetype end = text.size() > maxChars ? CutBefore(text, maxChars) : text.size();
    QString line = text.left(end);
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (end < text.size()) line += QStringLiteral("…（共 %1 字）").arg(text.size());
    return line;
}
