/*
 * Writes a term in double quotes with backslash escapes and reads it back, so that reading a
 * quoted term returns the original text.
 */
#include "query/term_quoting.h"

QString QuoteTerm(const QString& term) {
    QString out;
    out.reserve(term.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : term) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QuotedTerm ReadQuotedTerm(const QString& text, qsizetype from) {
    QuotedTerm r;
    if (from < 0 || from >= text.size() || text[from] != QLatin1Char('"')) return r;
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            r.term.append(text[++i]);
        } else if (c == QLatin1Char('"')) {
            r.ok = true;
            r.end = i + 1;
            return r;
        } else {
            r.term.append(c);
        }
    }
    // No closing quote was found: the partly read term is dropped, so ok false comes with an empty
    // term.
    r.term.clear();
    return r;
}
