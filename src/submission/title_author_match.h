#pragma once
// The title and author tests of the duplicate-search check.  Each field of
// the record's title and name lists gives the forms in which a cataloguer
// may have typed it as a search term (the title with and without its
// leading article, the pinyin of a Chinese title and its initials, a name
// in inverted and direct order, with and without dates); the forms are
// tried in a fixed order and the first that matches a recent history word
// of the target database ends the test.
//
// Title fields: USMARC "130,210,222,240,245,246,440,490,830,730,740,",
// CNMARC "200,225,410,411,423,454,461,462,500,510,512,513,514,515,516,517,
// 518,530,532,".  Name fields: USMARC "100,110,111,700,710,711,720,800,
// 810,811,", CNMARC "701,702,711,712,721,722,730,".
#include <QList>
#include <QString>

class DuplicateHistory;
class colfield;
class field;

// One title lookup of a field.
struct TitleLookup {
    enum Kind {
        Text,      // MatchHistoryText("TITLE", text, database, squeeze, title mode)
        Prefix,    // MatchHistoryPrefix("TITLE", text, database, squeeze)
        Initials,  // MatchHistoryWhole("TITLE", text, database)
    };
    Kind kind = Text;
    QString text;
    int squeeze = 0;
    bool operator==(const TitleLookup&) const = default;
};

// The title lookups of one field of a record of format `Ms_marcstring`, in
// the order they are tried; none for a field outside the title list.
// USMARC: all subfield data joined, punctuation turned into blanks, blanks
// folded; again from the character after the nonfiling count when the
// nonfiling indicator (first of 130, 730, 740; second of 222, 240, 245, 440,
// 830) is a digit above 0.  CNMARC: for each $A (pinyin) a prefix lookup of
// its words and a whole lookup of their initials, in subfield order; then
// the field's text (200 without $f $g, 225 without $f, 5XX without $z and
// upper-case codes, 4XX the embedded 200 and 5XX fields) squeezed.
QList<TitleLookup> TitleLookups(const field& f, const QString& Ms_marcstring);

// One name form: its text before normalisation and how it is normalised
// (squeeze 1: every blank removed; 0: blanks folded).
struct AuthorForm {
    QString text;
    int squeeze = 0;
    bool operator==(const AuthorForm&) const = default;
};

// The forms of a USMARC name, in the order they are tried: a + d; a +
// dBlank; with b: a + b, a + bBlank; with a comma in a (the later of ","
// and "，"): forename + " " surname + d (and dBlank); with q not starting
// with a Chinese character: q + surname + d (dBlank), a + " " q + d (dBlank);
// with a parenthesis in the forename: the rest after it + d (dBlank).  None
// when a is empty; without a comma only the first two steps.  All with
// folded blanks.
QList<AuthorForm> UsmarcAuthorForms(const QString& a, const QString& q, const QString& d, const QString& dBlank,
                                    const QString& b, const QString& bBlank);
// The forms of a CNMARC name: a + f and a + b squeezed; the pinyin $A with
// f, " " f, $B and " " $B; the initials of $A and of $A and $B squeezed;
// g + f, g + " " f and, with a comma in g, forename + " " surname + f (and
// " " f).
QList<AuthorForm> CnmarcAuthorForms(const QString& a, const QString& pinyinA, const QString& f, const QString& g,
                                    const QString& b, const QString& pinyinB);

// The name text part1 + part2 + part3, punctuation turned into blanks,
// squeezed (1) or with folded blanks, trimmed; false when empty, else
// MatchHistoryPrefix("AUTHOR", text, database, squeeze).
bool MatchAuthorText(const DuplicateHistory& history, const QString& database, const QString& part1,
                     const QString& part2, const QString& part3, int squeeze);
bool MatchUsmarcAuthorForms(const DuplicateHistory& history, const QString& database, const QString& a,
                            const QString& q, const QString& d, const QString& dBlank, const QString& b,
                            const QString& bBlank);
bool MatchCnmarcAuthorForms(const DuplicateHistory& history, const QString& database, const QString& a,
                            const QString& pinyinA, const QString& f, const QString& g, const QString& b,
                            const QString& pinyinB);

// The two tests over the record's fields in order; false for a format other
// than "usmarc" and "cnmarc".
bool MatchSearchedTitle(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                        const QString& database);
bool MatchSearchedAuthor(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                         const QString& database);
