#pragma once
// The text of a problem report on a union record: one line per field the
// cataloguer picked in the grid, each starting with the field's label (the
// tag, its occurrence in parentheses when the tag is repeated, and ":"),
// followed by what the cataloguer wrote; lines are separated by CR LF.  An
// editor window keeps the text (`str_reporttext`) until it closes;
// ReportRecordProblem (record_requests.h) sends it.
#include <QString>

#include <functional>
#include <optional>

class RecordGrid;

// The label of a field: "245:" for occurrence 0, "650(2):" for 2.
QString ReportFieldLabel(const QString& tag, int occurrence);

// The text the report dialog opens with: `str_reporttext` without leading
// and trailing blanks and line breaks, CR LF after it when it is not empty,
// then the field's label.
QString PrepareReportText(const QString& str_reporttext, const QString& tag, int occurrence);

// The report dialog (frmReport): edits the text it is given and answers the
// confirmed text, or nullopt when cancelled.
using ReportDialog = std::function<std::optional<QString>(const QString& str_problemtext)>;

// The popup command on grid row `row`: labels the row's field (its tag in
// column 2, its occurrence by GetTagOccurrence), lets the cataloguer edit
// the whole text and answers the new `str_reporttext`: the confirmed text
// without leading and trailing blanks and line breaks, or, when the dialog
// was cancelled, the text prepared for it (the new label stays).
QString AddReportLine(const QString& str_reporttext, const RecordGrid& grid, int row, const ReportDialog& frmReport);
