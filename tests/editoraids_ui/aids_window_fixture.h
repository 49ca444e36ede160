#pragma once
// The cell-editing fixture's editor window and grid helpers with the
// cataloguing aids registered for each test; the editor's and the search
// window's registries are put back as they were afterwards.
#include "../editor_ui/cell_editing_support.h"

#include <optional>

class EditorAidsFixture : public celltest::CellEditing {
protected:
    void SetUp() override {
        aids.emplace();
        CellEditing::SetUp();
    }
    void TearDown() override {
        CellEditing::TearDown();
        aids.reset();
    }

    std::optional<celltest::AidsCommands> aids;
};
