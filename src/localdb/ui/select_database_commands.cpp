/*
 * Lets the user pick an .mdb file, starting in the program folder, and passes its path to
 * ChooseLocalDatabaseFile for the switch.
 */
#include "localdb/ui/select_database_commands.h"

#include "localdb/database_file_choice.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"

void mnuselectdb_Click(SearchWindowContext& window) {
    const std::optional<QString> path = window.Prompts().OpenFileName(
        QStringLiteral("请选取数据库路径"), QStringLiteral("(*.mdb) (*.mdb)"), AppState().str_apppath);
    if (!path) return;
    ChooseLocalDatabaseFile(*path);
}
