#pragma once
// The authority editor window's commands as the user reaches them: its menu
// bar, the popup menu of its grid and tree, its toolbar keys and its Ctrl
// keys, each naming a command id (editor/editor_command_table.h).  The
// window's own commands are in its dispatch table; "mnueditedit" (the
// coded-data editor, reached by pop_edit) is registered by the application
// (authority_command_registry.h).
#include "editor/editor_command_table.h"

const EditorCommandTable& AuthorityEditorCommands();
