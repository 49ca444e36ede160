/*
 * Builds both process-wide objects on first call, so callers never depend on static initialisation
 * order.
 */
#include "editorwindow/editor_command_registry.h"

EditorCommands& EditorCommandRegistry() {
    static EditorCommands registry;
    return registry;
}

EditorWindowServices& EditorServices() {
    static EditorWindowServices services;
    return services;
}
