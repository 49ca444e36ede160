#pragma once
// The coded-field editing command of the bibliographic editor (Ctrl+E,
// 修改, 编辑(&E)) and the controlled-vocabulary menu's two writers: what
// writes an edited coded value or a chosen term into the window's grid,
// tree and working record.
//
// The command decides by the current row (RouteCodedEdit), stamps the entry
// date into the value when the window's own record was begun for original
// cataloguing, asks the position editor or the leader editor through
// CodedFieldDialogs, and writes an accepted value back through FieldEdits;
// then the material type follows a leader edit and the cataloguing language
// an 008 or 100 edit.
#include "aids/coded_field_editor.h"
#include "editoraids/editor_aids_window.h"

#include <QDate>
#include <QString>

#include <optional>

// The two dialogs the command opens; nullopt when the user cancelled or
// closed the dialog.
class CodedFieldDialogs {
public:
    virtual ~CodedFieldDialogs() = default;
    virtual std::optional<QString> EditPositions(const CodedFieldRequest& request) = 0;
    virtual std::optional<QString> EditLeader(const QString& value, const QString& marc) = 0;
};

// The window's codes the command reads and derives again.
struct CodedRecordCodes {
    int& n_material;
    int& n_language;
    int flag_origin = 0;  // -1: this window's record was begun for original cataloguing
};

// Runs the command on the current row.  True when a value was written back.
bool EditCodedField(EditorAidsWindow& a, CodedRecordCodes codes, CodedFieldDialogs& dialogs, QDate today);

// ---- The controlled-vocabulary menu.
// The vocabulary key of the current subfield row ("338a", "1XXe"); empty
// when the current row is no subfield.
QString CurrentVocabularyKey(const EditorAidsWindow& a);
// The chosen term becomes the current subfield's data in grid and record.
void setmenuval(EditorAidsWindow& a, const QString& value);
// The current row's content cell opens for typing with all
// of its text selected.
void setnullmenuval(EditorAidsWindow& a);
