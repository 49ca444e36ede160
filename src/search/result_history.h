#pragma once
// The result-set history of a search window: the list the history dialog
// (frmhistory) shows of the window's result sets and their query texts, the
// dialog's deletions, and which connections are asked to delete a set.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One data row of the dialog's grid: the set's place in the list, its name
// and its query's display text.
struct HistoryRow {
    QString number;
    QString name;
    QString query;
    bool operator==(const HistoryRow& o) const { return number == o.number && name == o.name && query == o.query; }
};

// The dialog's grid and its deletions.  The grid always holds at least one
// data row (row 1), empty while nothing is listed.
class ResultSetHistory {
public:
    ResultSetHistory() { rows << HistoryRow{}; }

    // Lists each set of `resultset` in order, numbered from 1, beside the
    // display text stored under its name in `texts`.
    void Load(const QStringList& resultset, const QList<QPair<QString, QString>>& texts);
    // Puts a row into the grid: into row 1 while its number cell is empty,
    // else at the end.
    void AddHistoryRow(int number, const QString& setName, const QString& queryText);
    // Deletes grid row r (1 = the first data row): its name goes to
    // deleteset; the last data row left is emptied rather than removed.
    // Nothing happens for the header row, a row past the end, or a row whose
    // name is empty.  Returns whether a name was taken.
    bool Delete(int r);

    QList<HistoryRow> rows;  // grid rows 1, 2, ... at index 0, 1, ...
    QStringList deleteset;   // names deleted in this showing, in order
};

// Whether a connection is asked to delete result sets: the third character
// of its Options is "y" (a shorter text means no support) and its state is
// not "0" (no session).
bool DeletesResultSets(const QString& options, const QString& state);
