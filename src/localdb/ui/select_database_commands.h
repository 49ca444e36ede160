#pragma once
// The search window's "设置客户端临时库路径" (mnuselectdb): the user picks
// another copy of ravodad.mdb and the client switches to it
// (localdb/database_file_choice.h).
#include "searchwindow/search_window_context.h"

// The command: the file dialog "请选取数据库路径" in the program folder, then
// the switch.  Cancelling the dialog ends it silently.
void mnuselectdb_Click(SearchWindowContext& window);
