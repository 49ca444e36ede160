#pragma once
// The duplicate reported by the union catalogue, downloaded for maintenance
// (the answer 是 of the duplicate dialog): the record the link delivered
// opens in a new bibliographic editor as a record of the union catalogue,
// and the download is counted in the transfer statistics.  The window that
// submitted keeps its own record.
#include <QString>

class colfield;
class Formbm;

// Removes the other libraries' holdings (when the settings ask for it),
// leaves a "down" row for the record's 001 and the server
// `hostAddress` + ":" + `database`, and opens the record for editing in a
// new editor window whose source is that host and database.  Returns the
// window (null when none could open).
Formbm* OpenDownloadedDuplicate(colfield record, const QString& marcType, const QString& hostAddress,
                                const QString& database, int marcClass = 0);
