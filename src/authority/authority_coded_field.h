#pragma once
// 编辑 of the authority editor (pop_edit, mnueditedit) on its core: what the
// coded-data editor is opened with, and the value it gave back stored in
// record, grid and strip.  Only a MARC 21 authority 008 has a coded-data
// layout here; the selection stays.
#include <QString>

#include <optional>

class AuthorityEditor;

// What the coded-data editor is opened with: field code ("008"), value and
// material type.
struct CodedDataEdit {
    QString code;
    QString value;
    int type = 0;
};

// What the coded-data editor is to edit, or nullopt when the selection has
// none (the root, a subfield, any field but the 008 of a MARC 21 authority
// record).
std::optional<CodedDataEdit> CodedDataToEdit(const AuthorityEditor& editor);
// Stores the value the editor gave back; "||||" (cancelled) changes nothing.
void ApplyCodedData(AuthorityEditor& editor, const QString& value);
