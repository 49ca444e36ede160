// The two grouped counts of the transfer log.
#include "localdb/transfer_statistics.h"

#include "platform/database.h"
#include "platform/runtime_error.h"

QString TransferStatisticsSql(const QString& statisticstr) {
    // The column aliases are the grid's headers.
    if (statisticstr == QLatin1String("upsum"))
        return QStringLiteral("select user as 用户名,server as 服务器与数据库,count(*) as 上载记录数 from Table_stat "
                              "where status='up_success' group by server,user");
    if (statisticstr == QLatin1String("downsum"))
        return QStringLiteral("select user as 用户名,server as 服务器与数据库,count(*) as 下载记录数 from Table_stat "
                              "where status='down' group by server,user");
    return {};
}

TransferStatistics ReadTransferStatistics(Database& db, const QString& statisticstr) {
    const QString sql = TransferStatisticsSql(statisticstr);
    // The record source is empty: the same failure as a query that names
    // nothing.
    if (sql.isEmpty()) throw RuntimeError(3075, QStringLiteral("没有统计查询"));
    TransferStatistics out;
    auto rs = db.OpenRecordset(sql);
    for (int c = 0; c < rs->FieldCount(); ++c) out.headers << rs->FieldName(c);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        QStringList row;
        for (int c = 0; c < rs->FieldCount(); ++c) row << rs->Fields(c).toString();
        out.rows << row;
    }
    return out;
}
