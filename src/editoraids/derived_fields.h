#pragma once
// Fields a CNMARC record derives from others: 210 $a/$c (place and
// publisher) and 102 $b (place code) from the ISBNs in 010 $a through the
// reference database, and the added entries 701 and 702 from the statements
// of responsibility in 200 $f and $g.
#include <QString>

struct EditorAidsWindow;
class RecordGrid;
struct GridNode;

// The follow-up of a committed value (the editor core's
// createDependentFields): `specialflag` "gc" after the indicators of a
// holdings field (AddRelatedHoldingsField with the last indicator of grid
// row `row`); "" after a subfield whose rule value is "A" (the subfield of
// grid row n_editrow of the field at `row`): 010 $a CreateRelatedFields
// "isbn", 200 $f the 701 entries, 200 $g the 702 entries.  CNMARC only, but
// for "gc".
void CreateDependentFields(EditorAidsWindow& w, int row, const QString& specialflag);

// mode "all" (the toolbar key "createrelative"; a pending edit is finished
// first) or "isbn": every 010 $a of the record is looked up in grid order
// (LookupIsbnPrefix, with its questions and the prefix dialog).  When at
// least one gives a result, the first 102 loses its $b and gets "|b" and the
// place code of each result after its other subfields, and the first 210
// loses its $a and $c and gets "|a" place "|c" publisher of each result
// before its other subfields; with no result both stay as they are.  No 102
// or 210 is created.  In mode "all" 200 $f and $g also give their 701 and
// 702 entries.  A failure (database, an ISBN that cannot be cut) ends the
// operation through ShowErrorMessage; what was changed stays.
void CreateRelatedFields(EditorAidsWindow& w, const QString& mode);

// Added entries from a statement of responsibility (the 200 $f or $g as the
// record holds it, in the edit form, never as its row shows it): the text
// split at "，" and ",", the first three pieces, each without the blanks at
// its ends (a TAB there is data); an empty piece is dropped and so is one
// already there (a 701 whose first $a, without its end blanks, begins the
// piece; a 702 whose first $a, so, equals it).  Each new entry is a
// field `tag` with indicators " 0" and "|a" and the piece, after the fields
// with that tag (InsertFieldInOrder "relate").
void AddResponsibilityEntries(EditorAidsWindow& w, const QString& tag, const QString& statement);

// Replaces the subfield rows and nodes of the field at grid row fieldRow
// (node fieldNode) by rows and nodes of the subfields of the record's field
// at fieldIndex (1-based), folded, with status "update"; fieldIndex -1 only
// removes them.
void RebuildSubfieldRows(RecordGrid& grid, int fieldRow, GridNode* fieldNode, int fieldIndex);
