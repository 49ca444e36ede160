#include "editoraids/heading_transfer.h"

#include "aids/controlled_subfields.h"
#include "aids/isbn_prefix.h"
#include "aids/pinyin.h"
#include "editor/subfield_text.h"
#include "editoraids/editor_aids_window.h"
#include "editoraids/pinyin_fields.h"
#include "platform/error_reporter.h"
#include "platform/rule_tree.h"
#include "query/term_quoting.h"
#include "records/record_model.h"

#include <algorithm>

namespace {

// Whether the node is one of the grid's nodes now (only addresses are
// compared: a node deleted meanwhile is not read).
bool IsLiveNode(const RecordGrid& grid, const GridNode* node) {
    if (!node) return false;
    for (const auto& n : grid.Nodes())
        if (n.get() == node) return true;
    return false;
}

// The pinyin of the heading's subfields `codes` ("|a"), made afresh from
// what they now read.
void RedoHeadingPinyin(EditorAidsWindow& w, GridNode* fieldNode, const QStringList& codes) {
    if (codes.isEmpty()) return;
    try {
        PinyinLookup pinyin;
        pinyin.SetChooser(w.chooser);
        for (const QString& code : codes) {
            const auto& subs = fieldNode->children;
            const auto sub = std::find_if(subs.begin(), subs.end(), [&code](GridNode* n) { return n->text == code; });
            if (sub == subs.end()) continue;
            w.edits().ClickNode(*sub);
            AddPinyinSubfield(w, pinyin, fieldNode->Tag, code, -1);
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

}  // namespace

void ModifyNode(EditorAidsWindow& w, colfield& aatempfield, QString& str_authoritytag) {
    RecordGrid& g = w.grid;
    FieldEditState& st = w.edit;
    GridNode* node = st.node_authority;
    const QString tag = str_authoritytag;
    // The field of the lookup must still be in the record, under its tag.
    bool live = IsLiveNode(g, node) && node->Kind() == 2 && node->boundField &&
                g.RecordIndexOf(node->boundField) > 0 && (tag.isEmpty() || node->Tag == tag);
    // The answer may come while a cell is being edited (the window was
    // brought back before the lookup ended): that edit ends first, so its
    // editor never stays open over a row the heading's node moved away from.
    if (live) {
        w.FinishCellEdit();
        live = IsLiveNode(g, node) && node->Kind() == 2 && node->boundField && g.RecordIndexOf(node->boundField) > 0;
    }
    if (live) {
        const int row = g.FindNodeRow(node->Key());
        const field* handedField = aatempfield.count() > 0 ? &aatempfield.Item(1) : nullptr;
        if (handedField && !handedField->content.isEmpty() && row > 0) {
            // The field keeps what the authority record does not control.
            // Both headings are merged in the grid's form, where a bar in a
            // subfield's data is the broken bar, so that it stays data when
            // the merged content is taken into the field.
            const field& own = *node->boundField;
            const QString handed = GridFieldContent(w.marc(), *handedField, handedField->contentrefresh());
            QStringList pinyinToRedo;
            st.str_authoritycontent = MergeAcceptedHeading(GridFieldContent(w.marc(), own, own.contentrefresh()),
                                                           handed, GetControlledSubfields(w.marc(), node->Tag),
                                                           &pinyinToRedo);
            w.edits().ClickNode(node);
            w.edits().ApplyFieldEdit(QStringLiteral("update"), node->Tag, 2, 0, nullptr, 0);
            g.ReloadSubfieldRows(row, node);
            st.str_authoritycontent.clear();
            RedoHeadingPinyin(w, node, pinyinToRedo);
        }
    }
    str_authoritytag.clear();
    st.node_authority = nullptr;
    aatempfield = colfield();
}

QString BuildAuthorityQuery(const QString& headingContent) {
    QString term;
    for (const QString& piece : headingContent.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (piece.at(0) == QLatin1Char('a')) {
            term = piece.mid(1);
            break;
        }
    }
    return QuoteTerm(term) + QStringLiteral("/1016/111");
}

AuthorityLookupStart PrepareAuthorityLookup(EditorAidsWindow& w, colfield& aatempfield, QString& str_authoritytag,
                                            int& n_authoritykind, int& n_authorityocc, QString& str_sourcehost) {
    // What is typed in an open cell goes in first: the lookup reads the
    // heading from the record, and its answer rewrites the field's rows
    // (the typing was lost).  A refused commit, said, starts no lookup.
    if (w.CommitCellEdit() == 0) return {};
    RecordGrid& g = w.grid;
    GridNode* cur = g.node_current;
    GridNode* node = !cur ? nullptr : (g.n_rowkind == 2 ? cur : (g.n_rowkind == 3 ? cur->parent : nullptr));
    if (!node || !node->boundField) return {};
    const QString tag = node->Tag;
    const QString name = GetRuleValue(w.marc(), tag, QStringLiteral("authority_name"));
    const QString title = GetRuleValue(w.marc(), tag, QStringLiteral("authority_title"));
    if (name.isEmpty() && title.isEmpty()) return {};
    const field& f = *node->boundField;
    aatempfield = colfield();
    aatempfield.marctype = w.marc();
    // The heading as the record holds it, subfield by subfield: a bar in a
    // subfield's data stays data (its content read again would start a
    // subfield there).
    field heading = f;
    heading.content = heading.contentrefresh();
    aatempfield.append_field(std::move(heading));
    n_authoritykind = name.isEmpty() ? 2 : 1;
    w.edit.node_authority = node;
    n_authorityocc = g.GetFieldOrdinal(tag);
    str_authoritytag = tag;
    const QString charset = ReadAuthorityHost(str_sourcehost);
    if (charset == QLatin1String("False")) {
        str_authoritytag.clear();
        aatempfield = colfield();
        w.edit.node_authority = nullptr;
        return {};
    }
    return {true, QStringLiteral("gf_default") + QString::number(n_authoritykind),
            BuildAuthorityQuery(f.contentrefresh())};
}
