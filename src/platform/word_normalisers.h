#pragma once
// The normalisers of searched words: the search history (query/) stores its
// words with them and the duplicate checks (submission/) read the words back
// and prepare a record's values the same way.
#include <QString>

// Replaces (flag true: by a blank, folding double blanks) or removes (flag
// false) every punctuation mark of the fixed list.
QString StripPunctuation(const QString& text, bool toBlanks);
// mode 1: removes every blank (U+0020); otherwise folds runs of blanks into
// one and trims blanks at both ends.
QString NormalizeSpaces(const QString& text, int mode);

// The text whose UTF-8 bytes the hex gives.  A "00" pair ends the text; an
// unpaired last digit is ignored; a character that is not a digit or an
// upper-case "A" to "F" is a type mismatch (RuntimeError 13).
QString HexToText(const QString& hex);
