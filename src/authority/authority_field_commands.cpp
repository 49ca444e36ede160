// The field commands of the authority editor and the shared clipboard.
#include "authority/authority_field_commands.h"

#include "authority/authority_editor.h"
#include "editor/editor_view.h"
#include "editor/field_clipboard.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {

// A number with no label entry gives an empty text.
QString Label(int i) { return AppState().str_label.value(i); }

void Say(int message) { MsgBox(Message(message), vbOKOnly, ProductTitle()); }

// A setting that is missing reads as empty and so counts as false; "True" and "TRUE" count as
// true.
bool IsTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// Tells subfield from field by the leading "|" of the node's Tag, for example "|a" against "245";
// no node counts as not a subfield.
bool IsSubfieldNode(const GridNode* node) { return node && node->Tag.startsWith(QLatin1Char('|')); }

// A bibliographic editor shows a blank indicator as "_"; the record holds a
// blank.
QString RecordIndicators(QString indicators) {
    // "1_" becomes "1 "; indicators without an underscore pass through unchanged.
    indicators.replace(QLatin1Char('_'), QLatin1Char(' '));
    return indicators;
}

// The empty row an add command inserts: columns 0 to 6.
const QStringList kEmptyRow{QString(), QString(), QString(), QString(), QString(), QString(), QString()};

}  // namespace

// Guards the commands that need a real field or subfield: no selection, or a node numbered 1 or
// below, is refused.
bool AuthorityFieldCommands::IsEditableNode() const {
    const GridNode* cur = m_ed.grid().node_current;
    return cur && cur->number > 1;
}

void AuthorityFieldCommands::SettlePending() {
    // The open in-grid editor is left first (its questions and commits);
    // then an inserted row nobody filled goes.
    if (EditorView* view = m_ed.View()) view->FinishCellEdit();
    RecordGrid& g = m_ed.grid();
    // Tested only after the editor was left, because leaving it can already have committed or
    // removed the waiting row.
    if (m_ed.flag_newrow != -1) return;
    // The index must lie past the header and root rows and still be in the grid. RowData 0 marks a
    // row that has no node yet; a row that was given its node in the meantime belongs to the
    // record and stays.
    if (m_ed.n_newrow > 1 && m_ed.n_newrow < g.Rows() && g.RowData(m_ed.n_newrow) == 0) g.RemoveItem(m_ed.n_newrow);
    m_ed.flag_newrow = 0;
    m_ed.flag_newrowgrid = 0;
}

// Puts a waiting row at `row` and opens the in-grid editor in `col`: 2 for a field's tag, 4 for a
// subfield's code. The record is not touched here; the row exists in the grid alone until
// something is committed. Callers run SettlePending first, since n_newrow can remember just one
// waiting row.
void AuthorityFieldCommands::InsertEmptyRow(int row, int col) {
    RecordGrid& g = m_ed.grid();
    m_ed.flag_newrow = -1;
    const int added = g.AddItem(kEmptyRow, row);
    m_ed.grid().SetRowStatus(added, 2, QStringLiteral("add"));
    // No node is bound yet; SettlePending recognises an unfilled row by this 0.
    g.SetRowData(added, 0);
    g.n_editcol = col;
    g.n_editrow = added;
    m_ed.n_newrow = added;
    g.SetCursor(added, col);
    // Comes last because it opens the editor from n_editrow and n_editcol, set above.
    m_ed.PlaceCellEditor();
}

// Draws a field that the record already holds: one tree node and grid row for the field, then one
// of each per subfield, every row tied to its node by RowData. `copiedCaption` serves only where
// the rules have no caption for the tag. `subfieldRowHeight` is 0 for folded rows and -1 for shown
// ones.
GridNode* AuthorityFieldCommands::ShowPastedField(field& added, const QString& tag, const QString& copiedCaption,
                                                  int subfieldRowHeight) {
    RecordGrid& g = m_ed.grid();
    // `added` is a reference into the record, so the blanks are stored there as well as shown.
    added.indicator = RecordIndicators(added.indicator);
    // Node and rows go where the record put the field, whichever field was
    // selected.
    GridNode* after = g.FieldNodeAfter(&added);
    // The row of the following field is where the new one goes, or the end of the grid when no
    // field follows. With the next field at row 7 and two pasted subfields, the new rows are 7, 8
    // and 9 and the old row 7 moves to 10.
    const int r = after ? g.FindNodeRow(after->Key()) : g.Rows();
    GridNode* fieldNode = NewNodeBefore(g.Root(), after, tag, tag);
    g.BindNode(fieldNode, &added);
    const QString caption = GetRuleValue(m_ed.str_gfmarc, tag, QStringLiteral("caption"));
    const int row = g.AddItem({QString(), caption.isEmpty() ? copiedCaption : caption, tag,
                               IndicatorsShown(added.indicator), QString(), added.content, QString()},
                              r);
    m_ed.grid().SetRowStatus(row, 2, QString());
    g.SetRowData(row, fieldNode->number);
    if (added.subfields) {
        int at = row;
        // Item counts from 1, so the loop runs up to and including count().
        for (int j = 1; j <= added.subfields->count(); ++j) {
            subfield& s = added.subfields->Item(j);
            // A subfield without a code gets neither node nor row, and `at` does not advance. Rows
            // and child nodes thus stay equal in number, which DeleteSelection relies on when it
            // removes children + 1 rows.
            if (s.subid.isEmpty()) continue;
            // The node's text is the code as the record has it, its Tag the settings form that
            // rule lookups use.
            GridNode* node = g.AddNode(fieldNode, -1, s.subid, ConvertSubfieldKey(0, s.subid), QStringLiteral("closed"));
            g.BindNode(node, &added, &s);
            const int subRow =
                g.AddItem({QString(), GetRuleValue(m_ed.str_gfmarc, tag, QStringLiteral("caption"), s.subid), QString(),
                           QString(), s.subid, s.subcontent, QString()},
                          ++at);
            g.SetRowHeight(subRow, subfieldRowHeight);
            g.SetRowData(subRow, node->number);
        }
    }
    return fieldNode;
}

GridNode* AuthorityFieldCommands::NewNodeBefore(GridNode* parent, GridNode* before, const QString& text,
                                                const QString& tag) {
    // Index -1 appends the node as the parent's last child.
    const int index = before ? before->IndexInParent() : -1;
    return m_ed.grid().AddNode(parent, index, text, tag, QStringLiteral("closed"));
}

// ---------------------------------------------------------------------------
// Add field, add subfield

void AuthorityFieldCommands::pop_addzd_Click() {
    RecordGrid& g = m_ed.grid();
    if (m_ed.flag_gridedit == -1) {
        // Must come before the row is worked out: removing a waiting row shifts the rows below it.
        SettlePending();
        int r = 0;
        // On the root the new field goes to the end of the grid; on a field it goes in front of
        // that field, at the field's own row. Any other row kind gets message 45.
        if (g.n_rowkind == 1) {
            if (!g.node_current) return;
            r = g.Rows();
        } else if (g.n_rowkind == 2 && g.node_current) {
            r = g.FindNodeRow(g.node_current->Key());
        } else {
            Say(45);
            return;
        }
        // Marks the waiting row as a field row. Set after SettlePending, which resets the flag
        // when it drops an older waiting row.
        m_ed.flag_newrowgrid = -1;
        InsertEmptyRow(r, 2);
        return;
    }
    if (g.n_rowkind != 1 && g.n_rowkind != 2) {
        Say(45);
        return;
    }
    // The strip waits for the tag in its boxes (no row is inserted).
    CurrentRowHolder& c = g.holder;
    c.Label1.clear();
    c.maskedbox1.clear();
    c.maskedbox2.clear();
    c.rtx1.clear();
    m_ed.flag_newrow = -1;
    m_ed.flag_newrowgrid = -1;
    c.maskedbox1Enabled = c.maskedbox2Enabled = c.rtx1Enabled = true;
    c.rtx1BackColor = CurrentRowHolder::kWhite;
    c.Label3 = Label(9);
    if (EditorView* view = m_ed.View()) view->FocusStrip(StripBox::Tag);
}

void AuthorityFieldCommands::pop_addsubzd_Click() {
    RecordGrid& g = m_ed.grid();
    if (m_ed.flag_gridedit == -1) {
        SettlePending();
        if (!IsEditableNode()) return;
        GridNode* cur = g.node_current;
        int f = 0;
        int r = 0;
        if (g.n_rowkind == 2) {
            f = g.FindNodeRow(cur->Key());
            // Behind the field's last subfield: a field at row 5 with three subfields gives 5 + 3
            // + 1 = 9.
            r = f + static_cast<int>(cur->children.size()) + 1;
        } else if (g.n_rowkind == 3 && cur->parent) {
            f = g.FindNodeRow(cur->parent->Key());
            // With a subfield selected, the new row goes in front of it.
            r = g.FindNodeRow(cur->Key());
        } else {
            return;
        }
        if (f <= 0 || r <= 0) return;
        const QString tag = g.TextMatrix(f, 2);
        if (IsTrue(GetRuleValue(m_ed.str_gfmarc, tag, QStringLiteral("nosubfieldflag")))) {
            Say(49);
            return;
        }
        // Column 3 holds the indicators as stored, while the test wants them as typed, hence the
        // conversion. A refused pair stops the add before any row is inserted.
        if (!m_ed.IndicatorsAllowed(tag, IndicatorsTyped(g.TextMatrix(f, 3))))
            return;
        InsertEmptyRow(r, 4);
        return;
    }
    if (!IsEditableNode()) return;
    CurrentRowHolder& c = g.holder;
    if (IsTrue(GetRuleValue(m_ed.str_gfmarc, g.node_current->Tag, QStringLiteral("nosubfieldflag")))) {
        Say(49);
        return;
    }
    // A field must have something in its indicator box before a subfield is added, because that
    // same box is cleared below to take the code.
    if (c.maskedbox2.isEmpty() && g.n_rowkind == 2) {
        Say(42);
        return;
    }
    if (g.n_rowkind != 2 && g.n_rowkind != 3) return;
    const QList<SettingPair> members = GetAllSettings(
        AppState().str_appname, RuleSection(m_ed.str_gfmarc, c.maskedbox1) + QStringLiteral("\\member"));
    // Checked before the boxes are cleared, so a tag without member codes leaves the strip as it
    // was.
    if (members.isEmpty()) {
        MsgBox(QStringLiteral("找不到子字段设置"), vbOKOnly, ProductTitle());
        return;
    }
    // The list offers the codes as they are typed and shown ("|A", not its
    // settings key "|A1").
    Combo2List.clear();
    for (const SettingPair& kv : members) Combo2List << ConvertSubfieldKey(-1, kv.first);
    c.maskedbox2.clear();
    c.rtx1.clear();
    m_ed.flag_newrow = -1;
    c.Label3 = Label(10);
    c.rtx1Enabled = true;
    c.rtx1BackColor = CurrentRowHolder::kWhite;
    if (EditorView* view = m_ed.View()) view->FocusStrip(StripBox::Indicators);
}

// ---------------------------------------------------------------------------
// Delete

void AuthorityFieldCommands::DeleteSelection(bool finalEditRow) {
    // Deletes the current field or subfield from record, grid and tree, in that order: a refused
    // record edit returns before any row or node is removed. Afterwards another node is selected
    // through tvwdb_NodeClick. `finalEditRow` also moves the edit row to that node;
    // pop_delete_Click asks for this, pop_cut_Click does not.
    RecordGrid& g = m_ed.grid();
    GridNode* cur = g.node_current;
    // The root has no parent and cannot be deleted.
    if (!cur || !cur->parent) return;
    GridNode* root = g.Root();
    // The node an earlier add or paste made may be the one that goes.
    if (g.node_lastsub == cur || (g.node_lastsub && g.node_lastsub->parent == cur)) g.node_lastsub = nullptr;
    if (!cur->children.empty()) {
        if (!m_ed.Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0)) return;
        const int row = g.FindNodeRow(cur->Key());
        // The field's row and its subfield rows lie together, so one call takes them all; the
        // children are counted while the node still exists.
        if (row > 0) g.RemoveItems(row, static_cast<int>(cur->children.size()) + 1);
        // Cleared before the node is removed, so that the click below does not start from a node
        // that is gone.
        g.node_current = nullptr;
        g.RemoveNode(cur);
        m_ed.editing().tvwdb_NodeClick(root);
    } else {
        GridNode* parent = cur->parent;
        const int index = cur->IndexInParent();
        // Found before the removal, while the index still holds. Of three children, deleting index
        // 1 selects index 2; deleting the last selects the parent field for a subfield, or the
        // root for a field.
        GridNode* next = index >= 0 && index + 1 < static_cast<int>(parent->children.size())
                             ? parent->children[static_cast<size_t>(index) + 1]
                             : nullptr;
        const bool subfield = IsSubfieldNode(cur);
        // A subfield edit (kind 3) also passes the grid row of its field; a field edit (kind 2)
        // passes 0.
        const bool done = subfield ? m_ed.Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 3,
                                                                 g.FindNodeRow(parent->Key()), nullptr, 0)
                                   : m_ed.Edits().ApplyFieldEdit(QStringLiteral("delete"), cur->Tag, 2, 0, nullptr, 0);
        if (!done) return;
        const int row = g.FindNodeRow(cur->Key());
        if (row > 0) g.RemoveItem(row);
        g.node_current = nullptr;
        g.RemoveNode(cur);
        m_ed.editing().tvwdb_NodeClick(next ? next : (subfield ? parent : root));
    }
    // Looked up afresh, since the rows below the deleted ones have moved up.
    if (finalEditRow && g.node_current) g.n_editrow = g.FindNodeRow(g.node_current->Key());
}

// The leader pseudo-field: never deleted or cut, as in the bibliographic
// editor; without it the writer would send a leader of its own making.
bool AuthorityFieldCommands::IsLeaderNode() const {
    const GridNode* cur = m_ed.grid().node_current;
    return cur && cur->Kind() == 2 && cur->Tag == QLatin1String("000");
}

void AuthorityFieldCommands::pop_delete_Click() {
    // A row inserted by an add that still waits to be filled is what goes,
    // as in the bibliographic editor; the field the cataloguer clicked since
    // stays.
    if (m_ed.flag_newrow == -1) {
        SettlePending();
        // Clicking the current node again takes the editor back from the abandoned add to the
        // selected row.
        if (GridNode* cur = m_ed.grid().node_current) m_ed.editing().tvwdb_NodeClick(cur);
        return;
    }
    if (!IsEditableNode() || IsLeaderNode()) return;
    DeleteSelection(true);
}

// ---------------------------------------------------------------------------
// Copy, cut

QString AuthorityFieldCommands::RepeatRuleOf(GridNode* node) const {
    // Subfield rules sit under the parent field's tag, so the lookup takes both tag and code. An
    // empty result means that no rule was found, which CopySelection treats as a refusal.
    if (!node || node->number <= 1) return {};
    if (IsSubfieldNode(node))
        return node->parent ? GetRuleValue(m_ed.str_gfmarc, node->parent->Tag, QStringLiteral("repeat"), node->Tag)
                            : QString();
    return GetRuleValue(m_ed.str_gfmarc, node->Tag, QStringLiteral("repeat"));
}

bool AuthorityFieldCommands::CopySelection(bool checkStrip) {
    RecordGrid& g = m_ed.grid();
    GridNode* cur = g.node_current;
    if (!cur || cur->number <= 0) return false;
    // Copying needs the rule to exist, whatever it says.
    if (RepeatRuleOf(cur).isEmpty()) {
        Say(3);
        return false;
    }
    SharedFieldClipboard& clip = EditorClipboard();
    const int row = g.FindNodeRow(cur->Key());
    // A field with subfields is copied as grid rows; the single tag and code are then emptied so
    // that they do not describe an earlier copy.
    if (!cur->children.empty()) {
        CopyRowsToClipboard(g, static_cast<int>(cur->children.size()), row);
        clip.SetClipTag(QString());
        clip.str_clipcode.clear();
        return true;
    }
    // A node without children is copied from the strip's boxes, so text typed there counts, not
    // the grid row's. Only the caption comes from the grid.
    const CurrentRowHolder& c = g.holder;
    if (checkStrip && c.maskedbox1.isEmpty()) return false;
    // The second box holds a code for a subfield and indicators for a field. Just one of the two
    // clipboard entries is filled, and PasteSingleSubfield refuses a clipboard that has
    // indicators.
    if (IsSubfieldNode(cur)) {
        clip.str_clipind.clear();
        clip.str_clipcode = c.maskedbox2;
    } else {
        clip.str_clipind = c.maskedbox2;
        clip.str_clipcode.clear();
    }
    clip.SetClipTag(c.maskedbox1);
    clip.str_clipcontent = c.rtx1;
    clip.str_clipcaption = g.TextMatrix(row, 1);
    // Drops the rows of an earlier whole-field copy, which would otherwise remain beside the
    // single entry.
    clip.col_clipboard.clear();
    return true;
}

void AuthorityFieldCommands::pop_copy_Click() { CopySelection(true); }

void AuthorityFieldCommands::pop_cut_Click() {
    if (!IsEditableNode() || IsLeaderNode()) return;
    // Nothing is deleted unless the copy succeeded. Passing false lets the cut go on with an empty
    // tag box, where a plain copy gives up.
    if (!CopySelection(false)) return;
    DeleteSelection(false);
}

// ---------------------------------------------------------------------------
// Paste

void AuthorityFieldCommands::pop_paste_Click() {
    if (!IsEditableNode()) return;
    PasteClipboard();
}

void AuthorityFieldCommands::PasteClipboard() {
    const SharedFieldClipboard& clip = EditorClipboard();
    switch (clip.Kind()) {
    case 1: return PasteRows();
    case 2: return PasteSingleSubfield();
    case 3: return PasteSingleField();
    default: return;  // nothing copied yet, or rows copied and gone
    }
}

void AuthorityFieldCommands::PasteRows() {
    RecordGrid& g = m_ed.grid();
    const SharedFieldClipboard& clip = EditorClipboard();
    const QStringList first = clip.col_clipboard.first();
    // In a copied field row, entry 0 is the caption and entry 1 the tag.
    const QString tag = first.value(1);
    // The record is changed first; null means refused, and grid and tree are then still untouched.
    field* added = PasteFieldIntoRecord(tag, QStringLiteral("pasteall"));
    if (!added) return;
    // The field row, then one row per subfield of the field as the record
    // holds it (shown), each node bound to its subfield.
    GridNode* fieldNode = ShowPastedField(*added, tag, first.value(0), -1);
    g.SetColAlignment(3, 1);
    g.SetColAlignment(5, 1);
    g.node_lastsub = fieldNode;
    m_ed.editing().tvwdb_NodeClick(fieldNode);
}

void AuthorityFieldCommands::PasteSingleSubfield() {
    RecordGrid& g = m_ed.grid();
    const SharedFieldClipboard& clip = EditorClipboard();
    if (!clip.str_clipind.isEmpty()) return;
    GridNode* cur = g.node_current;
    if (!cur || !cur->parent) return;
    const bool onSubfield = IsSubfieldNode(cur);
    // The receiving field is the selected one, or the parent of the selected subfield. The check
    // below rules out the root.
    GridNode* target = onSubfield ? cur->parent : cur;
    if (!target || !target->parent) return;
    // The code is checked under the field it goes into: a code that field's
    // rules do not know has no place there.
    const QString repeat = GetRuleValue(m_ed.str_gfmarc, target->Tag, QStringLiteral("repeat"), clip.str_clipcode);
    if (repeat.isEmpty()) {
        Say(3);
        return;
    }
    // The field's key confines the search for a duplicate code to the receiving field.
    if (m_ed.CheckRepeatable(repeat, clip.str_clipcode, target->Key()) == -1) {
        Say(6);
        return;
    }
    const int f = g.FindNodeRow(target->Key());
    // In front of the selected subfield, or behind the last one of a selected field: row 4 with
    // two subfields gives 4 + 2 + 1 = 7. The node is placed the same way below, so tree and grid
    // keep one order.
    const int r = onSubfield ? g.FindNodeRow(cur->Key())
                             : g.FindNodeRow(cur->Key()) + static_cast<int>(cur->children.size()) + 1;
    if (!m_ed.Edits().ApplyFieldEdit(QStringLiteral("paste"), clip.str_clipcode, 3, f, nullptr, 0)) return;
    subfield* s = m_ed.subfieldAdded;
    GridNode* node = onSubfield ? NewNodeBefore(target, cur, clip.str_clipcode, ConvertSubfieldKey(0, clip.str_clipcode))
                                : g.AddNode(target, -1, clip.str_clipcode, ConvertSubfieldKey(0, clip.str_clipcode),
                                            QStringLiteral("closed"));
    g.BindNode(node, target->boundField, s);
    const QString caption = GetRuleValue(m_ed.str_gfmarc, target->Tag, QStringLiteral("caption"), clip.str_clipcode);
    const int row = g.AddItem({QString(), caption, QString(), QString(), clip.str_clipcode,
                               s ? s->subcontent : clip.str_clipcontent, QString()},
                              r);
    g.SetRowHeight(row, -1);
    g.SetRowData(row, node->number);
    g.node_lastsub = node;
    m_ed.editing().tvwdb_NodeClick(node);
    m_ed.col_rules = RuleCollection();
}

// Shared by both field pastes: checks the selection and the tag's repeat rule, then has the record
// add the field under `action`. Answers the field as the record holds it, for ShowPastedField to
// draw, or null when a check or the edit refused.
field* AuthorityFieldCommands::PasteFieldIntoRecord(const QString& tag, const QString& action) {
    RecordGrid& g = m_ed.grid();
    GridNode* cur = g.node_current;
    if (!cur || !cur->parent) return nullptr;
    // A whole field cannot be pasted while a subfield is selected.
    if (g.n_rowkind == 3 || IsSubfieldNode(cur)) {
        Say(5);
        return nullptr;
    }
    const QString repeat = GetRuleValue(m_ed.str_gfmarc, tag, QStringLiteral("repeat"));
    if (repeat.isEmpty()) {
        Say(3);
        return nullptr;
    }
    // An empty field key, because the test concerns a repeated field and not a code within one.
    if (m_ed.CheckRepeatable(repeat, tag, QString()) == -1) return nullptr;
    if (!m_ed.Edits().ApplyFieldEdit(action, tag, 2, 0, nullptr, 0)) return nullptr;
    return m_ed.fieldAdded;
}

void AuthorityFieldCommands::PasteSingleField() {
    const SharedFieldClipboard& clip = EditorClipboard();
    RecordGrid& g = m_ed.grid();
    const QString tag = clip.str_cliptag;
    field* added = PasteFieldIntoRecord(tag, QStringLiteral("paste"));
    if (!added) return;
    // A content that holds subfields under this window's rules shows them
    // (folded), as the display does, so rows, nodes and record agree.
    GridNode* node = ShowPastedField(*added, tag, clip.str_clipcaption, 0);
    g.node_lastsub = node;
    m_ed.editing().tvwdb_NodeClick(node);
    m_ed.col_rules = RuleCollection();
}

// ---------------------------------------------------------------------------
// Edit coded data

std::optional<CodedDataEdit> AuthorityFieldCommands::CodedDataToEdit() const {
    if (!IsEditableNode()) return std::nullopt;
    const GridNode* cur = m_ed.grid().node_current;
    // Only a MARC 21 authority 008 has a coded-data layout here; on a
    // subfield or any other field the command does nothing.
    if (IsSubfieldNode(cur) || cur->Tag != QLatin1String("008")) return std::nullopt;
    if (m_ed.str_marctype != QLatin1String("usmarc") || m_ed.str_gfmarc != QLatin1String("gfusmarc")) return std::nullopt;
    // The content comes from the strip's box, so an unfinished change typed there is what gets
    // edited.
    return CodedDataEdit{QStringLiteral("008"), m_ed.grid().holder.rtx1, 3};
}

void AuthorityFieldCommands::ApplyCodedData(const QString& value) {
    // The selection is tested again here, so a value is not written into a field other than an
    // 008; this also ensures that `cur` below is not null.
    if (value == QLatin1String("||||") || !CodedDataToEdit()) return;
    RecordGrid& g = m_ed.grid();
    GridNode* cur = g.node_current;
    CurrentRowHolder& c = g.holder;
    const int row = g.FindNodeRow(cur->Key());
    // The value goes into the strip, the editor text and the grid cell, and the edit row is set,
    // before the update is applied: the ApplyFieldEdit call itself passes only the tag, not the
    // new content.
    c.rtx1 = value;
    g.EditText = value;
    g.SetTextMatrix(row, 5, value);
    g.n_editrow = row;
    m_ed.Edits().ApplyFieldEdit(QStringLiteral("update"), c.maskedbox1.isEmpty() ? cur->Tag : c.maskedbox1, 2, 0,
                                nullptr, 0);
}
