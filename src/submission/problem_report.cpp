/*
 * Builds the text of a problem report field by field: the text so far is trimmed, a line break and
 * the picked field's label are added, and the dialog's answer then replaces the whole text, not
 * just the new line.
 */
#include "submission/problem_report.h"

#include "editor/record_grid.h"
#include "records/field_lookup.h"
#include "submission/record_requests.h"

QString ReportFieldLabel(const QString& tag, int occurrence) {
    if (occurrence != 0) return tag + QLatin1Char('(') + QString::number(occurrence) + QStringLiteral("):");
    return tag + QLatin1Char(':');
}

QString PrepareReportText(const QString& str_reporttext, const QString& tag, int occurrence) {
    QString text = TrimSpacesAndLineBreaks(str_reporttext);
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    return text + ReportFieldLabel(tag, occurrence);
}

QString AddReportLine(const QString& str_reporttext, const RecordGrid& grid, int row, const ReportDialog& frmReport) {
    const QString tag = grid.TextMatrix(row, 2);
    const QString prepared = PrepareReportText(str_reporttext, tag, GetTagOccurrence(grid, tag, row));
    // An unset dialog function counts as a cancelled one.
    const std::optional<QString> confirmed = frmReport ? frmReport(prepared) : std::nullopt;
    return confirmed ? TrimSpacesAndLineBreaks(*confirmed) : prepared;
}
