#pragma once
// Registers the commands that other subsystems add to the editor and search
// windows: the editor window's registry and services
// (editorwindow/editor_command_registry.h) and the search window's set-ups
// (search_window_setups.h).  Start-up calls it once, before the frame loads;
// calling it again does nothing.
void RegisterWindowCommands();
