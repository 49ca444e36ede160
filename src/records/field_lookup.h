#pragma once
// Finding fields and subfield values in a record.  Stateless; nothing found
// gives 0, "null" or the empty text and never an error.
//
// Fields are found by a binary search over the record's tag order: in block
// mode (a USMARC tag 1xx-9xx, a CNMARC tag 2xx-9xx, decided by the marctype
// argument) the record is ordered only by the tags' first digits and fields
// with the same tag need not be adjacent, so the mode "find" scans the block
// for the exact tag while every other mode answers by position inside the
// block (in a USMARC record a search for 245 with mode "" answers the first
// 2xx field).  Outside block mode whole tags are compared and `mode` is not
// consulted.
//
// Positions are 1-based.  `occurrence` counts matching fields from 1 (-1
// stands for 1); a `suboccurrence` below 1 asks for the first matching
// subfield of a field that has indicators.
#include <QList>
#include <QString>

class colfield;

// Position of the field, or 0.
int LocateFieldIndex(const colfield& record, const QString& tag, const QString& marctype, int occurrence,
                     const QString& mode);

// Position, within the field at fieldIndex, of the suboccurrence-th subfield
// whose subid equals `subid` exactly ("|a"; bar and letter case count), or 0.
int LocateSubfieldIndex(const colfield& record, int fieldIndex, const QString& subid, int suboccurrence);

// "f" (the field position) when subid is "nothing", "f,s" with the subfield
// position otherwise, or "null" when nothing was found.
QString LocateField(const colfield& record, const QString& mode, const QString& tag, const QString& marctype,
                    int occurrence, const QString& subid, int suboccurrence);

// The content of the located field (subid "nothing") or the data of the
// located subfield; "" when nothing was found.  `range` is "nothing" for the
// whole value, "n" or "n-" for characters n to the end, "n-m" for characters
// n to m (1-based); a start beyond the end gives "", and a range that is not
// of this form (n below 1, m below n - 1, not decimal) gives "".
QString GetFieldValue(const colfield& record, const QString& mode, const QString& tag, const QString& marctype,
                      int occurrence, const QString& subid, int suboccurrence, const QString& range);

// Among the fields whose tag equals `tag` exactly, each offers the data of its
// first `subid` subfield that is not blank, trimmed of spaces; the answer is
// the offer of the field with the lowest indicator priority (10 x second
// indicator + first indicator, each counted only as a digit 0-4, otherwise 0),
// the earliest on ties; "" when no field offers one.
QString GetPreferredSubfieldValue(const colfield& record, const QString& tag, const QString& subid);

// The first position i from 1 to limit whose entry priorities[i] (entries
// numbered from 1) is greater than priority; 0 when there is none.
int FindPriorityPosition(int priority, int limit, const QList<int>& priorities);

// The text without the spaces, carriage returns and line feeds at its start
// and end (tabs and other characters stay).
QString TrimSpacesAndLineBreaks(const QString& text);
