// ApplyFieldEdit: one edit of the working record, at field or subfield level.
#include "editor/field_edits.h"

#include "aids/controlled_subfields.h"
#include "editor/editor_view.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "editor/subfield_text.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "records/field_lookup.h"
#include "records/record_model.h"

namespace {


bool IsCodedTag(const QString& tag) {
    return tag == QLatin1String("100") || tag == QLatin1String("110") || tag == QLatin1String("105") ||
           tag == QLatin1String("000");
}

// The grid row of a node; 0 when it has none.
int RowOfNode(const RecordGrid& grid, const GridNode* node) {
    return node ? grid.FindNodeRow(node->Key()) : 0;
}

// The child of fieldNode bound to s, or nullptr.
GridNode* ChildBoundTo(const GridNode* fieldNode, const subfield* s) {
    if (!fieldNode || !s) return nullptr;
    for (GridNode* child : fieldNode->children)
        if (child->boundSubfield == s) return child;
    return nullptr;
}

// Whether node is one of the grid's nodes now (a remembered node may have
// gone with a rebuild); only addresses are compared.
bool IsLiveNode(const RecordGrid& grid, const GridNode* node) {
    if (!node) return false;
    for (const auto& n : grid.Nodes())
        if (n.get() == node) return true;
    return false;
}

}  // namespace

void MakeNodeCurrent(RecordGrid& grid, GridNode* node) {
    if (!node) return;
    grid.node_current = node;
    grid.n_rowkind = node->Kind();
    const int row = grid.FindNodeRow(node->Key());
    grid.n_currow = row;
    grid.n_editrow = row;
    if (row > 0) {
        if (grid.RowHeight(row) == 0) grid.SetRowHeight(row, -1);
        grid.SetCursor(row, grid.Col());
    }
}

void FieldEdits::ClickNode(GridNode* node) {
    if (m_state.view) m_state.view->ClickNode(node);
    else MakeNodeCurrent(m_grid, node);
}

bool FieldEdits::NothingCurrent() const {
    return m_grid.node_current == nullptr || m_grid.n_rowkind == 0;
}

bool FieldKeepsBlanks(const QString& ruleTree, const QString& tag) {
    if (tag.size() == 3 && tag.startsWith(QLatin1String("00"))) return true;
    return GetRuleValue(ruleTree, tag, QStringLiteral("nosubfieldflag")).compare(QLatin1String("true"),
                                                                                   Qt::CaseInsensitive) == 0;
}

bool TagTakesIndicators(const QString& ruleTree, const QString& tag) {
    bool numeric = false;
    const int number = tag.toInt(&numeric);
    return !(RuleTreeKindOf(ruleTree).recordType == QLatin1String("usmarc") && numeric && number < 10);
}

bool ContentFitsTag(const QString& ruleTree, const QString& tag, const QString& content) {
    const QString kept = content.trimmed();
    return kept.isEmpty() || kept.startsWith(QLatin1Char('|')) || FieldKeepsBlanks(ruleTree, tag);
}

field* PlaceNewField(colfield& rec, const QString& ruleTree, int before, const QString& tag, const QString& indicators,
                     const QString& content) {
    const QString recordType = RuleTreeKindOf(ruleTree).recordType;
    field* made = nullptr;
    if (before > 0 && before <= rec.count()) {
        rec.marctype = ruleTree;
        rec.insert(tag, indicators, content, before - 1);
        made = &rec.Item(before);
    } else {
        // After the last field of its group, then parsed under the rule tree
        // when that is not the record type's own.
        made = rec.append(tag, indicators, content, recordType, QStringLiteral("nothing"));
        if (made && made->subfields && ruleTree != recordType) {
            rec.marctype = ruleTree;
            rec.RebuildSubfields(*made, content);
        }
    }
    rec.marctype = recordType;
    return made;
}

QString FieldEdits::KeptBlanks(const QString& text, const QString& flag, bool keepsAll) const {
    if (keepsAll) return text;
    if (m_grid.context().profile.trimTrailingBlanksOnly) return TrimTrailingBlanks(text);
    return TrimBySpecialFlag(text, flag);
}

bool FieldEdits::ApplyFieldEdit(const QString& mode, const QString& id, int level, int row, GridNode* node,
                                int position, int /*last*/) {
    // A text handed over serves this edit only.
    struct TakeText {
        FieldEditState& state;
        ~TakeText() { state.str_updatetext.reset(); }
    } take{m_state};
    if (!m_grid.context().record) return false;
    if (level == 2) return ApplyFieldLevel(mode, id);
    if (level == 3) return ApplySubfieldLevel(mode, id, row, node, position);
    return false;
}

// ---------------------------------------------------------------------------
// Field level

bool FieldEdits::ApplyFieldLevel(const QString& mode, const QString& id) {
    colfield& rec = *m_grid.context().record;
    const QString& marc = m_grid.context().marcType;
    const EditorProfile& profile = m_grid.context().profile;
    const QString recordType = RuleTreeKindOf(marc).recordType;
    const bool adds = mode == QLatin1String("add") || mode == QLatin1String("paste") ||
                      mode == QLatin1String("pasteall");
    if (NothingCurrent()) {
        if (mode == QLatin1String("find")) m_state.n_foundfield = -1;
        return false;
    }

    if (adds) {
        const FieldClipboard empty;
        const FieldClipboard& clip = m_state.clipboard ? *m_state.clipboard : empty;
        const QStringList firstRow = clip.col_clipboard.value(0);
        QString tag = id;
        QString source;
        QString content;
        if (mode == QLatin1String("add")) {
            source = m_state.str_pendingind;
            content = m_state.str_pendingcontent;
            if (!profile.trimTrailingBlanksOnly) content = TrimTrailingBlanks(content);
        } else if (mode == QLatin1String("paste")) {
            source = clip.str_clipind;
            content = clip.str_clipcontent;
        } else {
            tag = firstRow.value(1);
            source = firstRow.value(2);
            content = firstRow.value(4);
        }
        if (profile.trimTrailingBlanksOnly && !FieldKeepsBlanks(marc, tag)) content = TrimTrailingBlanks(content);
        // The new field's place: before the field the current node's
        // occurrence reaches in the tag's block (or tag), else after the
        // block's last field.
        const int o = m_grid.GetFieldOrdinal(id);
        const int g = LocateFieldIndex(rec, id, recordType, o, QString());
        QString indicators;
        if (tag != QLatin1String("000") && tag != QLatin1String("001") && TagTakesIndicators(marc, tag)) {
            // A data field's indicators are two positions, blanks for those
            // not given.  A control-field tag (00X) given no indicators and
            // data without a leading bar is a control field: made a data
            // field, its data would be read as subfield codes.  A MARC 21
            // control tag takes no indicators at all.
            const bool dataWithoutBar = tag.startsWith(QLatin1String("00")) && source.isEmpty() &&
                                        !content.trimmed().isEmpty() && !content.trimmed().startsWith(QLatin1Char('|'));
            if (source.size() >= 2 ||
                (GetRuleValue(marc, tag, QStringLiteral("nosubfieldflag")) != QLatin1String("True") && !dataWithoutBar))
                indicators = IndicatorsForRecord(source);
        }
        m_state.fieldAdded = PlaceNewField(rec, marc, g, tag, indicators, content);
        if (!m_state.fieldAdded) return false;
        TakeGridDataBars(marc, *m_state.fieldAdded);
        // A node already placed for the new field (current, not yet bound)
        // shows it from now on.
        GridNode* cur = m_grid.node_current;
        if (cur->Kind() == 2 && !cur->boundField && cur->Tag == tag) m_grid.BindNode(cur, m_state.fieldAdded);
        return true;
    }

    // An existing field: the one the current node (or its parent) shows.
    field* f = RecordGrid::FieldOfNode(m_grid.node_current);
    GridNode* fieldNode = m_grid.node_current->Kind() == 3 ? m_grid.node_current->parent : m_grid.node_current;
    // A heading handed back by the authority lookup lands in the field
    // remembered when the lookup started.
    if (mode == QLatin1String("update") && !m_state.str_authoritycontent.isEmpty() &&
        IsLiveNode(m_grid, m_state.node_authority) && m_state.node_authority->boundField) {
        fieldNode = m_state.node_authority;
        f = fieldNode->boundField;
    }
    const int g = m_grid.RecordIndexOf(f);

    if (mode == QLatin1String("find")) {
        // The current field when it has the tag; another tag is located at
        // the current place's occurrence.
        int found = g;
        if (!f || f->id != id) found = LocateFieldIndex(rec, id, recordType, m_grid.GetFieldOrdinal(id), QString());
        m_state.n_foundfield = found > 0 ? found : -1;
        return true;
    }
    if (g <= 0) {
        // An authority record's field that is no longer in the record cannot
        // be changed: the error goes to the calling command.
        if (RuleTreeKindOf(marc).authority &&
            (mode == QLatin1String("update") || mode == QLatin1String("updateflag")))
            throw RuntimeError(91, QStringLiteral("Object variable not set"));
        return false;
    }

    // The text typed for the field: the strip's box in the strip layout,
    // else the edited cell (or the editor over it).
    const bool strip = profile.overlaidEditors && m_state.flag_gridedit == 0;
    if (mode == QLatin1String("update")) {
        QString content;
        if (!m_state.str_authoritycontent.isEmpty()) {
            content = m_state.str_authoritycontent;
            m_state.n_foundfield = g;
        } else {
            const QString x = m_state.str_updatetext ? *m_state.str_updatetext
                              : strip                 ? m_grid.StripEditForm(fieldNode)
                                                      : m_grid.EditFormAt(m_grid.n_editrow, 5);
            const bool keep = profile.trimTrailingBlanksOnly
                                  ? FieldKeepsBlanks(marc, f->id)
                                  : IsCodedTag(f->id) ||
                                        GetRuleValue(marc, f->id, QStringLiteral("specialflag")) == QLatin1String("T");
            content = KeptBlanks(x, QString(), keep);
        }
        m_state.str_pendingind = f->indicator;
        m_state.str_pendingcontent = content;
        rec.marctype = marc;
        rec.RebuildSubfields(*f, content);
        rec.marctype = recordType;
        TakeGridDataBars(marc, *f);
        m_grid.RebindSubfieldNodes(fieldNode, f);
        if (profile.subfieldRowsInPlace) {
            // The field's rows follow the record at once, so no node keeps a
            // subfield the rebuild removed.
            const int fieldRow = RowOfNode(m_grid, fieldNode);
            if (fieldRow > 0 && (f->subfields || !fieldNode->children.empty()))
                m_grid.ReloadSubfieldRows(fieldRow, fieldNode);
        }
        return true;
    }
    if (mode == QLatin1String("updateflag")) {
        // The checked pair the commit of typed indicators hands over (else
        // the field row's indicator cell, holding the typed pair).
        const int fieldRow = RowOfNode(m_grid, fieldNode);
        const QString typed = m_state.str_updatetext ? IndicatorsTyped(*m_state.str_updatetext)
                              : fieldRow > 0        ? IndicatorsTyped(m_grid.TextMatrix(fieldRow, 3))
                                                    : f->indicator;
        // A field without subfields (a control field) has no indicators: a
        // written control field is its data alone.
        if (!f->subfields) return true;
        f->indicator = profile.indicatorsAsTyped ? typed : IndicatorsForRecord(typed);
        // A field with subfields keeps its two indicator positions: an
        // emptied pair is two blanks, never no indicators at all (a writer
        // would take a field without them for a control field).
        if (f->subfields && f->indicator.size() != 2) f->indicator = f->indicator.leftJustified(2, QLatin1Char(' ')).left(2);
        return true;
    }
    if (mode == QLatin1String("delete")) {
        // The rows let go of the field while it is still there to read.
        if (fieldNode && fieldNode->boundField == f) {
            for (GridNode* child : fieldNode->children) m_grid.BindNode(child, nullptr, nullptr);
            m_grid.BindNode(fieldNode, nullptr);
        }
        return rec.Delete(g);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Subfield level

bool FieldEdits::ApplySubfieldLevel(const QString& mode, const QString& idIn, int row, GridNode* node,
                                    int position) {
    const bool relate = mode == QLatin1String("addrelate") || mode == QLatin1String("updaterelate");
    GridNode* cur = m_grid.node_current;
    if (!relate && NothingCurrent()) return false;

    // The field node and its record field.
    GridNode* fieldNode = nullptr;
    if (relate) fieldNode = node;
    else if (cur->Kind() == 3) fieldNode = cur->parent;
    else if (cur->Kind() == 2) fieldNode = cur;
    if (!fieldNode || fieldNode->Kind() != 2) return false;
    field* F = fieldNode->boundField;
    if (!F || m_grid.RecordIndexOf(F) == 0 || !F->subfields) return false;
    colsubfield& S = *F->subfields;
    const QString id = ConvertSubfieldKey(-1, idIn);
    const QString& marc = m_grid.context().marcType;
    const QString& tag = F->id;
    colfield& rec = *m_grid.context().record;
    const QString recordType = RuleTreeKindOf(marc).recordType;
    const EditorProfile& profile = m_grid.context().profile;
    // The field's row: the one given when it shows the field, else found.
    const int nodeRow = row > 0 && row < m_grid.Rows() && m_grid.NodeOfRow(row) == fieldNode
                            ? row
                            : RowOfNode(m_grid, fieldNode);
    const int fieldRow = nodeRow > 0 ? nodeRow : row;
    const bool subfieldCurrent = !relate && cur->Kind() == 3;

    // The place p of the subfield in the record field.
    int p = 0;
    if (mode == QLatin1String("addrelate")) {
        p = S.count() + 1;
    } else if (mode == QLatin1String("updaterelate")) {
        p = -1;
        for (int i = 1; i <= S.count(); ++i)
            if (S.Item(i).subid == id) {
                p = i;
                break;
            }
    } else if (!subfieldCurrent) {
        p = S.count() + 1;
    } else if (mode == QLatin1String("addpy") || mode == QLatin1String("updatepy")) {
        p = position;
    } else if (mode == QLatin1String("add") || mode == QLatin1String("paste")) {
        p = m_grid.GetSubfieldPosition(cur, id);
    } else {
        // Update and delete act on the current subfield itself; a node whose
        // subfield is not (or no longer) in the record reaches none.
        p = cur->boundSubfield ? RecordGrid::SubfieldIndexOf(F, cur->boundSubfield) : 0;
    }

    const auto rowText = [&](int r) { return r > 0 && r < m_grid.Rows() ? m_grid.EditFormAt(r, 5) : QString(); };
    // The field's content after a change of its subfields, as the profile
    // trims it (the field's row reads it).
    const auto showContent = [&](const QString& trimmed, bool /*hideLinks*/) {
        F->content = profile.trimTrailingBlanksOnly ? F->contentrefresh() : trimmed;
    };

    if (mode == QLatin1String("add") || mode == QLatin1String("addpy") || mode == QLatin1String("addrelate")) {
        // The row that holds the new subfield's data.
        int dataRow = 0;
        if (mode == QLatin1String("add")) {
            if (m_state.flag_keepsubpos == -1) p = m_state.n_deletedsubpos;
            if (subfieldCurrent) {
                // The current subfield was just removed (its code changed):
                // its own row holds the data; otherwise the new row stands
                // directly above the current subfield.
                const int curRow = RowOfNode(m_grid, cur);
                dataRow = cur->boundSubfield ? curRow - 1 : curRow;
            } else {
                const GridNode* last = fieldNode->children.empty() ? nullptr : fieldNode->children.back();
                dataRow = last && !last->boundSubfield ? RowOfNode(m_grid, last)
                                                       : (last ? RowOfNode(m_grid, last) : fieldRow) + 1;
            }
        } else if (mode == QLatin1String("addrelate")) {
            dataRow = -1;
        } else {
            dataRow = m_grid.Row() + 1;
        }
        // The subfield is added without the trailing blanks of its data; a
        // row that shows the data shows it so too.
        const QString shown = m_state.str_updatetext ? *m_state.str_updatetext
                              : dataRow == -1      ? m_grid.TextMatrix(m_grid.Row(), m_grid.Col())
                                                   : rowText(dataRow);
        const QString kept = TrimTrailingBlanks(shown);
        const QString v = DataFromGrid(marc, tag, kept);
        rec.marctype = recordType;
        subfield* made = (S.count() < p || p < 1) ? &S.append(id, v) : S.insert(id, v, p);
        m_state.subfieldAdded = made;
        // A row already shown for the new subfield (its node in place) is bound now.
        if (mode == QLatin1String("add") && dataRow > 0) {
            GridNode* shown = m_grid.NodeOfRow(dataRow);
            if (shown && shown->parent == fieldNode && !shown->boundSubfield) m_grid.BindNode(shown, F, made);
        }
        showContent(TrimBySpecialFlag(F->contentrefresh(), GetRuleValue(marc, tag, QStringLiteral("specialflag"))), true);
        if (mode == QLatin1String("addpy")) m_grid.SetCursor(m_grid.Row() + 1, m_grid.Col());
        return true;
    }

    if (mode == QLatin1String("update") || mode == QLatin1String("updatepy") ||
        mode == QLatin1String("updaterelate")) {
        if (p < 1 || p > S.count()) return false;
        subfield& target = S.Item(p);
        const GridNode* targetNode = ChildBoundTo(fieldNode, &target);
        int d = m_grid.Row();
        if (mode == QLatin1String("updatepy")) {
            // The row of the subfield at that place, found through its node.
            d = RowOfNode(m_grid, ChildBoundTo(fieldNode, &target));
            if (d <= 0) return false;
        }
        // The typed data: the edited row's cell, or the strip's content box
        // or the editor over the grid.
        const QString typed = m_state.str_updatetext       ? *m_state.str_updatetext
                              : !profile.overlaidEditors   ? rowText(d)
                              : m_state.flag_gridedit == 0 ? m_grid.StripEditForm(targetNode)
                                                           : m_grid.EditFormOfEdit();
        const QString flag = GetRuleValue(marc, tag, QStringLiteral("specialflag"), id);
        target.subcontent = KeptBlanks(DataFromGrid(marc, tag, typed), flag, false);
        QString c = F->contentrefresh();
        if (flag != QLatin1String("T") && flag != QLatin1String("B") && flag != QLatin1String("H"))
            c = TrimBySpecialFlag(c, QString());
        showContent(c, true);
        return true;
    }

    if (mode == QLatin1String("delete")) {
        subfield* gone = (p >= 1 && p <= S.count()) ? &S.Item(p) : nullptr;
        if (!gone && profile.trimTrailingBlanksOnly) return false;
        // Its row lets go of it while it is still there to read.
        if (gone)
            for (GridNode* child : fieldNode->children)
                if (child->boundSubfield == gone) m_grid.BindNode(child, nullptr, nullptr);
        S.Delete(p, false);
        QString c = F->contentrefresh();
        m_state.n_deletedsubpos = p;
        if (c.trimmed().isEmpty()) c.clear();
        if (!IsCodedTag(tag)) c = TrimBySpecialFlag(c, QString());
        // The field row shows the whole content here, $7 included.
        showContent(c, false);
        return gone != nullptr;
    }

    if (mode == QLatin1String("paste")) {
        const QString clip = KeptBlanks(
            DataFromGrid(marc, tag, m_state.clipboard ? m_state.clipboard->str_clipcontent : QString()), QString(),
            !profile.trimTrailingBlanksOnly);
        rec.marctype = recordType;
        m_state.subfieldAdded = (S.count() < p || p < 1) ? &S.append(id, clip) : S.insert(id, clip, p);
        const QString c = F->contentrefresh();
        showContent(c, true);
        // The grid's own cell editor on a content cell shows what it holds.
        if (!profile.overlaidEditors && m_grid.Col() == 5) m_grid.EditText = fieldRow == m_grid.Row() ? c : clip;
        return true;
    }
    return false;
}
