// Committing edits to the authority record: the rule reads and checks,
// ApplyFieldEdit and the commits of a typed tag or a chosen code.
//
// Existing fields and subfields are reached through the record objects
// their tree nodes are bound to; the occurrence counting (GetFieldOrdinal)
// and LocateField only decide where a new field goes.  Every commit checks
// first and changes the record, then grid and tree: a refused or failed
// commit changes nothing.
#include "authority/authority_editor.h"

#include "editor/field_clipboard.h"
#include "editor/field_rules.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/field_lookup.h"

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

QString TrimRight(const QString& text) {
    int n = static_cast<int>(text.size());
    while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
    return text.left(n);
}

bool IsTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Rules

AuthorityRules AuthorityEditor::readcollection(const QString& tag, const QString& code) {
    AuthorityRules rules;
    const QList<SettingPair> values = GetAllSettings(AppState().str_appname, RuleSection(str_gfmarc, tag, code));
    for (const SettingPair& kv : values) rules.m_values.append({kv.first, kv.second});
    rules.m_problem = values.isEmpty() ? 1 : 0;
    col_rules = rules;
    return rules;
}

bool AuthorityEditor::CheckFieldRule(const QString& tag, const QString& code, const QString& parentKey, int ownRow) {
    const AuthorityRules rules = readcollection(tag, code);
    if (rules.problem() == 1) {
        MsgBox(QStringLiteral("找不到该字段设置"), vbOKOnly, ProductTitle());
        return false;
    }
    // A rule without "repeat" reads as repeatable.
    return CheckRepeatable(rules.Item(QStringLiteral("repeat")), code.isEmpty() ? tag : code, parentKey, ownRow) == 0;
}

bool AuthorityEditor::CheckIndicators(const QString& kind, const QString& tag, const QString& value,
                                      const QString& /*code*/) {
    if (kind != QLatin1String("indicator")) return true;
    const QString r1 = GetRuleValue(str_gfmarc, tag, QStringLiteral("indicator1"));
    const QString r2 = GetRuleValue(str_gfmarc, tag, QStringLiteral("indicator2"));
    bool ok = false;
    QString first;
    QString second;
    if (value.size() != 1) {
        if (value.size() == 2) {
            first = value.at(0);
            second = value.at(1);
        }
        ok = MatchIndicatorValue(first, r1) && MatchIndicatorValue(second, r2);
    }
    if (ok) {
        const QString pair = first + second;
        if (flag_gridedit == -1) {
            const int row = m_grid.n_editrow;
            if (row > 0 && row < m_grid.Rows() && m_grid.TextMatrix(row, 2) == tag)
                m_grid.SetTextMatrix(row, 3, IndicatorsShown(pair));
        } else if (controls.maskedbox1 == tag) {
            controls.maskedbox2 = pair;
        }
        return true;
    }
    const QChar lf(10);
    MsgBox(tag + QStringLiteral("指示符输入有误") + lf + QStringLiteral("指示符1取值范围:") + r1 + lf +
               QStringLiteral("指示符2取值范围:") + r2 + lf,
           vbOKOnly, ProductTitle());
    return false;
}

// ---------------------------------------------------------------------------
// ApplyFieldEdit

bool AuthorityEditor::HasNoSubfields(const QString& tag) const {
    // Control fields (000-009) and fields whose rule says they take no
    // subfields keep their content exactly as given, blanks included.
    if (tag.size() == 3 && tag.startsWith(QLatin1String("00"))) return true;
    return IsTrue(GetRuleValue(str_gfmarc, tag, QStringLiteral("nosubfieldflag")));
}

QString AuthorityEditor::IndicatorsForNewField(const QString& mode, const QString& tag) const {
    if (tag == QLatin1String("000") || tag == QLatin1String("001")) return {};
    QString given;
    const SharedFieldClipboard& clip = EditorClipboard();
    if (mode == QLatin1String("add")) given = str_pendingind;
    else if (mode == QLatin1String("paste")) given = clip.str_clipind;
    else if (mode == QLatin1String("pasteall") && !clip.col_clipboard.isEmpty()) given = clip.col_clipboard.first().value(2);
    if (given.size() >= 2) return given;
    return IsTrue(GetRuleValue(str_gfmarc, tag, QStringLiteral("nosubfieldflag"))) ? QString() : QStringLiteral("  ");
}

int AuthorityEditor::OccurrenceFor(int level, const QString& id) const {
    const int kind = m_grid.n_rowkind;
    if (kind < 1 || kind > 3) return 0;
    // A new field goes before the field that holds the current place in its
    // group; a subfield-level edit works on the current field.
    if (level == 2) return GetFieldOrdinal(id);
    return 0;
}

field* AuthorityEditor::InsertField(const QString& tag, const QString& ind, const QString& content, int occurrence) {
    m_lastField = nullptr;
    // The field is built under the authority kind (4xx are ordinary fields
    // of an authority record, not embedded links) and placed by the MARC
    // type: before the located field, else after the last of its group.
    colfield built;
    built.submarclen = col_record.submarclen;
    if (!built.append(tag, ind, content, str_gfmarc, QStringLiteral("nothing"))) return nullptr;
    const int at = occurrence > 0 ? LocateFieldIndex(col_record, tag, str_marctype, occurrence, QString()) : 0;
    col_record.marctype = str_marctype;
    if (at > 0) {
        const int before = col_record.count();
        col_record.add(built.Item(1), at - 1);
        if (col_record.count() == before + 1) m_lastField = &col_record.Item(at);
        return m_lastField;
    }
    m_lastField = AppendField(tag, ind, content);
    return m_lastField;
}

field* AuthorityEditor::AppendField(const QString& tag, const QString& ind, const QString& content) {
    // After the last field of its group, then parsed again under the kind.
    field* f = col_record.append(tag, ind, content, str_marctype, QStringLiteral("nothing"));
    if (f && f->subfields) {
        col_record.marctype = str_gfmarc;
        col_record.RebuildSubfields(*f, content);
        col_record.marctype = str_marctype;
    }
    return f;
}

bool AuthorityEditor::ApplyFieldEdit(const QString& mode, const QString& id, int level, int row) {
    const QString code = ConvertSubfieldKey(-1, id);
    const bool inGrid = flag_gridedit == -1;
    GridNode* fieldNode = nullptr;
    if (level == 3 && row > 0) fieldNode = FieldNodeOf(m_grid.NodeOfRow(row));
    if (!fieldNode && (m_grid.n_rowkind == 2 || m_grid.n_rowkind == 3)) fieldNode = FieldNodeOf(m_grid.node_current);
    field* bound = fieldNode ? fieldNode->boundField : nullptr;
    if (bound && m_grid.RecordIndexOf(bound) == 0) bound = nullptr;

    if (level == 2) {
        const SharedFieldClipboard& clip = EditorClipboard();
        const auto keep = [&](const QString& tag, const QString& text) {
            return HasNoSubfields(tag) ? text : TrimRight(text);
        };
        if (mode == QLatin1String("add")) {
            return InsertField(code, IndicatorsForNewField(mode, code), keep(code, str_pendingcontent),
                               OccurrenceFor(2, code)) != nullptr;
        }
        if (mode == QLatin1String("paste")) {
            return InsertField(code, IndicatorsForNewField(mode, code), keep(code, clip.str_clipcontent),
                               OccurrenceFor(2, code)) != nullptr;
        }
        if (mode == QLatin1String("pasteall")) {
            // Before the located field, as the grid and tree show the pasted
            // rows before the selected one.
            if (clip.col_clipboard.isEmpty()) return false;
            const QStringList& first = clip.col_clipboard.first();
            const QString tag = first.value(1);
            // Located by the selected field's tag, built under the copied tag.
            const int at = LocateFieldIndex(col_record, code, str_marctype, OccurrenceFor(2, code), QString());
            m_lastField = nullptr;
            colfield built;
            built.submarclen = col_record.submarclen;
            if (!built.append(tag, IndicatorsForNewField(mode, tag), keep(tag, first.value(4)), str_gfmarc,
                              QStringLiteral("nothing")))
                return false;
            if (at > 0) {
                col_record.add(built.Item(1), at - 1);
                m_lastField = &col_record.Item(at);
                return true;
            }
            return InsertField(tag, built.Item(1).indicator, built.Item(1).content, 0) != nullptr;
        }
        if (mode == QLatin1String("find")) {
            const int at = LocateFieldIndex(col_record, code, str_marctype, OccurrenceFor(2, code), QString());
            n_foundfield = at > 0 ? at : -1;
            return true;
        }
        if (!bound) return false;
        if (mode == QLatin1String("delete")) {
            const int index = m_grid.RecordIndexOf(bound);
            m_grid.BindNode(fieldNode, nullptr);
            for (GridNode* child : fieldNode->children) m_grid.BindNode(child, nullptr);
            return col_record.Delete(index);
        }
        if (mode == QLatin1String("update")) {
            const int fieldRow = m_grid.FindNodeRow(fieldNode->Key());
            const QString typed = inGrid ? m_grid.TextMatrix(m_grid.n_editrow, 5) : controls.rtx1;
            str_pendingind = bound->indicator;
            str_pendingcontent = keep(bound->id, typed);
            if (bound->subfields) {
                // Parsed under the authority kind, as the field was built.
                col_record.marctype = str_gfmarc;
                col_record.RebuildSubfields(*bound, str_pendingcontent);
                col_record.marctype = str_marctype;
            }
            bound->content = str_pendingcontent;
            // The subfield rows follow the record at once, so no node keeps a
            // subfield the rebuild removed.
            if (fieldRow > 0) {
                m_grid.SetTextMatrix(fieldRow, 5, str_pendingcontent);
                if (bound->subfields || !fieldNode->children.empty()) ReloadSubfieldRows(fieldRow, fieldNode);
            }
            return true;
        }
        if (mode == QLatin1String("updateflag")) {
            bound->indicator = inGrid ? controls.txt1 : controls.maskedbox2;
            return true;
        }
        return false;
    }

    if (level != 3 || !bound || !bound->subfields) return false;
    colsubfield& subs = *bound->subfields;
    GridNode* cur = m_grid.node_current;
    subfield* target = (cur && cur->parent == fieldNode) ? cur->boundSubfield : nullptr;
    const int targetIndex = target ? RecordGrid::SubfieldIndexOf(bound, target) : 0;
    const auto place = [&](const QString& data) -> subfield* {
        if (targetIndex > 0) return subs.insert(code, data, targetIndex);
        return &subs.append(code, data);
    };
    if (mode == QLatin1String("add")) {
        const QString data = inGrid ? m_grid.TextMatrix(m_grid.n_editrow, 5) : TrimRight(controls.rtx1);
        if (inGrid) controls.txt1.clear();
        m_lastSubfield = place(data);
    } else if (mode == QLatin1String("paste")) {
        m_lastSubfield = place(TrimRight(EditorClipboard().str_clipcontent));
    } else if (mode == QLatin1String("delete")) {
        if (targetIndex <= 0) return false;
        m_grid.BindNode(cur, nullptr);
        subs.Delete(targetIndex, false);
    } else if (mode == QLatin1String("update")) {
        if (!target) return false;
        target->subcontent = TrimRight(inGrid ? controls.txt1 : controls.rtx1);
    } else {
        return false;
    }
    ShowFieldContent(row > 0 ? row : m_grid.FindNodeRow(fieldNode->Key()), *bound);
    return true;
}

void AuthorityEditor::ShowFieldContent(int row, field& f) {
    f.content = f.contentrefresh();
    if (row > 0 && row < m_grid.Rows()) m_grid.SetTextMatrix(row, 5, TrimRight(f.content));
}

// ---------------------------------------------------------------------------
// Committing a tag

void AuthorityEditor::RebindSubfieldNodes(GridNode* fieldNode, field* f) {
    std::vector<subfield*> shown;
    if (f->subfields) {
        for (int j = 1; j <= f->subfields->count(); ++j) {
            subfield& s = f->subfields->Item(j);
            if (!s.subid.isEmpty()) shown.push_back(&s);
        }
    }
    if (shown.size() == fieldNode->children.size()) {
        for (size_t k = 0; k < shown.size(); ++k) m_grid.BindNode(fieldNode->children[k], f, shown[k]);
        return;
    }
    // The content parsed differently under the new tag: the rows follow the
    // record.
    m_grid.ReloadSubfieldRows(m_grid.FindNodeRow(fieldNode->Key()), fieldNode);
}

void AuthorityEditor::AddNewField() {
    m_tagRefused = false;
    const bool inGrid = flag_gridedit == -1;
    const QString tag = inGrid ? controls.txt1 : controls.maskedbox1;
    const int kind = m_grid.n_rowkind;
    GridNode* node = m_grid.node_current;
    if ((kind == 2 && (!node || !node->parent)) || (kind == 1 && !node)) {
        if (inGrid && flag_newrow == -1 && flag_newfieldrow == -1) {
            flag_newfieldrow = 0;
            m_grid.RemoveItem(n_newrow);
        }
        flag_newrow = 0;
        return;
    }
    if (kind != 1 && kind != 2) return;

    if (flag_newrow == 0) {
        // A changed tag of an existing field.  Retyping the tag it has
        // changes nothing, silently.
        if (kind != 2) return;
        const int r = m_grid.FindNodeRow(node->Key());
        if (r <= 0 || m_grid.TextMatrix(r, 2) == tag) return;
        if (!CheckFieldRule(tag, QString(), QString(), r)) {
            m_tagRefused = true;
            return;
        }
        str_pendingind = inGrid ? IndicatorsTyped(m_grid.TextMatrix(r, 3)) : controls.maskedbox2;
        str_pendingcontent = inGrid ? m_grid.TextMatrix(r, 5) : controls.rtx1;
        field* old = node->boundField;
        // The field under its new tag goes where the old one stood (placed
        // while the old one still holds its place), then the old one goes.
        if (!ApplyFieldEdit(QStringLiteral("add"), tag, 2, 0)) return;
        field* renamed = m_lastField;
        if (old) {
            if (const int index = m_grid.RecordIndexOf(old); index > 0) col_record.Delete(index);
        }
        m_grid.BindNode(node, renamed);
        const QString caption = col_rules.Item(QStringLiteral("caption"));
        m_grid.SetTextMatrix(r, 2, tag);
        m_grid.SetTextMatrix(r, 1, caption);
        m_grid.SetTextMatrix(r, 3, IndicatorsShown(renamed->indicator));
        m_grid.SetNodeText(node, tag, tag);
        RebindSubfieldNodes(node, renamed);
        SetRowStatus(r, 2, QStringLiteral("update"));
        SetNodeStatusImage(node, 2, QStringLiteral("update"));
        for (GridNode* child : node->children) {
            const int childRow = m_grid.FindNodeRow(child->Key());
            if (childRow > 0)
                m_grid.SetTextMatrix(childRow, 1,
                                     GetRuleValue(str_gfmarc, tag, QStringLiteral("caption"), m_grid.TextMatrix(childRow, 4)));
            SetNodeStatusImage(child, 3, QStringLiteral("update"));
        }
        return;
    }

    if (!CheckFieldRule(tag, QString(), QString())) {
        m_tagRefused = true;
        return;
    }
    str_pendingind.clear();
    str_pendingcontent.clear();
    if (inGrid && flag_newfieldrow == -1) {
        flag_newfieldrow = 0;
        if (n_newrow > 1 && n_newrow < m_grid.Rows()) m_grid.RemoveItem(n_newrow);
    }
    flag_newrow = 0;
    if (!ApplyFieldEdit(QStringLiteral("add"), tag, 2, 0)) return;
    field* added = m_lastField;
    const int r = kind == 1 ? m_grid.Rows() : m_grid.FindNodeRow(node->Key());
    const QString caption = col_rules.Item(QStringLiteral("caption"));
    const int number = m_grid.NextNodeNumber();
    const int row =
        m_grid.AddItem({QString(), caption, tag, IndicatorsShown(added->indicator), QString(), added->content, QString()}, r);
    m_grid.SetRowData(row, number);
    SetRowStatus(row, 2, QStringLiteral("add"));
    const int index = kind == 1 ? -1 : node->IndexInParent();
    GridNode* newNode = m_grid.AddNode(m_grid.Root(), index, tag, tag, QStringLiteral("add"));
    m_grid.BindNode(newNode, added);
    node_edit = newNode;
    SetNodeStatusImage(newNode, 2, QStringLiteral("add"));
    NodeClick(node_edit);
}

// ---------------------------------------------------------------------------
// Committing a subfield code

void AuthorityEditor::AddNewSubfield() {
    const int kind = m_grid.n_rowkind;
    if (kind != 2 && kind != 3) return;
    const bool inGrid = flag_gridedit == -1;
    const QString code = inGrid ? controls.Combo1 : controls.Combo2;
    GridNode* cur = m_grid.node_current;
    GridNode* fieldNode = FieldNodeOf(cur);
    if (!fieldNode || !fieldNode->boundField) return;
    field* f = fieldNode->boundField;
    const QString tag = inGrid ? fieldNode->Tag : controls.maskedbox1;
    const auto refused = [&] {
        if (inGrid || !cur) return;
        const int r = m_grid.FindNodeRow(cur->Key());
        if (kind == 2) {
            controls.Label3 = Label(9);
            controls.maskedbox2 = IndicatorsTyped(m_grid.TextMatrix(r, 3));
        } else {
            controls.maskedbox2 = m_grid.TextMatrix(r, 4);
        }
    };

    if (flag_newrow == -1) {
        if (inGrid && flag_newfieldrow == 0 && n_newrow > 1 && n_newrow < m_grid.Rows()) m_grid.RemoveItem(n_newrow);
        str_pendingcontent.clear();
        flag_newrow = 0;
        const int R = m_grid.FindNodeRow(fieldNode->Key());
        if (!CheckFieldRule(tag, code, fieldNode->Key())) {
            refused();
            return;
        }
        if (!f->subfields) return;
        // Before the current subfield, or after the field's last one.
        subfield* before = kind == 3 ? cur->boundSubfield : nullptr;
        const int at = before ? RecordGrid::SubfieldIndexOf(f, before) : 0;
        subfield* s = at > 0 ? f->subfields->insert(code, str_pendingcontent, at)
                             : &f->subfields->append(code, str_pendingcontent);
        const int r = kind == 3 ? m_grid.FindNodeRow(cur->Key())
                                : R + static_cast<int>(fieldNode->children.size()) + 1;
        const QString caption = col_rules.Item(QStringLiteral("caption"));
        const int number = m_grid.NextNodeNumber();
        const int row = m_grid.AddItem({QString(), caption, QString(), QString(), code, str_pendingcontent, QString()}, r);
        m_grid.SetRowData(row, number);
        SetRowStatus(row, 3, QStringLiteral("add"));
        SetRowStatus(R, 2, QStringLiteral("update"));
        ShowFieldContent(R, *f);
        const int index = kind == 3 ? cur->IndexInParent() : -1;
        GridNode* newNode = m_grid.AddNode(fieldNode, index, code, ConvertSubfieldKey(0, code), QStringLiteral("add"));
        m_grid.BindNode(newNode, f, s);
        m_lastSubfield = s;
        node_edit = newNode;
        SetNodeStatusImage(newNode, 3, QStringLiteral("add"));
        if (!inGrid) {
            controls.Label1 = caption;
            controls.maskedbox2 = code;
        }
        NodeClick(node_edit);
        return;
    }

    // A changed code of an existing subfield: it keeps its place and data.
    GridNode* subNode = (!inGrid && node_edit && node_edit->parent == fieldNode) ? node_edit : cur;
    if (!subNode || subNode->parent != fieldNode || !subNode->boundSubfield) return;
    subfield* s = subNode->boundSubfield;
    if (s->subid == code) return;
    const int row = m_grid.FindNodeRow(subNode->Key());
    if (!CheckFieldRule(tag, code, fieldNode->Key(), row)) {
        refused();
        return;
    }
    const QString caption = col_rules.Item(QStringLiteral("caption"));
    s->subid = code;
    const int R = m_grid.FindNodeRow(fieldNode->Key());
    m_grid.SetTextMatrix(row, 4, code);
    m_grid.SetTextMatrix(row, 1, caption);
    SetRowStatus(row, 3, QStringLiteral("update"));
    SetRowStatus(R, 2, QStringLiteral("update"));
    ShowFieldContent(R, *f);
    m_grid.SetNodeText(subNode, code, ConvertSubfieldKey(0, code));
    SetNodeStatusImage(subNode, 3, QStringLiteral("update"));
    str_pendingcontent = s->subcontent;
    if (!inGrid) controls.Label1 = caption;
}
