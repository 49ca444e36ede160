/*
 * Passes the editor's coded data to the coded-field dialog and applies the returned value before
 * the strip is refreshed from it; no data to edit or no value returned leaves everything
 * untouched.
 */
#include "authority/ui/authority_coded_data.h"

#include "aids/ui/formedit.h"
#include "authority/authority_coded_field.h"
#include "authority/authority_window_context.h"

void EditAuthorityCodedData(AuthorityWindowContext& w) {
    const std::optional<CodedDataEdit> edit = CodedDataToEdit(w.Editor());
    if (!edit) return;
    CodedFieldRequest request;
    request.code = edit->code;
    request.value = edit->value;
    request.type = edit->type;
    request.marc = QStringLiteral("usmarc");
    const std::optional<QString> value = RunCodedFieldEditor(w.DialogParent(), request);
    if (!value) return;
    ApplyCodedData(w.Editor(), *value);
    w.ShowStrip();
}
