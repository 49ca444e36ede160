#pragma once
// The record validator: checks a field-by-field copy of an editor window's
// working record against the union catalogue's built-in requirements for its
// cataloguing level and language, normalises the copy's leader, marks the
// grid rows of the fields at fault and writes the check report.
//
// Report lines (each ends with LF then CR, characters 10 and 13):
//   "ERROR:" TAB text                          findings of the whole record
//   "(2)ERROR:" TAB "记录头标：" text           findings of the leader
//   "(n)ERROR:" / "(n)Warning:" TAB tag "字段：" text   findings of a field
// where n is the grid row of the field.
#include <QString>
#include <QStringList>

class colfield;

// The window's record grid as the validator sees it.  The editor window
// adapts its grid model to this; tests give a plain table.
class ValidationRows {
public:
    virtual ~ValidationRows() = default;
    // Number of grid rows; rows are numbered from 0, the leader stands on 2.
    virtual int RowCount() const = 0;
    // The grid row of field `fieldIndex` (1-based) of the working record,
    // taken by identity; 0 when the field has no row.
    virtual int RowOfField(int fieldIndex) const = 0;
    // True when the row carries an ERROR or Warning mark of an earlier check
    // (its column 1 has the ERROR or the Warning colour).
    virtual bool IsRowMarked(int row) const = 0;
    // Gives the row back its normal colour (its own stored status word).
    virtual void ResetRowMark(int row) = 0;
    // Marks the row with "ERROR" or "Warning".
    virtual void MarkRow(int row, const QString& status) = 0;
};

// What the validator works with: the copy it checks and may change, the
// window's working record (presence tests and the holdings code read it),
// the window's format name, its grid and its check report.
struct ValidationTarget {
    colfield& record;
    const colfield& Mcolfield_allRecord;
    QString Ms_marcstring;
    ValidationRows& rows;
    QString& str_checkreport;
};

// The two lists of findings: one entry per field of the copy (entry i - 1 for
// field i, entry 0 the leader) and one more, the record entry.
struct ValidationLists {
    QStringList errors;
    QStringList warnings;
};

// Validates target.record for the cataloguing `language` (0 Chinese, 1
// Western, 2 Japanese, 3 Russian), `material`, `subtype` (-1 when none is
// known), `level` ("X", "J" or "S"), the new-record flag and whether to test
// ISBN and ISSN check digits.  True: nothing found, the report is empty and
// earlier marks were reset.  False: the report holds the findings and their
// rows are marked.  At level "S" only the ISBN/ISSN and leader tests run.
bool ValidateRecord(ValidationTarget& target, int language, int material, int subtype, const QString& level,
                    bool newRecord, bool checkIsbnIssn);

// The findings of a report's ERROR lines, one entry a line: the text after
// the line's TAB (for a field "200字段：..." with its tag).
QStringList ReportErrors(const QString& report);
