// Arriving in a cell, the before-edit check with the code list, the change
// handling, the before-move check, click, double-click and the keys while no
// cell editor is open.
#include "editor/cell_events.h"

#include "editor/cell_commit.h"
#include "editor/cell_commit_support.h"
#include "editor/editor_view.h"
#include "editor/field_edits.h"
#include "editor/key_codes.h"
#include "editor/record_grid.h"
#include "aids/controlled_subfields.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

constexpr QChar kUpperMark(31);  // follows an upper-case code letter in the code list and the code editor

bool IsUpperCodeLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

}  // namespace

QString GridShortcutCommand(int keyCode, bool editorOpen) {
    switch (keyCode) {
    case 65: return QStringLiteral("pop_addzd");
    case 68: return QStringLiteral("pop_delete");
    case 69: return editorOpen ? QString() : QStringLiteral("pop_edit");
    case 70: return QStringLiteral("ResubmitAsUpdate");
    case 76: return QStringLiteral("AuthorityLookup");
    case 80: return QStringLiteral("mnupy");
    case 83: return QStringLiteral("mnusaveas1");
    case 84: return QStringLiteral("mnuSubmit");
    case 90: return QStringLiteral("pop_addsubzd");
    default: return {};
    }
}

CellEvents::CellEvents(RecordGrid& grid, CellEditState& state, EditorView* view)
    : m_grid(grid), m_s(state), m_view(view) {}

int CellEvents::Commit(int source, int show) {
    // An editor laid over the grid holds its text itself; the grid's own
    // cell is committed by the window.
    if (m_grid.context().profile.overlaidEditors) return CommitOverlaidEditor();
    return m_view ? m_view->CommitCellEdit(source, show) : -1;
}

int CellEvents::CommitOverlaidEditor() {
    RecordGrid& g = m_grid;
    EditorEditing editing(g, m_s, m_view);
    const bool typed = m_s.txt1Tag == QLatin1String("1");
    int show = -1;
    switch (g.n_editcol) {
    case 2:
        // Always: a waiting row with nothing typed goes.
        if (!editing.AddNewField(0, show)) {
            m_s.txt1Tag = QStringLiteral("1");
            return 0;
        }
        break;
    case 3:
        if (typed && g.n_rowkind == 2 && !g.TextMatrix(g.n_editrow, 2).isEmpty() &&
            !editing.CommitTypedIndicators(g.n_editrow, g.EditText, show))
            return 0;
        break;
    case 5:
        if (typed && editing.CommitTypedContent({g.EditText, g.EditFormOfEdit()}, 0, show) == 0) return 0;
        break;
    default: break;
    }
    m_s.txt1Tag = QStringLiteral("0");
    return -1;
}

int CellEvents::LeaveOverlaidEditor() {
    const int col = m_grid.n_editcol;
    const int result = CommitOverlaidEditor();
    if (result != 0 || col != 2) return result;
    // The editor closes on a refused tag: nothing holds it open for its
    // correction, so the row that waited for it goes, as the grid's own
    // cell left with a refused tag takes it away, and an existing field
    // keeps the tag the record holds.
    if (m_s.flag_newrow == -1 && m_s.flag_newrowgrid == -1) DropWaitingFieldRow(m_grid.n_editrow);
    m_s.txt1Tag = QStringLiteral("0");
    return result;
}

bool CellEvents::Typed() const {
    if (m_grid.context().profile.overlaidEditors) return m_s.txt1Tag == QLatin1String("1");
    return m_grid.CellEditMark(m_grid.Row(), m_grid.Col()) == 1;
}

void CellEvents::MarkTyped() {
    if (m_grid.context().profile.overlaidEditors) m_s.txt1Tag = QStringLiteral("1");
    else m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 1);
}

void CellEvents::MoveToRow(int row, int col) {
    GridNode* node = row >= 1 && row < m_grid.Rows() ? m_grid.NodeOfRow(row) : nullptr;
    if (m_grid.context().profile.movesOnlyUntyped) {
        // A move that committed nothing leaves the row still waiting for
        // its tag or code (it holds nothing typed) itself: no row without a
        // node stays behind, and an inserted row not filled yet is no row
        // to edit.
        if (!node) return;
        if (EditorEditing(m_grid, m_s, m_view).DropWaitingRow()) {
            row = m_grid.FindNodeRow(node->Key());
            if (row < 1) return;
        }
    }
    m_grid.node_lastsub = node;
    MoveTo(row, col < 0 ? m_grid.Col() : col);
    ClickNodeOfRow(row);
    Adjust();
}

void CellEvents::MoveTo(int row, int col) {
    if (m_view) {
        m_view->MoveCursor(row, col);
        return;
    }
    m_grid.SetCursor(row, col);
    EnterCell();
}

void CellEvents::Adjust() {
    if (m_view) m_view->AdjustCurrentRowHeight();
    else m_grid.SizeEditRow();
}

bool CellEvents::WaitingFieldRow(int row) const {
    return m_s.flag_newrow == -1 && m_s.flag_newrowgrid == -1 && row == m_s.n_newrow;
}

void CellEvents::Reopen() {
    if (m_view) m_view->ReopenCellEditor();
    else m_grid.EditCell();
}

void CellEvents::ClickNodeOfRow(int row) {
    GridNode* node = m_grid.NodeOfRow(row);
    if (!node) return;
    m_grid.node_lastsub = node;
    if (m_view) m_view->ClickNode(node);
    else MakeNodeCurrent(m_grid, node);
}

void CellEvents::ShowNode(GridNode* node) {
    if (m_view) m_view->SelectTreeNode(node);
}

QString CellEvents::ShortcutCommand(int keyCode, bool editorOpen) const {
    const GridKeyCommandFn table = m_grid.context().profile.gridKeyCommand;
    return table ? table(keyCode, editorOpen) : GridShortcutCommand(keyCode, editorOpen);
}

void CellEvents::RunShortcut(int keyCode, bool editorOpen) {
    const QString id = ShortcutCommand(keyCode, editorOpen);
    if (m_view && !id.isEmpty()) m_view->RunCommand(id);
}

void CellEvents::ClickNode(GridNode* node) {
    if (m_view) m_view->ClickNode(node);
    else MakeNodeCurrent(m_grid, node);
}

bool CellEvents::NoSubfields(const QString& tag) const {
    return GetRuleValue(m_grid.context().marcType, tag, QStringLiteral("nosubfieldflag")).compare(
               QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString CellEvents::CurrentFieldTag() const {
    const GridNode* n = m_grid.node_current;
    if (!n) return {};
    if (m_grid.n_rowkind == 2) return n->Tag;
    if (m_grid.n_rowkind == 3 && n->parent) return n->parent->Tag;
    return {};
}

int CellEvents::CanEditSelection(const QString& tagOrCode) const {
    RuleWindowState s = m_s.RuleState(m_grid);
    if (s.flag_newrow == -1 && (s.n_rowkind == 1 || s.n_rowkind == 2)) return -1;
    GridNode* cur = m_grid.node_current;
    if (cur) m_grid.node_curfield = cur->Kind() == 3 ? cur->parent : cur;
    if (!m_grid.context().profile.commandsCheckEditRights) {
        // Only the control number is kept from the keys.
        if (s.n_rowkind != 2 && s.n_rowkind != 3) return 0;
        const GridNode* field = cur ? m_grid.node_curfield : nullptr;
        const auto isControlNumber = [](const QString& tag) { return tag == QLatin1String("001"); };
        return isControlNumber(tagOrCode) || (field && isControlNumber(field->Tag)) ? 0 : -1;
    }
    return IsEditAllowed(s, tagOrCode) ? -1 : 0;
}

int CellEvents::PreviousFieldRow(int r) const {
    for (int i = r - 1; i >= 1; --i)
        if (!m_grid.TextMatrix(i, 2).isEmpty() && m_grid.TextMatrix(i, 4).isEmpty()) return i;
    return 0;
}

int CellEvents::NextFieldRow(int r) const {
    for (int i = r + 1; i < m_grid.Rows(); ++i)
        if (m_grid.TextMatrix(i, 4).isEmpty()) return i;
    return 0;
}

// ---------------------------------------------------------------------------
// Entering a cell and preparing its editor

void CellEvents::EnterCell() { m_s.EnterCell(m_grid); }

CellEvents::CodeList CellEvents::BuildCodeList(const QString& tag, const QString& fieldContent) const {
    const QString marc = m_grid.context().marcType;
    CodeList out;
    QString keptOut;
    if (!GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty()) {
        if (marc == QLatin1String("cnmarc") && !fieldContent.contains(QLatin1String("|3VSK  ")))
            keptOut = QStringLiteral("37");
        else if (marc == QLatin1String("usmarc") && !fieldContent.contains(QLatin1String("|0VSK  ")))
            keptOut = QStringLiteral("07");
        else
            keptOut = GetControlledSubfields(marc, tag);
    }
    const bool russian = m_grid.context().language == 3;
    for (const QString& member : RuleSubfieldMembers(marc, tag)) {
        const QString code = ConvertSubfieldKey(-1, member);
        if (code.isEmpty()) continue;
        const QString letter = code.right(1);
        out.letters << letter;
        if (russian) {
            const auto isTrue = [&](const char* key) {
                return GetRuleValue(marc, tag, QString::fromLatin1(key), code) == QLatin1String("True");
            };
            if (!isTrue("Rusupdate") && !isTrue("Rusdefine")) continue;
        }
        if (!keptOut.isEmpty() && keptOut.contains(letter)) continue;
        out.offered << letter;
        out.list += letter;
        if (IsUpperCodeLetter(letter.at(0))) out.list += kUpperMark;
        out.list += QLatin1Char('|');
    }
    if (out.list.endsWith(QLatin1Char('|'))) out.list.chop(1);
    return out;
}

void CellEvents::BeforeEdit(int row, int col, int& cancel) {
    auto refuse = [&] { cancel = -1; };
    if (row == 0 || row == 1) return refuse();
    if (col < 1 || col > 5) return;
    if (col == 1) return refuse();
    if (!m_grid.context().profile.overlaidEditors) {
        // A command left the cursor on a cell it never entered (Ctrl+P's
        // pinyin rows moved it): the row is made current and the cell
        // entered first, so the edit commits into what the cell shows.
        if (const GridNode* n = m_grid.NodeOfRow(row); n && n != m_grid.node_current) ClickNodeOfRow(row);
        if (m_grid.n_editrow != row || m_grid.n_editcol != col) EnterCell();
    }
    const bool strip = m_s.flag_gridedit == 0;
    if (col == 2 || col == 3) {
        // The inserted row waiting for its tag has no node: the kind stays
        // that of the node the add command was given (the root or a
        // field), whatever is typed into its tag cell.
        if (!WaitingFieldRow(row)) m_grid.DetectRowKind(row);
        if (strip) return refuse();
        // The leader's tag cell takes no typing: another tag there would
        // turn the leader into a data field and leave the record without one.
        if (const GridNode* n = m_grid.NodeOfRow(row); col == 2 && n && n->Kind() == 2 && n->Tag == QLatin1String("000"))
            return refuse();
        if (!(m_grid.n_rowkind == 2 || (m_grid.n_rowkind == 1 && m_s.flag_newrow == -1))) return refuse();
        if (m_grid.n_editcol == 3 && NoSubfields(m_grid.TextMatrix(row, 2))) return refuse();
        m_grid.SetCursor(m_grid.Row(), col);
        editMask = m_grid.n_editcol == 2 ? QStringLiteral("999") : QStringLiteral("aa");
        m_grid.EditSelStart = 0;
        m_grid.EditSelLength = static_cast<int>(m_grid.TextMatrix(row, col).size());
        // A command ended the last edit with the cursor left on this cell
        // (打开记录, a save, an add given up by another command): the edit
        // opened now starts from what the cell shows, as a content cell's
        // does, so its typing is marked and committed when the cell is
        // left -- never from the text an earlier edit began from (the empty
        // tag of an inserted row given up), against which deleting this
        // cell's tag would look like no change.
        if (m_grid.CellEditMark(row, col) == 0) {
            m_s.flag_editing = 0;
            m_s.BeginEdit(m_grid, row, col);
        }
        if (m_grid.Edit().changed == 1 && m_grid.CellEditMark(row, col) == 1 && m_s.flag_newrow == -1)
            m_grid.Edit().began = m_grid.TextMatrix(m_grid.Row(), m_grid.Col());
        m_grid.SetCellEditMark(row, col, 0);
        m_grid.Edit().changed = 0;
        return;
    }
    if (col == 4) {
        m_grid.DetectRowKind(row);
        if (strip) return refuse();
        if (!(m_grid.n_rowkind == 3 || (m_grid.n_rowkind == 2 && m_s.flag_newrow == -1))) return refuse();
        m_grid.SetCursor(row, m_grid.Col());
        m_grid.SetCellEditMark(row, col, 0);
        int fieldRow = 0;
        for (int r = row; r >= 1; --r)
            if (!m_grid.TextMatrix(r, 2).isEmpty()) {
                fieldRow = r;
                break;
            }
        const QString tag = fieldRow ? m_grid.TextMatrix(fieldRow, 2) : QString();
        const CodeList list = BuildCodeList(tag, fieldRow ? m_grid.TextMatrix(fieldRow, 5) : QString());
        if (list.letters.isEmpty()) {
            MsgBox(Message(4), vbOKOnly);
            if (m_s.flag_newrow == -1) {
                m_s.flag_newrow = 0;
                m_grid.RemoveWaitingRow(m_s.n_newrow);
            }
            return refuse();
        }
        editMask.clear();
        codeList = list.list;
        const QString stored = m_grid.TextMatrix(row, 4);
        QString match;
        for (const QString& letter : list.offered)
            if (stored.contains(letter)) {
                match = letter;
                break;
            }
        if (stored.isEmpty()) {
            m_grid.SetTextMatrix(row, 4, list.letters.first());
            m_grid.Edit().changed = 0;
            m_grid.SetCellEditMark(row, 4, 0);
        } else if (match.isEmpty()) {
            // A code the list does not offer: the list opens on its first
            // letter, but nothing is chosen yet.  Only a letter the
            // cataloguer picks replaces the subfield's code; leaving the
            // cell keeps the code the record holds.
            m_grid.SetTextMatrix(row, 4, list.letters.first());
            m_grid.Edit().changed = 0;
            m_grid.SetCellEditMark(row, 4, 0);
        } else {
            // The list opens on the subfield's own code: nothing is changed
            // yet, whatever an edit before it left changed.
            m_grid.SetTextMatrix(row, 4, IsUpperCodeLetter(match.at(0)) ? match + kUpperMark : match);
            m_grid.Edit().changed = 0;
        }
        // A code chosen in the list is this edit's, marked and committed
        // when the cell is left, whatever ended the edit before it (a
        // command that took its own row away).
        m_s.BeginEdit(m_grid, row, 4);
        return;
    }
    // Content.
    if (strip) return refuse();
    m_grid.SetCursor(m_grid.Row(), col);
    editMask.clear();
    if (editColour != n_editcolor) {
        m_grid.SetCellEditMark(row, col, 0);
        m_grid.Edit().changed = 0;
    }
    if (m_view) m_view->EnableSpecialChars(true);
    m_s.BeginEdit(m_grid, m_grid.Row(), m_grid.Col());
}

void CellEvents::ChangeEdit() {
    const int row = m_grid.Row(), col = m_grid.Col();
    if (m_s.flag_editing == -1 && col >= 2 && col <= 5) {
        bool changed = true;
        QString text = m_grid.EditText;
        if (col == 2) {
            changed = text.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed() != m_grid.Edit().began;
        } else if (col == 3) {
            QString before = m_grid.Edit().began;
            changed = text.replace(QLatin1Char('_'), QLatin1Char(' ')) != before.replace(QLatin1Char('_'), QLatin1Char(' '));
        }
        m_grid.Edit().changed = changed ? 1 : 0;
        m_grid.SetCellEditMark(row, col, changed ? 1 : 0);
        // The tag cell of a field shows the tag as it is being typed, the
        // key just typed included: whatever ends the edit (a commit, a
        // command, a click, Esc) finds in the cell what the editor shows,
        // and an edit that came back to the field's own tag leaves that tag
        // there (the cell used to run one key behind the editor, and keep
        // the text before the last key when nothing was committed).
        if (col == 2 && m_s.flag_newrow != -1 && row == m_grid.n_editrow)
            m_grid.SetTextMatrix(row, col, m_grid.EditText);
    }
    if (m_grid.n_editcol == 5 && CurrentFieldTag() == QLatin1String("928")) {
        QString stored = m_grid.TextMatrix(row, col);
        if (stored.contains(QChar(10)) || stored.contains(QChar(13))) {
            stored.remove(QChar(10));
            stored.remove(QChar(13));
            m_grid.SetTextMatrix(row, col, stored);
        }
    }
}

void CellEvents::AfterEdit() { editColour = n_editcolor; }

void CellEvents::BeforeRowColChange(int oldRow, int oldCol, int newRow, int /*newCol*/, int& cancel) {
    if (oldRow >= m_grid.Rows() || newRow >= m_grid.Rows() || oldRow < 0 || oldCol < 0 || oldCol >= kGridCols) return;
    if (m_grid.CellEditMark(oldRow, oldCol) != 1) return;
    const int keptChanged = m_grid.Edit().changed;
    // A subfield code is checked aloud: a refused one (a code the field may
    // not hold twice) takes an inserted row away, or keeps the cursor on a
    // stored subfield's code, its own code back in the cell; either way the
    // cataloguer is told why the cell was not left.
    if (Commit(-1, oldCol == 4 ? -1 : 0) != 0) return;
    cancel = -1;
    ReopenRefusedEdit(oldRow, oldCol, keptChanged);
}

void CellEvents::ReopenRefusedEdit(int row, int col, int changed) {
    // Opening the editor starts a new edit (no mark, nothing changed): what
    // the refused edit began from and its mark are put back after it.
    const QString keptText = m_grid.Edit().began;
    Reopen();
    m_grid.n_editcol = col;
    m_grid.n_editrow = row;
    m_grid.Edit().began = keptText;
    m_grid.SetCellEditMark(row, col, 1);
    m_grid.Edit().changed = changed;
}

// ---------------------------------------------------------------------------
// Click, double-click

void CellEvents::Click(bool fromMouse) {
    const int r = m_grid.Row();
    if (r <= 0 || r >= m_grid.Rows()) return;
    const EditorProfile& profile = m_grid.context().profile;
    // An inserted row not filled yet (no tag, no code) is no row to show.
    if (profile.unfilledRowsIgnoreClicks && m_grid.TextMatrix(r, 4).isEmpty() && m_grid.TextMatrix(r, 2).isEmpty() &&
        m_grid.TextMatrix(r, 1) != Label(0))
        return;
    // A click the cell's commit held on the inserted row waiting for its
    // tag: the kind stays that of the node the add command was given, as
    // when the cell opens, whatever is typed into the tag cell.
    if (!WaitingFieldRow(r)) m_grid.DetectRowKind(r);
    m_grid.n_currow = r;
    CurrentRowHolder& h = m_grid.holder;
    if (m_grid.n_rowkind == 3) {
        m_grid.HoldSubfieldRow(r);
        h.Label3 = Label(10);
    } else {
        h.Label3 = Label(9);
        h.maskedbox1 = m_grid.TextMatrix(r, 2);
        // The indicators as the grid shows them ("1_"); whoever reads the
        // holder takes "_" as a blank.  A strip the cataloguer types into
        // shows blanks, as after a click on the tree.
        h.maskedbox2 = profile.overlaidEditors ? IndicatorsTyped(m_grid.TextMatrix(r, 3)) : m_grid.TextMatrix(r, 3);
        const QString caption = GetIndicatorCaption(m_grid.context().marcType, h.maskedbox1);
        m_grid.SetStatusText(caption);
        h.Label1 = caption;
        h.rtx1 = m_grid.TextMatrix(r, 5);
        const bool hasTag = !h.maskedbox1.isEmpty();
        h.maskedbox1Enabled = h.maskedbox2Enabled = h.rtx1Enabled = hasTag;
        h.rtx1BackColor = hasTag ? CurrentRowHolder::kWhite : CurrentRowHolder::kInactiveTitleBar;
    }
    if (m_grid.RowData(r) == 0) return;
    GridNode* node = m_grid.NodeOfRow(r);
    if (!node) return;
    m_grid.node_current = node;
    ShowNode(node);
    if ((m_grid.n_rowkind == 2 || m_grid.n_rowkind == 3) && m_s.flag_gridedit == 0) {
        if (m_view) m_view->FocusStrip(StripBox::Content);
    }
    // A click on the cell the cursor already stands on enters it when the
    // edit was left on another (the strip layout moves the cursor with the
    // tree, entering no cell): the editor laid over the grid opens on the
    // cell clicked, not on the one the edit was left on.
    if (m_s.flag_gridedit != 0 && fromMouse && profile.overlaidEditors && !m_grid.Edit().IsCell(r, m_grid.Col()) &&
        !(m_view && (m_view->TextEditorVisible() || m_view->CodeListVisible())))
        EnterCell();
    if (m_s.flag_gridedit != 0 && fromMouse) Adjust();
}

void CellEvents::DblClick() {
    const GridNode* cur = m_grid.node_current;
    int i = cur ? m_grid.FindNodeRow(cur->Key()) : 0;
    if (i < 2 || i > m_grid.Rows() - 1) return;
    if (!m_grid.TextMatrix(i, 4).isEmpty()) {
        while (i > 1 && !m_grid.TextMatrix(i, 4).isEmpty()) --i;
    }
    if (m_s.flag_spansubfields == 0) return;
    if (i + 1 >= m_grid.Rows() || m_grid.TextMatrix(i + 1, 4).isEmpty()) return;
    const int height = m_grid.RowHeight(i + 1) == 0 ? -1 : 0;
    int end = i + 1;
    while (end < m_grid.Rows() && !m_grid.TextMatrix(end, 4).isEmpty()) ++end;
    // Folding the row the cursor stands on (the double click's first click
    // opened its cell editor): the cursor goes to the field's row first,
    // which ends the cell's edit as leaving a cell does, so no editor stays
    // open on a row nobody sees, taking what is typed next.  A commit that
    // is refused keeps the cell, and its rows stay as they are.
    if (height == 0 && m_grid.Row() > i && m_grid.Row() < end && !m_grid.context().profile.overlaidEditors) {
        MoveTo(i, m_grid.Col());
        if (m_grid.Row() != i) return;
        ClickNodeOfRow(i);
    }
    for (int r = i + 1; r < end; ++r) m_grid.SetRowHeight(r, height);
}

// ---------------------------------------------------------------------------
// Keys while no cell editor is open

void CellEvents::KeyDown(int& keyCode, int shift) {
    const EditorProfile& profile = m_grid.context().profile;
    if (shift == 2 && !ShortcutCommand(keyCode, false).isEmpty()) {
        RunShortcut(keyCode, false);
        // The window's command took the key; the grid itself never sees it.
        if (profile.overlaidEditors) keyCode = 0;
        return;
    }
    if (m_s.flag_gridedit == 0) {
        if (!profile.overlaidEditors) {
            keyCode = 0;
            return;
        }
        // The strip layout: Up and Down walk the rows as the tree does (the
        // grid's own cursor follows).
        if (!m_grid.node_current) return;
        const int r = m_grid.FindNodeRow(m_grid.node_current->Key());
        int target = -1;
        if (keyCode == vk::Up && r - 1 >= 1) target = r - 1;
        else if (keyCode == vk::Down && r + 1 <= m_grid.Rows() - 1) target = r + 1;
        GridNode* node = target > 0 ? m_grid.NodeOfRow(target) : nullptr;
        if (!node) return;
        m_grid.node_lastsub = node;
        ClickNode(node);
        return;
    }
    // Full-screen editing over the grid: the editors have their own keys.
    if (profile.overlaidEditors) return;
    if (shift == 4 && keyCode == 67) {
        if (m_grid.n_rowkind == 2) DblClick();
        keyCode = 0;
    }
    const int row = m_grid.Row(), col = m_grid.Col();
    const int lastRow = m_grid.Rows() - 1;
    int t = row, c = col;
    switch (keyCode) {
    case vk::Tab:
        if (col + 1 < kGridCols) c = col + 1;
        else if (row != lastRow) {
            t = row + 1;
            c = 1;
        }
        break;
    case vk::Left:
        if (col - 1 != 0) c = col - 1;
        break;
    case vk::Up:
        if (row - 1 != 0) t = row - 1;
        break;
    case vk::Right:
        if (col + 1 <= kGridCols - 1) c = col + 1;
        break;
    case vk::Down:
        if (row + 1 <= lastRow) t = row + 1;
        break;
    default: {
        if (col == 4 && !m_grid.TextMatrix(row, 4).isEmpty()) {
            // The key is the grid's: a letter or a digit opens the code list
            // on this cell, and the code chosen in it is the edit (the list
            // begins it on this cell, and a code other than the subfield's
            // marks it).  Any other key -- Ctrl or Shift pressed on its
            // own, Ctrl+V, a sign -- types nothing into the cell: marked
            // typed with no editor open, it would commit whatever text an
            // earlier edit left behind.
            return;
        }
        const int k = keyCode;
        const bool passes = k < 8 || (k >= 10 && k <= 31) || (k >= 33 && k <= 36) || (k >= 41 && k <= 45) ||
                            k == 47 || (k >= 112 && k <= 128);
        if (!passes) keyCode = 0;
        return;
    }
    }
    if (row == 0) return;
    MoveTo(t, c);
    // Leaving the cell may have taken a row away (an inserted row left
    // untyped or refused): the row reached is where the grid now stands.
    t = m_grid.Row();
    if (t < 1 || t >= m_grid.Rows()) return;
    m_grid.DetectRowKind(t);
    if (m_grid.RowData(t) > 0) {
        GridNode* node = m_grid.NodeOfRow(t);
        if (node) {
            m_grid.node_current = node;
            ShowNode(node);
        }
    }
    m_grid.n_currow = t;
    Adjust();
    keyCode = 0;
}
