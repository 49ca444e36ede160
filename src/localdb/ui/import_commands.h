#pragma once
// The search window's "数据导入" command (mnuimportfile): registers a
// search-window set-up that enables the item and runs the record-file
// import with the window's status line.  Called once at start-up.
void InstallImportCommands();
