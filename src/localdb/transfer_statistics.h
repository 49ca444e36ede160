#pragma once
// Counts of the transfer log (table_stat): records downloaded, or uploaded
// successfully, per server and local user.  Failed uploads ("up_failed")
// are counted nowhere.
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// The statement of a kind: "downsum" the download counts, "upsum" the
// upload counts (exact, case-sensitive); "" for any other kind.
QString TransferStatisticsSql(const QString& statisticstr);

// The result of a count: the three column headers and one row per pair of
// server and user, in the order the database returns the groups.
struct TransferStatistics {
    QStringList headers;
    QVector<QStringList> rows;
};

// Runs the count of a kind.  An unknown kind (no statement) and a database
// failure throw RuntimeError.
TransferStatistics ReadTransferStatistics(Database& db, const QString& statisticstr);
