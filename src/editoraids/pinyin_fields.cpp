#include "editoraids/pinyin_fields.h"

#include "aids/controlled_subfields.h"
#include "aids/pinyin.h"
#include "editor/subfield_text.h"
#include "editoraids/editor_aids_window.h"
#include "platform/error_reporter.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"

#include <optional>

namespace {

const QString kPinyinFailed = QStringLiteral("生成拼音出错");

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

// The link marker of a linked heading in this format; none in other formats.
QString LinkMarker(const QString& marc) {
    if (marc == QLatin1String("usmarc")) return QStringLiteral("|0VSK  ");
    if (marc == QLatin1String("cnmarc")) return QStringLiteral("|3VSK  ");
    return {};
}

}  // namespace

void AddPinyinSubfield(EditorAidsWindow& w, PinyinLookup& pinyin, const QString& tag, const QString& code,
                       int /*fromCell*/) {
    RecordGrid& g = w.grid;
    GridNode* cur = g.node_current;
    if (!cur) return;
    int occurrence = 0;
    if (g.n_rowkind == 2 || g.n_rowkind == 3) {
        g.node_curfield = g.n_rowkind == 2 ? cur : cur->parent;
        occurrence = g.GetFieldOrdinal(tag);
    }
    const int row = g.FindNodeRow(cur->Key());
    g.Edit().changed = 0;
    if (row <= 0) return;
    // The source is the subfield as the record holds it (a commit has just
    // stored it), never the text its row or an editor shows: a TAB and the
    // non-sort marks go into the pinyin as they stand, not as the signs
    // that show them.  A field node current stands for its first subfield
    // with the code, where the pinyin subfield goes.
    const subfield* held = g.LiveSubfield(cur);
    if (const field* f = cur->Kind() == 2 ? g.LiveField(cur) : nullptr; f && f->subfields) {
        for (int i = 1; i <= f->subfields->count() && !held; ++i)
            if (f->subfields->Item(i).subid == code) held = &f->subfields->Item(i);
    }
    QString source = held ? held->subcontent : QString();
    QString pinyinCode;
    if (tag == QLatin1String("200") && code == QLatin1String("|a")) {
        pinyinCode = QStringLiteral("|A");
    } else {
        // Only a lower-case letter has an upper-case twin.
        if (code.size() != 2 || code.at(1) < QLatin1Char('a') || code.at(1) > QLatin1Char('z')) return;
        if (tag == QLatin1String("701") && code == QLatin1String("|a") && source.endsWith(QLatin1Char(',')))
            source.chop(1);
        pinyinCode = QStringLiteral("|") + code.at(1).toUpper();
    }
    pinyin.SetCaption((cur->parent ? cur->parent->Tag : tag) + cur->text);
    const QString value = source.isEmpty() ? QString() : TrimBlanks(pinyin.TextToPinyin(source)).toLower();
    // The field edits take the edit form, where a bar in data is the grid's
    // data bar.
    const field* f = g.LiveField(cur);
    w.edits().SetFieldValue(tag, pinyinCode, GridData(w.marc(), f ? f->id : tag, value), QStringLiteral("py"),
                            occurrence, QString(), QString());
}

void AddPinyinSubfieldAfterCommit(EditorAidsWindow& w, const QString& tag, const QString& code, int fromCell) {
    try {
        PinyinLookup pinyin;
        pinyin.SetChooser(w.chooser);
        AddPinyinSubfield(w, pinyin, tag, code, fromCell);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

int CreateFieldPinyin(EditorAidsWindow& w, GridNode* fieldNode, PinyinLookup* pinyin) {
    try {
        if (!fieldNode) return -1;
        std::optional<PinyinLookup> own;
        if (!pinyin) {
            own.emplace();
            own->SetChooser(w.chooser);
            pinyin = &*own;
        }
        RecordGrid& g = w.grid;
        const QString& marc = w.marc();
        const QString tag = fieldNode->Tag;
        const int fieldRow = g.FindNodeRow(fieldNode->Key());
        const QString marker = LinkMarker(marc);
        // The field as the record holds it, in the edit form (a bar in data
        // is no subfield there).
        const field* held = g.LiveField(fieldNode);
        const bool linked = fieldRow > 0 && held && !marker.isEmpty() &&
                            GridFieldContent(marc, *held, held->contentrefresh()).contains(marker) &&
                            !GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty();
        const QString controlled = linked ? GetControlledSubfields(marc, tag) : QString();
        // Pinyin subfields are inserted between the subfields as the walk
        // goes; each is visited too and, not being a "P" source, passed by.
        for (size_t i = 0; i < fieldNode->children.size(); ++i) {
            GridNode* sub = fieldNode->children[i];
            const QString code = sub->text;
            if (GetRuleValue(marc, tag, QStringLiteral("specialflag"), code) != QLatin1String("P")) continue;
            if (linked && code.size() >= 2 && controlled.contains(code.at(1))) continue;
            w.edits().ClickNode(sub);
            AddPinyinSubfield(w, *pinyin, tag, code, -1);
        }
        return -1;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return 0;
    }
}

int GenerateAllPinyin(EditorAidsWindow& w) {
    std::optional<PinyinLookup> pinyin;
    try {
        pinyin.emplace();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return 0;
    }
    pinyin->SetChooser(w.chooser);
    GridNode* root = w.grid.Root();
    if (!root) return -1;
    const std::vector<GridNode*> fields = root->children;
    for (GridNode* f : fields)
        if (CreateFieldPinyin(w, f, &*pinyin) == 0) MsgBox(kPinyinFailed, vbOKOnly, ProductTitle());
    return -1;
}

void mnupy_Click(EditorAidsWindow& w) {
    w.CommitCellEdit();
    if (w.marc() == QLatin1String("usmarc")) return;
    if (GenerateAllPinyin(w) == 0) {
        MsgBox(kPinyinFailed, vbOKOnly, ProductTitle());
        w.FocusGrid();
    }
}

void CreateCurrentFieldPinyin(EditorAidsWindow& w) {
    w.CommitCellEdit();
    GridNode* cur = w.grid.node_current;
    if (!cur || cur->Kind() != 2) return;
    if (CreateFieldPinyin(w, cur) == 0) {
        MsgBox(kPinyinFailed, vbOKOnly, ProductTitle());
        w.FocusGrid();
    }
}
