#pragma once
// The search window's "设置客户端临时库路径" (mnuselectdb): the user picks
// another copy of ravodad.mdb and the client switches to it
// (localdb/database_file_choice.h).

class frmqueryresult;

// The command: the file dialog "请选取数据库路径" in the program folder, then
// the switch.  Cancelling the dialog ends it silently.
void mnuselectdb_Click(frmqueryresult& window);

// Connects and enables mnuselectdb in every new search window.  Called once
// at start-up; tests call it directly.
void InstallSelectDatabaseCommands();
