#pragma once
// Texts made from title and name data for the key access-point comparison
// and the duplicate-search check.
#include <QString>

// The data of an embedded CNMARC field in display form (the text after the
// embedded tag and indicators) without its subfield codes.  A "|" that is
// not the last character starts a subfield whose code is the next
// character; neither is copied, nor is a final "|".  Characters before the
// first "|" are copied.  A subfield's data is left out when its code is
// excluded for `kind`: "f", "A" and "g" for "2" (an embedded 200); an
// upper-case letter or "z" for "5" (an embedded 5XX); none for other kinds.
QString GetEmbeddedTitleText(const QString& text, const QString& kind);

// The first character of each blank-separated word of the trimmed text,
// upper-cased, joined ("hong lou meng" gives "HLM").
QString GetWordInitials(const QString& text);

// The text with every TAB, LF, CR and "-" turned into a blank.
QString BlankBreaksAndHyphens(const QString& text);
