#pragma once
// Connects the commands that other subsystems add to the editor and search
// windows.  Start-up calls it once, before the frame loads; calling it again
// does nothing.
void InstallWindowCommands();

// Registers the search window's commands of other subsystems and its
// services (search_window_context.h, search_window_services.h).  Each
// registration replaces an earlier one of the same id, so calling it again
// changes nothing; tests call it directly.
void RegisterSearchWindowCommands();
