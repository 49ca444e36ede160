#pragma once
// The cell-editing fixture's editor window and grid helpers with the
// cataloguing aids registered for each test; the editor's and the search
// window's registries are put back as they were afterwards.
#include "../editor_ui/cell_editing_support.h"
#include "editoraids/ui/editor_aids_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "searchwindow/search_window_context.h"

class EditorAidsFixture : public celltest::CellEditing {
protected:
    void SetUp() override {
        savedCommands = EditorCommandRegistry();
        savedServices = EditorServices();
        savedSearchCommands = SearchWindowCommandRegistry();
        RegisterEditorAidsCommands();
        CellEditing::SetUp();
    }
    void TearDown() override {
        CellEditing::TearDown();
        EditorCommandRegistry() = savedCommands;
        EditorServices() = savedServices;
        SearchWindowCommandRegistry() = savedSearchCommands;
    }

    EditorCommands savedCommands;
    EditorWindowServices savedServices;
    CommandRegistry<SearchWindowContext> savedSearchCommands;
};
