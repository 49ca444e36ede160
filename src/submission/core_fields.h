#pragma once
// The key access-point comparison of an update: whether the cataloguer's
// edits touch the record's titles, names, subjects, classification numbers
// or standard identifiers, compared with the copy the union server holds.
// AddSourceFields and RestoreSourceFields mark an update only then.
#include <QString>

class colfield;

// True when, for at least one of the five groups, the set of distinct
// normalised values of the working copy differs from that of the server's
// copy (a missing server copy counts as an empty record); False when all
// five sets are equal, and always for a format other than "usmarc" and
// "cnmarc".  `Ms_marcstring` is the window's format and `n_language` its
// cataloguing language (3, Russian, uses the Russian USMARC lists).  Changes
// nothing.  A run-time failure is reported through ShowErrorMessage and
// answers False.
//
// Values are built per field in record order: the group's subfields are
// picked, their data trimmed and joined without separator (CNMARC 4XX: the
// embedded 200 and 5XX fields, without their codes), punctuation turned into
// blanks and then, in mode 0 (USMARC titles, names, subjects,
// classification) runs of blanks folded and trimmed, in mode 1 (all of
// CNMARC, identifiers of both formats) every blank removed.  Lists have no
// length limit.
bool CoreFieldsChanged(const QString& Ms_marcstring, int n_language, const colfield& Mcolfield_allRecord,
                       const colfield* col_serverrecord);
