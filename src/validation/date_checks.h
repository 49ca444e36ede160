#pragma once
// Comparisons of the coded dates of a full-level record with the years in
// its imprint: USMARC 008/06, 07-10, 11-14 against 260 $c, CNMARC 100 $a/08,
// 09-12, 13-16 against 210 $d.  Messages are warnings on the coded field's
// entry of `findings` (entries as in fixed_field_checks.h).  True when
// nothing was found.
#include <QString>
#include <QStringList>

class colfield;

bool CheckUsmarcDates(const colfield& record, const QString& marcFormat, QStringList& findings);
bool CheckCnmarcDates(const colfield& record, const QString& marcFormat, QStringList& findings);

// The first two four-digit years in an imprint date ("1999-2005" gives 1999
// and 2005, "c1999" gives 1999 and an empty second year).
struct ImprintYears {
    QString first;
    QString second;
};
ImprintYears ScanImprintYears(const QString& text);
