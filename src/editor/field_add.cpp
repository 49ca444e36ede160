// Adding fields and subfields: the add commands insert a waiting empty row;
// AddNewField and AddNewSubfield commit the typed tag or code into grid,
// tree and record.
#include "editor/cell_commit.h"
#include "editor/editor_view.h"

#include "editor/cell_commit_support.h"
#include "editor/subfield_text.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

namespace {
const QString kAdd = QStringLiteral("add");
const QString kUpdate = QStringLiteral("update");
}  // namespace

// An empty row with no node at `row`, marked "add", its cell in column col
// current: the waiting inserted row.
int EditorEditing::InsertWaitingRow(int row, int col) {
    RecordGrid& g = G();
    g.CloseEditor();
    row = g.AddItem(GridRowKind::Waiting, QString(), row);
    g.SetRowStatus(row, 2, kAdd);
    g.SetRowData(row, 0);
    m_s.n_newrow = row;
    g.SetCursor(row, col);
    g.n_editrow = row;
    g.n_editcol = col;
    return row;
}

// The add commands commit the open cell first; a refused commit keeps it
// open (its refusal shown) and the command adds nothing.  Editors laid over
// the grid are left by the window: one still shown was refused.
bool EditorEditing::OpenCellRefused() {
    RecordGrid& g = G();
    if (g.context().profile.overlaidEditors) {
        if (!m_view) return false;
        m_view->FinishCellEdit();
        return m_view->TextEditorVisible();
    }
    int show = -1;
    const int row = g.n_editrow, col = g.n_editcol;
    const bool pending = row >= 0 && row < g.Rows() && g.CellEditMark(row, col) == 1;
    const int changed = g.Edit().changed;
    if (CommitCellEdit(0, show) != 0 || !pending) return false;
    // The refused cell stays open for its correction, as after Enter: the
    // refusal's message box took the focus, which closed the cell's editor.
    if (m_view && row == g.Row() && col == g.Col()) {
        const QString began = g.Edit().began;
        m_view->ReopenCellEditor();
        g.n_editrow = row;
        g.n_editcol = col;
        g.Edit().began = began;
        g.SetCellEditMark(row, col, 1);
        g.Edit().changed = changed;
    }
    return true;
}

// The waiting row is sized and its editor opened where the window has one
// laid over the grid.
void EditorEditing::ShowWaitingRow() {
    if (m_view) m_view->AdjustCurrentRowHeight();
    else G().SizeEditRow();
}

void EditorEditing::WaitInStrip(bool field) {
    CurrentRowHolder& c = G().holder;
    if (field) {
        c.Label1.clear();
        c.maskedbox1.clear();
        c.maskedbox1Enabled = c.maskedbox2Enabled = true;
    }
    S().flag_newrowgrid = field ? -1 : 0;
    c.maskedbox2.clear();
    c.rtx1.clear();
    S().flag_newrow = -1;
    c.rtx1Enabled = true;
    c.rtx1BackColor = CurrentRowHolder::kWhite;
    c.Label3 = AppState().str_label.value(field ? 9 : 10);
    if (m_view) m_view->FocusStrip(field ? StripBox::Tag : StripBox::Indicators);
}

void EditorEditing::pop_addzd_Click() {
    RecordGrid& g = G();
    try {
        if (OpenCellRefused()) return;
        // A row an earlier add left waiting (its editor gave it up) goes.
        if (WaitingRowIsShown()) DropWaitingRow();
        int row = 0;
        if (g.n_rowkind == 2) {
            if (!g.node_current || !g.node_current->parent) return;
            row = g.FindNodeRow(g.node_current->Key());
        } else if (g.n_rowkind == 1) {
            row = g.Rows();
            if (!g.node_current) {
                if (g.Row() != 1) return;
                g.n_currow = 1;
                g.holder.maskedbox1.clear();
                g.holder.maskedbox2.clear();
                g.holder.rtx1.clear();
                g.SetStatusText(QString());
                GridNode* root = g.NodeByKey(QStringLiteral("u") + QString::number(g.RowData(1)));
                if (!root) root = g.Root();
                g.node_current = root;
                if (m_view) m_view->SelectTreeNode(root);
            }
        } else {
            MsgBox(Message(45));
            Focus();
            return;
        }
        if (!WaitingRowIsShown()) return WaitInStrip(true);
        if (S().flag_newrow == -1) return;
        if (!g.EditText.isEmpty()) g.EditText.clear();
        const int c = g.n_editcol;
        if (c == 2 || c == 3 || c == 5) PutBackEditedCellColour();
        row = InsertWaitingRow(row, 2);
        S().flag_newrow = -1;
        S().flag_newrowgrid = -1;
        ShowWaitingRow();
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
        Focus();
    }
}

void EditorEditing::pop_addsubzd_Click() {
    RecordGrid& g = G();
    try {
        const int col0 = g.n_editcol;
        if (OpenCellRefused()) return;
        // A row an earlier add left waiting (its editor gave it up) goes.
        if (WaitingRowIsShown()) DropWaitingRow();
        if (!MayEdit()) {
            Focus();
            return;
        }
        // The field is the current node's (or its parent's): the edited
        // cell may still name a row the commit above took away.
        GridNode* cur = g.node_current;
        int tagRow = 0;
        int row = 0;
        if (g.n_rowkind == 2 && cur && cur->Kind() == 2) {
            tagRow = g.FindNodeRow(cur->Key());
            row = tagRow + static_cast<int>(cur->children.size()) + 1;
        } else if (g.n_rowkind == 3 && cur && cur->Kind() == 3) {
            tagRow = g.FindNodeRow(cur->parent->Key());
            row = g.FindNodeRow(cur->Key());
        }
        if (tagRow <= 1 || row <= tagRow || row > g.Rows()) return;
        const QString tag = g.TextMatrix(tagRow, 2);
        const QString& marc = m_s.Ms_marcstring;
        if (GetRuleValue(marc, tag, QStringLiteral("nosubfieldflag")).compare(QLatin1String("True"),
                                                                               Qt::CaseInsensitive) == 0) {
            MsgBox(Message(49));
            Focus();
            return;
        }
        if (!WaitingRowIsShown()) {
            // The strip offers the codes of the tag in its code list.
            if (g.holder.maskedbox2.isEmpty() && g.n_rowkind == 2) {
                MsgBox(Message(42));
                return;
            }
            if (GetAllSettings(AppState().str_appname, RuleSection(marc, g.holder.maskedbox1) + QStringLiteral("\\member"))
                    .isEmpty()) {
                MsgBox(QStringLiteral("找不到子字段设置"));
                return;
            }
            return WaitInStrip(false);
        }
        RecordRuleGrid ruleGrid(g);
        const QString shown = g.TextMatrix(tagRow, 3);
        const QString ind = g.context().profile.indicatorsAsTyped ? IndicatorsTyped(shown) : IndicatorsForRecord(shown);
        if (!CheckIndicatorRule(RuleState(), &ruleGrid, QStringLiteral("indicator"), tag, ind, QString(), true)) {
            Focus();
            return;
        }
        if (S().flag_newrow == -1) return;
        // The row that waits is a subfield row: an earlier add of a field
        // the authority window's strip gave up may have left the field-row
        // flag set, and read so, the code chosen would be given a row of
        // its own while this one stayed, empty, under the editor.
        S().flag_newrow = -1;
        S().flag_newrowgrid = 0;
        if (g.n_editcol == 4 || g.n_editcol == 5) PutBackEditedCellColour();
        row = InsertWaitingRow(row, 4);
        // The subfield whose code cell was open shows its code again.
        if (g.n_rowkind == 3 && col0 == 4 && row + 1 < g.Rows() && g.ShowsRecord(row + 1, 4)) g.DropOwnText(row + 1, 4);
        ShowWaitingRow();
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), e.description());
    }
}

void EditorEditing::PutBackEditedCellColour() {
    RecordGrid& g = G();
    // Editors over the grid (the authority window's boxes) never repaint the
    // cell under them: there is nothing to put back, and the saved colour is
    // not the cell's.
    if (g.context().profile.overlaidEditors) return;
    if (g.Row() > 0 && g.Row() < g.Rows()) g.SetCellBackColor(g.Row(), g.Col(), g.n_savedcolor);
}

bool EditorEditing::WaitingRowIsShown() const {
    // Editors over the grid insert a waiting row only in full-screen
    // editing; the strip's add commands wait in its boxes.
    return !m_grid.context().profile.overlaidEditors || m_s.flag_gridedit == -1;
}

bool EditorEditing::AddNewField(int fromCell, int& showMessages) {
    RecordGrid& g = G();
    CellEditState& st = S();
    const QString& marc = st.Ms_marcstring;
    const EditorProfile& profile = g.context().profile;
    try {
        // The typed tag: the strip's tag box, or the cell (or the editor
        // over it).
        const QString tag = profile.overlaidEditors && st.flag_gridedit == 0 ? g.holder.maskedbox1
                                                                             : g.GetEditCellText(2, fromCell != 0);
        const int newRow = st.n_newrow;
        if (!profile.overlaidEditors) {
            // Nothing typed in the cell: a waiting row goes.
            const int mark = newRow > 0 && newRow < g.Rows() ? g.CellEditMark(newRow, 2) : 0;
            if (mark == 0 && g.Edit().changed == 0) {
                st.flag_newrow = 0;
                if (st.flag_newrowgrid == -1) {
                    bool moved = false;
                    if (newRow + 1 < g.Rows() && newRow == g.n_editrow && g.n_editcol == 2) {
                        g.SetCursor(g.Row(), 1);
                        moved = true;
                    }
                    st.flag_newrowgrid = 0;
                    g.RemoveWaitingRow(newRow);
                    if (moved && newRow < g.Rows()) g.SetCursor(g.Row(), 2);
                }
                return true;
            }
        }
        const bool usable = (g.n_rowkind == 1 && g.node_current) ||
                            (g.n_rowkind == 2 && g.node_current && g.node_current->parent);
        if (!usable) {
            if (g.n_rowkind == 1 || g.n_rowkind == 2) {
                if (st.flag_newrow == -1 && st.flag_newrowgrid == -1 && WaitingRowIsShown()) {
                    st.flag_newrowgrid = 0;
                    g.RemoveWaitingRow(newRow);
                }
                st.flag_newrow = 0;
            }
            return true;
        }
        RuleWindowState rules = RuleState();
        // A tag typed over the grid or in the strip stands in no cell: no
        // row is left out of the repeat test but the changed field's own.
        if (profile.overlaidEditors) rules.n_editrow = -1;
        if (profile.overlaidEditors && st.flag_newrow != -1) {
            // The tag of an existing field: retyping the tag it has changes
            // nothing, silently.
            if (g.n_rowkind != 2) return true;
            const int r = g.FindNodeRow(g.node_current->Key());
            if (r <= 0 || g.TextMatrix(r, 2) == tag) return true;
            // The leader's tag is no tag to change: under another tag the
            // leader would be written as a data field and the record read
            // back with a leader of the writer's making, one field more.
            // The strip's tag box shows the leader's tag again.
            if (IsLeaderNode(g.node_current)) {
                if (st.flag_gridedit == 0) g.holder.maskedbox1 = g.node_current->Tag;
                return true;
            }
            rules.n_editrow = r;
        }
        RecordRuleGrid ruleGrid(g);
        if (!CheckRepeatRule(rules, ruleGrid, tag, QString(), QString(), showMessages != 0)) return false;
        st.col_rules = readcollection(rules, tag, QString());
        const RuleCollection& ruleValues = st.col_rules;
        const bool russian = st.n_language == 3;

        if (st.flag_newrow == -1) {
            // A new field.
            const bool control = GetRuleValue(marc, tag, QStringLiteral("nosubfieldflag")) == QLatin1String("True");
            st.str_pendingind = control ? QString() : QStringLiteral("__");
            st.str_pendingcontent.clear();
            if (st.flag_newrowgrid == -1 && WaitingRowIsShown()) {
                st.flag_newrowgrid = 0;
                g.RemoveWaitingRow(newRow);
            }
            st.flag_newrow = 0;
            g.CloseEditor();
            const bool rootCurrent = g.n_rowkind == 1;
            GridNode* parent = g.Root();
            int row = g.Rows();
            int index = -1;
            if (!rootCurrent) {
                row = g.FindNodeRow(g.node_current->Key());
                parent = g.node_current->parent;
                index = g.node_current->IndexInParent();
            }
            const int n = g.NextNodeNumber();
            const QString caption = ruleValues.Item(russian ? QStringLiteral("cncaption") : QStringLiteral("caption"));
            row = g.AddItem(GridRowKind::Field, caption, row);
            g.SetRowStatus(row, 2, kAdd);
            g.SetRowData(row, n);
            Edits().ApplyFieldEdit(kAdd, tag, 2, 0, nullptr, 0);
            GridNode* node = g.AddNode(parent, index, tag, tag, kAdd);
            if (st.fieldAdded) g.BindNode(node, st.fieldAdded);
            g.node_lastsub = node;
            g.SetNodeStatusImage(node, 2, kAdd);
            g.Edit().changed = 0;
            if (rootCurrent || !profile.newFieldFromRule) {
                ClickNode(node);
                return true;
            }
            g.node_current = node;
            const QList<SettingPair> members =
                GetAllSettings(AppState().str_appname, RuleSection(marc, tag) + QStringLiteral("\\member"));
            if (members.isEmpty()) {
                ClickNode(node);
                return true;
            }
            QString content;
            for (const SettingPair& m : members)
                if (GetRuleValue(marc, tag, QStringLiteral("necessary"), m.first) == QLatin1String("M"))
                    content += m.first;
            content = content.trimmed();
            ClickNode(node);
            if (tag == QLatin1String("920")) {
                const QString name = GetSetting(QStringLiteral("D3950Urodir"), QStringLiteral("institution"),
                                                QStringLiteral("name"));
                if (name.isEmpty()) MsgBox(QStringLiteral("没找到馆代码"));
                content = QStringLiteral("|a") + name + QStringLiteral("|z1");
            }
            st.str_pendingcontent = content;
            st.str_updatetext = content;
            Edits().ApplyFieldEdit(kUpdate, tag, 2, 0, nullptr, 0);
            g.SetRowStatus(g.n_currow, 2, kUpdate);
            g.SetNodeStatusImage(g.node_current, 2, kUpdate);
            g.ReloadSubfieldRows(g.n_editrow, g.node_current);
            g.SetCellEditMark(g.FindNodeRow(node->Key()), 2, 0);
            g.Edit().changed = 0;
            return true;
        }

        // A new tag for the current field.
        GridNode* cur = g.node_current;
        const int row = g.FindNodeRow(cur->Key());
        // The content goes under the new tag in the edit form, as the record
        // holds it (or as it was typed into the strip's box), never as the
        // row shows it: a TAB and the non-sort marks show as signs.
        if (profile.overlaidEditors) {
            // Its indicators and content: the strip's boxes, or the row.
            const bool strip = st.flag_gridedit == 0;
            st.str_pendingind = strip ? g.holder.maskedbox2 : g.TextMatrix(row, 3);
            st.str_pendingcontent = strip ? g.StripEditForm(cur) : g.RecordedStandsAt(row, 5);
        } else {
            st.str_pendingind = g.TextMatrix(g.n_editrow, 3);
            st.str_pendingcontent = g.RecordedStandsAt(g.n_editrow, 5);
            if (tag == g.Edit().began) {
                g.Edit().changed = 0;
                st.flag_editing = 0;
                g.SetCellEditMark(row, 2, 0);
                return true;
            }
        }
        // The field's content has to suit its new tag: data without a
        // leading bar (a control field's) would be read as a subfield code
        // under a tag that takes subfields, as when it is typed there.
        if (!ContentFitsTag(marc, tag, st.str_pendingcontent)) {
            if (showMessages != 0) MsgBox(Message(46));
            return false;
        }
        // A MARC 21 tag below 010 is a control field: it has no indicators
        // and no subfields, so a data field retagged there could not be
        // written.  The tag is refused; the field keeps its tag and data.
        if (const field* shown = RecordGrid::FieldOfNode(cur);
            shown && (shown->subfields || !shown->indicator.isEmpty()) && !TagTakesIndicators(marc, tag)) {
            if (showMessages != 0) MsgBox(Message(57));
            return false;
        }
        Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0);
        g.SetCellEditMark(row, 2, 0);
        g.SetTextMatrix(row, 2, tag);
        QString caption;
        if (russian) {
            if (ruleValues.Item(QStringLiteral("Rusupdate")) == QLatin1String("True") ||
                ruleValues.Item(QStringLiteral("Rusdefine")) == QLatin1String("True"))
                caption = ruleValues.Item(QStringLiteral("cncaption"));
        } else {
            caption = ruleValues.Item(QStringLiteral("caption"));
        }
        g.SetTextMatrix(row, 1, caption);
        g.SetRowStatus(row, 2, kUpdate);
        g.SetNodeStatusImage(cur, 2, kUpdate);
        const bool controlled = !GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty();
        const QString marker = LinkMarker(marc);
        const QString linkCode = marker.left(2);
        const size_t k = cur->children.size();
        size_t childIndex = 0;
        for (size_t visited = 0; visited < k && childIndex < cur->children.size(); ++visited) {
            GridNode* sub = cur->children[childIndex];
            g.node_curfield = sub;
            const int subRow = g.FindNodeRow(sub->Key());
            const QString code = g.TextMatrix(subRow, 4);
            QString subCaption;
            if (russian) {
                if (GetRuleValue(marc, tag, QStringLiteral("Rusupdate"), code) == QLatin1String("True") ||
                    GetRuleValue(marc, tag, QStringLiteral("Rusdefine"), code) == QLatin1String("True"))
                    subCaption = GetRuleValue(marc, tag, QStringLiteral("cncaption"), code);
            } else {
                subCaption = GetRuleValue(marc, tag, QStringLiteral("caption"), code);
            }
            g.SetTextMatrix(subRow, 1, subCaption);
            if (controlled && !marker.isEmpty() && code == linkCode &&
                g.TextMatrix(subRow, 5).trimmed().startsWith(QLatin1String("VSK  "))) {
                g.RemoveNode(sub);
                g.RemoveItem(subRow);
                const qsizetype p = st.str_pendingcontent.indexOf(marker);
                if (p >= 0) {
                    const qsizetype next = st.str_pendingcontent.indexOf(QLatin1Char('|'), p + 5);
                    st.str_pendingcontent =
                        st.str_pendingcontent.left(p) + (next >= 0 ? st.str_pendingcontent.mid(next) : QString());
                }
                g.SetTextMatrix(row, 5, st.str_pendingcontent);
                continue;
            }
            if (profile.newFieldFromRule) g.SetRowStatus(subRow, 3, kUpdate);
            g.SetNodeStatusImage(sub, 3, kUpdate);
            ++childIndex;
        }
        Edits().ApplyFieldEdit(kAdd, tag, 2, 0, nullptr, 0);
        g.SetNodeText(cur, tag, tag);
        if (st.fieldAdded) {
            g.BindNode(cur, st.fieldAdded);
            // The subfield rows show the data as the field keeps it under
            // its new tag (trailing blanks one tag keeps and another does
            // not); a content parsed otherwise: the rows follow the record.
            if (!g.RewriteSubfieldRows(row, cur) && !g.RebindSubfieldNodes(cur, st.fieldAdded))
                g.ReloadSubfieldRows(row, cur);
        }
        g.SetCellEditMark(g.FindNodeRow(cur->Key()), 2, 0);
        if (profile.newFieldFromRule) g.SetStatusText(GetIndicatorCaption(marc, tag));
        g.Edit().changed = 0;
        return true;
    } catch (const RuntimeError& e) {
        if (e.number() == 35605) MsgBox(QStringLiteral("请选择添加字段的位置"));
        else ShowErrorMessage(e.number(), QString());
        return true;
    }
}

int EditorEditing::AddNewSubfield(int fromCell, int& showMessages) {
    RecordGrid& g = G();
    CellEditState& st = S();
    const EditorProfile& profile = g.context().profile;
    int result = -1;
    try {
        GridNode* cur = g.node_current;
        GridNode* fieldNode = nullptr;
        if (cur) {
            if (cur->Tag.startsWith(QLatin1Char('|'))) fieldNode = cur->parent;
            else if (!cur->Tag.startsWith(QLatin1Char(' '))) fieldNode = cur;
        }
        // The chosen code: the strip's code list, or the cell (or the list
        // over it) holding its letter.
        QString code;
        if (profile.overlaidEditors && st.flag_gridedit == 0) {
            code = g.holder.Combo2;
        } else {
            const QString letter = g.GetEditCellText(4, fromCell != 0);
            code = letter.isEmpty() ? QString() : QStringLiteral("|") + letter;
        }
        const QString tag = fieldNode ? fieldNode->Tag : QString();
        const bool russian = st.n_language == 3;
        RecordRuleGrid ruleGrid(g);

        if (st.flag_newrow == -1) {
            QString kept;
            if (st.flag_newrowgrid == 0 && WaitingRowIsShown()) {
                if (!profile.overlaidEditors && !g.EditText.isEmpty()) {
                    kept = g.EditText;
                    st.flag_droppingrow = -1;
                    g.EditCell();
                }
                if (m_view && !profile.overlaidEditors) m_view->ProcessEvents();
                g.CloseEditor();
                g.RemoveWaitingRow(st.n_newrow);
            }
            st.str_pendingcontent.clear();
            st.flag_newrow = 0;
            if (code.isEmpty() || !fieldNode || !fieldNode->boundField) {
                st.flag_droppingrow = 0;
                return -1;
            }
            if (!CheckRepeatRule(RuleState(), ruleGrid, tag, code, fieldNode->Key(), showMessages != 0)) {
                if (g.n_editrow > 0 && g.n_editrow < g.Rows()) g.SetCellEditMark(g.n_editrow, 4, 0);
                g.Edit().changed = 0;
                st.flag_droppingrow = 0;
                return 0;
            }
            st.col_rules = readcollection(RuleState(), tag, code);
            st.flag_droppingrow = 0;
            const int fieldRow = g.FindNodeRow(fieldNode->Key());
            int row = 0;
            int index = -1;
            GridNode* parent = fieldNode;
            if (g.n_rowkind == 3 && cur->Tag.startsWith(QLatin1Char('|'))) {
                row = g.FindNodeRow(cur->Key());
                index = cur->IndexInParent();
            } else {
                g.n_rowkind = 2;
                row = g.FindNodeRow(cur->Key()) + static_cast<int>(cur->children.size()) + 1;
            }
            const int n = g.NextNodeNumber();
            const QString caption =
                st.col_rules.Item(russian ? QStringLiteral("cncaption") : QStringLiteral("caption"));
            if (!kept.isEmpty()) g.EditText = kept;
            row = g.AddItem(GridRowKind::Subfield, caption, row);
            g.SetRowStatus(row, 3, kAdd);
            g.SetRowStatus(fieldRow, 2, kUpdate);
            g.SetRowData(row, n);
            Edits().ApplyFieldEdit(kAdd, code, 3, fieldRow, nullptr, 0);
            GridNode* node = g.AddNode(parent, index, code, ConvertSubfieldKey(0, code), kAdd);
            if (st.subfieldAdded) g.BindNode(node, fieldNode->boundField, st.subfieldAdded);
            g.node_lastsub = node;
            g.SetNodeStatusImage(node, 3, kAdd);
            if (g.n_currow > 0 && g.n_currow < g.Rows()) g.SetCellEditMark(g.n_currow, 4, 0);
            g.RefreshFieldNode(fieldNode);
            if (g.n_editrow > 0 && g.n_editrow < g.Rows()) g.SetCellEditMark(g.n_editrow, 4, 0);
            g.Edit().changed = 0;
            ClickNode(node);
            return -1;
        }

        // A new code for the current subfield.
        if (!cur || !fieldNode || cur == fieldNode) return -1;
        // The code the record holds for the subfield decides whether it
        // changed, and comes back after a refusal: the text kept when the
        // cell was entered can be another cell's when the tree moved the
        // cursor since.
        const QString recorded = cur->boundSubfield ? cur->boundSubfield->subid : QString();
        const bool sameCode = profile.overlaidEditors ? cur->boundSubfield && recorded == code
                              : cur->boundSubfield   ? code == recorded
                                                     : code == g.Edit().began || code.mid(1) == g.Edit().began;
        if (sameCode) {
            // Nothing to store: the list's letter is the code the record
            // holds, no edit, and the list closing leaves the cell showing
            // that code (RecordGrid::CloseEditor).
            if (!profile.overlaidEditors) {
                g.SetCellEditMark(g.n_currow, 4, 0);
                g.Edit().changed = 0;
            }
            return -1;
        }
        if (profile.overlaidEditors && !cur->boundSubfield) return -1;
        const int fieldRow = g.FindNodeRow(fieldNode->Key());
        if (!code.isEmpty() && CheckRepeatRule(RuleState(), ruleGrid, tag, code, fieldNode->Key(),
                                               showMessages != 0)) {
            st.col_rules = readcollection(RuleState(), tag, code);
            const QString caption =
                st.col_rules.Item(russian ? QStringLiteral("cncaption") : QStringLiteral("caption"));
            const int row = g.FindNodeRow(cur->Key());
            // The data goes with the new code as the record holds it (or as
            // it was typed into its cell), never as the cell shows it: a
            // real broken bar and a data bar look the same.
            const QString data = g.EditFormAt(row, 5);
            if (profile.recodeByDeleteAndAdd) {
                const QString oldCode = ConvertSubfieldKey(-1, cur->Tag);
                Edits().ApplyFieldEdit(QStringLiteral("delete"), oldCode, 3, fieldRow, nullptr, 0);
                g.Edit().changed = 0;
                st.flag_keepsubpos = -1;
            }
            g.SetCellEditMark(g.n_currow, 4, 0);
            g.SetTextMatrix(row, 1, caption);
            g.SetRowStatus(row, 3, kUpdate);
            g.SetRowStatus(fieldRow, 2, kUpdate);
            if (profile.recodeByDeleteAndAdd) {
                st.str_updatetext = data;
                Edits().ApplyFieldEdit(kAdd, code, 3, fieldRow, nullptr, 0);
                st.flag_keepsubpos = 0;
            } else {
                // The subfield keeps its place and data; only its code changes.
                field* f = fieldNode->boundField;
                cur->boundSubfield->subid = code;
                st.subfieldAdded = cur->boundSubfield;
                f->content = f->contentrefresh();
            }
            g.SetNodeText(cur, code, ConvertSubfieldKey(0, code));
            if (st.subfieldAdded) g.BindNode(cur, fieldNode->boundField, st.subfieldAdded);
            g.SetNodeStatusImage(cur, 3, kUpdate);
            st.str_pendingcontent = profile.recodeByDeleteAndAdd ? data : cur->boundSubfield->subcontent;
            // The strip's caption names the subfield it now is.
            if (profile.overlaidEditors && st.flag_gridedit == 0) g.holder.Label1 = caption;
            g.RefreshFieldNode(fieldNode);
            g.SetCellEditMark(g.n_editrow, 4, 0);
            g.Edit().changed = 0;
            return -1;
        }
        // Refused: the cell shows the code the subfield has.
        if (fromCell != 0) g.GiveBackCell(g.n_currow, 4, g.Edit().began);
        return 0;
    } catch (const RuntimeError& e) {
        if (e.number() == 35605) MsgBox(QStringLiteral("请选择添加子字段的位置"));
        else ShowErrorMessage(e.number(), QString());
        return result;
    }
}
