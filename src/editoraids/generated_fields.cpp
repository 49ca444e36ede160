#include "editoraids/generated_fields.h"

#include "aids/isbn_prefix.h"
#include "editor/subfield_text.h"
#include "editoraids/editor_aids_window.h"
#include "platform/error_reporter.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include <vector>

namespace {

int TagNumber(const QString& tag) { return static_cast<int>(TagValue(tag)); }

QChar FirstChar(const QString& s) { return s.isEmpty() ? QChar() : s.at(0); }

// Whether a field node after which the new tag follows no longer: the first
// such node is the one the new field goes before.
bool Follows(const QString& newTag, const QString& nodeTag) {
    if (newTag == QLatin1String("001") || newTag == QLatin1String("003") || newTag == QLatin1String("005"))
        return nodeTag.startsWith(QLatin1Char('0')) && TagNumber(nodeTag) > TagNumber(newTag);
    if (newTag == QLatin1String("099"))
        return FirstChar(nodeTag) >= QLatin1Char('1') && FirstChar(nodeTag) <= QLatin1Char('9');
    return TagNumber(nodeTag) > TagNumber(newTag) && FirstChar(nodeTag) >= FirstChar(newTag);
}

// The record number an existing 099 carries ("|a" with data beginning
// "vsks", any case, up to its "|b") put into the incoming content before its
// first "|b", or at its end.
QString KeepRecordNumber(const QString& existing, const QString& incoming) {
    const QString old = existing.trimmed();
    QString out = incoming;
    const qsizetype at = old.indexOf(QLatin1String("|avsks"), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const qsizetype b = old.indexOf(QLatin1String("|b"), at, Qt::CaseInsensitive);
        const QString kept = (b < 0 ? old.mid(at) : old.mid(at, b - at)).trimmed();
        const qsizetype into = out.indexOf(QLatin1String("|b"));
        if (into < 0) out += kept;
        else out.insert(into, kept);
    }
    return out.trimmed();
}

// A field node's content as the record holds it, in the edit form the field
// edits take (never as its row shows it).
QString RecordedContent(const RecordGrid& g, const QString& marc, const GridNode* node) {
    const field* f = g.LiveField(node);
    return f ? GridFieldContent(marc, *f, f->contentrefresh()) : QString();
}

}  // namespace

int InsertFieldInOrder(EditorAidsWindow& w, const QString& tagIn, const QString& content, const QString& indicators,
                       int position, const QString& mode) {
    try {
        RecordGrid& g = w.grid;
        GridNode* root = g.Root();
        if (!root) return 0;
        QString tag = tagIn;
        const std::vector<GridNode*>& fields = root->children;
        GridNode* anchor = root;
        if (tag != QLatin1String("920") && tag != QLatin1String("998")) {
            GridNode* following = nullptr;
            GridNode* equal = nullptr;
            const bool joinsEqual = tag != QLatin1String("701") && tag != QLatin1String("702");
            for (GridNode* node : fields) {
                if (joinsEqual && node->Tag == tag) {
                    equal = node;
                    break;
                }
                if (!following && Follows(tag, node->Tag)) following = node;
            }
            anchor = equal ? equal : (following ? following : root);
        }
        if (mode == QLatin1String("addgc_direct")) {
            int last = -1;  // the last field node of 920 or below
            for (int i = static_cast<int>(fields.size()) - 1; i >= 0; --i) {
                if (TagNumber(fields[static_cast<size_t>(i)]->Tag) <= 920) {
                    last = i;
                    break;
                }
            }
            if (last < 0) return 0;
            anchor = last == static_cast<int>(fields.size()) - 1 ? root : fields[static_cast<size_t>(last + 1)];
            tag = QStringLiteral("920");
        }
        w.edits().ClickNode(anchor);
        g.n_editrow = anchor == root ? 1 : g.FindNodeRow(anchor->Key());

        QString text = content;
        // Blanks at the ends of a derived entry go; a TAB there is its data.
        if (mode == QLatin1String("relate")) text = TrimLeadingBlanks(TrimTrailingBlanks(content));
        else if (anchor != root && anchor->Tag == tag && tag == QLatin1String("099"))
            text = KeepRecordNumber(RecordedContent(g, w.marc(), anchor), content);
        w.edits().SetFieldValue(tag, QString(), text, QStringLiteral("addnewfield"), position, anchor->Key(),
                                indicators);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    return 0;
}

void AddHoldingsField(EditorAidsWindow& w) {
    w.CommitCellEdit();
    if (!w.grid.Root()) return;
    w.edits().ClickNode(w.grid.Root());
    const QString code = ReadLibraryCode();
    if (code.isEmpty()) {
        MsgBox(QStringLiteral("没找到馆代码"), vbOKOnly, ProductTitle());
        w.FocusGrid();
    }
    const QString content = QStringLiteral("|a") + code + QStringLiteral("|z") + ReadLoanType();
    const int position = w.grid.GetFieldOrdinal(QStringLiteral("920"));
    InsertFieldInOrder(w, QStringLiteral("920"), content, QStringLiteral("  "), position,
                       QStringLiteral("addgc_direct"));
}

void AddRelatedHoldingsField(EditorAidsWindow& w, int /*row*/, const QString& /*indicator*/) {
    RecordGrid& g = w.grid;
    if (g.n_rowkind != 2 || !g.node_current) return;
    GridNode* fieldNode = g.node_current;
    g.node_curfield = fieldNode;
    const int position = g.GetFieldOrdinal(fieldNode->Tag);
    const QString code = ReadLibraryCode();
    if (code.isEmpty()) MsgBox(QStringLiteral("没找到馆代码"), vbOKOnly, ProductTitle());
    // The field's own subfields with $a the own code and $z empty: what the
    // field holds besides ($b, $d ...) stays, each character as the record
    // holds it (the content below is in the edit form, where a bar in data
    // is the grid's data bar).
    const QString& marc = w.marc();
    const QString tag = fieldNode->Tag;
    colsubfield subs;
    bool haveA = false, haveZ = false;
    if (const field* f = fieldNode->boundField; f && f->subfields) {
        for (int i = 1; i <= f->subfields->count(); ++i) {
            const subfield& s = f->subfields->Item(i);
            if (s.subid.isEmpty()) continue;
            if (s.subid == QLatin1String("|a") && !haveA) {
                subs.append(s.subid, GridData(marc, tag, code));
                haveA = true;
            } else if (s.subid == QLatin1String("|z") && !haveZ) {
                subs.append(s.subid, QString());
                haveZ = true;
            } else {
                subs.append(s.subid, GridData(marc, tag, s.subcontent));
            }
        }
    }
    QString content = haveA ? QString() : QStringLiteral("|a") + GridData(marc, tag, code);
    for (int i = 1; i <= subs.count(); ++i) content += subs.Item(i).subid + subs.Item(i).subcontent;
    if (!haveZ) content += QStringLiteral("|z");
    w.edits().SetFieldValue(QStringLiteral("920"), QString(), content, QStringLiteral("addrelate_gc"), position,
                            QStringLiteral("  "), QString());
}
