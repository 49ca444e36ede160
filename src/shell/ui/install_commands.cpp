#include "shell/ui/install_commands.h"

#include "editorwindow/ui/data_check_commands.h"
#include "searchwindow/ui/local_records_window.h"
#include "localdb/ui/import_commands.h"
#include "localdb/ui/Frmuser.h"

void InstallWindowCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each subsystem's installer, one line each.
    // ---- data check (validation)
    InstallDataCheckCommands();
    // ---- rule checker (validation)
    // ---- local database: save, import, export, database file
    InstallImportCommands();
    // ---- transfers of marked results
    // ---- local-records window, users, statistics
    InstallLocalRecordsCommands();
    InstallLocalUserCommands();
}
