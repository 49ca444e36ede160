#pragma once
// Classification of the record of a bibliographic editor window before it is
// validated or sent: new record or union record (by its 099), and the
// cataloguing level "X" (full), "J" (brief) or "S".  All three read the
// window's working record `Mcolfield_allRecord`, never a copy, and keep no
// state.  The rule tree's field flags below are read once per format and tag
// and kept until the settings store changes.
#include <QString>

class colfield;

// True when the record is to be added as a new record: no 099 with a union
// control number ($a beginning "VSK " or "VSKB", exact case), or such a 099
// whose first $b is exactly "n".
bool IsNewRecord(const colfield& Mcolfield_allRecord);

// The 1-based position of the first field tagged `tag` (exactly) that holds
// data, or 0.  With an empty `code` a control field counts when its content is
// not blank and a data field when any subfield's data is not blank; with a
// code ("|a", case counts) only a data field whose subfield of that code holds
// non-blank data counts.  A field that does not qualify does not stop the
// search.
int FindField(const colfield& Mcolfield_allRecord, const QString& tag, const QString& code);

// True when the MARC rule tree of the format `Ms_marcstring` defines `tag`
// (rule value "field" not empty) and the definition is not one the user added
// (rule value "update" not "True").  Only such tags count for the CNMARC
// classification and subject ranges.
bool IsBuiltInRuleTag(const QString& Ms_marcstring, const QString& tag);

// True when the rule tree of the format marks `tag` as a definition the user
// added (rule value "update" is "True").
bool IsUserAddedRuleTag(const QString& Ms_marcstring, const QString& tag);

// The cataloguing level, "X", "J" or "S", of the working record for the
// material code `material` (only 0, book, matters) and the cataloguing
// language `language` (0 Chinese, 1 Western, 2 Japanese, 3 Russian).  "S"
// when the closing 9XX block holds a 920 of the own library (setting "name"
// of "institution" under "d3950urodir") whose last $z is "4" (never for
// Russian); otherwise a classification number and a subject field give "X"
// (for an English or multilingual Western book that is not fiction by
// 008/33, the classification number alone), anything less "J".
QString GetCatalogLevel(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int material,
                        int language);
