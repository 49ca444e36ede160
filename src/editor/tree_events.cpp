// The field tree's events: NodeClick makes a node current and fills the
// current-row holder; the right click's popup states; folder images; line
// breaks kept out of field 928.
#include "editor/cell_commit.h"
#include "editor/editor_view.h"
#include "editor/field_edits.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"

namespace {
QString Label(int i) { return AppState().str_label.value(i); }
}  // namespace

void EditorEditing::tvwdb_NodeClick(GridNode* node) {
    RecordGrid& g = G();
    if (!node) return;
    const EditorProfile& profile = g.context().profile;
    try {
        if (node->Tag.startsWith(QLatin1Char('|'))) g.n_rowkind = 3;
        else if (node->Tag.startsWith(QLatin1Char(' '))) g.n_rowkind = 1;
        else g.n_rowkind = 2;
        CurrentRowHolder& h = g.holder;
        h.Label3 = Label(g.n_rowkind == 3 ? 10 : 9);
        if (m_view) m_view->EnableAddField(g.n_rowkind != 3);
        g.node_current = node;
        g.n_currow = g.FindNodeRow(node->Key());
        if (g.n_currow > 0 && g.n_currow < g.Rows()) {
            if (g.RowHeight(g.n_currow) == 0) g.SetRowHeight(g.n_currow, -1);
            const bool arrives = g.Row() != g.n_currow;
            // An edit a command's commit refused (its refusal said) and
            // which the command then left, taking the cursor to another
            // row, is held open by nothing: its cell shows the record
            // again, as when a click elsewhere leaves a refused edit.
            if (arrives && !profile.overlaidEditors) S().ShowRefusedEditAsRecorded(g, g.n_editrow, g.n_editcol);
            g.SetCursor(g.n_currow, g.Col());
            // The cursor arrives in a cell of another row, as when the grid
            // moves it: an edit opened there next starts from what that
            // cell shows, not from the cell the cursor came from.  (Editors
            // over the grid decide their edit cell themselves.)
            if (arrives && !profile.overlaidEditors) S().EnterCell(g);
        }
        // With editors over the grid the grid's EnterCell decides the edit
        // cell (an unfinished edit keeps its own).
        if (!profile.overlaidEditors) g.n_editrow = g.n_currow;
        const bool toTop = node->Tag == QLatin1String("920") || (profile.treeClickRowToTop && S().flag_gridedit != -1);
        if (toTop && m_view) m_view->ScrollRowToTop(g.n_currow);
        if (m_view) m_view->SelectTreeNode(node);
        const int row = g.n_currow;
        if (node->Tag.size() <= 1) {
            h.Label1 = node->text;
            h.maskedbox1.clear();
            h.maskedbox2.clear();
            h.rtx1.clear();
            h.maskedbox1Enabled = h.maskedbox2Enabled = h.rtx1Enabled = false;
            h.rtx1BackColor = CurrentRowHolder::kInactiveBorder;
        } else if (g.n_rowkind == 2) {
            h.maskedbox1 = g.TextMatrix(row, 2);
            h.maskedbox2 = IndicatorsTyped(g.TextMatrix(row, 3));
            h.rtx1 = g.TextMatrix(row, 5);
            const QString caption = GetIndicatorCaption(S().Ms_marcstring, node->Tag);
            g.SetStatusText(caption);
            h.Label1 = caption;
            h.maskedbox1Enabled = h.rtx1Enabled = true;
            h.rtx1BackColor = CurrentRowHolder::kWhite;
            // The control fields 001-009 of a MARC 21 record carry no
            // indicators.
            h.maskedbox2Enabled = TagTakesIndicators(g.context().marcType, node->text);
        } else if (g.n_rowkind == 3) {
            h.Label1 = node->parent ? g.TextMatrix(g.FindNodeRow(node->parent->Key()), 1) : QString();
            g.HoldSubfieldRow(row);
        }
        Rtx1Changed();
        // In the strip the content of a field or subfield is typed next.
        if ((g.n_rowkind == 2 || g.n_rowkind == 3) && S().flag_gridedit == 0 && m_view)
            m_view->FocusStrip(StripBox::Content);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
    }
}

TreePopupState EditorEditing::tvwdb_MouseUp(int button) {
    TreePopupState p;
    if (button != 2) return p;
    RecordGrid& g = G();
    switch (g.n_rowkind) {
    case 2:
        p.addzdEnabled = true;
        p.addsubzdSet = true;
        p.addsubzdEnabled = !(g.node_current && GetRuleValue(m_s.Ms_marcstring, g.node_current->Tag,
                                                             QStringLiteral("nosubfieldflag")) == QLatin1String("True"));
        p.editVisible = true;
        p.show = true;
        break;
    case 3:
        p.editVisible = true;
        p.addzdEnabled = false;
        p.show = true;
        break;
    case 1:
        p.editVisible = false;
        p.addzdEnabled = true;
        p.show = true;
        break;
    default: break;
    }
    return p;
}

void EditorEditing::tvwdb_Collapse(GridNode* node) {
    if (!node || node->image == QLatin1String("add") || node->image == QLatin1String("update")) return;
    G().SetNodeImage(node, QStringLiteral("closed"));
}

void EditorEditing::tvwdb_Expand(GridNode* node) {
    if (!node || node->image == QLatin1String("add") || node->image == QLatin1String("update")) return;
    G().SetNodeImage(node, QStringLiteral("open"));
}

void EditorEditing::Rtx1Changed() {
    RecordGrid& g = G();
    const GridNode* node = g.node_current;
    if (!node || node->Kind() == 1) return;
    const GridNode* fieldNode = node->Kind() == 3 ? node->parent : node;
    if (!fieldNode || fieldNode->Tag != QLatin1String("928")) return;
    QString text = g.holder.rtx1;
    text.remove(QChar(10));
    text.remove(QChar(13));
    if (text != g.holder.rtx1) g.holder.rtx1 = text;
}
