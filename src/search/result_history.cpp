/*
 * Fills the history grid and collects deleted names while keeping at least one row. An empty
 * number cell marks the placeholder row, which AddHistoryRow overwrites instead of appending.
 */
#include "search/result_history.h"

void ResultSetHistory::Load(const QStringList& resultset, const QList<QPair<QString, QString>>& texts) {
    rows = {HistoryRow{}};
    deleteset.clear();
    for (int k = 1; k <= resultset.size(); ++k) {
        const QString& name = resultset.at(k - 1);
        QString text;
        // The loop runs on after a match, so the last text under a name wins; a name without one
        // gets an empty text.
        for (const auto& t : texts)
            if (t.first == name) text = t.second;
        AddHistoryRow(k, name, text);
    }
}

void ResultSetHistory::AddHistoryRow(int number, const QString& setName, const QString& queryText) {
    const HistoryRow row{QString::number(number), setName, queryText};
    if (rows.isEmpty()) rows << HistoryRow{};
    if (rows.first().number.isEmpty())
        rows.first() = row;
    else
        rows << row;
}

bool ResultSetHistory::Delete(int r) {
    if (r < 1 || r > rows.size()) return false;
    const QString name = rows.at(r - 1).name;
    if (name.isEmpty()) return false;
    deleteset << name;
    if (rows.size() == 1)
        rows.first() = HistoryRow{};
    else
        rows.removeAt(r - 1);
    return true;
}

bool DeletesResultSets(const QString& options, const QString& state) {
    // The length test must come first, as it guards at(2).
    return options.size() >= 3 && options.at(2) == QLatin1Char('y') && state != QLatin1String("0");
}
