#pragma once
// The data check command of the editor window (数据检测, `mnuCheckData`).
class EditorWindowContext;

// Checks the window's record (the data check of editorwindow/data_check.h)
// and shows the report panel when something was found; a check that finds
// nothing hides a panel left open by an earlier one, whose lines would
// stand beside rows whose marks were just taken back.  Failures go to
// ShowErrorMessage.
void mnuCheckData_Click(EditorWindowContext& w);

// Registers the command under "mnuCheckData" in the editor window's
// registry.  Called once at start-up; tests call it directly (calling it
// again changes nothing).
void RegisterDataCheckCommands();
