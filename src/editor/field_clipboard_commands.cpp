// Copy, cut and delete of fields and subfields through the shared field
// clipboard.  Paste is in field_paste.cpp.
#include "editor/cell_commit.h"
#include "editor/editor_view.h"

#include "aids/controlled_subfields.h"
#include "editor/cell_commit_support.h"
#include "editor/editor_profile.h"
#include "editor/field_clipboard.h"
#include "editor/subfield_text.h"
#include "records/record_model.h"
#include "platform/error_reporter.h"
#include "platform/like_pattern.h"
#include "platform/message_tables.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/leader_field.h"

namespace {
const QString kLinkedNoCut = QStringLiteral("该字段已做连接，不可剪切！");

// The cell-editing state kept across a removal of rows: the text and back
// colour of the edited column on the row that takes the removed rows' place.
struct EditHandOver {
    bool kept = false;
    QString text;
    std::optional<quint32> colour;

    void First(const RecordGrid& g, int row, std::initializer_list<int> cols) {
        kept = false;
        if (row >= g.Rows() || std::find(cols.begin(), cols.end(), g.n_editcol) == cols.end()) return;
        colour = g.CellBackColor(row, g.n_editcol);
        const QString t = g.TextMatrix(row, g.n_editcol);
        if (g.n_editcol == 4) text = t.startsWith(QLatin1Char('|')) ? t.mid(1) : QString();
        else text = t;
        kept = true;
    }
    // `row`: where the kept row stands after the removal; the text goes back
    // only when that row is the edit row, so no other row takes it.
    bool Second(RecordGrid& g, std::initializer_list<int> cols, int row) {
        if (!kept || std::find(cols.begin(), cols.end(), g.n_editcol) == cols.end()) return false;
        if (g.n_editrow <= 0 || g.n_editrow >= g.Rows() || g.n_editrow != row) return false;
        // A cell that shows the record shows it still.
        if (!g.ShowsRecord(g.n_editrow, g.n_editcol)) g.SetTextMatrix(g.n_editrow, g.n_editcol, text);
        g.SetCellBackColor(g.n_editrow, g.n_editcol, colour);
        return true;
    }
};

GridNode* NextSibling(const GridNode* node) {
    if (!node || !node->parent) return nullptr;
    const int i = node->IndexInParent();
    const auto& sibs = node->parent->children;
    return i >= 0 && static_cast<size_t>(i + 1) < sibs.size() ? sibs[static_cast<size_t>(i + 1)] : nullptr;
}
}  // namespace

bool EditorEditing::IsLinkedHeading(const QString& tag, const QString& content) const {
    const QString marker = LinkMarker(m_s.Ms_marcstring);
    return !marker.isEmpty() && content.contains(marker) &&
           !GetRuleValue(m_s.Ms_marcstring, tag, QStringLiteral("guifan_attr")).isEmpty();
}

bool EditorEditing::IsProtected410Link(GridNode* sub) const {
    const RecordGrid& g = m_grid;
    if (m_s.Ms_marcstring != QLatin1String("cnmarc") || !sub || !sub->parent) return false;
    if (sub->Tag != QLatin1String("|1") || sub->parent->Tag != QLatin1String("410")) return false;
    const int fieldRow = g.FindNodeRow(sub->parent->Key());
    return g.TextMatrix(fieldRow, 5).contains(QLatin1String("|3VSK  ")) &&
           Like(g.TextMatrix(g.FindNodeRow(sub->Key()), 5), QStringLiteral("200??|a*"));
}

// The value "repeat" of the current item's rule section; empty for the root.
QString EditorEditing::RuleSectionRepeat(GridNode* node) const {
    if (!node) return {};
    const QString& marc = m_s.Ms_marcstring;
    QString section;
    if (node->Kind() == 2) section = RuleSection(marc, node->Tag);
    else if (node->Kind() == 3 && node->parent) section = RuleSection(marc, node->parent->Tag) + QLatin1Char('\\') + node->Tag;
    else return {};
    return GetSetting(AppState().str_appname, section, QStringLiteral("repeat"));
}

void EditorEditing::FillClipboardSingle() {
    RecordGrid& g = G();
    SharedFieldClipboard& clip = clipboard();
    // The current field or subfield as the record holds it, its texts in
    // the form its row shows them: an edit under way or refused, and the
    // strip's boxes, are no part of the copy.
    GridNode* cur = g.node_current;
    const field* f = g.LiveField(cur);
    const subfield* s = cur && cur->Kind() == 3 ? g.LiveSubfield(cur) : nullptr;
    if (!f || (cur->Kind() == 3 && !s)) return;
    // Where the authority window's strip edits the current field, the copy
    // takes what its boxes show: the record's texts, or what the
    // cataloguer typed into a box.
    if (g.context().profile.overlaidEditors && S().flag_gridedit == 0) {
        const CurrentRowHolder& h = g.holder;
        if (s) {
            clip.str_clipind.clear();
            clip.str_clipcode = h.maskedbox2;
        } else {
            clip.str_clipind = h.maskedbox2;
            clip.str_clipcode.clear();
        }
        clip.SetClipTag(h.maskedbox1);
        // The box's text in the edit form: what each character it kept from
        // the record stands for, what was typed as it looks.  A content box
        // holding what its commit refuses (control characters the record
        // did not hold there, a leader longer than the positions the record
        // keeps) gives the copy the record's text: a paste would otherwise
        // store what typing it could not.
        const ShownText recorded = g.ShownRecordText(*cur, 5);
        const QString typed = g.StripEditForm(cur);
        const bool refused =
            AddsRecordControls(typed, recorded.stands) ||
            (!s && f->id == QLatin1String("000") &&
             h.rtx1.size() > KeptLeaderLength(RuleTreeKindOf(g.context().marcType).recordType));
        clip.str_clipcontent = refused ? recorded.stands : typed;
        const int row = g.FindNodeRowOf(cur);
        clip.str_clipcaption = row > 0 ? g.TextMatrix(row, 1) : QString();
        clip.col_clipboard.clear();
        return;
    }
    if (s) {
        clip.str_clipind.clear();
        clip.str_clipcode = s->subid;
    } else {
        const QString shown = g.RecordCellText(*cur, 3);
        clip.str_clipind = g.context().profile.overlaidEditors ? IndicatorsTyped(shown) : shown;
        clip.str_clipcode.clear();
    }
    clip.SetClipTag(f->id);
    QString content = g.ShownRecordText(*cur, 5).stands;
    // Field 928 keeps its line breaks out of the copy, as out of the boxes.
    if (f->id == QLatin1String("928")) {
        content.remove(QChar(10));
        content.remove(QChar(13));
    }
    clip.str_clipcontent = content;
    const int row = g.FindNodeRowOf(cur);
    clip.str_clipcaption = row > 0 ? g.TextMatrix(row, 1) : QString();
    clip.col_clipboard.clear();
}

void EditorEditing::pop_copy_Click() {
    RecordGrid& g = G();
    try {
        // A row laid over the grid's cells that waits for its tag or code,
        // nothing typed into it, is the row the copy is for: it holds
        // nothing to copy, and it keeps waiting.  (Ending the edit first
        // would take it away and copy the field the add was given.)
        const CellEditState& st = S();
        if (g.context().profile.overlaidEditors && st.flag_newrow == -1 && WaitingRowIsShown() &&
            (st.flag_newrowgrid == 0 || st.txt1Tag != QLatin1String("1")))
            return;
        // The copy is of the row chosen, also where committing the typing
        // left another current; a refused edit left open copies what the
        // record holds.
        if (!FinishEditOnChosenRow(true)) return;
        GridNode* cur = g.node_current;
        if (!cur || cur->number <= 0) return;
        FollowCurrentNode();
        if (RuleSectionRepeat(cur).isEmpty()) {
            MsgBox(Message(3));
            return;
        }
        SharedFieldClipboard& clip = clipboard();
        if (!cur->children.empty()) {
            g.node_curfield = g.NodeOfRow(g.n_currow);
            const int count = static_cast<int>(cur->children.size());
            const int first = g.n_currow;
            CopyRowsToClipboard(g, count, first);
            clip.SetClipTag(QString());
            clip.str_clipcode.clear();
        } else if (g.LiveField(cur)) {
            FillClipboardSingle();
        }
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
    }
}

void EditorEditing::pop_cut_Click() {
    RecordGrid& g = G();
    try {
        // A row that waits for its tag or code is what the cut takes, as
        // the delete does: the field chosen before stays.
        if (DropWaitingRow()) return;
        // The cut takes the field as the record holds it: an edit the
        // commit refuses gives its cell the text from before the edit back.
        // An editor laid over the grid that is still shown once left (its
        // commit refused, or its edit given up and its cell shown again)
        // keeps its row: the cut takes nothing, as a paste pastes nothing.
        // Typing in the rows the cut takes is stored, so that the clipboard
        // holds it, but nothing is derived from it: no field or pinyin is
        // left holding text that the record then no longer holds.
        {
            GridNode* chosen = g.node_current;
            const bool takesTheEdit = EditUnderWayInRowsOf(chosen) && !CutRefusedFor(chosen) && MayEdit(false);
            const bool derives = m_commitDerives;
            m_commitDerives = derives && !takesTheEdit;
            const bool finished = FinishEditOnChosenRow();
            m_commitDerives = derives;
            if (!finished) return;
        }
        GridNode* cur = g.node_current;
        if (IsLeaderNode(cur)) return;
        if (!cur || cur->Kind() < 2) return;  // the root is no field to cut
        if (!MayEdit()) return;
        if (RuleSectionRepeat(cur).isEmpty()) {
            MsgBox(Message(3));
            Focus();
            return;
        }
        SharedFieldClipboard& clip = clipboard();
        if (!cur->children.empty()) {
            g.node_curfield = g.NodeOfRow(g.n_currow);
            if (IsLinkedHeading(cur->Tag, g.TextMatrix(g.n_currow, 5))) {
                MsgBox(kLinkedNoCut);
                return;
            }
            const int count = static_cast<int>(cur->children.size());
            const int first = g.n_currow;
            CopyRowsToClipboard(g, count, first);
            clip.SetClipTag(QString());
            clip.str_clipcode.clear();
            pop_delete_Click();
            return;
        }
        FillClipboardSingle();
        FollowCurrentNode();
        GridNode* next = NextSibling(g.NodeOfRow(g.n_currow));
        g.node_curfield = cur->parent;
        if (cur->Kind() == 2) {
            if (IsLinkedHeading(cur->Tag, g.TextMatrix(g.n_currow, 5))) {
                MsgBox(kLinkedNoCut);
                return;
            }
            Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0);
            RemoveOneRow(next, g.Root());
        } else {
            GridNode* fieldNode = cur->parent;
            const int fieldRow = g.FindNodeRow(fieldNode->Key());
            if (IsLinkedHeading(fieldNode->Tag, g.TextMatrix(fieldRow, 5)) && cur->Tag.size() >= 2 &&
                GetControlledSubfields(m_s.Ms_marcstring, fieldNode->Tag).contains(cur->Tag.at(1))) {
                MsgBox(kLinkedNoCut);
                return;
            }
            if (IsProtected410Link(cur)) {
                MsgBox(QStringLiteral("该子字段是连接子字段，不可剪切！"));
                return;
            }
            Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 3, fieldRow, nullptr, 0);
            RemoveOneRow(next, fieldNode);
        }
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
    }
}

// The record loses the current node's field or subfield; the grid loses
// that node's row.  The current row is made the current node's row first:
// after some moves the two part (the cursor on a field's row while its
// subfield is the current node), and removing the row of one node while
// the record loses another would leave grid and record apart and a freed
// node to click.  The row kind is the node's too: leaving full-screen
// editing clears it while the node stays current, and the record edits
// change nothing without one.
void EditorEditing::FollowCurrentNode() {
    RecordGrid& g = G();
    if (!g.node_current) return;
    g.n_rowkind = g.node_current->Kind();
    if (g.NodeOfRow(g.n_currow) == g.node_current) return;
    if (const int row = g.FindNodeRow(g.node_current->Key()); row > 0) g.n_currow = row;
}

void EditorEditing::RemoveOneRow(GridNode* next, GridNode* fallback) {
    RecordGrid& g = G();
    const int row = g.n_currow;
    if (GridNode* gone = g.NodeOfRow(row)) g.RemoveNode(gone);
    EditHandOver h;
    h.First(g, row + 1, {4, 5});
    g.RemoveItem(row);
    if (!next) next = fallback;
    ClickNode(next);
    if (g.node_current) g.n_editrow = g.FindNodeRow(g.node_current->Key());
    h.Second(g, {4, 5}, row);
}

// The row an add command inserted that still waits for its tag or code
// goes, and nothing else: the current node is shown again.  The neighbour's
// tag cell keeps the text and colour it had while the row waited.  In the
// strip layout nothing stands in the grid: the strip waits and is refilled.
bool EditorEditing::DropWaitingRow() {
    RecordGrid& g = G();
    FieldEditState& st = S();
    if (st.flag_newrow != -1) return false;
    const int newRow = m_s.n_newrow;
    const bool shown = WaitingRowIsShown() && newRow > 0 && newRow < g.Rows() && g.RowData(newRow) == 0;
    int neighbour = g.n_editrow + 1;
    if (shown && g.Rows() == newRow + 1 && newRow == g.n_editrow) {
        --g.n_editrow;
        neighbour = g.n_editrow;
    }
    const QString keptText = neighbour < g.Rows() ? g.TextMatrix(neighbour, 2) : QString();
    const std::optional<quint32> keptColour = neighbour < g.Rows() ? g.CellBackColor(neighbour, 2) : std::nullopt;
    g.CloseEditor();
    if (m_view && g.context().profile.overlaidEditors) {
        m_view->HideTextEditor();
        m_view->HideCodeList();
    }
    if (shown) g.RemoveItem(newRow);
    st.flag_newrowgrid = 0;
    st.flag_newrow = 0;
    m_s.flag_editing = 0;
    ClickNode(g.node_current);
    if (!shown) return true;
    // Only that cell: after the removal it is the edit row only when the
    // current node is that row's.
    const int neighbourNow = neighbour > newRow ? neighbour - 1 : neighbour;
    if (g.n_editrow > 0 && g.n_editrow < g.Rows() && g.n_editrow == neighbourNow) {
        if (!g.ShowsRecord(g.n_editrow, 2)) g.SetTextMatrix(g.n_editrow, 2, keptText);
        g.SetCellBackColor(g.Row(), g.Col(), keptColour);
    }
    return true;
}

bool EditorEditing::MayEdit(bool tell) {
    return !G().context().profile.commandsCheckEditRights || CheckEditRight(RuleState(), tell);
}

bool EditorEditing::OverlaidEditorStays() const {
    return m_grid.context().profile.overlaidEditors && m_view && m_view->TextEditorVisible();
}

bool EditorEditing::FinishEditOnChosenRow(bool editorMayStay) {
    RecordGrid& g = G();
    // The row the cataloguer chose: the commit of the edit under way may
    // leave another node current (a row an earlier add gave up, a field the
    // commit's follow-ups rewrote: an ISBN's 102 and 210), and the command
    // is never for that one.
    const QString chosen = g.node_current ? g.node_current->Key() : QString();
    FinishCellEdit();
    if (OverlaidEditorStays()) return editorMayStay;
    if (chosen.isEmpty() || (g.node_current && g.node_current->Key() == chosen)) return true;
    GridNode* again = g.NodeByKey(chosen);
    if (!again || g.FindNodeRow(again->Key()) < 1) return false;
    ClickNode(again);
    return g.node_current == again;
}

bool EditorEditing::DeleteRefusedFor(GridNode* cur) const {
    // Only a field or a subfield is deleted: the tree's root holds the
    // whole record, the leader is no field.
    if (IsLeaderNode(cur) || !cur || cur->Kind() < 2) return true;
    if (cur->Kind() == 2 || !cur->parent) return false;
    RecordGrid& g = m_grid;
    GridNode* fieldNode = cur->parent;
    const int fieldRow = g.FindNodeRow(fieldNode->Key());
    if (fieldRow < 1) return false;
    if (IsLinkedHeading(fieldNode->Tag, g.TextMatrix(fieldRow, 5)) && cur->Tag.size() >= 2 &&
        GetControlledSubfields(m_s.Ms_marcstring, fieldNode->Tag).contains(cur->Tag.at(1)))
        return true;
    return IsProtected410Link(cur);
}

bool EditorEditing::EditUnderWayInRowsOf(GridNode* cur) const {
    const RecordGrid& g = m_grid;
    // Editors laid over the grid are left by their window; its commits
    // derive nothing.
    if (g.context().profile.overlaidEditors) return false;
    const int row = g.n_editrow, col = g.n_editcol;
    if (!cur || row < 1 || row >= g.Rows() || !RecordGrid::IsRecordColumn(col)) return false;
    if (!g.EditorOpen() && !g.HoldsOwnText(row, col) && m_s.flag_editing == 0) return false;
    const GridNode* editNode = g.NodeOfRow(row);
    return editNode && (editNode == cur || editNode->parent == cur);
}

bool EditorEditing::CutRefusedFor(GridNode* cur) const {
    if (DeleteRefusedFor(cur) || RuleSectionRepeat(cur).isEmpty()) return true;
    if (cur->Kind() != 2) return false;
    const int row = m_grid.FindNodeRow(cur->Key());
    return row > 0 && IsLinkedHeading(cur->Tag, m_grid.TextMatrix(row, 5));
}

bool EditorEditing::GiveUpEditInDeletedRows() {
    RecordGrid& g = G();
    GridNode* cur = g.node_current;
    const int row = g.n_editrow, col = g.n_editcol;
    if (!EditUnderWayInRowsOf(cur)) return false;
    // A field the cataloguer may not edit is refused, with its message, by
    // the delete itself after the usual finish of the edit.
    if (DeleteRefusedFor(cur) || !MayEdit(false)) return false;
    g.CloseEditor();
    if (g.HoldsOwnText(row, col)) g.DropOwnText(row, col);
    g.Edit().changed = 0;
    m_s.flag_editing = 0;
    if (m_view) m_view->LeaveCell();
    return true;
}

void EditorEditing::pop_delete_Click() {
    RecordGrid& g = G();
    const bool toHolder = g.context().profile.deletionSelectsHolder;
    try {
        if (DropWaitingRow()) return;
        // Typing in the rows the delete takes away goes with them: it is not
        // stored first, so no field is derived from text the record then
        // no longer holds, and no refusal of it stops the delete.
        if (!GiveUpEditInDeletedRows() && !FinishEditOnChosenRow()) return;
        GridNode* cur = g.node_current;
        if (!cur || IsLeaderNode(cur) || cur->Kind() < 2) return;
        if (!MayEdit()) return;
        FollowCurrentNode();
        if (!cur->children.empty()) {
            const int count = static_cast<int>(cur->children.size());
            GridNode* fieldNode = g.NodeOfRow(g.n_currow);
            GridNode* next = toHolder ? nullptr : NextSibling(fieldNode);
            Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0);
            const int row = g.n_currow;
            EditHandOver h;
            h.First(g, row + count + 1, {2, 3, 5});
            g.CloseEditor();
            for (int i = 0; i <= count && row < g.Rows(); ++i) g.RemoveItem(row);
            if (fieldNode) g.RemoveNode(fieldNode);
            if (!next) next = g.Root();
            ClickNode(next);
            if (g.node_current) g.n_editrow = g.FindNodeRow(g.node_current->Key());
            if (h.Second(g, {2, 3, 5}, row)) {
                g.Edit().changed = 0;
                g.SetCellEditMark(g.n_editrow, g.n_editcol, 0);
                m_grid.Edit().began = h.text;
                if (m_s.flag_editing == 0) m_s.flag_editing = -1;
                g.SizeEditRow();
            }
            return;
        }
        GridNode* next = NextSibling(g.NodeOfRow(g.n_currow));
        g.node_curfield = cur->parent;
        g.CloseEditor();
        if (cur->Kind() == 2) {
            Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0);
            RemoveOneRow(next, g.Root());
            return;
        }
        GridNode* fieldNode = cur->parent;
        const int fieldRow = g.FindNodeRow(fieldNode->Key());
        if (DeleteRefusedFor(cur)) return;
        Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 3, fieldRow, nullptr, 0);
        // A subfield falls back to the next field, or to its own field when
        // nothing follows its row (or always, selecting upwards).
        GridNode* fallback = !toHolder && g.n_currow + 1 < g.Rows() ? NextSibling(fieldNode) : fieldNode;
        if (!fallback) fallback = fieldNode;
        RemoveOneRow(next, fallback);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
    }
}
