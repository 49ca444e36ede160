// SetFieldValue: a value put into grid, tree and record by program (pinyin
// subfields, holdings, control numbers, fields inserted at the current node).
#include "editor/field_edits.h"

#include "editor/record_grid.h"
#include "editor/subfield_text.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "records/field_lookup.h"
#include "records/record_model.h"

namespace {

// The content without its trailing "|7" link subfield: cut before the last
// "|7"; a content without one stays as it is.
QString CutBeforeLastLink(const QString& content) {
    const qsizetype at = content.lastIndexOf(QLatin1String("|7"));
    return at >= 0 ? content.left(at) : content;
}

}  // namespace

QString FieldEdits::NewRowCaption(const QString& tag, const QString& code) const {
    const QString& marc = m_grid.context().marcType;
    if (m_grid.context().language == 3) {
        if (GetRuleValue(marc, tag, QStringLiteral("Rusupdate"), code) == QLatin1String("True") ||
            GetRuleValue(marc, tag, QStringLiteral("Rusdefine"), code) == QLatin1String("True"))
            return GetRuleValue(marc, tag, QStringLiteral("cncaption"), code);
        return {};
    }
    return GetRuleValue(marc, tag, QStringLiteral("caption"), code);
}

void FieldEdits::SetFieldValue(const QString& tag, const QString& code, const QString& value, const QString& mode,
                               int occurrence, const QString& nodeKey, const QString& indicators) {
    if (!m_grid.context().record || NothingCurrent()) return;
    if (occurrence < 0) occurrence = 1;
    if (mode == QLatin1String("py")) {
        SetSubfieldPinyin(code, value);
    } else if (mode == QLatin1String("addrelate_gc") || mode == QLatin1String("controlnumber") ||
               mode == QLatin1String("addnewfield")) {
        SetFieldLevelValue(tag, code, value, mode, occurrence, nodeKey, indicators);
    }
}

// The pinyin subfield `code` ("|A") of the current source subfield (its
// lower-case form "|a"): the subfield directly after the source in the record
// is updated when it has that code, else a new one goes directly after the
// source, in the record and in grid and tree alike.
void FieldEdits::SetSubfieldPinyin(const QString& code, const QString& value) {
    GridNode* cur = m_grid.node_current;
    GridNode* fieldNode = cur->Kind() == 3 ? cur->parent : (cur->Kind() == 2 ? cur : nullptr);
    if (!fieldNode || code.isEmpty()) return;
    field* F = fieldNode->boundField;
    if (!F || m_grid.RecordIndexOf(F) == 0 || !F->subfields) return;
    const colsubfield& S = *F->subfields;
    const QString lower = QStringLiteral("|") + QChar(code.back().unicode() + 32);
    const int p = m_grid.GetSubfieldPosition(cur, lower);
    if (p < 1 || p > S.count()) return;
    const int fieldRow = m_grid.FindNodeRow(fieldNode->Key());

    bool update = false;
    if (S.count() >= p + 1) update = S.Item(p + 1).subid == code;
    else if (S.Item(p).subid != lower) return;

    if (update) {
        GridNode* target = nullptr;
        for (GridNode* child : fieldNode->children)
            if (child->boundSubfield == &S.Item(p + 1)) target = child;
        const int row = target ? m_grid.FindNodeRow(target->Key()) : 0;
        if (row <= 0) return;
        m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 0);
        m_grid.Edit().changed = 0;
        m_grid.SetRowStatus(row, 3, QStringLiteral("update"));
        m_state.str_updatetext = value;
        ApplyFieldEdit(QStringLiteral("updatepy"), code, 3, fieldRow, nullptr, p + 1);
        m_grid.node_lastsub = target;
        m_grid.SetNodeText(target, target->text, ConvertSubfieldKey(0, code));
        m_grid.SetNodeStatusImage(target, 3, QStringLiteral("update"));
        return;
    }

    // A new subfield needs its source subfield current.
    if (cur->Kind() != 3) return;
    const int srcRow = m_grid.FindNodeRow(cur->Key());
    if (srcRow <= 0) return;
    const int R = srcRow + 1;
    const int k = m_grid.NextNodeNumber();
    m_grid.AddItem(GridRowKind::Subfield, NewRowCaption(F->id, code), R);
    m_state.flag_newrow = 0;
    m_state.flag_newrowgrid = 0;
    m_grid.SetRowHeight(R, -1);
    m_grid.SetRowStatus(R, 3, QStringLiteral("add"));
    m_grid.SetRowData(R, k);
    m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 0);
    m_grid.Edit().changed = 0;
    // "addpy" reads the data from the row below the grid's current row.
    if (m_grid.Row() != srcRow) m_grid.SetCursor(srcRow, m_grid.Col());
    m_state.subfieldAdded = nullptr;
    m_state.str_updatetext = value;
    ApplyFieldEdit(QStringLiteral("addpy"), code, 3, fieldRow, nullptr, p + 1);
    GridNode* node = m_grid.AddNode(fieldNode, cur->IndexInParent() + 1, code, ConvertSubfieldKey(0, code),
                                    QStringLiteral("closed"));
    m_grid.BindNode(node, F, m_state.subfieldAdded);
    m_grid.node_lastsub = node;
    m_grid.SetNodeStatusImage(node, 3, QStringLiteral("add"));
}

void FieldEdits::SetFieldLevelValue(const QString& tag, const QString& code, const QString& valueIn,
                                    const QString& mode, int occurrence, const QString& nodeKey,
                                    const QString& indicators) {
    colfield& rec = *m_grid.context().record;
    const QString& marc = m_grid.context().marcType;
    QString value = valueIn;

    // Update or add: the record is searched only to decide.
    QString found;
    if (!code.isEmpty()) {
        found = LocateField(rec, QStringLiteral("find"), tag, marc, occurrence, code, 1);
    } else if (mode == QLatin1String("addnewfield")) {
        found = LocateField(rec, QStringLiteral("find"), tag, marc, occurrence, QStringLiteral("nothing"), 0);
    } else if (mode == QLatin1String("addrelate_gc")) {
        found = LocateField(rec, QString(), tag, marc, occurrence, QStringLiteral("nothing"), 0);
    } else {
        found = LocateField(rec, QStringLiteral("find"), tag, marc, -1, QStringLiteral("nothing"), 0);
    }
    const bool exists = found != QLatin1String("null");

    if (mode != QLatin1String("addrelate_gc")) {
        if (tag == QLatin1String("099")) value = TrimBySpecialFlag(code + value, QString());
        // The caller names the node whose row shows the value; a key that
        // names no node is the caller's fault and ends the call unchanged.
        GridNode* shown = m_grid.NodeByKey(nodeKey);
        if (!shown) throw RuntimeError(ErrNo::ElementNotFound, QStringLiteral("Element not found"));
    }

    m_state.str_pendingind = indicators;
    m_state.str_pendingcontent = value;
    if (!value.isEmpty() && !GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty())
        m_state.str_pendingcontent = CutBeforeLastLink(CutBeforeLastLink(value));

    GridNode* cur = m_grid.node_current;
    if (exists) {
        // The current field (a subfield's field when a subfield is current)
        // takes the value and keeps its indicators and place.
        GridNode* fieldNode = cur->Kind() == 3 ? cur->parent : (cur->Kind() == 2 ? cur : nullptr);
        const int row = fieldNode ? m_grid.FindNodeRow(fieldNode->Key()) : 0;
        if (row <= 0) return;
        m_grid.n_currow = row;
        m_grid.n_editrow = row;
        m_state.str_updatetext = value;
        ApplyFieldEdit(QStringLiteral("update"), m_grid.TextMatrix(row, 2), 2, 0, nullptr, 0);
        m_grid.SetRowStatus(row, 2, QStringLiteral("update"));
        m_grid.SetNodeStatusImage(fieldNode, 2, QStringLiteral("update"));
        m_grid.ReloadSubfieldRows(row, fieldNode);
        m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 0);
        m_grid.Edit().changed = 0;
        ClickNode(fieldNode);
        return;
    }

    if ((tag == QLatin1String("920") && mode == QLatin1String("addrelate_gc")) || cur->Kind() == 3) return;
    const bool atRoot = cur->Kind() == 1;
    const int R = atRoot ? -1 : m_grid.FindNodeRow(cur->Key());
    if (!atRoot && R <= 0) return;
    const int k = m_grid.NextNodeNumber();
    const int newRow = m_grid.AddItem(GridRowKind::Field, NewRowCaption(tag, QString()), R);
    m_grid.SetRowStatus(newRow, 2, QStringLiteral("add"));
    m_grid.SetRowData(newRow, k);
    m_state.fieldAdded = nullptr;
    ApplyFieldEdit(QStringLiteral("add"), tag, 2, 0, nullptr, 0);
    GridNode* parent = atRoot ? cur : cur->parent;
    GridNode* node = m_grid.AddNode(parent, atRoot ? -1 : cur->IndexInParent(), tag, tag, QStringLiteral("add"));
    m_grid.BindNode(node, m_state.fieldAdded);
    m_grid.node_lastsub = node;
    m_grid.SetNodeStatusImage(node, 2, QStringLiteral("add"));
    m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 0);
    m_grid.Edit().changed = 0;
    ClickNode(node);
    m_grid.ReloadSubfieldRows(m_grid.FindNodeRow(node->Key()), node);
}
