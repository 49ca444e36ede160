#pragma once
// The printed form of a record and its layout on pages.
//
// Text: the header, LF; for each field TAB tag TAB indicators TAB content
// TAB LF, a data field longer than 40 characters cut into pieces of 40
// with blank tag and indicator columns on the further lines (control fields
// and the leader are never cut); then LF and the footer.  Pieces never split
// a surrogate pair: a piece that would end on the first half of one ends a
// character earlier.
//
// Layout: every TAB moves to the next fixed tab stop; a line that runs past
// the right edge continues on a further line at the column where its last
// segment began (a character is never split, a surrogate pair never); lines
// fill pages from the top and a full page starts the next.
#include "records/record_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Characters of one printed piece of a data field.
constexpr int kPrintPieceLength = 40;

// Splits `text` into pieces of at most `width` UTF-16 units, keeping each
// surrogate pair whole (a piece then holds width - 1 units).  Empty text
// gives one empty piece.
QStringList SplitPrintPieces(QStringView text, int width = kPrintPieceLength);

// The text that printing `record` sends to the printer (without the final
// new line that the printer adds).
QString RecordPrintText(const colfield& record, const QString& header, const QString& footer);

// How the printer measures and places text; units are the device's.
struct PrintPageLayout {
    std::function<qreal(QStringView)> measure;  // advance width of a text
    qreal pageWidth = 0;                        // usable width
    qreal tabInterval = 0;                      // tab stops at every multiple of this
    int linesPerPage = 1;                       // usable lines per page
};

// A piece of a printed line, drawn at x.
struct PrintSegment {
    qreal x = 0;
    QString text;
    bool operator==(const PrintSegment& o) const { return x == o.x && text == o.text; }
};
using PrintLine = QList<PrintSegment>;

// The lines of LF-separated `text` (a final LF ends the last line), tabs
// expanded to the stops and long lines wrapped to pageWidth.
QList<PrintLine> LayoutPrintLines(const QString& text, const PrintPageLayout& layout);

// Where printed lines go: keeps the page and line that the next line takes,
// so several records printed into one job follow each other.
class PrintPager {
public:
    explicit PrintPager(int linesPerPage) : m_linesPerPage(linesPerPage < 1 ? 1 : linesPerPage) {}
    // Takes the next line; true when it starts a new page (never for the
    // first line of the job).
    bool NextLine();
    int page() const { return m_page; }         // 0-based page of the line taken last
    int lineOnPage() const { return m_line; }   // 0-based line on that page
private:
    int m_linesPerPage;
    int m_page = 0;
    int m_line = -1;
};
