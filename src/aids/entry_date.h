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

// The record grid's rows as the stamp finds the field's rows in them:
// column 4 the subfield code ("|a").
class EntryDateGrid {
public:
    virtual ~EntryDateGrid() = default;
    // The first row at or after row 2 whose tag (column 2) is `tag`, or -1.
    virtual int FindTagRow(const QString& tag) const = 0;
    virtual int Rows() const = 0;
    virtual QString TextMatrix(int row, int col) const = 0;
};

// Stamps today's date into the first field `tag` ("008" in a USMARC window,
// "100" in every other) of `record` (format `marc`) when its date positions
// are blank and the grid shows the field:
// - 008 (a row shows it): its content shorter than 6 characters becomes
//   "YYMMDD" and 34 blanks, with characters 1-6 blank they become "YYMMDD";
// - 100 (the row after its row shows its "|a"): its first subfield's data
//   shorter than 8 characters becomes "YYYYMMDD" and 28 blanks, with
//   characters 1-8 blank they become "YYYYMMDD"; the field's content is
//   rebuilt from its subfields.
// The grid's rows read the record, so they show the date.
// Answers -1 when the field was found (and the date was written or could not
// be placed), 0 when the record has no such field or a date is already there.
int StampEntryDate(const QString& tag, colfield& record, const QString& marc, EntryDateGrid& grid);
