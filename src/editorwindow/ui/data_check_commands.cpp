/*
 * Runs the data check on a window's record and shows or hides the report panel by its result.
 */
#include "editorwindow/ui/data_check_commands.h"

#include "editorwindow/data_check.h"
#include "editorwindow/editor_command_registry.h"
#include "platform/error_reporter.h"

void mnuCheckData_Click(EditorWindowContext& w) {
    try {
        const DataCheckResult result = RunDataCheck(w.FormState());
        // A check that did not validate leaves the panel as it stands, neither shown nor hidden.
        if (!result.validated) return;
        if (!result.passed) w.ShowCheckReport(w.FormState().str_checkreport);
        else w.HideCheckReport();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void RegisterDataCheckCommands() {
    EditorCommandRegistry().Register(QStringLiteral("mnuCheckData"), [](EditorWindowContext& w) { mnuCheckData_Click(w); });
}
