/*
 * Gathers what a window holds (record, grid, report text or marked rows) and passes it to the
 * submission functions; a request that comes back is opened as a web page. The command functions
 * are private here and are reached by key through the two registries that
 * RegisterSubmissionCommands fills. Commands that work on the whole record finish the open cell
 * edit before they read it.
 */
#include "submission/ui/submission_commands.h"

#include "aids/documentation_links.h"
#include "editor/record_grid.h"
#include "editoraids/editor_aids_window.h"
#include "editoraids/generated_fields.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_window_context.h"
#include "editorwindow/ui/Formbm.h"
#include "records/marc_view.h"
#include "search/search_connection.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/search_rows.h"
#include "searchwindow/search_window_context.h"
#include "shell/ui/MDIMainForm.h"
#include "submission/overwrite_record.h"
#include "submission/problem_report.h"
#include "submission/source_fields.h"
#include "submission/ui/FormNotify1.h"
#include "submission/ui/frmReport.h"
#include "submission/web_page_window.h"

#include <QPointer>
#include <QTableView>

void ShowWebRequest(const WebRequest& request) { FormNotify1::ShowWebPage(request); }

// The record copies and the grid go out as pointers into the window's form state, so the result
// must not outlive that window. Format, language and material are values as of this call.
SourceFieldsWindow SourceFieldsWindowOf(EditorWindowContext& w) {
    EditorFormState& s = w.FormState();
    SourceFieldsWindow out;
    out.Mcolfield_allRecord = &s.Mcolfield_allRecord;
    out.col_serverrecord = &s.col_serverrecord;
    out.Ms_marcstring = s.Ms_marcstring;
    out.n_language = s.n_language;
    out.n_material = s.n_material;
    out.grid = &s.grid;
    return out;
}

namespace {

void ShowDocumentation(const QString& url, const QString& title) { ShowWebRequest({url, title}); }

// ---- editor window

void ResubmitCommand(EditorWindowContext& w) {
    w.FinishCellEdit();
    ResubmitAsUpdate(w.Record(), &w.Grid(), [&w] {
        EditorCommandRegistry().RunOrSayNotAvailable(QStringLiteral("mnuSubmit"), w, QStringLiteral("提交"));
    });
}

void DeleteRequestCommand(EditorWindowContext& w) {
    w.FinishCellEdit();
    if (const std::optional<WebRequest> request = RequestDeleteRecord(w.Record())) ShowWebRequest(*request);
}

void ReportRequestCommand(EditorWindowContext& w) {
    w.FinishCellEdit();
    if (const std::optional<WebRequest> request = ReportRecordProblem(w.Record(), w.FormState().str_reporttext))
        ShowWebRequest(*request);
}

void ReportLineCommand(EditorWindowContext& w) {
    EditorFormState& s = w.FormState();
    QWidget* parent = w.DialogParent();
    // The old text goes in and the result replaces it, so lines gather over repeated runs for
    // ReportRequestCommand to pass on.
    s.str_reporttext = AddReportLine(s.str_reporttext, s.grid, s.grid.Row(),
                                     [parent](const QString& text) { return frmReport::Edit(parent, text); });
}

// The overwrite target: the editor window the frame holds as the union
// window, unless it is this window or has gone.
std::optional<OverwriteTarget> CurrentOverwriteTarget(EditorWindowContext* self) {
    MDIMainForm* frame = MainFrame();
    if (!frame || !frame->unionEditor) return std::nullopt;
    Formbm* window = frame->unionEditor;
    EditorWindowContext& target = *window;
    if (&target == self || window->Unloaded()) return std::nullopt;
    // The target points at the other window's record instead of copying it, so it holds only while
    // that window exists.
    return OverwriteTarget{window->Tag(), &target.Record(), target.MarcType(), target.FormState().MarcClass};
}

void OverwriteCommand(EditorWindowContext& w) {
    w.FinishCellEdit();
    EditorFormState& s = w.FormState();
    EditorAidsWindow aids{s.grid, s};
    aids.finishCellEdit = [&w] { w.FinishCellEdit(); };
    // The target is given as a function, so it is looked up when RunOverwrite asks for it. The
    // callbacks capture by reference, the second one the local aids, and must not be kept beyond
    // this call. The upload session later reads flag_overwritten, where -1 means overwritten.
    RunOverwrite(
        s.Mcolfield_allRecord, s.Ms_marcstring, s.flag_overwritten, [&w] { return CurrentOverwriteTarget(&w); },
        [&aids](const QString& tag, const QString& content, const QString& indicators, int occurrence) {
            InsertFieldInOrder(aids, tag, content, indicators, occurrence, QString());
        });
    // However the command ended (done, refused or cancelled), the keyboard
    // is back on the record grid.
    w.FocusGrid();
}

void HelpMarcCommand(EditorWindowContext& w) {
    const GridNode* node = w.Grid().node_current;
    // Without a current node there is no tag to look up, so no page opens; RdaToolkitCommand still
    // opens one then, with row kind 0 and empty tags.
    if (!node) return;
    ShowDocumentation(MarcFieldPageAddress(node->Tag), kMarcDocumentationTitle);
}

void RdaToolkitCommand(EditorWindowContext& w) {
    const RecordGrid& g = w.Grid();
    const GridNode* node = g.node_current;
    const QString tag = node ? node->Tag : QString();
    const QString parentTag = node && node->parent ? node->parent->Tag : QString();
    ShowDocumentation(RdaToolkitAddress(node ? g.n_rowkind : 0, tag, parentTag), kRdaDocumentationTitle);
}

// ---- search window

void MergeRequestCommand(SearchWindowContext& w) {
    // Whether the window may ask is passed along with the rows, not tested here; a page opens only
    // if a request comes back.
    const QString numbers = CollectMarkedControlNumbers(MarkedResultRows(w), SearchWindowMaySendRequests(w));
    if (const std::optional<WebRequest> request = RequestMergeRecords(numbers)) ShowWebRequest(*request);
}

void DeleteRequestsCommand(SearchWindowContext& w) {
    const QString numbers = CollectMarkedControlNumbers(MarkedResultRows(w), SearchWindowMaySendRequests(w));
    if (const std::optional<WebRequest> request = RequestDeleteRecords(numbers)) ShowWebRequest(*request);
}

}  // namespace

QList<MarkedResultRow> MarkedResultRows(SearchWindowContext& w) {
    QList<MarkedResultRow> out;
    const SearchRows& rows = w.rows();
    for (int r : rows.MarkedRows()) {
        const HeldRecord* held = rows.Record(r);
        // A marked row without a held record is left out: with rows 2, 5 and 7 marked and no
        // record for 5, two entries come back.
        if (!held) continue;
        // A negative conn has no client to ask. Such a record, like one whose client is not found,
        // stays in the list with an empty host address.
        const ZClient* client = held->conn >= 0 ? w.session().Client(held->conn) : nullptr;
        out.append({client ? client->HostAddress() : QString(), held->database,
                    MarcRecordView(held->record).field("001").content()});
    }
    return out;
}

bool SearchWindowMaySendRequests(SearchWindowContext& w) {
    return w.mode() != SearchWindowMode::LocalRecords && w.ItemEnabled(QStringLiteral("mnuSearch"));
}

void RegisterSubmissionCommands() {
    EditorCommands& e = EditorCommandRegistry();
    e.Register(QStringLiteral("ResubmitAsUpdate"), ResubmitCommand);
    e.Register(QStringLiteral("DelRecord"), DeleteRequestCommand);
    e.Register(QStringLiteral("ReportRecord"), ReportRequestCommand);
    e.Register(QStringLiteral("pop_ReportRecord"), ReportLineCommand);
    e.Register(QStringLiteral("mnu_replace"), OverwriteCommand);
    e.Register(QStringLiteral("pop_HelpMarc"), HelpMarcCommand);
    e.Register(QStringLiteral("pop_RDAtoolkit"), RdaToolkitCommand);

    CommandRegistry<SearchWindowContext>& s = SearchWindowCommandRegistry();
    s.Register(QStringLiteral("MergeRecord"), MergeRequestCommand);
    // The same key as the editor's deletion command does not clash, since each window type has its
    // own registry.
    s.Register(QStringLiteral("DelRecord"), DeleteRequestsCommand);
}
