#pragma once
// Printing records as text lines: on the default printer, or into a PDF
// file.  A RecordPrinter is one print job; PrintRecord adds one record to
// it (records follow each other, pages break when full) and EndDoc sends
// the job.  It needs no window: a record and the options are enough, so the
// search window and transfers print through it too.
//
// A failure (no printer, a file that cannot be written, a record that
// cannot be printed) is told to the user once and aborts the job: later
// PrintRecord calls print nothing and EndDoc answers false.
#include "records/record_model.h"

#include <QString>

#include <memory>

class Formbm;
class QPainter;
class QPrinter;

struct RecordPrintOptions {
    QString outputFile;  // a PDF file to print into; empty: the default printer
};

class RecordPrinter {
public:
    explicit RecordPrinter(const RecordPrintOptions& options = {});
    ~RecordPrinter();  // an unfinished job is aborted
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    // The printer font: "宋体", 11 points.
    void SetPrinterFont();
    // Prints one record with its header and footer; false (after telling
    // the user) when the job failed now or before.
    bool PrintRecord(const colfield& record, const QString& header = {}, const QString& footer = {});
    // Ends the job; true when every record was printed and the job went out.
    bool EndDoc();

    bool Failed() const { return m_failed; }
    int PagesPrinted() const { return m_pages; }

private:
    bool Begin();
    void Fail(const QString& message);

    RecordPrintOptions m_options;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_fontFamily;
    int m_pointSize = 0;
    bool m_begun = false;
    bool m_failed = false;
    bool m_ended = false;
    int m_pages = 0;
    int m_linesUsed = 0;  // lines taken on the current page
};

// "打印" (mnuPrint): prints the window's working record as one job and says
// "打印正确提交" only when it went out.
void PrintWindowRecord(Formbm& w, const RecordPrintOptions& options = {});
