/*
 * Turns a record into tab-separated text, lays such text out as positioned segments, and counts
 * lines onto pages. Text and layout agree on two control characters: TAB moves to the next column,
 * LF ends a line. The layout knows nothing of fields and takes its widths from the page layout's
 * measure function. The pager holds only counters and never sees the lines, so it needs one call
 * for each line taken.
 */
#include "editorwindow/record_print_text.h"

#include <cmath>

namespace {

const QChar kTab(9);
const QChar kLf(10);

QString PadLeft(const QString& s, int width) {
    return s.size() >= width ? s : QString(width - s.size(), QLatin1Char(' ')) + s;
}

void AppendLine(QString& out, const QString& tag, const QString& indicators, const QString& content) {
    out += kTab;
    out += tag;
    out += kTab;
    out += indicators;
    out += kTab;
    out += content;
    out += kTab;
    out += kLf;
}

// Units of `text` from `from` that fit in `room` (at least one character, a
// surrogate pair counting as one).
qsizetype FittingUnits(QStringView text, qsizetype from, qreal room, const PrintPageLayout& layout) {
    qsizetype fit = from;
    while (fit < text.size()) {
        qsizetype next = fit + 1;
        if (text[fit].isHighSurrogate() && next < text.size() && text[next].isLowSurrogate()) ++next;
        // The first character is taken without measuring, so the caller's loop advances even when
        // the room is zero or negative.
        if (fit > from && layout.measure(text.mid(from, next - from)) > room) break;
        fit = next;
    }
    return fit - from;
}

}  // namespace

QStringList SplitPrintPieces(QStringView text, int width) {
    QStringList pieces;
    // With a width of 1, a surrogate pair would shorten the piece to 0 units and the loop would
    // never advance.
    if (width < 2) width = 2;
    qsizetype at = 0;
    do {
        qsizetype len = std::min<qsizetype>(width, text.size() - at);
        if (at + len < text.size() && text[at + len - 1].isHighSurrogate() && text[at + len].isLowSurrogate()) --len;
        pieces << text.mid(at, len).toString();
        at += len;
    } while (at < text.size());
    return pieces;
}

QString RecordPrintText(const colfield& record, const QString& header, const QString& footer) {
    QString out = header;
    out += kLf;
    const QString blankTag(3, QLatin1Char(' '));
    const QString blankIndicators(2, QLatin1Char(' '));
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        const QString tag = PadLeft(f.id, 3);
        const QString indicators = PadLeft(f.indicator, 2);
        // Exactly 40 units still go out as one line; 85 become pieces of 40, 40 and 5.
        if (!f.subfields || f.content.size() <= kPrintPieceLength) {
            AppendLine(out, tag, indicators, f.content);
            continue;
        }
        const QStringList pieces = SplitPrintPieces(f.content);
        for (int p = 0; p < pieces.size(); ++p)
            AppendLine(out, p == 0 ? tag : blankTag, p == 0 ? indicators : blankIndicators, pieces[p]);
    }
    out += kLf;
    out += footer;
    return out;
}

QList<PrintLine> LayoutPrintLines(const QString& text, const PrintPageLayout& layout) {
    QList<PrintLine> lines;
    const qreal interval = layout.tabInterval > 0 ? layout.tabInterval : 1;
    QStringList rows = text.split(kLf);
    // A final LF ends the last line rather than starting an empty one.
    if (text.endsWith(kLf)) rows.removeLast();
    for (const QString& row : rows) {
        PrintLine line;
        qreal x = 0;
        const QStringList parts = row.split(kTab);
        for (int p = 0; p < parts.size(); ++p) {
            // With an interval of 10, x = 0 moves to 10 and x = 10 to 20. The 1e-9 counts an x
            // that rounding left just under a stop as being on it.
            if (p > 0) x = (std::floor(x / interval + 1e-9) + 1) * interval;
            const QString& part = parts[p];
            if (part.isEmpty()) continue;
            if (x >= layout.pageWidth && !line.isEmpty()) {
                // A tab stop past the edge: the segment goes on a line of its own.
                lines << line;
                line.clear();
                x = 0;
            }
            qsizetype at = 0;
            // Stays fixed while x moves on, so continuation lines start under the segment's first
            // piece.
            const qreal column = x;
            while (at < part.size()) {
                const qsizetype n = FittingUnits(part, at, layout.pageWidth - column, layout);
                const QString piece = part.mid(at, n);
                if (at > 0) {
                    lines << line;
                    line.clear();
                }
                line << PrintSegment{column, piece};
                x = column + layout.measure(piece);
                at += n;
            }
        }
        // An empty row adds an empty line too, which keeps the blank line before the footer.
        lines << line;
    }
    return lines;
}

bool PrintPager::NextLine() {
    if (m_line + 1 >= m_linesPerPage) {
        ++m_page;
        m_line = 0;
        return true;
    }
    ++m_line;
    return false;
}
