/*
 * Runs a template switch through the window's own steps, where a failed read ends it before name,
 * edits or display are touched.
 */
#include "editor/template_switch.h"

#include "editor/cell_edit_state.h"
#include "editor/record_grid.h"

bool SwitchTemplate(const QString& path, RecordGrid& grid, CellEditState& state, TemplateSwitchSteps& steps) {
    // Must precede TakeKindOf, or RestoreKind would have no earlier kind to return to.
    steps.KeepKind();
    steps.TakeKindOf(path);
    if (!steps.ReadTemplate(path)) {
        steps.RestoreKind();
        return false;
    }
    steps.TakeTemplateName(path);
    // The record that goes takes its editing marks along.
    state.DropEditsOfShownRecord(grid);
    steps.ShowTemplateRecord();
    return true;
}
