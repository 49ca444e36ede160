#include "editorwindow/ui/data_check_commands.h"

#include "editorwindow/data_check.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/check_report_panel.h"
#include "editorwindow/ui/editor_hooks.h"
#include "platform/error_reporter.h"

void mnuCheckData_Click(Formbm& w) {
    try {
        const DataCheckResult result = RunDataCheck(w.state);
        if (!result.validated) return;
        if (!result.passed) ShowCheckReport(w, w.state.str_checkreport);
        else w.picJian->hide();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void InstallDataCheckCommands() {
    EditorHooks().CheckData.fn = [](Formbm& w) { mnuCheckData_Click(w); };
}
