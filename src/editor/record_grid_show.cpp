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
    // An editor open on a row of the record drawn anew goes with its row,
    // and so does what its edit held there.
    ForgetHeld();
    if (m_edit.m_editorOpen) CloseEditor();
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

ShownText RecordGrid::FieldRowText(const field& f, bool controlled) const {
    ShownText text = ShowFieldContent(m_ctx.marcType, f, f.content);
    if (f.subfields && controlled && f.subfields->count() > 0) {
        const colsubfield& subs = *f.subfields;
        // Both texts alike: a bar of either is a bar of the other.
        if (subs.Item(subs.count()).subid == QLatin1String("|7")) {
            // Everything from the last "|7" on is hidden, and from the one
            // before it when there are two.
            for (int twice = 0; twice < 2; ++twice) {
                const qsizetype at = text.shown.lastIndexOf(QLatin1String("|7"));
                if (at < 0) continue;
                text.shown.truncate(at);
                text.stands.truncate(at);
            }
        } else if (IsLinkWithScript(m_ctx.marcType, f.id, text.shown)) {
            text.shown = WithoutScriptPieces(text.shown, true);
            text.stands = WithoutScriptPieces(text.stands, true);
        }
    }
    return text;
}

bool RecordGrid::ControlledTag(const QString& tag) const {
    const QString key = m_ctx.marcType + QLatin1Char('\x1f') + tag;
    auto it = m_controlledTags.constFind(key);
    if (it == m_controlledTags.cend())
        it = m_controlledTags.insert(key, !GetRuleValue(m_ctx.marcType, tag, QStringLiteral("guifan_attr")).isEmpty());
    return *it;
}

QString RecordGrid::ShownFieldContent(const field& f) const { return ShownFieldText(f).shown; }

ShownText RecordGrid::ShownFieldText(const field& f) const {
    return FieldRowText(f, f.subfields.has_value() && ControlledTag(f.id));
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
            fieldNode->fieldHint = i;
            if (!firstField) firstField = fieldNode;
            // The record's texts are read from the field when shown.
            auto row = std::make_unique<GridRow>();
            row->cells[1].text = caption(tag, {});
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
                ++k;
                GridNode* subNode = AddNode(fieldNode, -1, code, ConvertSubfieldKey(0, code), QStringLiteral("closed"));
                BindNode(subNode, &f, &s);
                subNode->subfieldHint = j;
                auto subRow = std::make_unique<GridRow>();
                subRow->cells[1].text = caption(tag, code);
                subRow->cells[6].text = QStringLiteral("1");
                subRow->height = 0;
                subRow->rowData = k;
                m_rows.push_back(std::move(subRow));
            }
        }

        // The stamped date shows in its rows, which read the record.
        if (m_ctx.stampEntryDate)
            m_ctx.stampEntryDate(*rec, marc == QLatin1String("usmarc") ? QStringLiteral("008") : QStringLiteral("100"));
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

// ---------------------------------------------------------------------------
// The record's texts as the cells and tree lines show them

namespace {

// Where `wanted` stands among `count` items (1-based) read by `at`: first at
// the hint and beside it (a field put in or taken out before it moves it by
// one), then anywhere.  0 when it is not there.  Nothing is read through
// `wanted`, which may be gone.
template <typename Item, typename At>
int FindFrom(int hint, int count, const Item* wanted, const At& at) {
    if (!wanted || count <= 0) return 0;
    if (hint >= 1 && hint <= count) {
        for (int d = 0; d <= 2; ++d) {
            if (hint - d >= 1 && at(hint - d) == wanted) return hint - d;
            if (d > 0 && hint + d <= count && at(hint + d) == wanted) return hint + d;
        }
    }
    for (int i = 1; i <= count; ++i)
        if (at(i) == wanted) return i;
    return 0;
}

}  // namespace

const field* RecordGrid::LiveField(const GridNode* node) const {
    if (!node || !m_ctx.record) return nullptr;
    // A subfield node's field is its field node's.
    const GridNode* fieldNode = node->Kind() == 3 ? node->parent : node;
    if (!fieldNode || !fieldNode->boundField) return nullptr;
    const colfield& rec = *m_ctx.record;
    const int at = FindFrom(fieldNode->fieldHint, rec.count(), static_cast<const field*>(fieldNode->boundField),
                            [&rec](int i) { return &rec.Item(i); });
    fieldNode->fieldHint = at;
    return at > 0 ? &rec.Item(at) : nullptr;
}

const subfield* RecordGrid::LiveSubfield(const GridNode* node) const {
    if (!node || node->Kind() != 3 || !node->boundSubfield) return nullptr;
    const field* f = LiveField(node);
    if (!f || !f->subfields) return nullptr;
    const colsubfield& subs = *f->subfields;
    const int at = FindFrom(node->subfieldHint, subs.count(), static_cast<const subfield*>(node->boundSubfield),
                            [&subs](int i) { return &subs.Item(i); });
    node->subfieldHint = at;
    return at > 0 ? &subs.Item(at) : nullptr;
}

QString RecordGrid::RecordCellText(const GridNode& node, int col) const { return ShownRecordText(node, col).shown; }

ShownText RecordGrid::ShownRecordText(const GridNode& node, int col) const {
    // Empty texts are never the null text, which says "nothing bound".
    static const QString kEmpty = QStringLiteral("");
    const auto as = [](const QString& text) {
        const QString t = text.isNull() ? kEmpty : text;
        return ShownText{t, t};
    };
    const auto both = [](ShownText text) {
        if (text.shown.isNull()) text = ShownText{kEmpty, kEmpty};
        return text;
    };
    if (node.Kind() == 2) {
        const field* f = LiveField(&node);
        if (!f) return {};
        switch (col) {
        case 2: return as(f->id);
        case 3: return as(IndicatorsShown(f->indicator));
        case 5: return both(ShownFieldText(*f));
        default: return as(kEmpty);
        }
    }
    if (node.Kind() == 3) {
        const subfield* s = LiveSubfield(&node);
        if (!s) return {};
        if (col == 4) return as(s->subid);
        if (col != 5) return as(kEmpty);
        const QString& tag = LiveField(&node)->id;
        ShownText data = ShowData(m_ctx.marcType, tag, s->subcontent);
        if (IsLinkWithScript(m_ctx.marcType, tag, data.shown)) {
            data.shown = WithoutScriptPieces(data.shown, false).mid(1);
            data.stands = WithoutScriptPieces(data.stands, false).mid(1);
        }
        return both(data);
    }
    return {};
}

QString RecordGrid::NodeLine(const GridNode* node) const {
    if (!node) return {};
    if (node->Kind() == 2)
        if (const field* f = LiveField(node)) return f->id;
    if (node->Kind() == 3)
        if (const subfield* s = LiveSubfield(node)) return s->subid;
    return node->text;
}

void RecordGrid::MakeNodeVisible(GridNode* node) {
    if (node) Notify([=](RecordGridObserver* o) { o->nodeMadeVisible(node); });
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
