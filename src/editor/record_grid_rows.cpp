// Row status and colours, row heights, the lookups between grid, tree and
// record, and the rebuild of one field's subfield rows.
#include "editor/record_grid.h"
#include "editor/subfield_text.h"

#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/code_pages.h"
#include "records/record_model.h"

#include <algorithm>
#include <cmath>

namespace {

QString Label(int i) {
    return AppState().str_label.value(i);
}

bool IsSettingTrue(const QString& name) {
    return GetSetting(AppState().str_appname, QStringLiteral("defaultcolheight"), name, QStringLiteral("False"))
               .toLower() == QLatin1String("true");
}

}  // namespace

// ---------------------------------------------------------------------------
// Status and heights

void RecordGrid::SetRowStatus(int row, int level, const QString& status) {
    const EditorProfile& p = m_ctx.profile;
    // The authority grid's rows are looked up by node: a row not found (0)
    // or beyond the grid is no row to mark.
    if (p.addedRowsByStatusWord && (row < 1 || row >= Rows())) return;
    const int painted = PaintRowStatus(RowRef(row), level, status);
    if (painted < 0 && !p.addedRowsByStatusWord) return;
    if (painted > 0) CellsChanged(row, row, 1, 6);
    if (level != 2) return;
    if (p.fieldRowsAtDefaultHeight) SetRowHeight(row, -1);
    else SetFieldRowHeight(row);
}

int RecordGrid::PaintRowStatus(GridRow& r, int level, const QString& status) {
    const RecordGridColours& c = m_ctx.colours;
    const EditorProfile& p = m_ctx.profile;
    const bool paintsOnly = status == QLatin1String("ERROR") || status == QLatin1String("Warning");
    // An added row keeps its colour, word and height; only "unmodify" and the
    // data check's marks repaint it.
    const bool added = p.addedRowsByStatusWord ? r.cells[6].text == QLatin1String("add")
                                               : r.cells[2].backColor.value_or(m_gridBack) == c.n_addcolor;
    if (added && status != QLatin1String("unmodify") && !paintsOnly) return -1;
    std::optional<quint32> colour;
    if (status == QLatin1String("add")) colour = c.n_addcolor;
    else if (status == QLatin1String("update")) colour = c.n_updatecolor;
    else if (status == QLatin1String("unmodify")) colour = c.n_unmodifycolor;
    else if (status == QLatin1String("zd") && (level == 2 || !p.zdOnFieldRowsOnly)) colour = c.n_zdcolor;
    else if (status == QLatin1String("ERROR")) colour = c.n_errorcolor;
    else if (status == QLatin1String("Warning")) colour = c.n_warncolor;
    if (!colour) return 0;
    for (int col = 1; col <= 5; ++col) r.cells[static_cast<size_t>(col)].backColor = colour;
    if (p.boldStatusRows && level == 2 && !paintsOnly)
        for (int col = 1; col <= 5; ++col) r.cells[static_cast<size_t>(col)].bold = true;
    n_savedcolor = *colour;
    if (!paintsOnly) r.cells[6].text = status;
    return 1;
}

void RecordGrid::SetNodeStatusImage(GridNode* node, int level, const QString& status) {
    if (!node || (level != 2 && level != 3)) return;
    const auto mark = [&](GridNode* n) {
        if (status == QLatin1String("add")) SetNodeImage(n, QStringLiteral("add"));
        else if (status == QLatin1String("update") && n->image != QLatin1String("add"))
            SetNodeImage(n, QStringLiteral("update"));
    };
    mark(node);
    if (level == 3 && node->parent && node->parent->image != QLatin1String("add"))
        SetNodeImage(node->parent, QStringLiteral("update"));
}

void RecordGrid::SetFieldRowHeight(int row) {
    const int perLine = ColWidth(5) / 190;
    if (n_editrow > Rows() - 1) n_editrow = Rows() - 1;
    // A content column narrower than one character has no lines to count:
    // the row gets the one-line height.
    if (perLine <= 0) {
        SetRowHeight(row, 300);
        return;
    }
    const double lines = static_cast<double>(TextMatrix(row, 5).size()) / perLine;
    int height = 0;
    if (lines <= 1) height = 300;
    else if (lines > 10) height = 3000;
    else height = 280 * (1 + static_cast<int>(lines));
    SetRowHeight(row, height);
}

int RecordGrid::GetDisplayWidth(const QString& text) {
    // A character whose code in the system code page (GBK) has its top bit
    // set, a double-byte character, takes two cells; one the code page cannot
    // hold becomes "?" there and takes one.
    static const CodePageCodec* const gbk = CodePageCodec::ForCodePage(936);
    int width = 0;
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() <= 0x7F || !gbk) {
            width += ch.unicode() <= 0x7F ? 1 : 2;
            continue;
        }
        bytes.clear();
        const bool held = gbk->encode(QStringView(text).mid(i, 1), bytes) < 0 && !bytes.isEmpty();
        width += held && (static_cast<unsigned char>(bytes[0]) & 0x80) ? 2 : 1;
    }
    return width;
}

void RecordGrid::SizeEditRow() {
    const int w5 = ColWidth(5) / 120;
    const int w1 = ColWidth(1) / 120;
    if (n_editrow > Rows() - 1) n_editrow = Rows() - 1;
    const double lines5 = w5 < 1 ? 0.0 : static_cast<double>(GetDisplayWidth(TextMatrix(n_editrow, 5))) / w5;
    const double lines1 = w1 < 1 ? 0.0 : static_cast<double>(GetDisplayWidth(TextMatrix(n_editrow, 1))) / w1;
    const bool fixPrompt = IsSettingTrue(QStringLiteral("FixPromptColumn"));
    const bool fixText = IsSettingTrue(QStringLiteral("FixTextColumn"));
    const double lines = fixPrompt ? lines5 : std::max(lines5, lines1);
    // A one-line row keeps its height while it is edited, so a second click
    // lands on the row it aims at (a folded row unfolds to the default
    // height); text of more lines sizes the row to them.
    if (!fixText && n_editrow >= 1) {
        const int current = RowHeight(n_editrow);
        if (lines <= 1) {
            if (current == 0) SetRowHeight(n_editrow, -1);
        } else {
            const int height = lines > 10 ? 3450 : 150 + 310 * (1 + static_cast<int>(lines));
            if (height != current) SetRowHeight(n_editrow, height);
        }
    }
    // The editor opens with the caret where EditSelStart says: in the
    // content column, at the end of the text.
    if (m_col == 5) {
        EditSelStart = static_cast<int>(TextMatrix(m_row, m_col).size());
        EditSelLength = 0;
    }
    EditCell();
}

void RecordGrid::HoldSubfieldRow(int row) {
    int f = row;
    while (f > 1 && TextMatrix(f, 2).isEmpty()) --f;
    holder.maskedbox1 = TextMatrix(f, 2);
    holder.maskedbox2 = TextMatrix(row, 4);
    holder.rtx1 = TextMatrix(row, 5);
    holder.maskedbox1Enabled = false;
    holder.maskedbox2Enabled = holder.rtx1Enabled = true;
    holder.rtx1BackColor = CurrentRowHolder::kWhite;
}

// ---------------------------------------------------------------------------
// Cell texts and row kinds

QString RecordGrid::GetEditCellText(int column, bool committed) const {
    // A code never keeps the mark the code list puts after an upper-case
    // letter: in a record it would be a subfield delimiter.
    const QChar upperMark(31);
    // The editor's text stands only while the editor is open: once it has
    // closed (its text written into the cell, or the cell given what a
    // command left there), the cell holds the edit, and the text the editor
    // had last is stale.  (With no cell to read, the editor's text is all
    // there is.  Windows whose editors are laid over the grid keep the
    // text being typed in the editor's text alone, open or not.)
    if (!committed && (m_edit.m_editorOpen || m_ctx.profile.overlaidEditors || n_editrow < 0 || n_editrow >= Rows())) {
        QString t = EditText;
        while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r'))) t.chop(1);
        if ((m_col == 4 || column == 4) && t.size() == 2) return t.left(1);
        if (m_col == 4 || column == 4) t.remove(upperMark);
        return t;
    }
    if (column == 4) {
        const QString t = TextMatrix(n_editrow, 4).remove(upperMark);
        if (t.size() <= 1) return t;
        if (t[0] >= QLatin1Char('A') && t[0] <= QLatin1Char('Z')) return t.left(1);
        if (t.mid(1) == QLatin1String(" ")) return t.left(1);
        return t.mid(1);
    }
    return TextMatrix(n_editrow, column);
}

ShownText RecordGrid::GetEditCellTyped(bool committed) const {
    // As GetEditCellText reads a content cell: the editor's text while it
    // stands, else the cell's.
    if (!committed && (m_edit.m_editorOpen || m_ctx.profile.overlaidEditors || n_editrow < 0 || n_editrow >= Rows()))
        return {EditText, EditFormOfEdit()};
    const TypedText cell = CellTypedText(n_editrow, 5);
    return {cell.Shown(), cell.Stands()};
}

void RecordGrid::DetectRowKind(int row) {
    if (!TextMatrix(row, 4).isEmpty()) n_rowkind = 3;
    else if (TextMatrix(row, 1) == Label(0)) n_rowkind = 1;
    else if (!TextMatrix(row, 2).isEmpty()) n_rowkind = 2;
}

// ---------------------------------------------------------------------------
// Lookups

int RecordGrid::FindTagRow(const QString& text, int startRow) const {
    if (startRow > Rows() - 1) return 0;
    if (text.startsWith(QLatin1Char(' '))) return Rows();
    const int col = text.startsWith(QLatin1Char('|')) ? 4 : 2;
    for (int r = std::max(startRow, 0); r < Rows(); ++r)
        if (TextMatrix(r, col) == text) return r;
    return Rows();
}

int RecordGrid::FindNodeRow(const QString& key) const {
    if (key.isEmpty()) {
        MsgBox(QString());
        return 0;
    }
    bool ok = false;
    const double value = key.mid(1).trimmed().toDouble(&ok);
    if (!ok) throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
    const int n = static_cast<int>(std::floor(value));
    for (int r = 0; r < Rows(); ++r)
        if (m_rows[static_cast<size_t>(r)]->rowData == n) return r;
    return 0;
}

int RecordGrid::FindNodeRowOf(const GridNode* node) const {
    if (!node) return 0;
    for (int r = 0; r < Rows(); ++r)
        if (m_rows[static_cast<size_t>(r)]->rowData == node->number) return r;
    return 0;
}

QString RecordGrid::GetTagNodeKey(const QString& tag, int n) const {
    if (!m_root) return QStringLiteral("null");
    int seen = 0;
    for (const GridNode* child : m_root->children) {
        if (child->Tag != tag) continue;
        if (++seen == n) return child->Key();
    }
    return QStringLiteral("null");
}

int RecordGrid::GetSubfieldPosition(const GridNode* node, const QString& code) const {
    if (!node) return -1;
    const QString t = ConvertSubfieldKey(-1, node->Tag);
    if (t.size() <= 1) return -1;
    if (node->Kind() == 3) {
        // The place of the bound subfield in its record field, whatever rows
        // the field shows.
        const int bound = SubfieldIndexOf(FieldOfNode(node), node->boundSubfield);
        if (bound > 0) return bound;
        // A node whose subfield is not in the record yet stands after the
        // subfield of the bound sibling before it.
        if (!node->parent) return -1;
        const field* f = FieldOfNode(node);
        int place = 0;
        for (const GridNode* sib : node->parent->children) {
            if (sib == node) return place + 1;
            const int at = SubfieldIndexOf(f, sib->boundSubfield);
            place = at > 0 ? at : place + 1;
        }
        return -1;
    }
    const QString wanted = ConvertSubfieldKey(-1, code);
    if (const field* f = node->boundField; f && f->subfields) {
        for (int i = 1; i <= f->subfields->count(); ++i)
            if (f->subfields->Item(i).subid == wanted) return i;
        return -1;
    }
    int place = 0;
    for (const GridNode* child : node->children) {
        ++place;
        if (ConvertSubfieldKey(-1, child->Tag) == wanted) return place;
    }
    return -1;
}

std::vector<subfield*> RecordGrid::ShownSubfields(field& f) const {
    std::vector<subfield*> shown;
    if (!f.subfields) return shown;
    // An authority-controlled heading hides the $7 among its last three
    // subfields; the first subfield without a code ends the rows.
    const bool controlled = !GetRuleValue(m_ctx.marcType, f.id, QStringLiteral("guifan_attr")).isEmpty();
    colsubfield& subs = *f.subfields;
    const int count = subs.count();
    for (int i = 1; i <= count; ++i) {
        subfield& s = subs.Item(i);
        if (s.subid.isEmpty()) break;
        if (controlled && s.subid == QLatin1String("|7") && i >= count - 2) continue;
        shown.push_back(&s);
    }
    return shown;
}

QString RecordGrid::SubfieldRowCaption(const QString& tag, const QString& code) const {
    const QString& marc = m_ctx.marcType;
    if (m_ctx.language != 3) return GetRuleValue(marc, tag, QStringLiteral("caption"), code);
    if (GetRuleValue(marc, tag, QStringLiteral("Rusdefine"), code) == QLatin1String("True") ||
        GetRuleValue(marc, tag, QStringLiteral("Rusupdate"), code) == QLatin1String("True"))
        return GetRuleValue(marc, tag, QStringLiteral("cncaption"), code);
    return {};
}

void RecordGrid::ReloadSubfieldRows(int row, GridNode* fieldNode) {
    if (!fieldNode) return;
    if (!m_ctx.profile.subfieldRowsInPlace) {
        RebuildSubfieldRows(row, fieldNode);
        return;
    }
    const int fieldRow = NodeOfRow(row) == fieldNode ? row : FindNodeRow(fieldNode->Key());
    if (!RewriteSubfieldRows(fieldRow, fieldNode)) RebuildSubfieldRows(row, fieldNode);
    // The field's rows follow its row directly: open, marked "update" by
    // their status word, their nodes showing "update".
    for (size_t i = 0; i < fieldNode->children.size(); ++i) {
        const int r = fieldRow + 1 + static_cast<int>(i);
        GridNode* child = fieldNode->children[i];
        if (r >= Rows() || NodeOfRow(r) != child) continue;
        SetRowStatus(r, 3, QStringLiteral("update"));
        SetRowHeight(r, -1);
        SetNodeImage(child, QStringLiteral("update"));
    }
    if (fieldNode->children.empty()) return;
    node_lastsub = fieldNode->children.back();
    if (fieldNode->image != QLatin1String("add")) SetNodeImage(fieldNode, QStringLiteral("update"));
}

bool RecordGrid::RewriteSubfieldRows(int fieldRow, GridNode* fieldNode) {
    field* f = fieldNode->boundField;
    if (fieldRow <= 0 || !f || RecordIndexOf(f) == 0) return false;
    const std::vector<subfield*> shown = ShownSubfields(*f);
    if (shown.empty() || shown.size() != fieldNode->children.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (NodeOfRow(fieldRow + 1 + static_cast<int>(i)) != fieldNode->children[i]) return false;
    // As many subfields as rows, in the rows' order: the rows and nodes take
    // the record's subfields where they stand, so the grid keeps its shape
    // and the views repaint cells instead of moving thousands of rows.
    const QString& tag = f->id;
    for (size_t i = 0; i < shown.size(); ++i) {
        subfield* s = shown[i];
        GridNode* child = fieldNode->children[i];
        const int r = fieldRow + 1 + static_cast<int>(i);
        BindNode(child, f, s);
        if (child->text != s->subid) SetNodeText(child, s->subid, ConvertSubfieldKey(0, s->subid));
        SetTextMatrix(r, 1, SubfieldRowCaption(tag, s->subid));
    }
    return true;
}

bool RecordGrid::RebindSubfieldNodes(GridNode* fieldNode, field* f) {
    if (!fieldNode || fieldNode->boundField != f) return false;
    int next = 1;
    const int count = f->subfields ? f->subfields->count() : 0;
    int withCode = 0;
    for (int i = 1; i <= count; ++i)
        if (!f->subfields->Item(i).subid.isEmpty()) ++withCode;
    bool allBound = true;
    for (GridNode* child : fieldNode->children) {
        const QString code = ConvertSubfieldKey(-1, child->Tag);
        subfield* found = nullptr;
        for (int i = next; i <= count; ++i) {
            if (f->subfields->Item(i).subid == code) {
                found = &f->subfields->Item(i);
                next = i + 1;
                break;
            }
        }
        child->boundField = found ? f : nullptr;
        child->boundSubfield = found;
        allBound = allBound && found;
    }
    return allBound && static_cast<int>(fieldNode->children.size()) == withCode;
}

void RecordGrid::RebuildSubfieldRows(int row, GridNode* fieldNode) {
    // Remove the field's subfield rows, each run of neighbouring rows (the
    // rows under the field) as one range, then the subfield nodes.
    std::vector<int> old;
    for (const GridNode* child : fieldNode->children)
        if (const int r = FindNodeRow(child->Key()); r > 0) old.push_back(r);
    std::sort(old.begin(), old.end());
    old.erase(std::unique(old.begin(), old.end()), old.end());
    for (size_t end = old.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && old[begin - 1] + 1 == old[begin]) --begin;
        RemoveItems(old[begin], static_cast<int>(end - begin));
        end = begin;
    }
    row -= static_cast<int>(std::count_if(old.begin(), old.end(), [row](int r) { return r < row; }));
    while (!fieldNode->children.empty()) RemoveNode(fieldNode->children.front());

    field* f = fieldNode->boundField;
    if (!f || RecordIndexOf(f) == 0 || !f->subfields) return;
    const QString& tag = f->id;
    // The nodes first, bound to their subfields, then their rows as one
    // range: each row reads its node's subfield from the moment it is in.
    std::vector<GridRow> rows;
    const std::vector<subfield*> shown = ShownSubfields(*f);
    for (subfield* s : shown) {
        GridNode* node = AddNode(fieldNode, -1, s->subid, ConvertSubfieldKey(0, s->subid), QStringLiteral("update"));
        BindNode(node, f, s);
        node_lastsub = node;
        if (fieldNode->image != QLatin1String("add")) SetNodeImage(fieldNode, QStringLiteral("update"));
        GridRow r;
        r.cells[1].text = SubfieldRowCaption(tag, s->subid);
        r.height = 0;
        PaintRowStatus(r, 3, QStringLiteral("update"));
        r.rowData = node->number;
        rows.push_back(std::move(r));
    }
    InsertItems(row + 1, std::move(rows));
}

void RecordGrid::RefreshFieldNode(GridNode* /*fieldNode*/) {}
