#pragma once
// The view an authority window gives its editor (EditorView), for the
// core's tests: the tree's NodeClick goes to the editor's core as the window
// sends it, and what a widget would do is recorded for the test to watch
// (the strip's focus, the in-grid editor placed, the add-field item's state,
// the commands run).  The editor gets the view when it is made; the view
// learns the editor afterwards.
#include "authority/authority_editor.h"
#include "editor/editor_view.h"

#include <QStringList>

#include <functional>
#include <optional>

class AuthorityTestView : public EditorView {
public:
    AuthorityEditor* ed = nullptr;

    int contentFocused = 0;        // FocusStrip(StripBox::Content) asked
    int placed = 0;                // the in-grid editor placed over the current cell
    bool placesEditor = false;     // placing it runs the editor's PlaceCellEditor, as the window does
    bool addFieldEnabled = true;   // the add-field menu item (EnableAddField)
    std::optional<StripBox> focus; // the strip's box that took the focus last
    QStringList commands;          // the commands run (RunCommand)
    QStringList stripCodes;        // what the strip's code list was filled with last

    void MoveCursor(int row, int col) override {
        if (ed) ed->grid().SetCursor(row, col);
    }
    void ReopenCellEditor() override {}
    void AdjustCurrentRowHeight() override {
        ++placed;
        if (placesEditor && ed) ed->PlaceCellEditor();
    }
    void ScrollRowToTop(int) override {}
    void FocusGrid() override {}
    void ProcessEvents() override {}
    void SelectTreeNode(GridNode*) override {}
    int CommitCellEdit(int, int) override { return -1; }
    void FinishCellEdit() override {}
    void ClickNode(GridNode* node) override {
        if (ed) ed->editing().tvwdb_NodeClick(node);
    }
    void LeaveCell() override {}
    void RunCommand(const QString& id) override { commands << id; }
    void EnableAddField(bool on) override { addFieldEnabled = on; }
    void FillStripCodeList(const QStringList& codes) override { stripCodes = codes; }
    void FocusStrip(StripBox box) override {
        focus = box;
        if (box == StripBox::Content) ++contentFocused;
    }
};
