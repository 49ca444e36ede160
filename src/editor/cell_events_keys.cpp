// Keys in the open cell editor, leaving a cell, the start of an edit, the
// 920 $a tooltip, the popup menu's item states and the strip's code chooser.
#include "editor/cell_events.h"
#include "editor/cell_events_keys.h"

#include "editor/cell_commit_support.h"
#include "editor/editor_view.h"
#include "editor/field_edits.h"
#include "editor/key_codes.h"
#include "editor/record_grid.h"
#include "editor/subfield_text.h"
#include "aids/reference_schema.h"
#include "aids/reference_store.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include <exception>

namespace {

bool IsNumeric(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Keys that pass to the indicator or content editor without a check: the
// codes below 8, 9 to 31, 33 to 45, 47 and 112 to 128.
bool PassesWithoutCheck(int k) {
    return k < 8 || (k >= 9 && k <= 31) || (k >= 33 && k <= 45) || k == 47 || (k >= 112 && k <= 128);
}

}  // namespace

void CellEvents::Refusal(int& keyCode, int startMark, int startChanged) {
    keyCode = 0;
    Adjust();
    m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), startMark);
    m_grid.Edit().changed = startChanged;
}

void CellEvents::RightsRefusal(int& keyCode) {
    keyCode = 0;
    MsgBox(Message(22), vbOKOnly);
}

// Branch 1: Ctrl.  True when the key was handled here.
bool CellEvents::KeyDownEditCtrl(int& keyCode) {
    // An editor laid over the grid is a widget of the window: a key left to
    // it would run the window's own binding of the key again.
    const bool overlaid = m_grid.context().profile.overlaidEditors;
    switch (keyCode) {
    case 90:
        // Ending the grid's cell edit first lets its move handlers run; an
        // editor laid over the grid is left by the command itself.
        if (!overlaid) {
            const int row = m_grid.Row(), col = m_grid.Col();
            MoveTo(row, 1);
            if (m_view) m_view->ProcessEvents();
            // A subfield code's commit was refused (and said): the cursor
            // stays on the cell for its correction, and the command waits
            // for it.  (A tag or indicators left unsaid are committed by
            // the command itself, which says its refusal.)
            if (col == 4 && m_grid.Row() == row && m_grid.Col() == col) {
                keyCode = 0;
                return true;
            }
        }
        RunShortcut(keyCode, true);
        if (overlaid) keyCode = 0;
        return true;
    case 67: return true;
    case 86:
    case 88:
    case vk::Control: return false;
    default:
        if (ShortcutCommand(keyCode, true).isEmpty()) {
            keyCode = 0;
            return true;
        }
        RunShortcut(keyCode, true);
        if (overlaid) keyCode = 0;
        return true;
    }
}

bool CellEvents::CtrlKeyKeptFromEditor(int keyCode) {
    return keyCode != 67 && keyCode != 86 && keyCode != 88 && keyCode != vk::Control;
}

// Branch 2: Alt.
void CellEvents::KeyDownEditAlt(int& keyCode, int startMark, int startChanged) {
    if (keyCode == vk::Menu) return;
    const int editrow = m_grid.n_editrow, editcol = m_grid.n_editcol;
    const int kind = m_grid.n_rowkind;
    // Commits, then moves the column (same row) or to a row; -1 no move.
    auto commitThenColumn = [&](int col) {
        if (CommitBeforeMove() == 0) return Refusal(keyCode, startMark, startChanged);
        keyCode = 0;
        if (col < 0 || !ColumnMoveAllowed()) return;
        MoveTo(m_grid.Row(), col);
        Adjust();
    };
    auto commitThenRow = [&](int row, int col) {
        if (CommitBeforeMove() == 0) return Refusal(keyCode, startMark, startChanged);
        keyCode = 0;
        MoveToRow(row, col);
    };
    switch (keyCode) {
    case 67:
        if (kind == 2) DblClick();
        keyCode = 0;
        return;
    case vk::Left:
        if (editcol == 3) return commitThenColumn(2);
        if (editcol == 5) {
            int col = -1;
            if (kind == 2) col = NoSubfields(m_grid.TextMatrix(m_grid.Row(), 2)) ? 2 : 3;
            else if (kind == 3) col = 4;
            return commitThenColumn(col);
        }
        keyCode = 0;
        return;
    case vk::Right:
        if (editcol == 2) {
            const QString text = m_grid.EditText;
            return commitThenColumn(IsNumeric(text) && NoSubfields(text.trimmed()) ? 5 : 3);
        }
        if (editcol == 3 || editcol == 4) return commitThenColumn(5);
        keyCode = 0;
        return;
    case vk::Up:
        if (kind == 2) {
            const int prev = PreviousFieldRow(editrow);
            if (prev == 0) keyCode = 0;
            else commitThenRow(prev, -1);
        } else if (editrow - 1 >= 1) {
            commitThenRow(editrow - 1, 5);
        } else {
            keyCode = 0;
        }
        return;
    case vk::Down:
        if (kind == 2) {
            const int next = NextFieldRow(editrow);
            if (next == 0) keyCode = 0;
            else commitThenRow(next, -1);
        } else if (editrow + 1 < m_grid.Rows()) {
            commitThenRow(editrow + 1, 5);
        } else {
            keyCode = 0;
        }
        return;
    default: keyCode = 0; return;
    }
}

// Branch 3a: Up, Down, Tab and Delete.  True when the key was handled.
bool CellEvents::KeyDownEditNavigate(int& keyCode, int startMark, int startChanged) {
    const EditorProfile& profile = m_grid.context().profile;
    // The grid's own waiting row keeps these keys for its tag; an untyped
    // editor laid over it leaves it (the move takes the row away).
    if (m_s.flag_newrowgrid == -1 && m_s.flag_newrow == -1 && !profile.movesOnlyUntyped) return false;
    const int editrow = m_grid.n_editrow, editcol = m_grid.n_editcol;
    switch (keyCode) {
    case vk::Up:
    case vk::Down: {
        if (CommitBeforeMove() == 0) {
            Refusal(keyCode, startMark, startChanged);
            return true;
        }
        const bool up = keyCode == vk::Up;
        if (m_grid.n_rowkind == 2 && !profile.arrowsStepEveryRow) {
            const int target = up ? PreviousFieldRow(editrow) : NextFieldRow(editrow);
            if (target != 0) MoveToRow(target, -1);
        } else if (up ? editrow - 1 >= 1 : editrow + 1 < m_grid.Rows()) {
            MoveToRow(up ? editrow - 1 : editrow + 1, 5);
        }
        keyCode = 0;
        return true;
    }
    case vk::Tab: {
        if (CommitBeforeMove() == 0) {
            Refusal(keyCode, startMark, startChanged);
            return true;
        }
        // A field row's cells in turn, a subfield row's content and code.
        int col = -1;
        if (editcol == 2) col = 3;
        else if (editcol == 3) col = 5;
        else if (editcol == 5) col = m_grid.n_rowkind == 2 ? 2 : (m_grid.n_rowkind == 3 ? 4 : -1);
        else if (editcol == 4 && m_grid.n_rowkind == 3) col = 5;
        if (col >= 0 && ColumnMoveAllowed()) MoveTo(m_grid.Row(), col);
        Adjust();
        keyCode = 0;
        return true;
    }
    case vk::Delete: {
        // The grid marks the change of its own cell as its text changes; an
        // editor laid over the grid is marked as typed into.
        if (editcol != 5) return !profile.overlaidEditors;
        static const QStringList kProtected = {QStringLiteral("001"), QStringLiteral("005"), QStringLiteral("998"),
                                               QStringLiteral("999")};
        const bool protectedField = kProtected.contains(m_grid.TextMatrix(editrow, 2));
        const GridNode* cur = m_grid.node_current;
        const bool controlA = m_grid.TextMatrix(editrow, 2).isEmpty() && m_grid.TextMatrix(editrow, 4) == QLatin1String("|a") &&
                              cur && cur->parent && cur->parent->Tag == QLatin1String("099");
        if (protectedField || controlA) {
            keyCode = 0;
            return true;
        }
        return !profile.overlaidEditors;
    }
    default: return false;
    }
}

bool CellEvents::ColumnMoveAllowed() const {
    // A move that committed nothing finds an inserted row not filled yet
    // (no node) as it was: it has no other cell to go to.
    return !m_grid.context().profile.movesOnlyUntyped || m_grid.NodeOfRow(m_grid.Row()) != nullptr;
}

int CellEvents::CommitBeforeMove() {
    // Where the moves wait for an untyped editor there is nothing to commit.
    if (m_grid.context().profile.movesOnlyUntyped) return -1;
    return Commit(0, -1);
}

// Esc in the tag cell of an inserted field row nothing was typed into:
// the row is left for the field below it (above it at the end of the
// grid), and goes as when a click leaves it.
bool CellEvents::LeaveUntypedFieldRow() {
    const int r = m_s.n_newrow;
    if (m_s.flag_newrow != -1 || m_s.flag_newrowgrid != -1) return false;
    if (r != m_grid.Row() || r < 2 || r >= m_grid.Rows()) return false;
    if (m_grid.Edit().changed != 0 || m_grid.CellEditMark(r, m_grid.Col()) != 0 || !m_grid.EditText.trimmed().isEmpty())
        return false;
    const int target = r + 1 < m_grid.Rows() ? r + 1 : r - 1;
    if (!m_view) LeaveCell();
    MoveTo(target, 1);
    if (m_s.flag_newrow == -1) return true;  // still waiting: the move was refused
    LandOn(m_grid.Row());
    return true;
}

// The code cell of an inserted subfield row left by Esc: the row goes and
// its field's row is current again, as before the add-subfield command.
void CellEvents::DropWaitingSubfieldRow() {
    const int r = m_s.n_newrow;
    int field = 0;
    for (int i = r - 1; i >= 1; --i)
        if (!m_grid.TextMatrix(i, 2).isEmpty()) {
            field = i;
            break;
        }
    m_s.flag_newrow = 0;
    m_grid.Edit().changed = 0;
    m_s.flag_editing = 0;
    if (r > 1 && r < m_grid.Rows()) m_grid.RemoveItem(r);
    if (field < 1 || field >= m_grid.Rows()) return;
    // The cell left is the field's caption: nothing of the row gone is
    // committed on the way.
    m_grid.n_editrow = field;
    m_grid.n_editcol = 1;
    MoveTo(field, 1);
    LandOn(field);
}

void CellEvents::CancelEdit(int row, int col) {
    if (row < 1 || row >= m_grid.Rows() || col < 2 || col > 5) return;
    if (m_s.flag_newrow == -1 && m_s.flag_newrowgrid == 0 && col == 4 && row == m_s.n_newrow)
        return DropWaitingSubfieldRow();
    // An existing field's tag, indicator and content cells, and a
    // subfield's code and content cells, show what the record holds again:
    // the text typed or chosen there was refused or never committed, and a
    // command may have committed part of it meanwhile.
    if (!m_s.RecordedCellText(m_grid, row, col).isNull()) {
        m_grid.DropOwnText(row, col);
        m_grid.Edit().began = m_grid.TextMatrix(row, col);
        m_grid.Edit().changed = 0;
        return;
    }
    // Whether the cell's text is still other than where its edit began,
    // compared as the column's commit compares it.
    const QString text = m_grid.TextMatrix(row, col);
    const QString began = m_grid.Edit().began;
    // A command committed the cell while its editor stayed open: the cell
    // holds what the record holds, and nothing is pending.
    if (col != 4 && text != began && m_grid.CellEditMark(row, col) == 0) {
        m_grid.Edit().began = text;
        m_grid.Edit().changed = 0;
        return;
    }
    bool pending = false;
    switch (col) {
    case 3: pending = IndicatorsTyped(text) != IndicatorsTyped(began); break;
    case 4: {
        const auto letter = [](QString code) {
            code.remove(QChar(31));
            return code.startsWith(QLatin1Char('|')) ? code.mid(1) : code;
        };
        pending = letter(text) != letter(began);
        // The code shows in its display form again ("|a").
        if (!pending && !began.isEmpty()) m_grid.SetTextMatrix(row, col, began);
        break;
    }
    default: pending = text != began; break;
    }
    m_grid.SetCellEditMark(row, col, pending ? 1 : 0);
    m_grid.Edit().changed = pending ? 1 : 0;
}

// The row the cursor stands on after an inserted row went becomes the
// current one, its node chosen in the tree.
void CellEvents::LandOn(int row) {
    if (row < 1 || row >= m_grid.Rows()) return;
    m_grid.DetectRowKind(row);
    m_grid.n_currow = row;
    ClickNodeOfRow(row);
}

// Branch 3b: Enter.
void CellEvents::KeyDownEditEnter(int& keyCode, int startMark, int startChanged) {
    const int waitingRow = m_s.flag_newrow == -1 && m_s.n_newrow == m_grid.n_editrow ? m_s.n_newrow : 0;
    const int rowsBefore = m_grid.Rows();
    if (Commit(0, -1) == 0) {
        keyCode = 0;
        // An editor laid over the grid still holds the refused text; the
        // grid's own opens on its cell again.
        if (m_grid.context().profile.overlaidEditors) {
            if (m_view) m_view->FocusTextEditor();
        } else {
            Reopen();
        }
        m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), startMark);
        m_grid.Edit().changed = startChanged;
        return;
    }
    if (waitingRow > 0 && m_grid.Rows() < rowsBefore) {
        // The commit took the inserted row away (nothing was typed in it,
        // or its tag was refused): the key ends there, on the row that took
        // its place (the last row when it was the last), as Esc leaves it.
        keyCode = 0;
        const int row = waitingRow < m_grid.Rows() ? waitingRow : m_grid.Rows() - 1;
        MoveTo(row, 1);
        LandOn(m_grid.Row());
        return;
    }
    const int editrow = m_grid.n_editrow;
    switch (m_grid.n_editcol) {
    case 2:
        // The tag's row is where the field now stands (a new field took its
        // place in the record's order).
        keyCode = 0;
        MoveTo(m_grid.Row(), NoSubfields(m_grid.TextMatrix(m_grid.Row(), 2)) ? 5 : 3);
        Adjust();
        return;
    case 3:
        keyCode = 0;
        if (!m_grid.TextMatrix(editrow, 2).isEmpty() && m_grid.n_rowkind == 2) {
            MoveTo(m_grid.Row(), 5);
            Adjust();
        }
        return;
    case 4:
        if (m_grid.n_rowkind == 3) {
            keyCode = 0;
            MoveTo(m_grid.Row(), 5);
            Adjust();
        }
        return;
    case 5:
        if (editrow + 1 < m_grid.Rows()) {
            MoveToRow(editrow + 1, 5);
        } else if (!m_grid.context().profile.overlaidEditors && m_grid.Row() == editrow && m_grid.Col() == 5) {
            // The last row has no row below: its editor stays open on the
            // text just committed, and what is typed next is a new edit that
            // starts from it (else taking the typing back out reads as no
            // change, and the cell and the record part).
            EnterCell();
        }
        keyCode = 0;
        return;
    default: return;
    }
}

// Branch 3c: typing into a tag, indicator or content cell.
void CellEvents::KeyDownEditTyping(int& keyCode) {
    const int editrow = m_grid.n_editrow, editcol = m_grid.n_editcol;
    const int k = keyCode;
    const bool overlaid = m_grid.context().profile.overlaidEditors;
    auto mark = [&] { MarkTyped(); };
    if (editcol == 2) {
        // Esc goes on to cancel the edit, as in every other cell.
        if (k == vk::Left || k == vk::Right || k == vk::Insert || k == vk::Escape) return;
        const bool accepted = (k >= 48 && k <= 57) || (k >= 96 && k <= 105) || k == vk::Back || k == vk::Delete ||
                              k == vk::ProcessKey;
        // The leader's tag cell takes no typing (the grid's own editor
        // never opens on it; an editor laid over it discards the keys).
        if (!accepted || (m_s.flag_newrow != -1 && IsLeaderNode(m_grid.NodeOfRow(editrow)))) {
            keyCode = 0;
            return;
        }
        if (m_s.flag_newrow != -1 && CanEditSelection(m_grid.EditText) == 0) {
            // A tag typed over the grid stands in no cell until committed;
            // in the grid the cell follows the typing (the change handling),
            // and a refused key gives it back the field's own tag.
            if (!overlaid) {
                m_grid.GiveBackCell(m_grid.Row(), m_grid.Col(), m_grid.Edit().began);
                m_grid.EditText = m_grid.TextMatrix(m_grid.Row(), m_grid.Col());
            }
            return RightsRefusal(keyCode);
        }
        mark();
        return;
    }
    if (editcol == 3) {
        if (PassesWithoutCheck(k)) return;
        if (CanEditSelection(m_grid.TextMatrix(editrow, 2)) == 0) return RightsRefusal(keyCode);
        mark();
        return;
    }
    if (editcol != 5) return;
    const bool subfieldRow = m_grid.n_rowkind == 3;
    if (CanEditSelection(subfieldRow ? m_grid.TextMatrix(editrow, 4) : m_grid.TextMatrix(editrow, 2)) == 0)
        return RightsRefusal(keyCode);
    if (PassesWithoutCheck(k)) return;
    const GridNode* cur = m_grid.node_current;
    if (m_grid.n_rowkind == 2 && !IndicatorsAllowTyping(editrow, m_grid.TextMatrix(editrow, 3))) {
        keyCode = 0;
        return;
    }
    mark();
    QString t;
    if (cur && m_grid.n_rowkind == 2) t = cur->Tag;
    else if (cur && m_grid.n_rowkind == 3 && cur->parent) t = cur->parent->Tag;
    if (t.isEmpty()) return;
    const QString marc = m_grid.context().marcType;
    const QString name = GetRuleValue(marc, t, QStringLiteral("authority_name"));
    const QString title = GetRuleValue(marc, t, QStringLiteral("authority_title"));
    if (name.isEmpty() && title.isEmpty()) return;
    m_s.n_authoritykind = name.isEmpty() ? 2 : 1;
    m_s.node_authority = m_grid.n_rowkind == 2 ? m_grid.node_current : m_grid.node_current->parent;
    m_s.n_authorityocc = m_grid.GetFieldOrdinal(t);
    m_s.str_authoritytag = t;
}

bool CellEvents::IndicatorsAllowTyping(int row, const QString& indicators) {
    if (row < 1 || row >= m_grid.Rows()) return true;
    const QString tag = m_grid.TextMatrix(row, 2);
    if (tag.isEmpty() || NoSubfields(tag)) return true;
    RuleWindowState s = m_s.RuleState(m_grid);
    s.n_editrow = -1;  // a check only: nothing is written back
    if (CheckIndicatorRule(s, nullptr, QStringLiteral("indicator"), tag, TypedIndicatorValue(indicators), QString(),
                           true))
        return true;
    // Refused once: the indicators open for their correction, so the next
    // key does not meet the same refusal again.
    if (!m_view) return false;
    if (m_grid.context().profile.overlaidEditors && m_s.flag_gridedit == 0) {
        m_view->FocusStrip(StripBox::Indicators);
        return false;
    }
    MoveTo(row, 3);
    if (m_grid.Row() == row && m_grid.Col() == 3) Reopen();
    return false;
}

void CellEvents::KeyDownEdit(int /*row*/, int /*col*/, int& keyCode, int shift) {
    const EditorProfile& profile = m_grid.context().profile;
    const int startMark = m_grid.CellEditMark(m_grid.Row(), m_grid.Col());
    const int startChanged = m_grid.Edit().changed;
    if (shift == 2 && KeyDownEditCtrl(keyCode)) return;
    // Where the moves wait for an untyped editor, typed text takes their
    // keys as its own.
    const bool moves = !(profile.movesOnlyUntyped && Typed());
    if (shift == 4 && moves) return KeyDownEditAlt(keyCode, startMark, startChanged);
    // An editor laid over the grid leaves its waiting row when it loses the
    // focus (the window's question and commit).
    // Esc in the tag cell of a field row an add inserted gives the row up,
    // typed or not: no field stands behind it, and a tag kept there (one
    // the rules refused) would leave a row the record does not have.
    if (keyCode == vk::Escape && shift == 0 && !profile.overlaidEditors && m_grid.n_editcol == 2 &&
        WaitingFieldRow(m_grid.n_editrow)) {
        m_grid.Edit().changed = 0;
        m_grid.SetCellEditMark(m_grid.n_editrow, 2, 0);
        m_grid.EditText.clear();
    }
    if (keyCode == vk::Escape && shift == 0 && !profile.overlaidEditors && LeaveUntypedFieldRow()) {
        keyCode = 0;
        return;
    }
    if (keyCode == vk::Escape && shift == 0 && profile.overlaidEditors) {
        keyCode = 0;
        return GiveUpOverlaidEditor();
    }
    if (moves && KeyDownEditNavigate(keyCode, startMark, startChanged)) return;
    if (keyCode == vk::Return) return KeyDownEditEnter(keyCode, startMark, startChanged);
    KeyDownEditTyping(keyCode);
}

void CellEvents::GiveUpOverlaidEditor() {
    // Nothing typed is stored, whatever the rules would say of it (a
    // refused text held open for its correction too): the cell shows what
    // the record holds, and a row that waits for its tag or code goes.
    m_s.txt1Tag = QStringLiteral("0");
    m_grid.Edit().changed = 0;
    if (m_s.flag_newrow == -1) {
        if (m_s.flag_newrowgrid == -1) {
            DropWaitingFieldRow(m_grid.n_editrow);
        } else {
            m_s.flag_newrow = 0;
            m_grid.RemoveWaitingRow(m_s.n_newrow);
        }
    }
    if (!m_view) {
        m_grid.CloseEditor();
        return;
    }
    m_view->HideTextEditor();
    m_view->HideCodeList();
    m_grid.CloseEditor();
    m_view->FocusGrid();
}

void CellEvents::KeyPressEdit(int /*row*/, int /*col*/, int& keyAscii) {
    if (keyAscii == 13) keyAscii = 0;
}

// ---------------------------------------------------------------------------
// Leaving a cell and the start of an edit

void CellEvents::LeaveCell() {
    const int editrow = m_grid.n_editrow, editcol = m_grid.n_editcol;
    if (editrow < 2 || editrow > m_grid.Rows() - 1) return;
    if (m_view) m_view->EnableSpecialChars(false);
    if (m_s.flag_newrow != 0) {
        if (m_s.flag_newrowgrid != 0 && m_grid.Edit().changed == 0 && m_grid.CellEditMark(editrow, editcol) == 0) {
            DropWaitingFieldRow(editrow);
        } else if (m_s.flag_newrowgrid != 0 && editrow == m_s.n_newrow && editcol == 2) {
            // A tag typed into the inserted field row, which the cataloguer
            // leaves (a click on the tree, a command that ends the edit): it
            // is committed as Enter commits it.  A refused tag, its refusal
            // said, takes the row away: no cell stays open for its
            // correction, and a row without a field would wait unseen while
            // other cells are edited.
            if (m_grid.Row() == editrow && m_grid.Col() == editcol) Commit(-1, -1);
            if (m_s.flag_newrow == -1 && m_s.flag_newrowgrid == -1) DropWaitingFieldRow(editrow);
        } else if (m_s.flag_newrowgrid == 0 && editcol == 4) {
            const QString code = m_grid.TextMatrix(m_grid.Row(), 4);
            if (!code.isEmpty() && !code.startsWith(QLatin1Char('|'))) {
                m_grid.SetTextMatrix(m_grid.Row(), 4, QLatin1Char('|') + code);
                m_grid.SetCellEditMark(m_grid.Row(), 4, 1);
                m_grid.Edit().changed = 1;
                Commit(-1, -1);
            }
        }
        return;
    }
    // The commit asks for it when the cell left holds a change, or when the
    // row's indicators were marked (whatever column was edited).
    if (m_grid.Edit().changed != 0 || m_grid.CellEditMark(editrow, 3) != 0 || m_grid.CellEditMark(editrow, editcol) == 1) {
        if (Commit(-1, -1) == 0) {
            m_s.ShowRefusedEditAsRecorded(m_grid, editrow, editcol);
        } else {
            // The edit is stored and its cell left: with no editor open
            // over it, the cell shows what the record now holds, not the
            // text the closing editor put there while the edit was pending.
            const GridEdit& e = m_grid.Edit();
            if (!e.EditorOpen() && e.Held() && e.changed == 0 && m_grid.CellEditMark(e.Row(), e.Col()) == 0 &&
                m_grid.ShowsRecord(e.Row(), e.Col()))
                m_grid.DropOwnText(e.Row(), e.Col());
        }
    }
    const int row = m_grid.Row();
    if (editcol == 4 && editrow < m_grid.Rows() &&
        (m_grid.TextMatrix(editrow, 2).isEmpty() || m_grid.n_rowkind == 3)) {
        // The code left shows the record's code ("|A"); a waiting row's
        // its display form, without the mark the code list puts after an
        // upper-case letter.
        if (m_grid.ShowsRecord(editrow, 4)) {
            if (m_grid.CellEditMark(editrow, 4) == 0) m_grid.DropOwnText(editrow, 4);
        } else {
            QString code = m_grid.TextMatrix(editrow, 4);
            code.remove(QChar(31));
            if (!code.trimmed().isEmpty() && !code.trimmed().startsWith(QLatin1Char('|'))) code.prepend(QLatin1Char('|'));
            if (code != m_grid.TextMatrix(editrow, 4)) m_grid.SetTextMatrix(editrow, 4, code);
        }
    }
    if (row >= 0 && row < m_grid.Rows() && m_grid.Col() == 3 && m_grid.ShowsRecord(row, 3) &&
        m_grid.CellEditMark(row, 3) == 0)
        m_grid.DropOwnText(row, 3);
    m_s.flag_editing = 0;
}

// The inserted field row waiting for its tag goes; the edit ends on the
// row above when it was the last.
void CellEvents::DropWaitingFieldRow(int editrow) {
    const int last = m_grid.Rows() - 1;
    if (m_s.n_newrow == last && editrow == last) m_grid.n_editrow = editrow - 1;
    m_grid.RemoveWaitingRow(m_s.n_newrow);
    m_s.flag_newrowgrid = 0;
    m_s.flag_newrow = 0;
    m_s.flag_editing = 0;
    m_grid.Edit().changed = 0;
}

void CellEvents::LostFocus() {
    if (m_s.flag_committing == -1) return;
    LeaveCell();
}

void CellEvents::StartEdit() {
    const int r = m_grid.Row();
    if (r < 0 || r >= m_grid.Rows()) return;
    // The inserted row waiting for its tag keeps the kind of the node it
    // was inserted for (see BeforeEdit).
    if (!WaitingFieldRow(r)) {
        if (!m_grid.TextMatrix(r, 4).isEmpty()) m_grid.n_rowkind = 3;
        else if (m_grid.TextMatrix(r, 1) == AppState().str_label.value(0)) m_grid.n_rowkind = 1;
        else if (!m_grid.TextMatrix(r, 2).isEmpty()) m_grid.n_rowkind = 2;
        else return;
    }
    n_editcolor = editColour;
    editColour = 0xF0F0F0;
}

// ---------------------------------------------------------------------------
// Tooltip and popup

QString CellEvents::TooltipText(const QString& programFolder) {
    const int r = m_grid.Row();
    if (r <= 1 || r >= m_grid.Rows() || m_grid.n_rowkind != 3) return {};
    if (m_grid.TextMatrix(r, 4) != QLatin1String("|a") || m_grid.TextMatrix(r - 1, 2) != QLatin1String("920")) return {};
    const QString code = m_grid.TextMatrix(r, m_grid.Col());
    try {
        ReferenceStore store(Database::Open(programFolder + kReferenceDbFile, true));
        QString name = store.LibraryName(code).value_or(QString());
        m_tooltipFailureAt.clear();
        return name;
    } catch (const std::exception& e) {
        // A reference database that cannot be read is said once for the cell
        // under the cursor: every further move of the mouse over the grid
        // asks again, and a box at each would never let the cataloguer go.
        const QString at = QStringLiteral("%1:%2:").arg(r).arg(m_grid.Col()) + code;
        if (at != m_tooltipFailureAt) {
            m_tooltipFailureAt = at;
            ShowErrorMessage(e);
        }
        return {};
    }
}

bool IsUnionRecord(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id != QLatin1String("099")) continue;
        // The first 099 decides, whatever it holds.
        if (!f.subfields) return false;
        for (int j = 1; j <= f.subfields->count(); ++j) {
            const subfield& s = f.subfields->Item(j);
            if (s.subid != QLatin1String("|a")) continue;
            return s.subcontent.startsWith(QLatin1String("VSK ")) || s.subcontent.startsWith(QLatin1String("VSKB"));
        }
        return false;
    }
    return false;
}

bool CellEvents::PreparePopup(int button, QHash<QString, MenuItemState>& items) const {
    if (button != 2 || m_grid.Col() != 1 || m_s.flag_gridedit != -1) return false;
    const int kind = m_grid.n_rowkind;
    if (kind < 1 || kind > 3) return false;
    const QString marc = m_grid.context().marcType;
    const bool us = marc == QLatin1String("usmarc");
    const bool u = m_grid.context().record && IsUnionRecord(*m_grid.context().record);
    const GridNode* cur = m_grid.node_current;
    const QString tag = cur ? cur->Tag : QString();
    const QString parentTag = cur && cur->parent ? cur->parent->Tag : QString();
    auto set = [&](const char* name, bool visible, bool enabled) {
        items[QString::fromLatin1(name)] = MenuItemState{visible, enabled};
    };
    auto enable = [&](const char* name, bool enabled) { items[QString::fromLatin1(name)].enabled = enabled; };
    auto show = [&](const char* name, bool shown) { set(name, shown, shown); };
    enable("pop_delete", true);
    if (kind == 2) {
        enable("pop_addzd", tag != QLatin1String("000"));
        enable("pop_addsubzd", !NoSubfields(tag));
        enable("pop_delete", !IsLeaderNode(cur));
        items[QStringLiteral("pop_edit")].visible = true;
        show("pop_controlledvol", false);
        show("pop_ReportRecord", u);
        show("pop_HelpMarc", us);
        show("pop_RDAtoolkit", us && tag != QLatin1String("000"));
    } else if (kind == 3) {
        enable("pop_addzd", false);
        enable("pop_delete", true);
        items[QStringLiteral("pop_edit")].visible = true;
        const QString code = ConvertSubfieldKey(-1, tag);
        const bool vocab = us && ((code == QLatin1String("|e") &&
                                   (parentTag.startsWith(QLatin1Char('1')) || parentTag == QLatin1String("700") ||
                                    parentTag == QLatin1String("710"))) ||
                                  (code == QLatin1String("|a") &&
                                   QStringList{"336", "337", "338", "310", "321"}.contains(parentTag)));
        show("pop_controlledvol", vocab);
        show("pop_ReportRecord", false);
        show("pop_HelpMarc", false);
        show("pop_RDAtoolkit", us && parentTag != QLatin1String("000"));
    } else {
        // The root row offers none of a field's or a subfield's items, so
        // none stays from the row whose popup was opened before.
        enable("pop_addzd", true);
        enable("pop_delete", true);
        items[QStringLiteral("pop_edit")].visible = false;
        show("pop_controlledvol", false);
        show("pop_ReportRecord", false);
        show("pop_HelpMarc", false);
        show("pop_RDAtoolkit", false);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The strip's code chooser

QStringList Combo2Items(const QString& Ms_marcstring, const QString& tag) {
    QStringList items;
    for (const QString& member : RuleSubfieldMembers(Ms_marcstring, tag)) items << ConvertSubfieldKey(-1, member);
    return items;
}
