#pragma once
// Connects the commands that other subsystems add to the editor and search
// windows (editor_hooks.h, search_window_setups.h).  Start-up calls it once,
// before the frame loads; calling it again does nothing.
void InstallWindowCommands();
