/*
 * Writes coded values and vocabulary terms into the current row, its record field and the window's
 * pending-edit state. EditCodedField reads the old value from the grid, sends it through a dialog
 * and stores the answer; setmenuval stores a given term with no dialog. Both fill holder.rtx1, the
 * row status and edit.str_updatetext before they call ApplyFieldEdit, because its arguments do not
 * carry the new text. setnullmenuval writes nothing and leaves the typing to the user.
 */
#include "editoraids/coded_field_edit.h"

#include "aids/coded_field_route.h"
#include "aids/material_language.h"
#include "aids/vocabulary_menu.h"
#include "editor/subfield_text.h"
#include "platform/rule_tree.h"

namespace {

const QString kUpdate = QStringLiteral("update");

// Row 0 and rows past the end give an empty value, so callers may pass a computed row unchecked.
QString CellData(RecordGrid& g, const QString& marc, const QString& tag, int row) {
    if (row <= 0 || row >= g.Rows()) return {};
    return DataFromGrid(marc, tag, g.RecordedStandsAt(row, 5));
}

}  // namespace

// The pending cell edit is finished before the node and row are read, so the command works on the
// committed state. A false return means that no coded value was written, though that pending edit
// may have been.
bool EditCodedField(EditorAidsWindow& a, CodedRecordCodes codes, CodedFieldDialogs& dialogs, QDate today) {
    a.FinishCellEdit();
    RecordGrid& g = a.grid;
    GridNode* cur = g.node_current;
    if (!cur || !a.record()) return false;
    const QString marc = a.marc();
    CodedRowInfo info;
    info.rowKind = g.n_rowkind;
    info.marc = marc;
    info.tag = g.n_rowkind == 3 ? ConvertSubfieldKey(-1, cur->Tag) : cur->Tag;
    info.parentTag = cur->parent ? cur->parent->Tag : QString();
    info.language = codes.n_language;
    const CodedRoute route = RouteCodedEdit(info);
    if (route.kind == CodedRoute::None) return false;

    const int row = g.n_currow;
    // For a subfield route info.tag is the subfield's code, so the text conversions and the test
    // for 100 need the parent's tag.
    const QString fieldTag = route.writeBack == CodedRoute::Subfield ? info.parentTag : info.tag;
    // A field on the last row has no next row: with 8 rows and row 7 this gives 8, and CellData
    // returns an empty value.
    const int valueRow = route.source == CodedRoute::NextRow ? row + 1 : row;
    QString value = CellData(g, marc, fieldTag, valueRow);

    std::optional<QString> result;
    if (route.kind == CodedRoute::Leader) {
        result = dialogs.EditLeader(value, route.marc);
    } else {
        // Only the local copy is stamped, so a cancelled dialog leaves the record without the new
        // date.
        if (codes.flag_origin != 0) value = StampCodedValue(route.code, value, today);
        CodedFieldRequest request;
        request.code = route.code;
        request.value = value;
        request.type = codes.n_material;
        if (!route.marc.isEmpty()) request.marc = route.marc;
        result = dialogs.EditPositions(request);
    }
    // Only a missing result cancels; an accepted empty string is written like any other value.
    if (!result) return false;
    const QString v = *result;
    const QString shown = GridData(marc, fieldTag, v);
    FieldEdits edits = a.edits();

    switch (route.writeBack) {
    case CodedRoute::WholeField:
        g.holder.rtx1 = v;
        g.n_editrow = row;
        g.SetRowStatus(row, 2, kUpdate);
        a.edit.str_updatetext = shown;
        edits.ApplyFieldEdit(kUpdate, fieldTag, 2, 0, nullptr, 0);
        // A leader value beginning "nam" passes "a" and "m". Both detections come after
        // ApplyFieldEdit, as the language is read from the updated record.
        if (route.kind == CodedRoute::Leader)
            SetMaterialType(v.mid(1, 1), v.mid(2, 1), marc, codes.n_material);
        else
            DetectUsmarcLanguage(*a.record(), codes.n_language);
        break;
    case CodedRoute::FieldAsSubfieldA:
        // The field's whole content becomes one $a.
        g.holder.rtx1 = QStringLiteral("|a") + v;
        g.n_editrow = row;
        g.SetRowStatus(row, 2, kUpdate);
        a.edit.str_updatetext = QStringLiteral("|a") + shown;
        edits.ApplyFieldEdit(kUpdate, fieldTag, 2, g.FindNodeRow(cur->Key()), nullptr, 0);
        // Subfields other than the one $a are gone from the record: their
        // rows go too, and a lone subfield of another code is $a now.
        if (cur->children.size() != 1 || cur->children.front()->text != QLatin1String("|a")) g.ReloadSubfieldRows(row, cur);
        if (fieldTag == QLatin1String("100")) DetectCnmarcLanguage(*a.record(), codes.n_language);
        break;
    case CodedRoute::Subfield:
        g.holder.rtx1 = v;
        g.SetCursor(row, 5);
        g.SetRowStatus(row, 3, kUpdate);
        a.edit.str_updatetext = shown;
        edits.ApplyFieldEdit(kUpdate, info.tag, 3, g.FindNodeRow(cur->parent->Key()), nullptr, 0);
        if (fieldTag == QLatin1String("100")) DetectCnmarcLanguage(*a.record(), codes.n_language);
        break;
    }
    return true;
}

QString CurrentVocabularyKey(const EditorAidsWindow& a) {
    const GridNode* cur = a.grid.node_current;
    if (!cur || a.grid.n_rowkind != 3 || !cur->parent) return {};
    return VocabularyKey(cur->parent->Tag, ConvertSubfieldKey(-1, cur->Tag));
}

// The node's tag, code and rows are taken before SetCursor, so the edit still addresses the chosen
// subfield if moving the cursor changes the current node.
void setmenuval(EditorAidsWindow& a, const QString& value) {
    RecordGrid& g = a.grid;
    GridNode* cur = g.node_current;
    if (!cur || g.n_rowkind != 3 || !cur->parent) return;
    const QString tag = cur->parent->Tag;
    const QString code = ConvertSubfieldKey(-1, cur->Tag);
    const int fieldRow = g.FindNodeRow(cur->parent->Key());
    const int row = g.n_currow;
    if (row <= 0 || row >= g.Rows()) return;
    g.SetCursor(row, 5);
    g.holder.rtx1 = value;
    g.SetRowStatus(row, 3, kUpdate);
    a.edit.str_updatetext = GridData(a.marc(), tag, value);
    a.edits().ApplyFieldEdit(kUpdate, code, 3, fieldRow, nullptr, 0);
}

void setnullmenuval(EditorAidsWindow& a) {
    RecordGrid& g = a.grid;
    const int row = g.n_currow;
    if (row <= 0 || row >= g.Rows()) return;
    g.SetCursor(row, 5);
    g.EditSelStart = 0;
    // The length comes from the row being edited, or from the current row when none is; a cell
    // holding "abcd" gets start 0 and length 4.
    g.EditSelLength = static_cast<int>(g.TextMatrix(g.n_editrow > 0 ? g.n_editrow : row, 5).size());
    g.EditCell();
}
