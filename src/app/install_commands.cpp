#include "app/install_commands.h"

#include "editorwindow/ui/data_check_commands.h"
#include "localdb/ui/local_save_commands.h"
#include "localdb/ui/select_database_commands.h"
#include "validation/ui/rule_check_commands.h"
#include "searchwindow/ui/transfer_commands.h"
#include "searchwindow/ui/local_records_window.h"
#include "localdb/ui/export_commands.h"
#include "localdb/ui/import_commands.h"
#include "localdb/ui/Frmuser.h"

void RegisterWindowCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each subsystem's registration, one line each.
    // ---- the editor window: data check, rule checker, local save, users
    RegisterDataCheckCommands();
    RegisterRuleCheckCommands();
    RegisterLocalSaveCommands();
    RegisterEditorUserCommands();
    // ---- local database: database file, import, export
    InstallSelectDatabaseCommands();
    InstallExportCommands();
    InstallImportCommands();
    // ---- transfers of marked results
    InstallTransferCommands();
    // ---- local-records window, users, statistics
    InstallLocalRecordsCommands();
    InstallLocalUserCommands();
}
