#pragma once
// The transfer statistics: every record uploaded to a Z39.50 server, or
// downloaded from one for editing or saving, leaves one row in table_stat of
// the local temporary database (date "yyyymmdd", time "hh:mm:ss", the local
// user, "host:database", the control number, and "up_success", "up_failed" or
// "down").  The local database window's statistics count these rows.
#include <QDateTime>
#include <QString>

#include <functional>

// Inserts one row with the clock's date and time and the logged-in local user
// (str_username).  A failing insert (database not open, table missing, a
// locked file) is reported through ShowErrorMessage and gives false; callers
// carry on either way.
bool RecordTransferStat(const QString& controlnum, const QString& status, const QString& server);

// The clock that stamps the rows (tests set a fixed one; empty restores the
// system clock).
void SetTransferStatClock(std::function<QDateTime()> clock);
