#pragma once
// The side-by-side comparison of a record's two versions: the one its owner
// saved (editmarc) and the one a proof-reader saved (CheckMarc).  Each row
// pairs an edited field with the field of the same tag and occurrence in the
// proof-read version; fields only the proof-reader has get rows of their
// own, placed among the rows by tag.  Cells are marked where the two sides
// differ.
//
// Rows are those of the comparison grid: eight columns (caption; edited
// tag, indicators, content; a blank separator; proof-read tag, indicators,
// content).  Grid row 0 is the header, rows 1..n the data rows and row n+1
// an empty row that always stays last.
#include "localdb/record_store.h"
#include "records/iso2709_reader.h"
#include "records/record_model.h"

#include <QString>
#include <QVector>

#include <array>

constexpr int kCompareColumns = 8;
// Column widths in twips.
constexpr std::array<int, kCompareColumns> kCompareColumnWidths = {2200, 400, 300, 3600, 200, 400, 300, 3600};

// The back colour of a cell.
enum class CompareMark {
    None,
    ButtonShadow,  // the contents differ (columns 3 and 7): the palette's dark colour
    Yellow,        // the indicators differ (columns 2 and 6): (255, 255, 0)
    Red,           // no counterpart on the other side: (255, 0, 0)
};

struct CompareRow {
    std::array<QString, kCompareColumns> cells;
    std::array<CompareMark, kCompareColumns> marks{};
    int height = 300;  // twips
    // The tag that places the row: column 1, or column 5 when column 1 is
    // empty.
    QString tag() const { return cells[1].isEmpty() ? cells[5] : cells[1]; }
};

// The height of a row in twips from its two content cells: 190 twips to a
// character, so a 3600-twip column holds 18 characters a line; one line or
// less 300, more than 10 lines 3000, otherwise 280 per started line plus
// one.
int FitCompareRowHeight(const QString& editedContent, const QString& proofContent,
                        int editedWidth = kCompareColumnWidths[3], int proofWidth = kCompareColumnWidths[7]);

// The grid row (1 .. n+1) at which a row of `tag` is inserted: a binary
// search over the grid rows 0 .. n+1 by the rows' tags taken as numbers, so
// the row goes before the first row whose tag is not smaller (before rows of
// an equal tag) and never below the trailing empty row.
int FindCompareInsertRow(const QVector<CompareRow>& rows, const QString& tag);

// The number of data rows whose edited tag (column 1) equals `tag`.
int CountEditedTagRows(const QVector<CompareRow>& rows, const QString& tag);

// The data rows of the comparison.  `marctype` names the rule tree the
// captions come from ("configuration\<marctype>\<tag>", value "caption").
QVector<CompareRow> CompareVersions(const colfield& edited, const colfield& proofread, const QString& marctype);

// A row of table_marc made ready for the comparison window: both versions
// read in their character sets with the row's marctype, the readings (for
// their notices) and the memo.
struct RecordComparison {
    QString message;
    colfield edited;
    colfield proofread;
    Iso2709ReadResult editedRead;
    Iso2709ReadResult proofRead;
    QVector<CompareRow> rows;
};
RecordComparison CompareStoredVersions(const LocalRecordRow& row);

// Whether a row can be compared: its proof-reading is finished
// (checkstatus 2).  Otherwise the message "校对没有完成，不可对比".
bool CanCompareVersions(const LocalRecordRow& row);
