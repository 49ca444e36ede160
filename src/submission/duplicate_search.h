#pragma once
// The duplicate-search check of a new record: the record may go to the
// union catalogue only when one of its ISBNs, ISSNs, titles or authors
// matches a word searched recently in the target database, as the search
// history (table_sHis of the local temporary database) records it.  Only
// the 30 newest rows count (newest first: cdate, ctime, then id, as the
// start-up trims the table).  Titles, authors and ISBNs are compared
// tolerantly (tolerant_match.h), ISSNs exactly.
//
// One check reads the history rows and the equivalence tables once, into a
// DuplicateHistory, and every lookup of the check works on it.
#include "submission/tolerant_match.h"

#include <QList>
#include <QString>

#include <optional>

class Database;
class colfield;

// One history row as the check reads it.
struct SearchedWordRow {
    QString word;      // sword decoded from its UTF-8 hex and trimmed
    QString kind;      // stype trimmed ("ISBN", "ISSN", "TITLE", "TITLE3", "AUTHOR", "AUTHOR3")
    QString database;  // dbname trimmed
    // A run-time error met reading the row (a column without a value, a
    // word that is no hex): raised when a lookup comes to the row.
    int error = 0;
    QString errorText;
};

class DuplicateHistory {
public:
    // The 30 newest rows of table_sHis and the SpecialRep tables.  Throws
    // RuntimeError when the database cannot be read.
    static DuplicateHistory Read(Database& db);
    DuplicateHistory(QList<SearchedWordRow> rows, SpecialRepTables tables);

    const QList<SearchedWordRow>& rows() const { return m_rows; }
    const SpecialRepTables& tables() const { return m_tables; }

    // Row i's word as the lookups compare it: without any blank (squeezed)
    // or as stored, and folded for containment.  Worked out on first use.
    const QString& Word(int i, bool squeezed) const;
    const QString& FoldedWord(int i, bool squeezed) const;

private:
    QList<SearchedWordRow> m_rows;
    SpecialRepTables m_tables;
    // [0] as stored, [1] squeezed.
    mutable QList<std::optional<QString>> m_words[2];
    mutable QList<std::optional<QString>> m_folded[2];
};

// The target database of a cataloguing language: "databasename" of section
// "defaulthost1\cndatabase" (0 and any language outside 1 to 3),
// "\usdatabase" (1), "\jpdatabase" (2) or "\rudatabase" (3) under
// "D3950Urodir"; "" when not set.
QString DuplicateTargetDatabase(int language);

// True when a row of kind `sought` agrees with it over the length of the
// shorter of the two ("TITLE3" counts as "TITLE").
bool HistoryKindAgrees(const QString& rowKind, const QString& sought);

// The three history lookups; the first row that matches answers true.
// - Whole: kinds "ISSN" and "ISBN": the row's kind equals `kind`, its
//   database `database` and its word `word` in lower case; other kinds: the
//   kind test, the database, and MatchWordWhole(the row's word squeezed, word).
bool MatchHistoryWhole(const DuplicateHistory& history, const QString& kind, const QString& word,
                       const QString& database);
// - Prefix: the kind test, the database, and `text` begins with the row's
//   word (squeezed first when `squeeze` is 1).
bool MatchHistoryPrefix(const DuplicateHistory& history, const QString& kind, const QString& text,
                        const QString& database, int squeeze);
// - Text: the kind test and the database; then, for titles (`titleMode`
//   not 0), a row of a kind ending in "3" matches when its word occurs in
//   `text`, another when `text` begins with it; for ISBNs the row's word is
//   cut to the nine digits an ISBN-10 and an ISBN-13 share when its form
//   differs from the record's (`isbn13` 1: the record's ISBN has 13 digits)
//   and matches when it occurs in `text`.
bool MatchHistoryText(const DuplicateHistory& history, const QString& kind, const QString& text,
                      const QString& database, int squeeze, int titleMode, int isbn13);

// The ISBN test: $a and $z of 020 (USMARC) or 010 (CNMARC) without "-",
// "—" and blanks, at least 7 characters with six leading digits (a "978" or
// "979" number more than 9 with digits at 7 to 9).
bool MatchSearchedIsbn(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                       const QString& database);
// The ISSN test: the first 9 characters of each $y, $a and $z of 022
// (USMARC) or 011 (CNMARC) that has at least 9, compared exactly.
bool MatchSearchedIssn(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                       const QString& database);

// The check.  True when the record is not new (IsNewRecord) or one of the
// ISBN, ISSN, title and author tests matches in the target database of
// `language`; false otherwise.  A run-time error (a history row without a
// value, a malformed equivalence table, a database error) is reported
// through ShowErrorMessage and answers false.  The first form reads
// AppState().db_local.
bool CheckDuplicateSearch(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int language);
bool CheckDuplicateSearch(Database& db, const colfield& Mcolfield_allRecord, const QString& Ms_marcstring,
                          int language);

// The refusal the submission shows when the check answers false:
// "您没有在" + GetDatabaseTitle(language) + "中查重，请查重后再提交记录！".
QString DuplicateSearchRefusal(int language);
