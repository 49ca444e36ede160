#pragma once
// Fields the program composes and puts into the record being edited, at the
// place the tag order gives them in the tree and the grid (with the special
// places of 001, 003, 005, 099, 701, 702, 920 and 998), and the holdings
// field 920 of the own library.  Record, grid and tree change only through
// the editor core's SetFieldValue.
#include <QString>

struct EditorAidsWindow;

// Puts a field with `content` (display content, or a control field's data)
// and `indicators` at its place: the `position`-th field with the tag is
// updated when the record has it, otherwise a new field goes before the
// anchor node.  mode "" (the overwrite command: 001, 003, 005, 099, 920),
// "relate" (701 and 702 from 200; the blanks at the content's ends go, a
// TAB there stays), "addgc_direct" (920 after
// the last field of 920 or below).  An existing 099 keeps the record number
// of its "vsks" $a.  Always 0; a failure goes to ShowErrorMessage.
int InsertFieldInOrder(EditorAidsWindow& w, const QString& tag, const QString& content, const QString& indicators,
                       int position, const QString& mode);

// The toolbar key "addgc": commits a pending cell edit and adds a 920 "|a"
// library code "|z" loan type after the last field of 920 or below.  No
// library code: "没找到馆代码", and the 920 gets an empty $a.
void AddHoldingsField(EditorAidsWindow& w);

// After the indicators of a holdings field (rule value `specialflag` "gc")
// were committed, with that field current: its $a becomes the own library
// code and its $z empty; its other subfields ($b, $d ...) and indicators
// stay.  No library code: "没找到馆代码", and $a is emptied.  Neither
// argument is read.
void AddRelatedHoldingsField(EditorAidsWindow& w, int row, const QString& indicator);
