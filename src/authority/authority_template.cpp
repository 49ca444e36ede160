// Authority templates: reading a template file and building a new record
// from it.
#include "authority/authority_editor.h"

#include "editor/template_switch.h"

#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"
#include "records/byte_order_mark.h"
#include "records/charsets.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr QChar kSeparator(28);

bool IsTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

}  // namespace

void AuthorityEditor::ReadTemplateFile(const QString& path) {
    if (!path.contains(QLatin1Char('.'))) {
        if (path != QLatin1String("null")) MsgBox(QStringLiteral("文件格式不对"), vbOKOnly, ProductTitle());
        col_template.clear();
        return;
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("没有模板文件"), vbOKOnly, ProductTitle());
        return;
    }
    const QByteArray bytes = file.readAll();
    QString text;
    if (path.right(1).toLower() == QLatin1String("u")) {
        // UTF-16LE; the byte-order mark is skipped only when it is there.
        const QByteArray units = StripByteOrderMark(bytes, QStringLiteral("ucs-2"));
        const qsizetype count = units.size() / 2;
        text.resize(count);
        for (qsizetype i = 0; i < count; ++i) {
            const auto lo = static_cast<uchar>(units[2 * i]);
            const auto hi = static_cast<uchar>(units[2 * i + 1]);
            text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
        }
    } else if (!bytes.isEmpty()) {
        text = DecodeByteRange(QStringLiteral("GBK"), 0, bytes.size(), bytes);
    }
    ParseTemplateText(text);
}

void AuthorityEditor::ParseTemplateText(const QString& text) {
    if (text.isEmpty()) return;
    col_template.clear();
    qsizetype from = 0;
    for (qsizetype end = text.indexOf(kSeparator, from); end >= 0; end = text.indexOf(kSeparator, from)) {
        const QString record = text.mid(from, end - from);
        from = end + 1;
        if (record.isEmpty()) continue;
        const qsizetype c1 = record.indexOf(QLatin1Char(','));
        if (c1 < 0 || c1 > 3) return;
        const qsizetype c2 = record.indexOf(QLatin1Char(','), c1 + 1);
        if (c2 < 0 || c2 - c1 - 1 > 3) return;
        col_template.append({record.left(c1), record.mid(c1 + 1, c2 - c1 - 1), record.mid(c2 + 1)});
    }
}

bool AuthorityEditor::TemplateHasTag(const QString& tag, const QString& code) const {
    for (const TemplateRecord& t : col_template) {
        if (t.part1 != tag) continue;
        if (code.isEmpty() || t.part2 == code) return true;
    }
    return false;
}

int AuthorityEditor::GetTagBlock(const QString& tag) const {
    const GridNode* root = m_grid.Root();
    if (!root || root->children.empty()) return 1;
    int result = 1;
    for (const GridNode* child : root->children)
        if (SameTagGroup(str_gfmarc, tag, child->Tag)) ++result;
    return result;
}

bool AuthorityEditor::IsFieldModifiable(const QString& tag, GridNode* node) {
    if (flag_newrow == -1 && m_grid.n_rowkind < 3) return true;
    GridNode* cur = m_grid.node_current;
    GridNode* fieldNode = nullptr;
    if (m_grid.n_rowkind == 2) fieldNode = cur;
    else if (m_grid.n_rowkind == 3) fieldNode = cur ? cur->parent : nullptr;
    else fieldNode = node;
    if (m_grid.n_rowkind != 2 && m_grid.n_rowkind != 3 && !fieldNode) return false;
    m_grid.node_curfield = fieldNode;
    return tag != QLatin1String("001");
}

void AuthorityEditor::LoadTemplateRecord() {
    if (col_template.isEmpty()) return;
    GridNode* root = m_grid.Root();
    col_record.marctype = str_marctype;
    for (const TemplateRecord& t : col_template) {
        if (t.part2.startsWith(QLatin1Char('|'))) continue;
        const QString& tag = t.part1;
        QString ind = t.part2;
        // A field the rules take subfields in gets two indicator positions;
        // a control-field tag (00X) with data and no bar is a control
        // field whatever the rules know of it (another format's template).
        const bool controlData = tag.startsWith(QLatin1String("00")) && !t.part3.trimmed().isEmpty() &&
                                 !t.part3.trimmed().startsWith(QLatin1Char('|'));
        if (ind.isEmpty() && !controlData && !IsTrue(GetRuleValue(str_gfmarc, tag, QStringLiteral("nosubfieldflag"))))
            ind = QStringLiteral("  ");
        // The appended field itself is shown: its place in the record is
        // where the record's ordering put it.
        field* f = PlaceNewField(col_record, str_gfmarc, 0, tag, ind, t.part3);
        if (!f) return;
        GridNode* fieldNode = m_grid.AddNode(root, -1, tag, tag, QStringLiteral("closed"));
        m_grid.BindNode(fieldNode, f);
        // Its cells read the field.
        const int row = m_grid.AddItem(GridRowKind::Field, GetRuleValue(str_gfmarc, tag, QStringLiteral("caption")));
        m_grid.SetRowData(row, fieldNode->number);
        const bool modifiable = IsFieldModifiable(tag, fieldNode);
        m_grid.SetRowStatus(row, 2, modifiable ? QStringLiteral("zd") : QStringLiteral("unmodify"));
        if (!f->subfields) continue;
        for (int j = 1; j <= f->subfields->count(); ++j) {
            subfield& s = f->subfields->Item(j);
            if (s.subid.isEmpty()) continue;
            const QString key = ConvertSubfieldKey(0, s.subid);
            GridNode* subNode = m_grid.AddNode(fieldNode, -1, s.subid, key, QStringLiteral("closed"));
            m_grid.BindNode(subNode, f, &s);
            const int subRow =
                m_grid.AddItem(GridRowKind::Subfield, GetRuleValue(str_gfmarc, tag, QStringLiteral("caption"), s.subid));
            m_grid.SetRowData(subRow, subNode->number);
            m_grid.SetRowHeight(subRow, 0);
            if (!modifiable) m_grid.SetRowStatus(subRow, 3, QStringLiteral("unmodify"));
        }
    }
}

void AuthorityEditor::LoadTemplate(const QString& path) {
    LoadRecord(nullptr, QString());
    str_template = path;
    SetAuthorityKind(path);
    col_template.clear();
    ReadTemplateFile(path);
    if (col_template.isEmpty()) {
        col_template.append({QStringLiteral("000"), QString(), QString()});
        str_template.clear();
    }
    col_record = colfield();
    col_origrecord = colfield();
    col_record.submarclen = 1;
    col_origrecord.submarclen = 1;
    col_record.marctype = str_marctype;
    col_origrecord.marctype = str_marctype;
    ShowRecord();
    // The template served this build only.
    col_template.clear();
}

namespace {

// The authority window's steps of a template switch: the template read
// aside into the template records and a new record built from it.  The
// window's authority kind stays what its load step made it: the kind says
// which rules the record is checked by and in which format it is uploaded,
// and a record the window was given as CNMARC stays CNMARC (its reset
// rebuilds it) whatever template it is switched to.
class AuthorityTemplateSwitch : public TemplateSwitchSteps {
public:
    explicit AuthorityTemplateSwitch(AuthorityEditor& e) : m_e(e) {}
    void KeepKind() override { m_kind = m_e.str_gfmarc; }
    void RestoreKind() override { m_e.TakeKind(m_kind); }
    void TakeKindOf(const QString&) override {}
    bool ReadTemplate(const QString& path) override {
        // Read aside: the working record and the display stay until the
        // template has given records.
        QList<TemplateRecord> kept;
        kept.swap(m_e.col_template);
        m_e.ReadTemplateFile(path);
        if (m_e.col_template.isEmpty()) {
            m_e.col_template.swap(kept);
            return false;
        }
        return true;
    }
    void TakeTemplateName(const QString& path) override { m_e.str_template = path; }
    void ShowTemplateRecord() override {
        // The template's fields are built as fields of the window's kind.
        m_e.col_record = colfield();
        m_e.col_record.submarclen = 1;
        m_e.col_record.marctype = m_e.str_marctype;
        m_e.ShowRecord();
        // The template served this build only: a later display (the reset)
        // shows every field of the record it rebuilds.
        m_e.col_template.clear();
    }

private:
    AuthorityEditor& m_e;
    QString m_kind;
};

}  // namespace

bool AuthorityEditor::SwitchToTemplate(const QString& path) {
    AuthorityTemplateSwitch steps(*this);
    return SwitchTemplate(path, m_grid, *this, steps);
}
