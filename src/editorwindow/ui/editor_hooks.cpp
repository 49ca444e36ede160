/*
 * Keeps the process's hook table and its window set-ups, each built on first use, so registration
 * works during static initialisation too; set-ups run in registration order.
 */
#include "editorwindow/ui/editor_hooks.h"

#include "platform/user_prompts.h"

#include <vector>

EditorHookTable& EditorHooks() {
    static EditorHookTable table;
    return table;
}

namespace {
std::vector<EditorWindowSetup>& Setups() {
    static std::vector<EditorWindowSetup> setups;
    return setups;
}
}  // namespace

void AddEditorWindowSetup(EditorWindowSetup setup) { Setups().push_back(std::move(setup)); }

void RunEditorWindowSetups(Formbm& window) {
    for (const auto& setup : Setups()) setup(window);
}
