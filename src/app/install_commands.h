#pragma once
// Registers the commands that other subsystems add to the editor and search
// windows: the editor window's registry and services
// (editorwindow/editor_command_registry.h), the search window's registry
// and services (search_window_context.h) and the authority window's registry.
// Start-up calls it once, before the frame loads; calling it again does
// nothing until UnregisterWindowCommands.
void RegisterWindowCommands();

// Takes back what RegisterWindowCommands registered: every one of those
// registries and services is again as it was before (the end of the run,
// and each test that registered them).  Nothing when they are not
// registered.
void UnregisterWindowCommands();

// Registers the search window's commands of other subsystems and its
// services (search_window_context.h, search_window_services.h).  Each
// registration replaces an earlier one of the same id, so calling it again
// changes nothing; tests call it directly.
void RegisterSearchWindowCommands();
