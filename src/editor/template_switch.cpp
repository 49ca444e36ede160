#include "editor/template_switch.h"

#include "editor/cell_edit_state.h"
#include "editor/record_grid.h"

bool SwitchTemplate(const QString& path, RecordGrid& grid, CellEditState& state, TemplateSwitchSteps& steps) {
    steps.KeepKind();
    steps.TakeKindOf(path);
    if (!steps.ReadTemplate(path)) {
        steps.RestoreKind();
        return false;
    }
    steps.TakeTemplateName(path);
    // The record that goes takes its editing marks along.
    grid.n_editcol = 0;
    grid.n_rowkind = 0;
    if (grid.Row() >= 0 && grid.Row() < grid.Rows()) grid.SetCellEditMark(grid.Row(), grid.Col(), 0);
    state.flag_newrow = 0;
    state.flag_newrowgrid = 0;
    state.n_newrow = 0;
    state.fieldAdded = nullptr;
    state.subfieldAdded = nullptr;
    grid.node_lastsub = nullptr;
    steps.ShowTemplateRecord();
    return true;
}
