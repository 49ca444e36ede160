/*
 * Lays records out as lines of text and paints them through one QPainter, on the default printer
 * or into a PDF. The job opens late: the first PrintRecord whose text could be built calls Begin,
 * and the next record goes on at the line where the last one stopped, since the count of used
 * lines lives in the object. Fail sets a flag that blocks further records and makes EndDoc answer
 * false.
 */
#include "editorwindow/ui/record_printer.h"

#include "editorwindow/record_print_text.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>

#include <cmath>

namespace {
// Tab stops every this many digit widths: the tag, the indicators and the
// content start at the first three stops.
constexpr int kTabStopDigits = 5;
}  // namespace

RecordPrinter::RecordPrinter(const RecordPrintOptions& options) : m_options(options) {
    if (!m_options.outputFile.isEmpty()) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_options.outputFile);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Without a default printer m_printer stays null; the user hears of it only when Begin
        // runs.
        if (!info.isNull()) m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    SetPrinterFont();
}

RecordPrinter::~RecordPrinter() {
    if (m_begun && !m_ended) {
        // Marking the job failed first sends EndDoc down its failure path, which removes the
        // partly written PDF.
        m_failed = true;
        EndDoc();
    }
}

void RecordPrinter::SetPrinterFont() {
    m_fontFamily = QStringLiteral("宋体");
    m_pointSize = 11;
    if (m_painter) m_painter->setFont(QFont(m_fontFamily, m_pointSize));
}

void RecordPrinter::Fail(const QString& message) {
    m_failed = true;
    MsgBox(message, vbOKOnly + vbExclamation, ProductTitle());
}

bool RecordPrinter::Begin() {
    if (m_begun) return true;
    if (!m_printer) {
        Fail(QStringLiteral("没有可用的打印机，无法打印。请先安装或设置默认打印机。"));
        return false;
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        Fail(m_options.outputFile.isEmpty()
                 ? QStringLiteral("打印失败：无法开始打印作业。")
                 : QStringLiteral("打印失败：无法写入文件 ") + m_options.outputFile);
        return false;
    }
    m_painter->setFont(QFont(m_fontFamily, m_pointSize));
    // Set only once the painter has started: EndDoc deletes the output file only for a begun job,
    // so one that could not start deletes nothing.
    m_begun = true;
    m_pages = 1;
    m_linesUsed = 0;
    return true;
}

bool RecordPrinter::PrintRecord(const colfield& record, const QString& header, const QString& footer) {
    if (m_failed || m_ended) return false;
    // The whole text is built before anything is printed.
    QString text;
    try {
        text = RecordPrintText(record, header, footer);
    } catch (const std::exception& e) {
        Fail(QStringLiteral("打印失败：") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (!Begin()) return false;

    const QFont font(m_fontFamily, m_pointSize);
    m_painter->setFont(font);
    // Measured for the printer, not the screen, so that widths and heights are in the same device
    // pixels as the page rectangle.
    const QFontMetricsF metrics(font, m_printer.get());
    const QRectF page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    const qreal lineHeight = metrics.lineSpacing();
    PrintPageLayout layout;
    layout.measure = [&metrics](QStringView s) { return metrics.horizontalAdvance(s.toString()); };
    layout.pageWidth = page.width();
    layout.tabInterval = kTabStopDigits * metrics.horizontalAdvance(QLatin1Char('0'));
    // A page 1000 pixels high with lines of 30 takes 33 lines. The minimum of 1 matters: with 0
    // the loop below would break the page before every line.
    layout.linesPerPage = std::max(1, int(std::floor(page.height() / lineHeight)));

    // The printer ends the text with a new line.
    const QList<PrintLine> lines = LayoutPrintLines(text + QChar(10), layout);
    for (const PrintLine& line : lines) {
        // Tested before drawing, so a record that exactly fills a page leaves no blank one behind;
        // at 33 lines per page the 34th line opens the next.
        if (m_linesUsed >= layout.linesPerPage) {
            if (!m_printer->newPage()) {
                Fail(QStringLiteral("打印失败：无法开始新的一页。"));
                return false;
            }
            ++m_pages;
            m_linesUsed = 0;
        }
        // drawText places the baseline, so the ascent is added to keep the first line wholly on
        // the page.
        const qreal y = m_linesUsed * lineHeight + metrics.ascent();
        for (const PrintSegment& seg : line) m_painter->drawText(QPointF(seg.x, y), seg.text);
        ++m_linesUsed;
    }
    if (!m_painter->isActive()) {
        Fail(QStringLiteral("打印失败：打印作业已中断。"));
        return false;
    }
    return true;
}

bool RecordPrinter::EndDoc() {
    // A second call changes nothing and repeats the first answer.
    if (m_ended) return !m_failed;
    m_ended = true;
    if (m_painter && m_painter->isActive()) m_painter->end();
    m_painter.reset();
    if (m_failed) {
        // A failed job sends nothing: a half-written file is removed.
        if (m_begun && !m_options.outputFile.isEmpty()) QFile::remove(m_options.outputFile);
        return false;
    }
    return true;
}

void PrintWindowRecord(Formbm& w, const RecordPrintOptions& options) {
    RecordPrinter printer(options);
    printer.SetPrinterFont();
    // The result needs no test here: a failure has been told and is remembered, so EndDoc answers
    // false.
    printer.PrintRecord(w.state.Mcolfield_allRecord, QString(), QString());
    if (printer.EndDoc()) MsgBox(QStringLiteral("打印正确提交"), vbOKOnly, ProductTitle());
    w.fg3->setFocus();
}
