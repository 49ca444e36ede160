#include "platform/shown_text.h"

#include <algorithm>

namespace {

// `n` moved back by one when it would cut a surrogate pair in two.
qsizetype CutBefore(const QString& text, qsizetype n) {
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) return n - 1;
    return n;
}

constexpr char16_t kPdf = 0x202C;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;
// Nesting taken at most; an opener beyond it is dropped.  The layout's own
// limit is 125, past which its matching of closers to openers differs.
constexpr int kMaxNesting = 60;

bool IsEmbeddingOpener(char16_t c) { return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; }
bool IsIsolateOpener(char16_t c) { return c >= 0x2066 && c <= 0x2068; }
bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C || c == 0x85; }

// Appends `text` to `out` with its direction controls balanced: closers of
// nothing dropped, and everything still open closed at each line end and at
// the end.
void AppendBalanced(QString& out, QStringView text) {
    // true for an isolate, false for an embedding or override.
    bool stack[kMaxNesting];
    int depth = 0;
    auto closeAll = [&] {
        while (depth > 0) out.append(QChar(stack[--depth] ? kPdi : kPdf));
    };
    out.reserve(out.size() + text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (IsEmbeddingOpener(c) || IsIsolateOpener(c)) {
            if (depth == kMaxNesting) continue;
            stack[depth++] = IsIsolateOpener(c);
        } else if (c == kPdf) {
            // Closes the innermost embedding, never across an isolate.
            if (depth == 0 || stack[depth - 1]) continue;
            --depth;
        } else if (c == kPdi) {
            // Closes the innermost isolate and every embedding inside it.
            int k = depth;
            while (k > 0 && !stack[k - 1]) --k;
            if (k == 0) continue;
            while (depth > k) {
                out.append(QChar(kPdf));
                --depth;
            }
            --depth;
        } else if (IsLineEnd(c)) {
            closeAll();
        }
        out.append(qc);
    }
    closeAll();
}

QString Balanced(QStringView text) {
    QString out;
    AppendBalanced(out, text);
    return out;
}

}  // namespace

QString IsolatedText(const QString& text) {
    // Text with no right-to-left letters and no direction controls cannot
    // turn anything round: it stays as it is.
    const bool neutral = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        switch (c.direction()) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
        case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
        case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
            return true;
        default:
            return false;
        }
    });
    if (neutral) return text;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(kFsi));
    AppendBalanced(out, text);
    out.append(QChar(kPdi));
    return out;
}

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
    if (end == text.size()) return Balanced(text);
    end = CutBefore(text, end);
    return Balanced(QStringView(text).left(end)) + QStringLiteral("…\n（全文共 %1 字，只显示了前 %2 字）").arg(text.size()).arg(end);
}

QString BoundedLine(const QString& text, qsizetype maxChars) {
    maxChars = std::max<qsizetype>(1, maxChars);
    const qsizetype end = text.size() > maxChars ? CutBefore(text, maxChars) : text.size();
    QString line = Balanced(QStringView(text).left(end));
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (end < text.size()) line += QStringLiteral("…（共 %1 字）").arg(text.size());
    return line;
}
