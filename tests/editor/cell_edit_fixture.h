#pragma once
// An editor window's state (grid, tree, record, form variables) over the
// seeded rules with the editing commands bound to it, and helpers that do
// what the grid's cell editor does when the cataloguer types into a cell.
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/field_clipboard.h"
#include "editorwindow/editor_form_state.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "test_editor_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cell_edit_test {

struct FieldSpec {
    const char* tag;
    const char* indicators;
    const char* content;
};

// One editor window's state and its editing commands.
struct Window {
    EditorFormState state;
    std::unique_ptr<EditorEditing> editing;
    std::unique_ptr<CellEvents> events;  // the grid's cell handlers, as the window binds them
    // The window as the grid's handlers and as the editing commands see it.
    std::unique_ptr<editor_test::TestEditorView> eventsView;
    std::unique_ptr<editor_test::TestEditorView> editingView;

    void Open(const QString& marc, std::initializer_list<FieldSpec> fields) {
        static_cast<EditorFormVariables&>(state) = EditorFormVariables();
        state.Ms_marcstring = marc;
        state.n_marcformat = marc == QLatin1String("usmarc") ? 0 : 1;
        state.n_language = marc == QLatin1String("usmarc") ? 1 : 0;
        state.flag_gridedit = -1;
        state.flag_spansubfields = -1;
        state.Mcolfield_allRecord = colfield();
        state.Mcolfield_allRecord.marctype = marc;
        for (const FieldSpec& f : fields)
            state.Mcolfield_allRecord.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators),
                                             QString::fromUtf8(f.content), marc, QStringLiteral("nothing"));
        state.SyncGridContext();
        state.grid.ShowRecord(-1);
        // The grid's cell handlers with the editing commands behind them, and
        // the editing core leaving a cell through them, as the window does.
        editingView = std::make_unique<editor_test::TestEditorView>(state.grid);
        eventsView = std::make_unique<editor_test::TestEditorView>(state.grid);
        editing = std::make_unique<EditorEditing>(state.grid, state, editingView.get());
        events = std::make_unique<CellEvents>(state.grid, state, eventsView.get());
        for (editor_test::TestEditorView* v : {editingView.get(), eventsView.get()}) {
            v->editing = editing.get();
            v->events = events.get();
        }
        eventsView->moveEntersCell = true;
    }

    RecordGrid& g() { return state.grid; }
    GridNode* Field(const QString& tag, int n = 1) { return g().NodeByKey(g().GetTagNodeKey(tag, n)); }
    GridNode* Sub(GridNode* fieldNode, const QString& code) {
        for (GridNode* c : fieldNode->children)
            if (ConvertSubfieldKey(-1, c->Tag) == code) return c;
        return nullptr;
    }
    int RowOf(const GridNode* node) { return g().FindNodeRow(node->Key()); }
    void Click(GridNode* node) { editing->tvwdb_NodeClick(node); }

    // The cell editor opens on (row, col) and the cataloguer types `text`
    // (as the grid's enter, start-edit and change handlers leave things).
    void Type(int row, int col, const QString& text) {
        RecordGrid& grid = g();
        grid.SetCursor(row, col);
        grid.n_editrow = row;
        grid.n_editcol = col;
        grid.Edit().began = grid.TextMatrix(row, col);
        state.flag_editing = -1;
        grid.EditCell();
        grid.EditText = text;
        grid.Edit().changed = 1;
        grid.SetCellEditMark(row, col, 1);
    }
    // Enter in the cell editor: commit with the editor open.
    int Enter() {
        int show = -1;
        return editing->CommitCellEdit(0, show);
    }
    // The cell is left: the editor's text goes into the cell, then the
    // commit with the cell holding it.
    int Leave() {
        RecordGrid& grid = g();
        grid.SetTextMatrix(grid.Row(), grid.Col(), grid.EditText);
        grid.CloseEditor();
        grid.DetectRowKind(grid.Row());
        int show = -1;
        return editing->CommitCellEdit(-1, show);
    }

    // Tags of the record's fields, in record order.
    QString RecordTags() const {
        QStringList t;
        const colfield& r = state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i) t << r.Item(i).id;
        return t.join(QLatin1Char(','));
    }
    // Tags of the grid's field rows, in grid order.
    QString GridTags() {
        QStringList t;
        for (int r = 2; r < g().Rows(); ++r)
            if (!g().TextMatrix(r, 2).isEmpty()) t << g().TextMatrix(r, 2);
        return t.join(QLatin1Char(','));
    }
    // Tags of the root's children, in tree order.
    QString TreeTags() {
        QStringList t;
        for (GridNode* n : g().Root()->children) t << n->Tag;
        return t.join(QLatin1Char(','));
    }
    // Codes of a field node's subfield rows, in grid order.
    QString SubRows(GridNode* fieldNode) {
        QStringList t;
        const int row = RowOf(fieldNode);
        for (int r = row + 1; r < g().Rows() && g().TextMatrix(r, 2).isEmpty(); ++r) t << g().TextMatrix(r, 4);
        return t.join(QLatin1Char(','));
    }
    const field* RecordField(const QString& tag, int n = 1) const {
        const colfield& r = state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == tag && --n == 0) return &r.Item(i);
        return nullptr;
    }
};

class CellEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        LoadEditorMessages();
        LoadEditorCaptions();
        ResetEditorClipboard();
    }
    void TearDown() override { ResetEditorClipboard(); }

    ScopedScriptedPrompts prompts;
    Window w;
};

}  // namespace cell_edit_test

using cell_edit_test::CellEditTest;
using cell_edit_test::Window;
