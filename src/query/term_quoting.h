#pragma once
// Terms in the quoted form of a query string stand in double quotes.  Inside
// the quotes a double quote or a backslash is preceded by a backslash, so a
// term may hold "/", blanks and quotes without changing the structure of the
// query: the term runs to the first double quote that is not escaped.  The
// query builder, the search history and the Z39.50 component all use these
// two routines, so they read a query the same way.
#include <QString>

// "a/b" -> "\"a/b\"";  say "hi" -> "\"say \\\"hi\\\"\"".
QString QuoteTerm(const QString& term);

struct QuotedTerm {
    bool ok = false;   // false: `from` is not a double quote, or the closing quote is missing
    QString term;      // the term without its quotes and escapes
    qsizetype end = 0; // position just after the closing quote
};

// Reads the quoted term that starts at `from` (which must be a double quote).
QuotedTerm ReadQuotedTerm(const QString& text, qsizetype from = 0);
