/*
 * Links the menu command to the modal dialog: the registered handler passes its window to
 * ShowRuleCheckDialog, which ends any cell edit before the dialog opens, all inside Guard.
 */
#include "validation/ui/rule_check_commands.h"

#include "editorwindow/editor_command_registry.h"
#include "platform/ui/dialog_guard.h"
#include "validation/ui/frmcheck.h"

void ShowRuleCheckDialog(EditorWindowContext& window) {
    Guard([&window] {
        window.FinishCellEdit();
        frmcheck dialog(&window, window.DialogParent());
        dialog.exec();
    });
}

void RegisterRuleCheckCommands() {
    EditorCommandRegistry().Register(QStringLiteral("mnucheckmarc"),
                                     [](EditorWindowContext& w) { ShowRuleCheckDialog(w); });
}
