#include "editoraids/pinyin_fields.h"

#include "aids/controlled_subfields.h"
#include "aids/pinyin.h"
#include "editoraids/editor_aids_window.h"
#include "platform/error_reporter.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"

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
                       int fromCell) {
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
    QString source, pinyinCode;
    if (tag == QLatin1String("200") && code == QLatin1String("|a")) {
        source = fromCell != 0 ? g.TextMatrix(row, 5) : g.EditText;
        pinyinCode = QStringLiteral("|A");
    } else {
        // Only a lower-case letter has an upper-case twin.
        if (code.size() != 2 || code.at(1) < QLatin1Char('a') || code.at(1) > QLatin1Char('z')) return;
        source = g.TextMatrix(row, 5);
        if (tag == QLatin1String("701") && code == QLatin1String("|a") && source.endsWith(QLatin1Char(',')))
            source.chop(1);
        pinyinCode = QStringLiteral("|") + code.at(1).toUpper();
    }
    pinyin.SetCaption((cur->parent ? cur->parent->Tag : tag) + cur->text);
    const QString value = source.isEmpty() ? QString() : TrimBlanks(pinyin.TextToPinyin(source)).toLower();
    w.edits().SetFieldValue(tag, pinyinCode, value, QStringLiteral("py"), occurrence, QString(), QString());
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
        const bool linked = fieldRow > 0 && !marker.isEmpty() && g.TextMatrix(fieldRow, 5).contains(marker) &&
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
