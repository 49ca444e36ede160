#include "localdb/ui/select_database_commands.h"

#include "localdb/database_file_choice.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/search_window_setups.h"

#include <QAction>

void mnuselectdb_Click(frmqueryresult& window) {
    Q_UNUSED(window);
    const std::optional<QString> path = Prompts().OpenFileName(
        QStringLiteral("请选取数据库路径"), QStringLiteral("(*.mdb) (*.mdb)"), AppState().str_apppath);
    if (!path) return;
    ChooseLocalDatabaseFile(*path);
}

void InstallSelectDatabaseCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddSearchWindowSetup([](frmqueryresult& w) {
        if (!w.mnuselectdb) return;
        w.mnuselectdb->setEnabled(true);
        QObject::connect(w.mnuselectdb, &QAction::triggered, &w, [&w] { mnuselectdb_Click(w); });
    });
}
