#pragma once
// The data check command of the editor window (数据检测, `mnuCheckData`).
class Formbm;

// Checks the window's record (the data check of editorwindow/data_check.h)
// and shows the report panel when something was found; a check that finds
// nothing hides a panel left open by an earlier one, whose lines would
// stand beside rows whose marks were just taken back.  Failures go to
// ShowErrorMessage.
void mnuCheckData_Click(Formbm& w);

// Installs the command into the editor windows' hook table
// (EditorHooks().CheckData).  Calling it again changes nothing.
void InstallDataCheckCommands();
