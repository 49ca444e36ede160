/*
 * Prepares the caller's record, passed by value, for maintenance: it filters the holdings, records
 * the transfer and hands the record to a new editor.
 */
#include "submission/ui/duplicate_download.h"

#include "editorwindow/editor_open_request.h"
#include "config/record_settings.h"
#include "records/field_lookup.h"
#include "records/holdings_filter.h"
#include "records/record_model.h"
#include "shell/ui/window_openers.h"
#include "submission/record_transfer_stat.h"

#include <memory>

Formbm* OpenDownloadedDuplicate(colfield record, const QString& marcType, const QString& hostAddress,
                                const QString& database, int marcClass) {
    RemoveForeign920Fields(record, marcType, HoldingsFilterFromSettings());
    const QString controlnum = GetFieldValue(record, QStringLiteral("find"), QStringLiteral("001"), marcType, -1,
                                             QStringLiteral("nothing"), -1, QStringLiteral("nothing"));
    // Recorded before the editor opens, so the row does not depend on whether OpenEditorWindow
    // returns a window.
    RecordTransferStat(controlnum, QStringLiteral("down"), hostAddress + QLatin1Char(':') + database);
    // The move empties `record` into the request, so the filtering and the reading of 001 must
    // come first.
    EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(std::move(record)), marcType);
    request.sourceHost = hostAddress;
    request.sourceDb = database;
    request.marcClass = marcClass;
    request.original = false;
    request.forEditing = true;
    return OpenEditorWindow(request);
}
