// Paste from the shared field clipboard: copied rows or a single field go in
// front of the current field, a single subfield after the current field's
// last subfield or in front of the current subfield.
#include "editor/cell_commit.h"
#include "editor/editor_view.h"

#include "aids/controlled_subfields.h"
#include "editor/cell_commit_support.h"
#include "editor/field_clipboard.h"
#include "editor/subfield_text.h"
#include "platform/error_reporter.h"
#include "platform/like_pattern.h"
#include "platform/message_tables.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

namespace {
const QString kAdd = QStringLiteral("add");
const QString kClosed = QStringLiteral("closed");

QString Repeat(const QString& marc, const QString& tag, const QString& code = {}) {
    QString section = RuleSection(marc, tag);
    if (!code.isEmpty()) section += QLatin1Char('\\') + ConvertSubfieldKey(0, code);
    return GetSetting(AppState().str_appname, section, QStringLiteral("repeat"));
}

QString BlanksAsUnderscore(QString s) { return s.replace(QLatin1Char(' '), QLatin1Char('_')); }
}  // namespace

void EditorEditing::pop_paste_Click() {
    RecordGrid& g = G();
    const QString& marc = m_s.Ms_marcstring;
    const bool overlaid = g.context().profile.overlaidEditors;
    try {
        if (!MayEdit()) return;
        // The root as paste position: nothing is pasted (the root row stays
        // the grid's first row).
        GridNode* cur = g.node_current;
        if (!cur || cur->Kind() == 1) return;
        const SharedFieldClipboard& clip = clipboard();
        if (!clip.col_clipboard.isEmpty()) {
            const QStringList& first = clip.col_clipboard.first();
            if (IsLinkedHeading(first.value(1), first.value(4))) return;
        }
        GridNode* target = cur->Kind() == 3 ? cur->parent : cur;
        if (!target) return;
        const int targetRow = g.FindNodeRow(target->Key());
        if (IsLinkedHeading(target->Tag, g.TextMatrix(targetRow, 5))) {
            const QString controlled = GetControlledSubfields(marc, target->Tag);
            const QString letter = clip.col_clipboard.isEmpty() ? clip.str_clipcode.mid(1, 1) : QString();
            if (!controlled.isEmpty() && (letter.isEmpty() || controlled.contains(letter))) return;
        }
        if (marc == QLatin1String("cnmarc") && target->Tag == QLatin1String("410") &&
            g.TextMatrix(targetRow, 5).contains(QLatin1String("|3VSK  ")) && clip.str_clipcode == QLatin1String("|1") &&
            Like(clip.str_clipcontent, QStringLiteral("200??|a*")))
            return;
        if (overlaid) {
            // The window leaves its editors; a row still waiting for its
            // code goes, so the pasted rows never stand beside a row
            // without a node.
            FinishCellEdit();
            if (m_view && m_view->TextEditorVisible()) return;
            DropWaitingRow();
        } else if (g.Col() == 2 && S().flag_newrow == -1) {
            // Leaving the tag cell commits the typed tag.
            MoveCursor(g.Row(), 1);
            if (m_view) m_view->ProcessEvents();
            if (g.Col() == 2) return;
        } else if (S().flag_newrow == -1 && g.Edit().changed == 0 && !Marked(g.Row(), g.Col())) {
            // A row an add left waiting, nothing chosen or typed in it, goes:
            // the paste is the cataloguer's next step, and committing the
            // row's first code first would say a refusal of its own.
            g.CloseEditor();
            DropWaitingRow();
        } else {
            FinishCellEdit();
            if (Marked(g.Row(), g.Col())) return;
        }
        const int c = g.Col();
        if ((g.n_rowkind == 2 && (c == 2 || c == 3 || c == 5)) || (g.n_rowkind == 3 && (c == 4 || c == 5)))
            PutBackEditedCellColour();
        PasteFromClipboard();
        if (!overlaid) MoveCursor(g.Row(), 1);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e.number(), QString());
    }
}

void EditorEditing::PasteFromClipboard() {
    RecordGrid& g = G();
    FieldEditState& st = S();
    const QString& marc = m_s.Ms_marcstring;
    const bool asRecorded = g.context().profile.pastesAsRecorded;
    const SharedFieldClipboard& clip = clipboard();
    GridNode* cur = g.node_current;
    if (!cur || cur->Kind() == 1) return;
    RecordRuleGrid ruleGrid(g);
    g.CloseEditor();

    if (!clip.col_clipboard.isEmpty()) {
        if (g.n_rowkind == 3 || cur->Kind() == 3) {
            MsgBox(Message(5));
            return;
        }
        const QStringList& first = clip.col_clipboard.first();
        const QString tag1 = first.value(1);
        const QString repeat = Repeat(marc, tag1);
        if (repeat.isEmpty()) {
            MsgBox(Message(3));
            return;
        }
        if (FindRepeatConflict(RuleState(), ruleGrid, repeat, tag1, QString(), true, true)) return;
        if (tag1 == QLatin1String("099")) {
            MsgBox(QStringLiteral("不可粘贴099字段!"));
            return;
        }
        if (!Edits().ApplyFieldEdit(QStringLiteral("pasteall"), tag1, 2, 0, nullptr, 0)) return;
        field* made = st.fieldAdded;
        if (asRecorded && made) {
            // The field row, then one row per subfield of the field as the
            // record holds it, each node bound to its subfield.
            GridNode* fieldNode = ShowFieldAsRecorded(*made, first.value(0), -1);
            g.SetColAlignment(3, 1);
            g.SetColAlignment(5, 1);
            g.node_lastsub = fieldNode;
            ClickNode(fieldNode);
            return;
        }
        const int k = g.NextNodeNumber();
        // Node and rows go where the record put the field.
        GridNode* after = made ? g.FieldNodeAfter(made) : cur;
        GridNode* fieldNode = g.AddNode(g.Root(), after ? after->IndexInParent() : -1, tag1, tag1, kAdd);
        if (made) g.BindNode(fieldNode, made);
        g.SetNodeStatusImage(fieldNode, 2, kAdd);
        const int e = after ? g.FindNodeRow(after->Key()) : g.Rows();
        if (st.flag_newrow == 0) {
            if (g.Col() == 2) g.EditText = tag1;
            else if (g.Col() == 5) g.EditText = first.value(4);
            else if (g.Col() == 3) g.EditText = BlanksAsUnderscore(first.value(2));
        }
        g.AddItem(GridRowKind::Field, first.value(0), e);
        g.SetRowStatus(e, 2, kAdd);
        g.SetRowData(e, fieldNode->number);
        int sub = 1;
        for (int i = 1; i < clip.col_clipboard.size(); ++i) {
            const QStringList& r = clip.col_clipboard[i];
            const QString code = r.value(3);
            GridNode* node = g.AddNode(fieldNode, -1, code, ConvertSubfieldKey(0, code), kAdd);
            // The node takes the next subfield of the pasted field with its code.
            if (made && made->subfields) {
                for (; sub <= made->subfields->count(); ++sub) {
                    if (made->subfields->Item(sub).subid == ConvertSubfieldKey(-1, code)) {
                        g.BindNode(node, made, &made->subfields->Item(sub++));
                        break;
                    }
                }
            }
            g.SetNodeStatusImage(node, 3, kAdd);
            const int row = g.AddItem(GridRowKind::Subfield, r.value(0), e + i);
            g.SetRowHeight(row, -1);
            g.SetRowStatus(row, 3, kAdd);
            g.SetRowData(row, node->number);
        }
        (void)k;
        ClickNode(fieldNode);
        return;
    }
    const int kind = clip.Kind();
    if (kind == 0) {
        // A copy that left no tag (three blanks) pastes nothing, silently;
        // so does a paste before anything was copied where the record is
        // pasted as recorded.
        if (clip.str_cliptag == QLatin1String("   ") || asRecorded) return;
        // Nothing copied yet: the messages of a field paste, as for a field
        // that has no field setting (on a field row) or one that cannot go
        // into a subfield (on a subfield row).
        MsgBox(Message(cur->Kind() == 3 ? 5 : 3));
        return;
    }
    if (kind == 2) {
        if (!clip.str_clipind.isEmpty()) return;
        GridNode* target = cur->Kind() == 2 ? cur : cur->parent;
        if (!target) return;
        // The subfield must be allowed in the field it goes into, so the
        // rule of the target field decides, not that of its source.
        const QString repeat = Repeat(marc, target->Tag, clip.str_clipcode);
        if (repeat.isEmpty()) {
            MsgBox(Message(3));
            return;
        }
        if (FindRepeatConflict(RuleState(), ruleGrid, repeat, clip.str_clipcode, target->Key(), false, true)) {
            if (asRecorded) MsgBox(Message(6));
            return;
        }
        const int fieldRow = g.FindNodeRow(target->Key());
        int pos = 0;
        if (cur->Kind() == 2) {
            pos = fieldRow + static_cast<int>(cur->children.size()) + 1;
        } else {
            if (IsLinkedHeading(target->Tag, g.TextMatrix(fieldRow, 5)) && cur->Tag.size() >= 2 &&
                GetControlledSubfields(marc, target->Tag).contains(cur->Tag.at(1)))
                return;
            pos = g.FindNodeRow(cur->Key());
        }
        const int k = g.NextNodeNumber();
        g.AddItem(GridRowKind::Subfield, clip.str_clipcaption, pos);
        g.SetRowHeight(pos, -1);
        if (!asRecorded) g.SetRowStatus(pos, 3, kAdd);
        g.SetRowData(pos, k);
        st.subfieldAdded = nullptr;
        if (!Edits().ApplyFieldEdit(QStringLiteral("paste"), clip.str_clipcode, 3, fieldRow, nullptr, 0)) {
            g.RemoveItem(pos);
            return;
        }
        GridNode* node = cur->Kind() == 3
                             ? g.AddNode(target, cur->IndexInParent(), clip.str_clipcode,
                                         ConvertSubfieldKey(0, clip.str_clipcode), asRecorded ? kClosed : kAdd)
                             : g.AddNode(target, -1, clip.str_clipcode, ConvertSubfieldKey(0, clip.str_clipcode),
                                         asRecorded ? kClosed : kAdd);
        if (st.subfieldAdded) g.BindNode(node, target->boundField, st.subfieldAdded);
        if (asRecorded) {
            // The row shows the data the record took, with the caption of
            // its code under the field it went into.
            g.SetTextMatrix(pos, 1, GetRuleValue(marc, target->Tag, QStringLiteral("caption"), clip.str_clipcode));
        }
        g.node_lastsub = node;
        if (!asRecorded) g.SetNodeStatusImage(node, 3, kAdd);
        ClickNode(node);
        m_s.col_rules = RuleCollection();
        return;
    }
    if (cur->Kind() == 3) {
        MsgBox(Message(5));
        return;
    }
    const QString repeat = Repeat(marc, clip.str_cliptag);
    if (repeat.isEmpty()) {
        MsgBox(Message(3));
        return;
    }
    // The edited row counts where the record holds its field: a
    // non-repeatable field pasted beside the one that row shows (the leader
    // above all, which every record holds once, wherever it was copied)
    // would stand in the record twice.  Only a row that waits for its tag
    // holds nothing of the record yet.
    const RuleWindowState rules = RuleState();
    const bool editedRowInRecord = g.LiveField(g.NodeOfRow(rules.n_editrow)) != nullptr;
    if (FindRepeatConflict(rules, ruleGrid, repeat, clip.str_cliptag, QString(), editedRowInRecord, true)) return;
    // The content has to suit the tag, as when it is typed there: data
    // without a leading bar (a strip's text copied as it stood, never
    // committed) under a tag that takes subfields would give a field whose
    // subfields hold none of it.
    if (!ContentFitsTag(marc, clip.str_cliptag, clip.str_clipcontent)) {
        MsgBox(Message(46));
        return;
    }
    // Nor may it hold a bar before a character that no record keeps as a
    // code (a strip's text copied as typed): refused as its typing is, the
    // code named, or the record could no longer be written.
    const QString trimmedContent = clip.str_clipcontent.trimmed();
    if (trimmedContent.startsWith(QLatin1Char('|')) && !KeepsTypedContent(clip.str_cliptag) &&
        GetRuleValue(marc, clip.str_cliptag, QStringLiteral("nosubfieldflag")) == QLatin1String("False") &&
        !ParseSubfieldText(trimmedContent, clip.str_cliptag, marc, *g.context().record))
        return;
    st.fieldAdded = nullptr;
    if (!Edits().ApplyFieldEdit(QStringLiteral("paste"), clip.str_cliptag, 2, 0, nullptr, 0)) return;
    if (asRecorded && st.fieldAdded) {
        // A content that holds subfields under this window's rules shows
        // them (folded), as the display does, so rows, nodes and record agree.
        GridNode* node = ShowFieldAsRecorded(*st.fieldAdded, clip.str_clipcaption, 0);
        g.node_lastsub = node;
        ClickNode(node);
        m_s.col_rules = RuleCollection();
        return;
    }
    // Row and node go where the record put the field.
    GridNode* after = st.fieldAdded ? g.FieldNodeAfter(st.fieldAdded) : cur;
    const int b = after ? g.FindNodeRow(after->Key()) : g.Rows();
    const int k = g.NextNodeNumber();
    g.AddItem(GridRowKind::Field, clip.str_clipcaption, b);
    g.SetRowStatus(b, 2, kAdd);
    g.SetRowData(b, k);
    GridNode* node = g.AddNode(g.Root(), after ? after->IndexInParent() : -1, clip.str_cliptag, clip.str_cliptag, kAdd);
    if (st.fieldAdded) g.BindNode(node, st.fieldAdded);
    g.node_lastsub = node;
    g.SetNodeStatusImage(node, 2, kAdd);
    ClickNode(node);
    m_s.col_rules = RuleCollection();
}

// A field the record just took, shown where the record put it and as it
// keeps it: its row and node (no status), then a row and node per subfield,
// rows `subfieldRowHeight` high (-1 the default, 0 folded).  A blank
// indicator copied as "_" is a blank in the record.  The caption comes from
// the rules, else the copied one.
GridNode* EditorEditing::ShowFieldAsRecorded(field& added, const QString& copiedCaption, int subfieldRowHeight) {
    RecordGrid& g = G();
    const QString& marc = m_s.Ms_marcstring;
    const QString tag = added.id;
    added.indicator = IndicatorsTyped(added.indicator);
    GridNode* after = g.FieldNodeAfter(&added);
    const int r = after ? g.FindNodeRow(after->Key()) : g.Rows();
    GridNode* fieldNode = g.AddNode(g.Root(), after ? after->IndexInParent() : -1, tag, tag, kClosed);
    g.BindNode(fieldNode, &added);
    const QString caption = GetRuleValue(marc, tag, QStringLiteral("caption"));
    const int row = g.AddItem(GridRowKind::Field, caption.isEmpty() ? copiedCaption : caption, r);
    g.SetRowStatus(row, 2, QString());
    g.SetRowData(row, fieldNode->number);
    if (!added.subfields) return fieldNode;
    int at = row;
    for (int j = 1; j <= added.subfields->count(); ++j) {
        subfield& s = added.subfields->Item(j);
        if (s.subid.isEmpty()) continue;
        GridNode* node = g.AddNode(fieldNode, -1, s.subid, ConvertSubfieldKey(0, s.subid), kClosed);
        g.BindNode(node, &added, &s);
        const int subRow =
            g.AddItem(GridRowKind::Subfield, GetRuleValue(marc, tag, QStringLiteral("caption"), s.subid), ++at);
        g.SetRowHeight(subRow, subfieldRowHeight);
        g.SetRowData(subRow, node->number);
    }
    return fieldNode;
}
