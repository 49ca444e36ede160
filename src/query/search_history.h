#pragma once
// The search history: the ISBNs, ISSNs, titles and authors searched on
// union-catalogue hosts, one row per word and database in table_sHis of the
// local temporary database (stype, sword, dbname, cdate, ctime).  The
// submission later checks a record's key data against these rows.  The two
// text normalisers that the duplicate checks share live in
// platform/word_normalisers.h.
#include "platform/word_normalisers.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class Database;

// One token of a postfix query.
struct t_node {
    int type_node = 3;   // 0 "and", 1 "or", 2 "not", 3 operand (term form or result-set name)
    QString term_node;   // the token as it stands in the query
    int l_node = -1;     // index of the left operand's node; -1 none
    int r_node = -1;     // index of the right operand's node; -1 none
};

// Records the terms of a query sent on a union-catalogue connection:
// `databases` is the connection's comma list, `charset` its character-set
// name ("ucs-2", "unicode" and "utf-8" queries carry hex terms).  Writes
// through AppState().db_local.  Never throws: a failure to write the
// history (no database, a failing statement, a bad hex term) is logged and
// leaves the table as it was; the search that called it goes on.  Returns
// true when everything was recorded.
bool SaveSearchHistory(const QString& query, const QString& databases, const QString& charset);
// The same on a given database handle (tests and tools).
bool SaveSearchHistory(Database& db, const QString& query, const QString& databases, const QString& charset);

// The next token of `text` from the 1-based position `start`, or "".  A
// token that opens with a double quote runs to the closing quote of its
// quoted term (term_quoting.h) and then to the next blank.
QString NextQueryToken(const QString& text, qsizetype start);
// The same, with the 0-based position where the token starts (-1 when none).
QString NextQueryToken(const QString& text, qsizetype start, qsizetype* tokenStart);

// Links the postfix array into two-operand nodes; returns the index just
// below the subtree rooted at i.
int LinkPostfixTree(int i, QList<t_node>& nodes);

// "ISBN" (7, 1016), "ISSN" (8), "TITLE" (4, 5, 6, 1050), "AUTHOR" (1003-1006,
// 2003-2006), or "" for a use that is not recorded.
QString GetHistoryType(const QString& use);

// The word of one operand as it is stored, with its type ("" when the word
// is not recorded).  Exposed for tests.
struct HistoryWord {
    QString type;
    QString word;
};
HistoryWord NormalizeHistoryWord(const QString& token, const QString& charset);

// The clock that stamps history rows (tests set a fixed one; empty restores
// the system clock).
void SetHistoryClock(std::function<QDateTime()> clock);
