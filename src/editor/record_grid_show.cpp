// Building the grid and tree from the working record, and the occurrence
// lookups over the tree.
#include "editor/record_grid.h"
#include "editor/subfield_text.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "records/record_model.h"

namespace {

QString Label(int i) {
    return AppState().str_label.value(i);
}

QString WithoutTabs(QString text) {
    text.remove(QLatin1Char('\t'));
    return text;
}

// CNMARC 4xx link text that holds both "|3" and "|7".
bool IsLinkWithScript(const QString& marcType, const QString& tag, const QString& text) {
    return marcType == QLatin1String("cnmarc") && tag.startsWith(QLatin1Char('4')) &&
           text.contains(QLatin1String("|3")) && text.contains(QLatin1String("|7"));
}

// The text rebuilt from its pieces between bars, leaving out the pieces that
// begin with "7" (and, when skipEmpty, the empty ones).
QString WithoutScriptPieces(const QString& text, bool skipEmpty) {
    QString out;
    const QStringList pieces = text.split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        if (piece.startsWith(QLatin1Char('7'))) continue;
        if (skipEmpty && piece.isEmpty()) continue;
        out += QLatin1Char('|') + piece;
    }
    return out;
}

}  // namespace

void RecordGrid::ClearAll() {
    m_rows.clear();
    m_rows.push_back(std::make_unique<GridRow>());
    m_rows.push_back(std::make_unique<GridRow>());
    m_nodes.clear();
    m_byNumber.clear();
    m_root = nullptr;
    // The nodes the window remembered are gone with the tree.
    node_current = nullptr;
    node_curfield = nullptr;
    node_lastsub = nullptr;
    m_row = std::min(m_row, 1);
    m_editorOpen = false;
}

void RecordGrid::WriteHeaderAndRootRow() {
    GridRow& header = *m_rows[0];
    static constexpr double kHeaderSizes[kGridCols] = {0, 10.5, 10.5, 10, 10, 10.5, 0};
    for (int c = 1; c <= 5; ++c) {
        header.cells[static_cast<size_t>(c)].text = Label(6 + c);
        header.cells[static_cast<size_t>(c)].fontSize = kHeaderSizes[c];
        header.cells[static_cast<size_t>(c)].insetText = true;
    }
    GridRow& root = *m_rows[1];
    root.cells[0].text = QStringLiteral("*");
    root.cells[1].text = Label(0);
    root.rowData = 1;
}

void RecordGrid::AddRootNode() {
    m_root = AddNode(nullptr, -1, Label(0), QStringLiteral(" "), QStringLiteral("closed"));
}

void RecordGrid::LoadColumnWidths() {
    // One value a column, named "col0" to "col5"; a column without a saved
    // (numeric) width keeps the default.
    const QList<SettingPair> saved = GetAllSettings(AppState().str_appname, QStringLiteral("defaultcolwidth"));
    for (int c = 0; c <= 5; ++c) {
        int width = kDefaultColWidths[static_cast<size_t>(c)];
        const QString name = QStringLiteral("col") + QString::number(c);
        for (const SettingPair& kv : saved) {
            if (kv.first.compare(name, Qt::CaseInsensitive) != 0) continue;
            bool ok = false;
            const int w = kv.second.trimmed().toInt(&ok);
            if (ok && w >= 0) width = w;
        }
        m_colWidth[static_cast<size_t>(c)] = width;
    }
    m_colWidth[6] = 0;
}

void RecordGrid::SetupEditorGrid(int setHeaders) {
    Batch batch(*this);
    ClearAll();
    // Row 1 stays the root row and row 0 the header row also when the headers
    // are not set up again: the editing code relies on both.
    WriteHeaderAndRootRow();
    if (setHeaders) {
        m_gridBack = m_ctx.colours.n_allbackcolor;
        m_gridFore = m_ctx.colours.n_allforecolor;
    }
    AddRootNode();
    if (setHeaders) LoadColumnWidths();
}

QString RecordGrid::FieldRowContent(const field& f, bool controlled) const {
    QString content = GridFieldContent(m_ctx.marcType, f, f.content);
    if (f.subfields && controlled && f.subfields->count() > 0) {
        const colsubfield& subs = *f.subfields;
        if (subs.Item(subs.count()).subid == QLatin1String("|7")) {
            // Everything from the last "|7" on is hidden, and from the one
            // before it when there are two.
            int at = content.lastIndexOf(QLatin1String("|7"));
            if (at >= 0) content.truncate(at);
            at = content.lastIndexOf(QLatin1String("|7"));
            if (at >= 0) content.truncate(at);
        } else if (IsLinkWithScript(m_ctx.marcType, f.id, content)) {
            content = WithoutScriptPieces(content, true);
        }
    }
    return WithoutTabs(content);
}

QString RecordGrid::ShownFieldContent(const field& f) const {
    const bool controlled =
        f.subfields.has_value() && !GetRuleValue(m_ctx.marcType, f.id, QStringLiteral("guifan_attr")).isEmpty();
    return FieldRowContent(f, controlled);
}

void RecordGrid::ShowRecord(int resetWidths) {
    GridNode* firstField = nullptr;
    {
        Batch batch(*this);
        n_rowkind = 1;
        SetupEditorGrid(resetWidths);
        colfield* rec = m_ctx.record;
        if (!rec || rec->count() == 0) return;
        const QString& marc = m_ctx.marcType;
        const colfield& record = *rec;
        // The rules are read once per tag (and code) for this display: a
        // record repeats its tags many times.
        QHash<QString, QString> captions;
        QHash<QString, bool> controlledTags;
        QHash<QString, bool> separateTags;
        const auto caption = [&](const QString& tag, const QString& code) {
            const QString key = tag + QLatin1Char('\x1f') + code;
            auto it = captions.constFind(key);
            if (it == captions.cend()) it = captions.insert(key, Caption(tag, code));
            return *it;
        };
        m_rows.reserve(static_cast<size_t>(record.count()) * 5 + 2);
        m_nodes.reserve(static_cast<size_t>(record.count()) * 5 + 1);
        m_byNumber.reserve(record.count() * 5 + 1);
        int k = 1;
        for (int i = 1; i <= record.count(); ++i) {
            field& f = const_cast<field&>(record.Item(i));
            const QString& tag = f.id;
            auto ctl = controlledTags.constFind(tag);
            if (ctl == controlledTags.cend())
                ctl = controlledTags.insert(tag, !GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty());
            const bool controlled = f.subfields.has_value() && *ctl;

            ++k;
            GridNode* fieldNode = AddNode(m_root, -1, tag, tag, QStringLiteral("closed"));
            BindNode(fieldNode, &f);
            if (!firstField) firstField = fieldNode;
            QString ind = f.indicator;
            ind.replace(QLatin1Char(' '), QLatin1Char('_'));
            auto row = std::make_unique<GridRow>();
            row->cells[1].text = caption(tag, {});
            row->cells[2].text = tag;
            row->cells[3].text = ind;
            row->cells[5].text = FieldRowContent(f, controlled);
            row->cells[6].text = QStringLiteral("1");
            row->rowData = k;
            m_rows.push_back(std::move(row));
            auto sep = separateTags.constFind(tag);
            if (sep == separateTags.cend())
                sep = separateTags.insert(tag, m_ctx.isSeparateEditField && m_ctx.isSeparateEditField(tag));
            const bool separate = *sep;
            SetRowStatus(k, 2, separate ? QStringLiteral("unmodify") : QStringLiteral("zd"));

            if (!f.subfields) continue;
            colsubfield& subs = *f.subfields;
            for (int j = 1; j <= subs.count(); ++j) {
                subfield& s = subs.Item(j);
                const QString& code = s.subid;
                if (code.isEmpty()) continue;
                if (controlled && code == QLatin1String("|7")) continue;
                QString data = GridData(marc, tag, WithoutTabs(s.subcontent));
                if (IsLinkWithScript(marc, tag, data)) data = WithoutScriptPieces(data, false).mid(1);
                ++k;
                GridNode* subNode = AddNode(fieldNode, -1, code, ConvertSubfieldKey(0, code), QStringLiteral("closed"));
                BindNode(subNode, &f, &s);
                auto subRow = std::make_unique<GridRow>();
                subRow->cells[1].text = caption(tag, code);
                subRow->cells[4].text = code;
                subRow->cells[5].text = data;
                subRow->cells[6].text = QStringLiteral("1");
                subRow->height = 0;
                subRow->rowData = k;
                m_rows.push_back(std::move(subRow));
            }
        }

        if (m_ctx.stampEntryDate) {
            const QString dateTag = marc == QLatin1String("usmarc") ? QStringLiteral("008") : QStringLiteral("100");
            if (m_ctx.stampEntryDate(*rec, dateTag) == -1) ShowStampedDate(dateTag);
        }
        m_colAlign[3] = 1;
        m_colAlign[5] = 1;
        holder.maskedbox1.clear();
        holder.maskedbox2.clear();
        holder.maskedbox1Enabled = false;
        holder.maskedbox2Enabled = false;
        holder.rtx1Enabled = false;
        holder.rtx1BackColor = CurrentRowHolder::kInactiveBorder;
        holder.rtx1.clear();
        holder.Label1 = Label(0);
    }
    if (firstField) Notify([=](RecordGridObserver* o) { o->nodeMadeVisible(firstField); });
}

void RecordGrid::MakeNodeVisible(GridNode* node) {
    if (node) Notify([=](RecordGridObserver* o) { o->nodeMadeVisible(node); });
}

void RecordGrid::ShowStampedDate(const QString& tag) {
    // The stamp changed the first such field (and for "100" its first
    // subfield): show what the record now holds in their rows.
    for (const auto& node : m_root->children) {
        if (node->Tag != tag || !node->boundField) continue;
        const field& f = *node->boundField;
        const int row = FindNodeRow(node->Key());
        if (row > 0) SetTextMatrix(row, 5, ShownFieldContent(f));
        if (f.subfields && f.subfields->count() > 0) {
            const subfield* first = &f.subfields->Item(1);
            for (GridNode* sub : node->children) {
                if (sub->boundSubfield != first) continue;
                const int subRow = FindNodeRow(sub->Key());
                if (subRow > 0) SetTextMatrix(subRow, 5, GridData(m_ctx.marcType, tag, WithoutTabs(first->subcontent)));
            }
        }
        return;
    }
}

int RecordGrid::GetFieldOrdinal(const QString& tag) {
    if (!node_current || !m_root) {
        ShowErrorMessage(ErrNo::ObjectNotSet, {}, QStringLiteral("Object variable not set"));
        return 0;
    }
    GridNode* fieldNode = nullptr;
    GridNode* scanned = nullptr;
    const QString& t = node_current->Tag;
    if (t.startsWith(QLatin1Char('|'))) {
        fieldNode = node_current->parent;
        scanned = m_root;
    } else if (!t.startsWith(QLatin1Char(' '))) {
        fieldNode = node_current;
        scanned = node_current->parent ? node_current->parent : m_root;
    } else {
        fieldNode = m_root;
        scanned = m_root;
    }
    int n = 1;
    for (GridNode* child : scanned->children) {
        if (child == fieldNode) return n;
        if (SameTagGroup(m_ctx.marcType, tag, child->Tag)) ++n;
    }
    return n;
}

int RecordGrid::CountTagFields(const QString& tag, int /*exact*/) const {
    if (!m_root) return 0;
    int n = 0;
    for (const GridNode* child : m_root->children)
        if (child->Tag == tag) ++n;
    return n;
}
