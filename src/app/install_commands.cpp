#include "app/install_commands.h"

#include "authority/authority_command_registry.h"
#include "authority/ui/authority_coded_data.h"
#include "editoraids/ui/coded_field_commands.h"
#include "editoraids/ui/editor_aids_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/data_check_commands.h"
#include "localdb/ui/Frmdata.h"
#include "localdb/ui/Frmuser.h"
#include "localdb/ui/export_commands.h"
#include "localdb/ui/import_commands.h"
#include "localdb/ui/local_save_commands.h"
#include "localdb/ui/select_database_commands.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/local_records_commands.h"
#include "searchwindow/ui/local_records_delete.h"
#include "searchwindow/ui/search_window_services.h"
#include "searchwindow/ui/transfer_commands.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "submission/ui/submission_commands.h"
#include "submission/ui/submission_window.h"
#include "update/ui/search_window_update.h"
#include "validation/ui/rule_check_commands.h"

#include <optional>

namespace {

// The window kinds' registries and services as they stood before
// RegisterWindowCommands filled them: UnregisterWindowCommands puts them
// back, and a later RegisterWindowCommands registers everything again.
struct RegistriesBefore {
    EditorCommands editorCommands;
    EditorWindowServices editorServices;
    CommandRegistry<SearchWindowContext> searchCommands;
    SearchWindowServices searchServices;
    AuthorityCommands authorityCommands;
};

std::optional<RegistriesBefore>& Before() {
    static std::optional<RegistriesBefore> before;
    return before;
}

}  // namespace

void RegisterWindowCommands() {
    if (Before()) return;
    Before() = RegistriesBefore{EditorCommandRegistry(), EditorServices(), SearchWindowCommandRegistry(),
                                SearchWindowServicesRegistry(), AuthorityCommandRegistry()};
    // Each subsystem's registration, one line each.
    // ---- the editor window: data check, rule checker, local save, users
    RegisterDataCheckCommands();
    RegisterRuleCheckCommands();
    RegisterLocalSaveCommands();
    RegisterEditorUserCommands();
    // ---- the cataloguing aids (editor window, and the search window's ISBN table)
    RegisterEditorAidsCommands();
    RegisterCodedFieldCommands();
    // ---- the search window's commands and services
    RegisterSearchWindowCommands();
    // ---- submission: resubmission, overwrite, requests to the union catalogue's web service, documentation
    RegisterSubmissionCommands();
    // ---- submission to the union catalogue: 提交 and the window's upload links
    RegisterSubmitCommand();
    // ---- the authority window: the coded-data editor of a MARC 21 authority 008
    AuthorityCommandRegistry().Register(QStringLiteral("mnueditedit"),
                                        [](AuthorityWindowContext& w) { EditAuthorityCodedData(w); });
}

void UnregisterWindowCommands() {
    std::optional<RegistriesBefore>& before = Before();
    if (!before) return;
    EditorCommandRegistry() = std::move(before->editorCommands);
    EditorServices() = std::move(before->editorServices);
    SearchWindowCommandRegistry() = std::move(before->searchCommands);
    SearchWindowServicesRegistry() = std::move(before->searchServices);
    AuthorityCommandRegistry() = std::move(before->authorityCommands);
    before.reset();
}

void RegisterSearchWindowCommands() {
    using Context = SearchWindowContext;
    CommandRegistry<Context>& r = SearchWindowCommandRegistry();
    // ---- transfers of marked results (remote lists)
    r.Register(QStringLiteral("mnusavetodb"), [](Context& w) { StartTransfer(w, TransferMode::Save); });
    r.Register(QStringLiteral("mnuExport"), [](Context& w) { StartTransfer(w, TransferMode::Export); });
    r.Register(QStringLiteral("mnuPrint"), [](Context& w) { StartTransfer(w, TransferMode::Print); });
    // ---- the local-records list: its two lists, its pages and its marked rows
    r.Register(QStringLiteral("mnueditrecord"), [](Context& w) { mnueditrecord_Click(w); });
    r.Register(QStringLiteral("mnuCheckData"), [](Context& w) { mnuCheckData_Click(w); });
    r.Register(QStringLiteral("ListLocalRecords"), [](Context& w) { ListLocalRecordsAtLoad(w); });
    r.Register(QStringLiteral("NextLocalPage"), [](Context& w) { w.Attached<LocalRecordsPages>().NextPage(); });
    r.Register(QStringLiteral("PreviousLocalPage"), [](Context& w) { w.Attached<LocalRecordsPages>().PreviousPage(); });
    r.Register(QStringLiteral("JumpToLocalRecord"), [](Context& w) { w.Attached<LocalRecordsPages>().Jump(); });
    r.Register(QStringLiteral("RefreshLocalPage"), [](Context& w) { w.Attached<LocalRecordsPages>().Refresh(); });
    r.Register(QStringLiteral("SaveLocalRows"), [](Context& w) { SaveLocalRows(w); });
    r.Register(QStringLiteral("ExportLocalRows"), [](Context& w) { w.Attached<LocalRecordsPages>().ExportMarkedRows(); });
    r.Register(QStringLiteral("PrintLocalRows"), [](Context& w) { PrintLocalRows(w); });
    // ---- local rows: delete, clear, compare
    r.Register(QStringLiteral("mnudeletedata"), [](Context& w) { mnudeletedata_Click(w); });
    r.Register(QStringLiteral("popdelete"), [](Context& w) { popdelete_Click(w); });
    r.Register(QStringLiteral("mnucleardata"), [](Context& w) { mnucleardata_Click(w); });
    r.Register(QStringLiteral("mnushow"), [](Context& w) { mnushow_Click(w); });
    r.Register(QStringLiteral("popshow"), [](Context& w) { popshow_Click(w); });
    // ---- local database: export, import, database file
    r.Register(QStringLiteral("mnuoutputdata"), [](Context& w) { mnuoutputdata_Click(w); });
    r.Register(QStringLiteral("mnuimportfile"), [](Context& w) { mnuimportfile_Click(w); });
    r.Register(QStringLiteral("mnuselectdb"), [](Context& w) { mnuselectdb_Click(w); });
    // ---- transfer statistics
    r.Register(QStringLiteral("mnu_downsum"),
               [](Context& w) { ShowTransferStatistics(w.DialogParent(), QStringLiteral("downsum")); });
    r.Register(QStringLiteral("mnu_upsum"),
               [](Context& w) { ShowTransferStatistics(w.DialogParent(), QStringLiteral("upsum")); });
    // ---- online update: schedule, updater, notification link
    RegisterSearchWindowUpdateCommands();
    // ---- services
    // The search window's exit asks about unsaved edits as the frame's does.
    SearchWindowServicesRegistry().endProgram = [] {
        if (MDIMainForm* frame = MainFrame()) frame->ExitProgram();
        else EndProgram();
    };
}
