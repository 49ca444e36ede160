#pragma once
// The query dialog's three strings, built from what its controls hold: the
// quoted RPN string, the Unicode RPN string (see query_strings.h for the two
// variants) and the display string that the dialog shows again at its next
// opening and the search history records.
//
// The dialog copies its nine basic rows into BasicQueryRow values, loads the
// access points and the limits in force, and hands them here; nothing in
// this file reads or writes the settings store.
#include "query/query_strings.h"

#include <QList>
#include <QString>
#include <optional>

class QueryNode;

// The creator row's switch adds this to its access point (the access point
// that takes authority headings into account).
inline const QString kAuthorityVariant = QStringLiteral("(含规范)");

// One basic row: rows 1 to 8 are the captioned rows, row 9 the additional
// row whose access point is chosen from a list.
struct BasicQueryRow {
    QString accessPoint;  // the row's caption (row 9: the chosen access point)
    QString value;        // the text of the row's cell, as typed
};

struct BuiltQuery {
    QString rpn;         // quoted variant
    QString unicodeRpn;  // Unicode variant
    QString display;
};

// Whether `value` is no term: empty, or nothing but blanks of any kind (the
// ASCII blank, the ideographic space U+3000 that a Chinese input method
// types, a tab, a no-break or any other Unicode space).  Every query's test
// for an empty term asks this: the basic rows, a complex query's term, a
// browse and the authority lookup's heading.
bool IsBlankTerm(const QString& value);

// Whether any of the rows gives a search term: a cell that is no blank term
// (IsBlankTerm).  A search of rows that give none would send nothing, so the
// dialog asks for a condition instead.
bool AnyBasicRowGivesTerm(const QList<BasicQueryRow>& rows);

// A search of the basic rows.  Each filled row gives the term form
// value/use////truncation/ with the value's trailing blanks (of any kind, as
// IsBlankTerm reads them) removed (leading blanks stay); the forms are
// joined in the row order 1, 2, 3, 4, 9, 5, 6, 7, 8 with " and" once less
// often than forms were taken (JoinRowTerms).  A cell of blanks counts as
// filled for the display ("point=//") but gives no operand.  The display joins "point=/value/" of the filled rows, in row
// order, with " and ".  The limits follow the last operand, each followed by
// one more " and" at the end (MergeLimitForms); an empty query takes none.
// Fewer than nine rows stand for empty rows after them; with no filled row
// the display cannot be made (RuntimeError 5).
BuiltQuery BuildBasicQuery(const QueryPoints& points, const QList<BasicQueryRow>& rows, const QString& truncation,
                           const QList<LimitTerm>& limits);

// A browse of one row: the strings as for a search without truncation, but
// the value is kept as typed (trailing blanks too) and no limit is added.
struct BrowseQuery {
    BuiltQuery query;
    QString accessPoint;  // the browsed row's access point
    QString use;          // its use number
};
// Browses row `row` (index into `rows`, as FindBrowseRow gives it).  nullopt
// when the row's access point has no use number: a browse cannot be sent
// without one.
std::optional<BrowseQuery> BuildBrowseQuery(const QueryPoints& points, const QList<BasicQueryRow>& rows, int row);

// The row a browse takes: FindBrowseRow over the rows' cells (9 when none or,
// after its message box, several are filled).
int FindBrowseRow(const QList<BasicQueryRow>& rows);

// A search of the complex tab's tree (`root` must not be null): the RPN
// strings of the tree in postorder (BuildRpnString, relations and the other
// attributes as the term tags carry them), the display in parentheses
// (BuildQueryDisplay), then each limit followed by " and".
BuiltQuery BuildComplexQuery(const QueryNode* root, const QueryPoints& points, const QList<LimitTerm>& limits);

// ---- The next opening ------------------------------------------------------------

// Where one part of a basic display goes when the dialog opens again.
struct RestoredPart {
    int row = -1;                   // 0 to 7 a captioned row, 8 the additional row
    bool authorityVariant = false;  // the part names the row's caption with "(含规范)"
    QString accessPoint;            // the part's access point
    QString value;
};
// The parts of a basic display (ParseBasicDisplay) matched to the rows: the
// first of the eight `rowCaptions` equal to the part's access point, or to it
// without "(含规范)"; else the additional row when `additionPoints` offers
// the access point.  Parts that match neither are left out.
QList<RestoredPart> RestoreBasicDisplay(const QString& display, const QStringList& rowCaptions,
                                        const QStringList& additionPoints);
