/*
 * Writes one statistics row per call into the local database and turns a failure caught on the way
 * into an error message and a false result, so that the calling transfer can go on.
 */
#include "submission/record_transfer_stat.h"

#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"

namespace {

std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

void SetTransferStatClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

bool RecordTransferStat(const QString& controlnum, const QString& status, const QString& server) {
    // One clock reading serves both date and time, so a row written around midnight cannot mix two
    // days.
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTime();
    try {
        const std::shared_ptr<Database> db = AppState().db_local;
        // Thrown inside the try block, so a closed database is reported in the same way as a
        // failed insert.
        if (!db || !db->IsOpen()) throw RuntimeError(ErrNo::ObjectNotSet, QStringLiteral("对象变量未设置"));
        // Every value is bound: a control number or server name with a quote
        // in it is stored as it is.
        db->Execute(QStringLiteral("insert into table_stat (cur_date,cur_time,user,server,controlnum,status) "
                                   "values (?,?,?,?,?,?)"),
                    {now.toString(QStringLiteral("yyyyMMdd")), now.toString(QStringLiteral("HH:mm:ss")),
                     AppState().str_username, server, controlnum, status});
        return true;
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    return false;
}
