// The local-records commands of the search window: the two lists, the
// refusal to save local rows again and the print of marked local rows.
#include "searchwindow/ui/local_records_commands.h"

#include "localdb/local_record_list.h"
#include "localdb/record_store.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "searchwindow/search_rows.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"

#include <QApplication>

namespace {

void Say(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

}  // namespace

// ---- the two lists

void mnueditrecord_Click(SearchWindowContext& window) {
    // A local-records window relists in place: the own-records flag is set first, then the list is
    // read. Any other window goes on to the check below and leaves its own rows alone.
    ProcessState& s = AppState();
    try {
        if (window.mode() == SearchWindowMode::LocalRecords) {
            window.SetOwnRecords(true);
            window.Attached<LocalRecordsPages>().ListLocalRecords();
            return;
        }
        // Asked before a window is opened, so a user without rows gets the message and not an
        // empty list. The numeric user id is handed over as text, the form the store takes for an
        // owner.
        if (!LocalRecordStore(*RequireLocalDatabase()).OwnerHasRecords(QString::number(s.n_userid))) {
            Say(QStringLiteral("没找到记录"));
            return;
        }
        OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowRequest{true, true});
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void mnuCheckData_Click(SearchWindowContext& window) {
    ProcessState& s = AppState();
    // A right of 2 or more goes straight to the list. Below that, both a refused question and a
    // failed login end the command with nothing changed.
    if (s.n_userright < 2) {
        if (MsgBox(QStringLiteral("权限不够，是否重新登录？"), vbYesNo, ProductTitle()) != vbYes) return;
        // The list opens only for the user then logged in, with the right.
        if (!LogInWithProofreadingRight()) return;
    }
    try {
        if (window.mode() == SearchWindowMode::LocalRecords) {
            window.SetOwnRecords(false);
            window.Attached<LocalRecordsPages>().ListLocalRecords();
            return;
        }
        // No owner is passed here, unlike in mnueditrecord_Click: the proof-reading list is not
        // limited to the logged-in user's rows.
        if (!LocalRecordStore(*RequireLocalDatabase()).HasRecords()) {
            Say(QStringLiteral("没找到记录"));
            return;
        }
        OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowRequest{true, false});
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void ListLocalRecordsAtLoad(SearchWindowContext& window) { window.Attached<LocalRecordsPages>().ListLocalRecords(); }

// ---- marked rows

void SaveLocalRows(SearchWindowContext&) { Say(QStringLiteral("本地记录不能被重新存入临时库。")); }

void PrintLocalRows(SearchWindowContext& window) {
    LocalRecordsPages& pages = window.Attached<LocalRecordsPages>();
    // Counts the records that were really printed. Marked rows skipped below do not count: with
    // three rows marked and one gone from the table, the closing message says 2.
    pages.n_transfercount = 0;
    RecordPrinter printer(window.Attached<LocalRecordsPrinting>().printOptions);
    const SearchRows& rows = window.rows();
    try {
        // The shared pointer keeps the database object alive for the whole loop, because the store
        // works on a reference to it and processEvents below can run other handlers of the window.
        const std::shared_ptr<Database> db = pages.rowsDatabase();
        LocalRecordStore store(*db);
        for (int r : rows.MarkedRows()) {
            const HeldRecord* held = rows.Record(r);
            if (!held) continue;
            const std::optional<LocalRecordRow> row = store.ReadRecord(held->recordid);
            if (!row) continue;
            // The version the list shows: in the proof-reading list the
            // proof-read record once there is one.
            const LocalRecordText text = ShownRecordText(*row, pages.kind());
            if (text.bytes.isEmpty()) continue;
            Iso2709ReadResult read;
            const colfield record = ParseIso2709Record(text.charset, row->marctype, 0, text.bytes, &read);
            // Reading problems are told under the record number, so the user can tell which of
            // several marked rows is meant. The record is printed after that.
            TellStoredRecordRead(QStringLiteral("记录%1").arg(held->recordid), read);
            printer.SetPrinterFont();
            if (!printer.PrintRecord(record, QStringLiteral("第") + QString::number(held->recordid) + QStringLiteral("条"),
                                     QStringLiteral("\r")))
                return;  // the printer told the user; the job is over
            ++pages.n_transfercount;
            // Handles waiting events between two records, so the window keeps repainting and
            // reacting during a long print.
            QApplication::processEvents();
            window.SetStatusText(QStringLiteral("已打印") + QString::number(pages.n_transfercount) +
                                 QStringLiteral("记录"));
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    // Nothing reached the printer, so there is no job to end and no success to report.
    if (pages.n_transfercount == 0) return;
    if (!printer.EndDoc()) return;
    Say(QStringLiteral("打印正确提交"));
    Say(QStringLiteral("共打印") + QString::number(pages.n_transfercount) + QStringLiteral("记录"));
}
