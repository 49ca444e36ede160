#pragma once
// The entry date: when the editor shows a record whose date-entered-on-file
// positions are blank (USMARC 008/00-05, CNMARC 100 $a/0-7), today's date is
// written into the record and the grid.  Today comes from a settable clock so
// that tests can fix the date.
#include <QDate>
#include <QString>
#include <functional>

class colfield;

// The clock the entry date reads: a function returning today's date.  An
// empty function restores the system clock.
void SetEntryDateClock(std::function<QDate()> clock);
QDate EntryDateToday();

// The record grid's cells as the stamp reads and writes them: column 4 the
// subfield code ("|a"), column 5 the content.
class EntryDateGrid {
public:
    virtual ~EntryDateGrid() = default;
    // The first row at or after row 2 whose tag (column 2) is `tag`, or -1.
    virtual int FindTagRow(const QString& tag) const = 0;
    virtual int Rows() const = 0;
    virtual QString TextMatrix(int row, int col) const = 0;
    virtual void SetTextMatrix(int row, int col, const QString& text) = 0;
};

// Stamps today's date into the first field `tag` ("008" in a USMARC window,
// "100" in every other) of `record` (format `marc`) when its date positions
// are blank, reading the current value from the grid:
// - 008: the first 008 row's content; shorter than 6 characters it becomes
//   "YYMMDD" and 34 blanks, with characters 1-6 blank they become "YYMMDD";
//   the field's content and the row's column 5 take the result;
// - 100: the row after the first 100 row, when its code is "|a": shorter than
//   8 characters it becomes "YYYYMMDD" and 28 blanks, with characters 1-8
//   blank they become "YYYYMMDD"; the field's first subfield takes it, the
//   field's content is rebuilt from its subfields, the subfield row shows the
//   value and the field row the content.
// Answers -1 when the field was found (and the date was written or could not
// be placed), 0 when the record has no such field or a date is already there.
int StampEntryDate(const QString& tag, colfield& record, const QString& marc, EntryDateGrid& grid);
