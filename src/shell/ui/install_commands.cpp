#include "shell/ui/install_commands.h"

#include "validation/ui/rule_check_commands.h"

void InstallWindowCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each subsystem's installer, one line each.
    // ---- data check (validation)
    // ---- rule checker (validation)
    InstallRuleCheckCommands();
    // ---- local database: save, import, export, database file
    // ---- transfers of marked results
    // ---- local-records window, users, statistics
}
