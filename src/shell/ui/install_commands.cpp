#include "shell/ui/install_commands.h"

#include "localdb/ui/export_commands.h"
#include "localdb/ui/import_commands.h"

void InstallWindowCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each subsystem's installer, one line each.
    // ---- data check (validation)
    // ---- rule checker (validation)
    // ---- local database: save, import, export, database file
    InstallExportCommands();
    InstallImportCommands();
    // ---- transfers of marked results
    // ---- local-records window, users, statistics
}
