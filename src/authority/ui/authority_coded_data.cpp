#include "authority/ui/authority_coded_data.h"

#include "aids/ui/formedit.h"
#include "authority/authority_field_commands.h"
#include "authority/authority_window_context.h"

void EditAuthorityCodedData(AuthorityWindowContext& w) {
    AuthorityFieldCommands& commands = w.FieldCommands();
    const std::optional<CodedDataEdit> edit = commands.CodedDataToEdit();
    if (!edit) return;
    CodedFieldRequest request;
    request.code = edit->code;
    request.value = edit->value;
    request.type = edit->type;
    request.marc = QStringLiteral("usmarc");
    const std::optional<QString> value = RunCodedFieldEditor(w.DialogParent(), request);
    if (!value) return;
    commands.ApplyCodedData(*value);
    w.ShowStrip();
}
