#pragma once
// Material-type checks run before a full-level record is submitted: whether
// the record's coded data agree with the material type and subtype chosen in
// the template chooser, and whether it carries a usable language code.
// Every finding is one line appended to the check report, ending with line
// feed then carriage return; nothing is cleared here.
#include <QString>

class colfield;

// Runs CheckMaterialType when `level` is exactly "X"; for any other level
// answers true and leaves the report untouched.
bool RunMaterialCheck(const colfield& record, const QString& marcFormat, int language, int material,
                      int subtype, const QString& level, QString& str_checkreport);

// language 0/2 selects the CNMARC rules, 1/3 the USMARC rules, anything else
// answers true at once.  material and subtype are the chooser's codes.
// `record` is the window's working record (field 1 the stored leader "000"),
// `marcFormat` its format name.  True when no line was appended.
bool CheckMaterialType(const colfield& record, const QString& marcFormat, int language, int material,
                       int subtype, QString& str_checkreport);
