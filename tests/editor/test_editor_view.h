#pragma once
// The view an editor window gives the grid logic (EditorView), for the
// core's tests: what the window does with widgets is done on the grid model
// alone, the grid logic and the editing commands are bound to each other as
// the window binds them, and a test replaces what it watches.
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/editor_view.h"
#include "editor/field_edits.h"
#include "editor/record_grid.h"

#include <QString>

#include <functional>

namespace editor_test {

class TestEditorView : public EditorView {
public:
    explicit TestEditorView(RecordGrid& grid) : m_grid(grid) {}

    CellEvents* events = nullptr;      // the grid's cell handling: LeaveCell, EnterCell after a move
    EditorEditing* editing = nullptr;  // commits, node clicks and the editing commands of the keys
    // A move enters the new cell (the grid logic's own moves); the editing
    // commands' moves only set the cursor.
    bool moveEntersCell = false;

    // What a test watches; unset: the model alone.
    std::function<int(int source, int show)> commit;
    std::function<void(const QString& id)> command;
    std::function<void()> adjustRow;
    std::function<void()> reopen;
    std::function<bool(SpecialCharRequest&)> pickSpecialChar;

    void MoveCursor(int row, int col) override {
        m_grid.SetCursor(row, col);
        if (moveEntersCell && events) events->EnterCell();
    }
    void ReopenCellEditor() override {
        if (reopen) reopen();
        else m_grid.EditCell();
    }
    void AdjustCurrentRowHeight() override {
        if (adjustRow) adjustRow();
        else m_grid.SizeEditRow();
    }
    void ScrollRowToTop(int) override {}
    void FocusGrid() override {}
    void ProcessEvents() override {}
    void SelectTreeNode(GridNode*) override {}
    int CommitCellEdit(int source, int show) override {
        if (commit) return commit(source, show);
        if (!editing) return -1;
        return editing->CommitCellEdit(source, show);
    }
    void FinishCellEdit() override {
        if (editing) editing->FinishCellEdit();
    }
    void ClickNode(GridNode* node) override {
        if (editing) editing->tvwdb_NodeClick(node);
        else MakeNodeCurrent(m_grid, node);
    }
    void LeaveCell() override {
        if (events) events->LeaveCell();
        else m_grid.CloseEditor();
    }
    void RunCommand(const QString& id) override {
        if (command) return command(id);
        if (!editing) return;
        if (id == QLatin1String("pop_addzd")) editing->pop_addzd_Click();
        else if (id == QLatin1String("pop_addsubzd")) editing->pop_addsubzd_Click();
        else if (id == QLatin1String("pop_delete")) editing->pop_delete_Click();
    }
    void EnableSpecialChars(bool) override {}
    void EnableAddField(bool) override {}
    void CheckSpanSwitch(bool) override {}
    bool PickSpecialChar(SpecialCharRequest& request) override { return pickSpecialChar && pickSpecialChar(request); }
    void AddPinyinSubfield(const QString&, const QString&, int) override {}
    void CreateDependentFields(int, const QString&) override {}
    void DetectRecordKind(const QString&) override {}
    void PlaceWindow() override {}
    void AfterRecordLoaded() override {}

private:
    RecordGrid& m_grid;
};

}  // namespace editor_test
