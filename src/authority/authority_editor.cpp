// Loading, display, row status and the grid and tree events of the
// authority editor.
#include "authority/authority_editor.h"

#include "editor/key_codes.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

// Column widths of columns 0 to 5 in twips (column 6 stays hidden).
constexpr int kAuthorityColWidths[6] = {200, 2200, 500, 600, 600, 7000};

}  // namespace

QString AuthorityRules::Item(const QString& name) const {
    for (const auto& kv : m_values)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0) return kv.second;
    return {};
}

AuthorityEditor::AuthorityEditor(RecordGridColours colours) {
    RecordGridContext context;
    context.record = &col_record;
    context.colours = colours;
    m_grid.context() = context;
    ResetGridAndTree();
}

// ---------------------------------------------------------------------------
// Loading

void AuthorityEditor::SetAuthorityKind(const QString& name) {
    str_gfmarc = name.right(3).startsWith(QLatin1Char('u'), Qt::CaseInsensitive) ? QStringLiteral("gfusmarc")
                                                                                  : QStringLiteral("gfcnmarc");
    str_marctype = str_gfmarc == QLatin1String("gfusmarc") ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    m_grid.context().marcType = str_gfmarc;
}

void AuthorityEditor::LoadRecord(const colfield* record, const QString& marcType) {
    const bool us = marcType == QLatin1String("usmarc");
    str_marctype = us ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    str_gfmarc = us ? QStringLiteral("gfusmarc") : QStringLiteral("gfcnmarc");
    m_grid.context().marcType = str_gfmarc;
    flag_gridedit = 0;
    controls = AuthorityControls();
    node_edit = nullptr;
    flag_newrow = flag_newfieldrow = n_newrow = 0;
    str_pendingind.clear();
    str_pendingcontent.clear();
    n_foundfield = -1;
    m_lastField = nullptr;
    col_record = colfield();
    col_origrecord = colfield();
    col_record.submarclen = 1;
    col_origrecord.submarclen = 1;
    if (record) {
        for (int i = 1; i <= record->count(); ++i) {
            const field& f = record->Item(i);
            col_record.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
            col_origrecord.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
        }
    }
    // Fields placed later (add, paste) are ordered and parsed by the record's
    // MARC type, as GetFieldOrdinal counts them.
    col_record.marctype = str_marctype;
    ShowRecord();
}

void AuthorityEditor::ResetRecord() {
    // Built as at load, under the authority kind: under the bibliographic
    // CNMARC type the 4xx would be read as embedded linking fields and the
    // reset record would differ from the one handed over.
    col_record = colfield();
    col_record.submarclen = 1;
    for (int i = 1; i <= col_origrecord.count(); ++i) {
        const field& f = col_origrecord.Item(i);
        col_record.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
    }
    col_record.marctype = str_marctype;
    flag_newrow = 0;
    ShowRecord();
}

// ---------------------------------------------------------------------------
// Display

void AuthorityEditor::ResetGridAndTree() {
    m_grid.SetupEditorGrid(-1);
    for (int c = 0; c < 6; ++c) m_grid.SetColWidth(c, kAuthorityColWidths[c]);
    m_grid.SetColWidth(6, 0);
}

void AuthorityEditor::ShowRecord() {
    // The views follow one reset, not thousands of single rows.
    RecordGrid::Batch batch(m_grid);
    m_grid.context().record = &col_record;
    ResetGridAndTree();
    LoadTemplateRecord();
    // The template's rows show their indicators as every row does.
    for (int r = 2; r < m_grid.Rows(); ++r)
        if (m_grid.TextMatrix(r, 3).contains(QLatin1Char(' '))) m_grid.SetTextMatrix(r, 3, IndicatorsShown(m_grid.TextMatrix(r, 3)));
    if (col_record.count() == 0) return;
    GridNode* root = m_grid.Root();
    // A record repeats its tags: each caption is read once per display.
    QHash<QString, QString> captions;
    const auto caption = [&](const QString& tag, const QString& code) {
        const QString key = tag + QLatin1Char('\x1f') + code;
        auto it = captions.constFind(key);
        if (it == captions.cend()) it = captions.insert(key, GetRuleValue(str_gfmarc, tag, QStringLiteral("caption"), code));
        return *it;
    };
    for (int i = 1; i <= col_record.count(); ++i) {
        field& f = col_record.Item(i);
        // The template build drew the fields of the template's tags.
        if (!col_template.isEmpty() && TemplateHasTag(f.id)) continue;
        GridNode* fieldNode = m_grid.AddNode(root, -1, f.id, f.id, QStringLiteral("closed"));
        m_grid.BindNode(fieldNode, &f);
        const int row =
            m_grid.AddItem({QString(), caption(f.id, {}), f.id, IndicatorsShown(f.indicator), QString(), f.content, QString()});
        m_grid.SetRowData(row, fieldNode->number);
        if (!f.subfields) continue;
        colsubfield& subs = *f.subfields;
        for (int j = 1; j <= subs.count(); ++j) {
            subfield& s = subs.Item(j);
            if (s.subid.isEmpty()) continue;
            GridNode* subNode =
                m_grid.AddNode(fieldNode, -1, s.subid, ConvertSubfieldKey(0, s.subid), QStringLiteral("closed"));
            m_grid.BindNode(subNode, &f, &s);
            const int subRow =
                m_grid.AddItem({QString(), caption(f.id, s.subid), QString(), QString(), s.subid, s.subcontent, QString()});
            m_grid.SetRowData(subRow, subNode->number);
            m_grid.SetRowHeight(subRow, 0);
        }
    }
    // Indicators and contents read from the left, vertically centred.
    m_grid.SetColAlignment(3, 1);
    m_grid.SetColAlignment(5, 1);
    controls.maskedbox1.clear();
    controls.maskedbox2.clear();
    controls.maskedbox1Enabled = false;
    controls.maskedbox2Enabled = false;
    controls.rtx1.clear();
    controls.rtx1Enabled = false;
    controls.rtx1BackColor = AuthorityControls::kInactiveBorder;
    controls.Label1 = Label(0);
}

int AuthorityEditor::GetFieldOrdinal(const QString& tag) const {
    const GridNode* cur = m_grid.node_current;
    const GridNode* root = m_grid.Root();
    if (!cur || !root) return 1;
    const GridNode* fieldNode = cur;
    const GridNode* list = root;
    if (cur->Tag.startsWith(QLatin1Char('|'))) {
        fieldNode = cur->parent;
    } else if (!cur->Tag.startsWith(QLatin1Char(' '))) {
        list = cur->parent ? cur->parent : root;
    } else {
        fieldNode = root;
    }
    const QChar first = tag.isEmpty() ? QChar() : tag.at(0);
    const bool block = (str_gfmarc == QLatin1String("gfcnmarc") && first >= QLatin1Char('2') && first <= QLatin1Char('9')) ||
                       (str_gfmarc == QLatin1String("gfusmarc") && first >= QLatin1Char('1') && first <= QLatin1Char('9'));
    int result = 1;
    for (const GridNode* child : list->children) {
        if (child == fieldNode) break;
        const bool match = block ? child->Tag.startsWith(first) : child->Tag == tag;
        if (match) ++result;
    }
    return result;
}

int AuthorityEditor::GetNodePosition(const GridNode* node) {
    if (!node || node->Tag.size() < 2 || !node->parent) return -1;
    const int index = node->IndexInParent();
    return index < 0 ? -1 : index + 1;
}

QString AuthorityEditor::ShowIndicatorText(const QString& tag) const {
    const QString r1 = GetRuleValue(str_gfmarc, tag, QStringLiteral("indicator1"));
    const QString r2 = GetRuleValue(str_gfmarc, tag, QStringLiteral("indicator2"));
    if (r1.isEmpty() && r2.isEmpty()) return {};
    return QStringLiteral("指示符1:") + r1 + QStringLiteral(" 指示符2:") + r2;
}

// ---------------------------------------------------------------------------
// Row status and repeatability

void AuthorityEditor::SetRowStatus(int row, int level, const QString& status) {
    if (row < 1 || row >= m_grid.Rows()) return;
    // An added row keeps its look through later updates until "unmodify".
    // It is judged by its status word: the add colour may equal the grid's
    // own background (the seeded white) or the update colour.
    const bool added = m_grid.TextMatrix(row, 6) == QLatin1String("add");
    if (!(added && status != QLatin1String("unmodify"))) {
        const RecordGridColours& c = m_grid.context().colours;
        std::optional<quint32> colour;
        if (status == QLatin1String("add")) colour = c.n_addcolor;
        else if (status == QLatin1String("update")) colour = c.n_updatecolor;
        else if (status == QLatin1String("unmodify")) colour = c.n_unmodifycolor;
        else if (status == QLatin1String("zd") && level == 2) colour = c.n_zdcolor;
        if (colour) {
            for (int col = 1; col <= 5; ++col) m_grid.SetCellBackColor(row, col, colour);
            m_grid.SetTextMatrix(row, 6, status);
        }
    }
    if (level == 2) m_grid.SetRowHeight(row, -1);
}

bool AuthorityEditor::IsRowBold(int row) const {
    if (row < 2 || row >= m_grid.Rows() || !m_grid.TextMatrix(row, 4).isEmpty()) return false;
    const QString word = m_grid.TextMatrix(row, 6);
    return word == QLatin1String("add") || word == QLatin1String("update") || word == QLatin1String("unmodify") ||
           word == QLatin1String("zd");
}

int AuthorityEditor::CheckRepeatable(const QString& repeat, const QString& value, const QString& fieldKey, int ownRow) {
    if (repeat != QLatin1String("NR")) return 0;
    if (fieldKey.isEmpty()) {
        for (int r = 2; r < m_grid.Rows(); ++r) {
            if (r == ownRow || m_grid.TextMatrix(r, 2) != value) continue;
            MsgBox(QStringLiteral("不能添加重复字段"), vbOKOnly, ProductTitle());
            return -1;
        }
        return 0;
    }
    const int fieldRow = m_grid.FindNodeRow(fieldKey);
    if (fieldRow <= 0) return 0;
    for (int r = fieldRow + 1; r < m_grid.Rows(); ++r) {
        const QString code = m_grid.TextMatrix(r, 4);
        if (code.isEmpty()) break;
        if (r == ownRow || code != value) continue;
        MsgBox(QStringLiteral("不能添加重复子字段"), vbOKOnly, ProductTitle());
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Grid and tree events

QString AuthorityEditor::FieldTagAbove(int row) const {
    for (int r = row; r > 0; --r)
        if (!m_grid.TextMatrix(r, 2).isEmpty()) return m_grid.TextMatrix(r, 2);
    return {};
}

GridNode* AuthorityEditor::FieldNodeOf(GridNode* node) const {
    if (!node) return nullptr;
    return node->Tag.startsWith(QLatin1Char('|')) ? node->parent : node;
}

void AuthorityEditor::Click(int r) {
    if (r <= 0 || r >= m_grid.Rows()) return;
    int kind = 0;
    if (!m_grid.TextMatrix(r, 4).isEmpty()) kind = 3;
    else if (m_grid.TextMatrix(r, 1) == Label(0) && m_grid.RowData(r) == 1) kind = 1;
    else if (m_grid.TextMatrix(r, 2).isEmpty()) return;  // an inserted row not filled yet
    else kind = 2;
    m_grid.n_rowkind = kind;
    m_grid.n_currow = r;
    AuthorityControls& c = controls;
    if (kind == 3) {
        c.maskedbox1 = FieldTagAbove(r);
        c.maskedbox2 = m_grid.TextMatrix(r, 4);
        c.rtx1 = m_grid.TextMatrix(r, 5);
        c.maskedbox1Enabled = false;
        c.maskedbox2Enabled = true;
        c.rtx1Enabled = true;
        c.rtx1BackColor = AuthorityControls::kWhite;
        c.Label3 = Label(10);
    } else {
        c.Label3 = Label(9);
        c.maskedbox1 = m_grid.TextMatrix(r, 2);
        c.maskedbox2 = IndicatorsTyped(m_grid.TextMatrix(r, 3));
        const QString text = ShowIndicatorText(c.maskedbox1);
        m_grid.SetStatusText(text);
        c.Label1 = text;
        c.rtx1 = m_grid.TextMatrix(r, 5);
        const bool on = !c.maskedbox1.isEmpty();
        c.maskedbox1Enabled = c.maskedbox2Enabled = c.rtx1Enabled = on;
        c.rtx1BackColor = on ? AuthorityControls::kWhite : AuthorityControls::kInactiveTitleBar;
    }
    if (GridNode* node = m_grid.NodeOfRow(r)) m_grid.node_current = node;
    m_grid.node_curfield = FieldNodeOf(m_grid.node_current);
    if ((kind == 2 || kind == 3) && flag_gridedit == 0 && focusContent) focusContent();
    if (flag_gridedit == -1 && placeCellEditor) placeCellEditor();
}

void AuthorityEditor::NodeClick(GridNode* node) {
    if (!node) return;
    AuthorityControls& c = controls;
    const QChar first = node->Tag.isEmpty() ? QChar(' ') : node->Tag.at(0);
    if (first == QLatin1Char('|')) {
        m_grid.n_rowkind = 3;
        c.maskedbox2 = node->text;
        c.Label3 = Label(10);
    } else {
        m_grid.n_rowkind = first == QLatin1Char(' ') ? 1 : 2;
        c.Label3 = Label(9);
    }
    c.mnuEditInsertWordEnabled = m_grid.n_rowkind != 3;
    m_grid.node_current = node;
    m_grid.node_curfield = FieldNodeOf(node);
    const int row = m_grid.FindNodeRow(node->Key());
    m_grid.n_currow = row;
    if (row > 0 && m_grid.RowHeight(row) == 0) m_grid.SetRowHeight(row, -1);
    if (row > 0) m_grid.SetCursor(row, m_grid.Col());
    if (node->Tag.size() > 1) {
        if (m_grid.n_rowkind == 2) {
            c.maskedbox1 = m_grid.TextMatrix(row, 2);
            c.maskedbox2 = IndicatorsTyped(m_grid.TextMatrix(row, 3));
            const QString text = ShowIndicatorText(c.maskedbox1);
            c.Label1 = text;
            m_grid.SetStatusText(text);
            c.rtx1 = m_grid.TextMatrix(row, 5);
            c.rtx1Enabled = true;
            c.rtx1BackColor = AuthorityControls::kWhite;
            c.maskedbox1Enabled = true;
            bool ok = false;
            const int number = node->text.toInt(&ok);
            // Control fields 001-009 of a MARC 21 authority record carry no
            // indicators.
            c.maskedbox2Enabled = !(str_gfmarc == QLatin1String("gfusmarc") && ok && number < 10);
        } else {
            c.Label1 = node->parent ? m_grid.TextMatrix(m_grid.FindNodeRow(node->parent->Key()), 1) : QString();
            c.maskedbox1 = FieldTagAbove(row);
            c.maskedbox2 = m_grid.TextMatrix(row, 4);
            c.rtx1 = m_grid.TextMatrix(row, 5);
            c.maskedbox1Enabled = false;
            c.maskedbox2Enabled = true;
            c.rtx1Enabled = true;
            c.rtx1BackColor = AuthorityControls::kWhite;
        }
    } else {
        c.Label1 = node->text;
        c.maskedbox1.clear();
        c.maskedbox2.clear();
        c.maskedbox1Enabled = c.maskedbox2Enabled = false;
        c.rtx1.clear();
        c.rtx1Enabled = false;
        c.rtx1BackColor = AuthorityControls::kInactiveBorder;
    }
    if ((m_grid.n_rowkind == 2 || m_grid.n_rowkind == 3) && flag_gridedit == 0 && focusContent) focusContent();
}

void AuthorityEditor::DblClick() {
    const GridNode* cur = m_grid.node_current;
    int i = cur ? m_grid.FindNodeRow(cur->Key()) : 0;
    if (i >= m_grid.Rows() || i < 2) return;
    while (i > 0 && !m_grid.TextMatrix(i, 4).isEmpty()) --i;
    ++i;
    if (i >= m_grid.Rows()) return;
    const int height = m_grid.RowHeight(i) != 0 ? 0 : -1;
    for (int r = i; r < m_grid.Rows() && !m_grid.TextMatrix(r, 4).isEmpty(); ++r) m_grid.SetRowHeight(r, height);
}

void AuthorityEditor::KeyDown(int keyCode) {
    if (flag_gridedit != 0 || !m_grid.node_current) return;
    const int r = m_grid.FindNodeRow(m_grid.node_current->Key());
    int target = -1;
    if (keyCode == vk::Up && r - 1 >= 1) target = r - 1;
    else if (keyCode == vk::Down && r + 1 <= m_grid.Rows() - 1) target = r + 1;
    if (target < 0) return;
    GridNode* node = m_grid.NodeOfRow(target);
    if (!node) return;
    node_edit = node;
    NodeClick(node_edit);
}

PopupRequest AuthorityEditor::TreeMouseUp(int button) {
    PopupRequest p;
    if (button != 2) return p;
    const int kind = m_grid.n_rowkind;
    if (kind == 2) {
        p.addFieldEnabled = true;
        const QString tag = m_grid.node_current ? m_grid.node_current->Tag : QString();
        p.addSubfieldEnabled = GetRuleValue(str_gfmarc, tag, QStringLiteral("nosubfieldflag")).compare(
                                   QLatin1String("true"), Qt::CaseInsensitive) != 0;
        p.show = true;
    } else if (kind == 3) {
        p.addFieldEnabled = false;
        p.editVisible = true;
        p.show = true;
    }
    return p;
}

PopupRequest AuthorityEditor::GridMouseUp(int button) {
    PopupRequest p;
    if (button != 2 || flag_gridedit != -1) return p;
    const int kind = m_grid.n_rowkind;
    if (kind == 1) {
        p.addFieldEnabled = true;
        p.editVisible = false;
        p.show = true;
    } else if (kind == 2) {
        p = TreeMouseUp(button);
        p.editVisible = true;
    } else if (kind == 3) {
        p.addFieldEnabled = false;
        p.editVisible = true;
        p.show = true;
    }
    return p;
}

void AuthorityEditor::EnterCell(int row, int col, bool editPending) {
    if (editPending) return;
    m_grid.n_editrow = row;
    m_grid.n_editcol = col;
}
