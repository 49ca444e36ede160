// The coded-data edit of the authority editor.
#include "authority/authority_coded_field.h"

#include "authority/authority_editor.h"

std::optional<CodedDataEdit> CodedDataToEdit(const AuthorityEditor& editor) {
    const GridNode* cur = editor.grid().node_current;
    if (!cur || cur->number <= 1) return std::nullopt;
    // Only a MARC 21 authority 008 has a coded-data layout here; on a
    // subfield or any other field the command does nothing.
    if (cur->Kind() != 2 || cur->Tag != QLatin1String("008")) return std::nullopt;
    if (editor.str_marctype != QLatin1String("usmarc") || editor.str_gfmarc != QLatin1String("gfusmarc"))
        return std::nullopt;
    return CodedDataEdit{QStringLiteral("008"), editor.grid().holder.rtx1, 3};
}

void ApplyCodedData(AuthorityEditor& editor, const QString& value) {
    if (value == QLatin1String("||||") || !CodedDataToEdit(editor)) return;
    RecordGrid& g = editor.grid();
    GridNode* cur = g.node_current;
    CurrentRowHolder& c = g.holder;
    const int row = g.FindNodeRow(cur->Key());
    c.rtx1 = value;
    g.EditText = value;
    g.n_editrow = row;
    editor.str_updatetext = value;
    editor.Edits().ApplyFieldEdit(QStringLiteral("update"), c.maskedbox1.isEmpty() ? cur->Tag : c.maskedbox1, 2, 0,
                                  nullptr, 0);
}
