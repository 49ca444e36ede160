// Committing a grid cell edit: the tag, indicator and code columns, the
// common ending and FinishCellEdit (which leaves the cell through the grid's
// LeaveCell handler).  The content
// column is in cell_commit_content.cpp.
#include "editor/cell_commit.h"

#include "editor/editor_view.h"
#include "editor/field_clipboard.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include "editor/cell_commit_support.h"

#include <QScopeGuard>

EditorEditing::EditorEditing(RecordGrid& grid, CellEditState& state, EditorView* view)
    : m_grid(grid), m_s(state), m_view(view) {
    // Every window reads and fills the one clipboard of the process.
    m_s.clipboard = &EditorClipboard();
    m_s.view = view;
}

SharedFieldClipboard& EditorEditing::clipboard() { return EditorClipboard(); }

RuleWindowState EditorEditing::RuleState() const { return m_s.RuleState(m_grid); }

void EditorEditing::ClickNode(GridNode* node) {
    if (m_view) m_view->ClickNode(node);
    else tvwdb_NodeClick(node);
}

void EditorEditing::Focus() {
    if (m_view) m_view->FocusGrid();
}

void EditorEditing::MoveCursor(int row, int col) {
    if (m_view) m_view->MoveCursor(row, col);
    else G().SetCursor(row, col);
}

bool EditorEditing::Marked(int row, int col) const {
    const RecordGrid& g = m_grid;
    if (row < 0 || row >= g.Rows()) return false;
    return g.CellEditMark(row, col) == 1;
}

void EditorEditing::CommonEnding(int mode) {
    RecordGrid& g = G();
    if (S().flag_newrowgrid == -1) {
        g.RemoveWaitingRow(m_s.n_newrow);
        S().flag_newrowgrid = 0;
        S().flag_newrow = 0;
        m_s.flag_editing = 0;
    } else if (mode == -1) {
        m_s.flag_editing = 0;
    }
}

int EditorEditing::CommitCellEdit(int mode, int& showMessages) {
    const int outer = m_s.flag_committing;
    m_s.flag_committing = -1;
    const auto done = qScopeGuard([this, outer] { m_s.flag_committing = outer; });
    try {
        int result = -1;
        switch (G().n_editcol) {
        case 2: result = CommitTag(mode, showMessages); break;
        case 3: result = CommitIndicators(mode, showMessages); break;
        case 4: result = CommitCode(mode, showMessages); break;
        case 5: result = CommitContent(mode, showMessages); break;
        default: CommonEnding(mode); break;
        }
        if (result != 0 && mode == 0) ContinueEditFromRecord();
        return result;
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
        return 0;
    }
}

void EditorEditing::ContinueEditFromRecord() {
    RecordGrid& g = G();
    // Editors laid over the grid keep their own changed marker, which the
    // commit set back.
    if (g.context().profile.overlaidEditors) return;
    const int row = g.Row(), col = g.Col();
    // Only where the editor still stands over the cursor's cell, the cell
    // shows the record and holds no text of its own (nothing refused).
    if (!g.EditorOpen() || g.EditorRow() != row || g.EditorCol() != col || !g.Edit().IsCell(row, col)) return;
    if (!g.ShowsRecord(row, col) || g.HoldsOwnText(row, col)) return;
    // What is typed next is a new edit of the cell, which begins from what
    // the record now holds there (the text just stored), as if the editor
    // had opened on it: else typing back the text the editor first opened
    // on reads as no change, and is given up without a word when the cell
    // is left (the last field's indicators after Down, a tag or indicators
    // after a command committed them).
    GridEdit& e = g.Edit();
    e.began = g.TextMatrix(row, col);
    e.atOpen = e.began;
    e.changed = 0;
    g.SetCellEditMark(row, col, 0);
}

// A refused tag: a grid-mode inserted row goes (-1), any other stays (0).
int EditorEditing::CommitTag(int mode, int& showMessages) {
    RecordGrid& g = G();
    const QString tag = g.GetEditCellText(2, mode != 0);
    const bool marked = Marked(g.Row(), g.Col());
    auto refuse = [&](const QString& message) {
        if (marked && showMessages != 0) MsgBox(message);
        if (S().flag_newrowgrid == -1) {
            g.RemoveWaitingRow(m_s.n_newrow);
            S().flag_newrowgrid = 0;
            S().flag_newrow = 0;
            return -1;
        }
        return 0;
    };
    // An existing field's tag cell with nothing typed in it: there is no
    // new tag to store, and storing the same one again would read the
    // field's content anew (an LCCN would lose its trailing blank).
    const int editrow = g.n_editrow;
    if (S().flag_newrow != -1 && g.Edit().changed == 0 && editrow >= 0 && editrow < g.Rows() &&
        g.CellEditMark(editrow, 2) == 0) {
        CommonEnding(mode);
        return -1;
    }
    if (tag == QLatin1String("099")) return refuse(QStringLiteral("不可添加099字段!"));
    if (!IsEditAllowed(RuleState(), tag)) return refuse(Message(22));
    AddNewField(mode, showMessages);
    if (Marked(g.Row(), g.Col())) return 0;
    CommonEnding(mode);
    return -1;
}

int EditorEditing::CommitIndicators(int mode, int& showMessages) {
    RecordGrid& g = G();
    const int row = g.n_editrow;
    if (g.TextMatrix(row, 2).isEmpty() || g.n_rowkind != 2) {
        CommonEnding(mode);
        return -1;
    }
    if (g.CellEditMark(row, 3) == 0 && g.Edit().changed == 0) {
        CommonEnding(mode);
        return -1;
    }
    // Indicators as typed: "_", "#" and a typed blank are blanks; an emptied
    // cell is the field's two blanks (CheckIndicatorRule).
    const QString text = g.GetEditCellText(3, mode != 0);
    const QString tag = g.TextMatrix(row, 2);
    const QString& marc = m_s.Ms_marcstring;
    const QString flag = GetRuleValue(marc, tag, QStringLiteral("specialflag"));
    const bool same = IndicatorsTyped(text) == IndicatorsTyped(m_grid.Edit().began) && flag != QLatin1String("gc");
    if (same || (!same && IsTrueText(GetRuleValue(marc, tag, QStringLiteral("nosubfieldflag"))))) {
        // Nothing to store: the cell shows the field's indicators again.
        g.DropOwnText(row, 3);
        g.Edit().changed = 0;
        return -1;
    }
    if (!CommitTypedIndicators(row, text, showMessages)) return 0;
    g.SetCellEditMark(g.Row(), g.Col(), 0);
    g.Edit().changed = 0;
    CommonEnding(mode);
    return -1;
}

bool EditorEditing::CommitTypedIndicators(int row, const QString& typed, int showMessages) {
    RecordGrid& g = G();
    if (row < 1 || row >= g.Rows()) return false;
    const QString tag = g.TextMatrix(row, 2);
    const QString value = TypedIndicatorValue(typed);
    RuleWindowState rules = RuleState();
    rules.n_editrow = row;
    RecordRuleGrid ruleGrid(g);
    if (!CheckIndicatorRule(rules, &ruleGrid, QStringLiteral("indicator"), tag, value, QString(), showMessages != 0))
        return false;
    // The pair checked: two typed positions, or two empty ones.
    const QString checked = value.size() == 2 ? value : QString();
    const QString pair = g.context().profile.indicatorsAsTyped ? checked : IndicatorsForRecord(checked);
    g.SetRowStatus(row, 3, QStringLiteral("update"));
    S().str_updatetext = pair;
    Edits().ApplyFieldEdit(QStringLiteral("updateflag"), tag, 2, 0, nullptr, 0);
    // Stored: the cell shows the field's indicators.
    g.DropOwnText(row, 3);
    const QString flag = GetRuleValue(m_s.Ms_marcstring, tag, QStringLiteral("specialflag"));
    if (flag == QLatin1String("gc") && m_view && m_commitDerives)
        m_view->CreateDependentFields(row, QStringLiteral("gc"));
    g.SetNodeStatusImage(g.node_current, 2, QStringLiteral("update"));
    return true;
}

int EditorEditing::CommitCode(int mode, int& showMessages) {
    RecordGrid& g = G();
    if (g.n_rowkind != 3) {
        CommonEnding(mode);
        return -1;
    }
    // The code of an inserted row is new whether or not it was changed
    // from the letter the cell opened with.
    const bool waitingRow = S().flag_newrow == -1 && S().flag_newrowgrid == 0;
    if (g.CellEditMark(g.n_editrow, 4) == 0 && g.Edit().changed == 0 && !waitingRow) {
        CommonEnding(mode);
        return -1;
    }
    const QString code = g.TextMatrix(g.n_editrow, 4);
    if (!code.isEmpty() || (mode == 0 && !g.EditText.isEmpty())) {
        if (AddNewSubfield(mode, showMessages) == 0) {
            if (!waitingRow) return 0;
            // The refused code's row is gone: the grid is as before the
            // add-subfield command, its field's row current.
            DropRefusedWaitingRow();
            return -1;
        }
        g.node_curfield = g.n_rowkind == 3 && g.node_current ? g.node_current->parent : g.node_current;
        ClickNode(g.node_current);
        if (g.node_current) g.n_editrow = g.FindNodeRow(g.node_current->Key());
    } else if (S().flag_newrow == -1 && S().flag_newrowgrid == 0) {
        S().flag_newrow = 0;
        S().flag_newrowgrid = 0;
        g.RemoveWaitingRow(m_s.n_newrow);
    }
    CommonEnding(mode);
    return -1;
}

void EditorEditing::DropRefusedWaitingRow() {
    RecordGrid& g = G();
    GridNode* field = g.node_current;
    if (field && field->Tag.startsWith(QLatin1Char('|'))) field = field->parent;
    const int row = field ? g.FindNodeRow(field->Key()) : 0;
    g.Edit().changed = 0;
    m_s.flag_editing = 0;
    if (row < 1 || row >= g.Rows()) return;
    g.SetCursor(row, 1);
    g.n_editrow = row;
    g.n_editcol = 1;
    g.n_currow = row;
    g.DetectRowKind(row);
    // The field is the current node too: a command that follows (an add
    // of a field) places its row by it, not by the subfield the add began
    // beside, whose row lies among the field's own.
    g.node_current = field;
    g.node_curfield = field;
}

void EditorEditing::FinishCellEdit() {
    RecordGrid& g = G();
    // Editors laid over the grid are left by the window (their questions
    // and commits); the grid's cells hold no edit of their own.
    if (g.context().profile.overlaidEditors) {
        if (m_view) m_view->FinishCellEdit();
        return;
    }
    const QString startText = m_grid.Edit().began;
    const int editing = m_s.flag_editing;
    if (g.n_editcol > 1 && Marked(g.Row(), g.Col()) && editing != 0)
        g.SetTextMatrix(g.Row(), g.Col(), g.EditText);
    const auto leave = [&] {
        if (m_view) m_view->LeaveCell();
        else g.CloseEditor();
    };
    if (S().flag_newrowgrid == -1) {
        if (S().flag_newrow == -1 || Marked(g.Row(), g.Col())) leave();
    } else {
        leave();
    }
    if (g.Row() >= 0 && g.Row() < g.Rows()) m_grid.Edit().began = g.TextMatrix(g.Row(), g.Col());
    m_s.flag_editing = 0;
    if (g.Edit().changed == 1 && Marked(g.Row(), g.Col())) {
        // Refused and given back.
        g.GiveBackCell(g.Row(), g.Col(), startText);
        m_grid.Edit().began = g.TextMatrix(g.Row(), g.Col());
        g.Edit().changed = 0;
        m_s.flag_editing = editing;
    }
}
