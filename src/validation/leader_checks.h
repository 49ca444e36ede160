#pragma once
// The record validator's leader tests and normalisation.
#include <QString>

class colfield;

// The leader tests and normalisation of the validator on the copy's first
// field (the stored leader positions /05 /06 /07 /08 /09 /17 /18, and /19 in
// a MARC 21 record, which no check reads and which stays as it is):
// blanks pad it to 7, level "X" tests /05 /08 /17 (and sets /09 "a" for
// USMARC), other levels set brief or "S" values; /18 is tested (Western) or
// set (the others) at every level.  Messages go to `leaderErrors`; true when
// none was written.
bool CheckLeader(colfield& record, int language, const QString& level, QString& leaderErrors);
