#pragma once
// Checks of coded fixed-field data and of the own library's holdings code,
// run by the record validator on the copy of an editor window's record.
//
// Finding lists: `findings` holds one text per field of the record plus one
// for the record as a whole; the field at position i (1-based, the leader
// pseudo-field "000" is position 1) owns entry i - 1.  A check appends its
// messages (each ending with ";") to the entry of the field concerned and
// never touches other entries; the list must be at least count() + 1 long.
//
// `marcFormat` is the editor window's format name ("usmarc", "cnmarc"),
// used to find fields (first field with exactly the tag).  Every check
// answers True when it wrote nothing, False when it wrote a message; a check
// whose field is missing answers True.
#include <QString>
#include <QStringList>

class colfield;

// USMARC 008: 008/06, the date-1 digits-then-"u" scan of 008/07-10,
// 008/15-17 and the language code 008/35-37 (`language` 3, Russian, asks
// for a Cyrillic-script code).  Writes warnings.
bool CheckUsmarc008(int language, const colfield& record, const QString& marcFormat,
                    QStringList& findings);

// CNMARC 100 $a/08, the date-1 digits-then-blank scan of 100 $a/09-12, and
// the six-digit 102 $b.  Writes warnings.
bool CheckCnmarc100And102(const colfield& record, const QString& marcFormat, QStringList& findings);

// CNMARC map records: 106 first subfield "h", 121 $a/08 other than "c".
// `subtype` is the material subtype; the checks do not depend on it.
bool CheckMapCodedFields(int subtype, const colfield& record, const QString& marcFormat,
                         QStringList& findings);

// The own library code (setting "name" of section "institution") in 920 $a
// of the window's working record `workingRecord` (the validated copy has the
// same field positions, so its entries match).  A new record has only the $a
// equal to the library code tested, any other record every $a; "SS01" and
// "F44010" are exempt.  The first six characters must all be digits 0-9.
// No library code set: True.  Writes errors.
bool CheckHoldingsCode(bool newRecord, const colfield& workingRecord, const QString& marcFormat,
                       QStringList& findings);
