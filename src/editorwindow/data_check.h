#pragma once
// The data check of a bibliographic editor window (数据检测), without its
// widgets: which records are checked and at which cataloguing level, the
// copy that is validated (the working record and its leader never change),
// the window's record grid as the validator sees it, and the list form of
// the check report that the report panel shows.
#include "editor/record_grid.h"
#include "validation/record_validator.h"

#include <QHash>
#include <QList>
#include <QString>

class colfield;
class EditorFormState;
class field;

// Whether and how the window's record is checked.
struct DataCheckPlan {
    bool check = false;      // false: the command ends and shows nothing
    QString level;           // "X", "J" or "S"
    bool newRecord = false;  // the union catalogue does not hold the record yet
};

// Classifies the window's record.  A new record (IsNewRecord) has its
// cataloguing language detected again (n_language may change) and takes
// the level GetCatalogLevel gives.  A union record is checked only when the
// first $b of its first 099 is exactly "u": at level "X" when its first 001
// begins "VSK " (the union catalogue's own number), otherwise at the level
// GetCatalogLevel gives for the current language.
DataCheckPlan PlanDataCheck(EditorFormState& state);

// A copy of the working record for the validator: every field in the same
// place (field i of the copy is field i of the working record), so nothing
// the validator changes reaches the window.  A data field keeps its
// subfields as they stand (a "|" in their data is data); one whose content
// no longer says what its subfields hold, and a field without subfields,
// is parsed afresh from its display content with the window's format.
colfield DataCheckCopy(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring);

// The editor's grid model as the validator's rows.  A field's row is the row
// of the field node bound to that very field object of the working record;
// marks are painted with SetRowStatus ("ERROR", "Warning") and taken back
// with the status word the row keeps in column 6.  Only field rows count as
// marked: subfield rows never carry a mark, and resetting one would unfold
// it.
class GridValidationRows : public ValidationRows {
public:
    GridValidationRows(RecordGrid& grid, const colfield& Mcolfield_allRecord);
    int RowCount() const override;
    int RowOfField(int fieldIndex) const override;
    bool IsRowMarked(int row) const override;
    void ResetRowMark(int row) override;
    void MarkRow(int row, const QString& status) override;

private:
    RecordGrid& m_grid;
    const colfield& m_record;
    QHash<const field*, int> m_rowOfField;
};

// The outcome of one data check.
struct DataCheckResult {
    bool validated = false;  // false: the record is not checked (PlanDataCheck)
    bool passed = false;     // the validator found nothing
    QString level;
};

// Runs the data check on the window's state: plans it, clears
// str_checkreport and validates the copy (subtype unknown, ISBN and ISSN
// tested), marking the grid's rows.  When `passed` is false the report is in
// state.str_checkreport.  The cell edit must be finished before.
DataCheckResult RunDataCheck(EditorFormState& state);

// One row of the report list: column 0 the grid row (hidden), column 1
// "ERROR:" or "Warning:", column 2 a piece of the text (column 3 is empty).
struct CheckReportRow {
    QString row;
    QString kind;
    QString text;
};

// Characters of a report text in one list row.
inline constexpr int kCheckReportPiece = 25;

// The report's lines (ending LF then CR) as list rows: each line splits at
// its first TAB into head and body; a head "(n)KIND" gives column 0 the n and
// column 1 the KIND, any other head stands whole in column 1; the body is cut
// into pieces of 25 characters, the first on the line's row and each further
// one on a row of its own with empty columns 0 and 1.
QList<CheckReportRow> CheckReportRows(const QString& report);
