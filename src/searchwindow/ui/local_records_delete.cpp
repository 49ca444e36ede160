// Deleting and clearing local rows, and opening the comparison of a row.
#include "searchwindow/ui/local_records_delete.h"

#include "localdb/record_store.h"
#include "localdb/ui/frmshow.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/search_rows.h"
#include "shell/ui/window_openers.h"

namespace {

Database& LocalDb() { return *RequireLocalDatabase(); }

// The database file the window's rows came from.
Database& RowsDb(SearchWindowContext& w) { return *w.Attached<LocalRecordsPages>().rowsDatabase(); }

// Deletes the table row of a listed row, in the file it was listed from.
void DeleteRowRecord(SearchWindowContext& w, int row) {
    const HeldRecord* held = w.rows().Record(row);
    if (!held) return;
    LocalRecordStore(RowsDb(w)).DeleteOwnRecord(held->editid, held->recordid);
}

// The rows after a row left the table: the row goes and the range counts
// the rows left, or says "没有记录" when it was the page's last.  Answers
// whether rows are left.
bool DropRow(SearchWindowContext& w, int row) {
    SearchRows& rows = w.rows();
    rows.RemoveRow(row);
    if (rows.RowCount() == 0) {
        w.SetBatchText(QStringLiteral("没有记录"));
        return false;
    }
    w.SetBatchText(QStringLiteral("共找到") + QString::number(rows.RowCount()) + QStringLiteral("条记录"));
    return true;
}

// Row 1 becomes the selection, painted, its record shown.
void SelectRowOne(SearchWindowContext& w) {
    if (w.rows().Record(1)) w.ShowRow(1);
}

}  // namespace

void mnudeletedata_Click(SearchWindowContext& w) {
    if (w.mode() != SearchWindowMode::LocalRecords) return;
    SearchRows& rows = w.rows();
    // The selection is kept when its row is not marked; otherwise row 1
    // becomes the selection first.
    if (rows.Marked(rows.highlighted())) SelectRowOne(w);
    try {
        for (int r = 1; r <= rows.RowCount(); ++r) {
            if (!rows.Marked(r)) continue;
            DeleteRowRecord(w, r);
            if (!DropRow(w, r)) break;
            --r;  // the row that moved up is looked at next
        }
    } catch (const std::exception& e) {
        // The rows deleted so far are gone from table and window; the
        // failing row and those after it stay in both.
        ShowErrorMessage(e);
    }
    // The selection stays on its record; when its row went, row 1 is selected.
    if (rows.highlighted() >= 1)
        rows.SetCurrent(rows.highlighted());
    else
        SelectRowOne(w);
}

void popdelete_Click(SearchWindowContext& w) {
    if (w.mode() != SearchWindowMode::LocalRecords) return;
    SearchRows& rows = w.rows();
    // The row the popup was opened over, not whichever row is current.
    const int r = rows.popupRow();
    if (!rows.Record(r)) return;
    try {
        DeleteRowRecord(w, r);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    DropRow(w, r);
    SelectRowOne(w);
}

void mnucleardata_Click(SearchWindowContext& w) {
    ProcessState& s = AppState();
    const QString user = QString::number(s.n_userid);
    const QString allQuestion = QStringLiteral("记录中还有未编辑完成或未校对完成的记录，是否删除所有记录？");
    const QString sureQuestion = QStringLiteral("是否真的要删除记录？");
    try {
        if (w.mode() != SearchWindowMode::LocalRecords) {
            if (MsgBox(QStringLiteral("是否清空记录？"), vbYesNo, ProductTitle()) != vbYes) return;
            bool finishedOnly = false;
            if (LocalRecordStore(LocalDb()).OwnerHasUnfinishedRecords(user)) {
                const MsgResult all = MsgBox(allQuestion, vbYesNoCancel, ProductTitle());
                if (all == vbCancel) return;
                if (MsgBox(sureQuestion, vbYesNo, ProductTitle()) != vbYes) return;
                finishedOnly = all == vbNo;
            }
            LocalRecordStore(LocalDb()).DeleteOwnRecords(user, finishedOnly);
            if (!LocalRecordStore(LocalDb()).OwnerHasRecords(user)) return;
            OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowRequest{true, true});
            return;
        }
        // A local-records window empties the file its rows were listed
        // from, as its row commands delete there, and reads its list again
        // from that file.
        LocalRecordsPages& pages = w.Attached<LocalRecordsPages>();
        const std::shared_ptr<Database> listed = pages.rowsDatabase();
        LocalRecordStore store(*listed);
        bool finishedOnly = false;
        if (store.OwnerHasUnfinishedRecords(user)) {
            const MsgResult all = MsgBox(allQuestion, vbYesNoCancel, ProductTitle());
            if (all == vbCancel) return;
            finishedOnly = all == vbNo;
        }
        if (MsgBox(sureQuestion, vbYesNo, ProductTitle()) != vbYes) return;
        store.DeleteOwnRecords(user, finishedOnly);
        w.SetOwnRecords(true);
        pages.ListLocalRecords(listed);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

namespace {

// Compares row `r` of an own-records list.
void CompareListedRow(SearchWindowContext& w, int r) {
    if (w.mode() != SearchWindowMode::LocalRecords || !w.ownRecords()) return;
    const SearchRows& rows = w.rows();
    if (r < 1 || r > rows.RowCount()) return;
    try {
        const HeldRecord* held = rows.Record(r);
        if (!held || held->recordid == 0) {
            // A row without a record number cannot name its table row.
            MsgBox(QStringLiteral("查询出错，没有找到记录"), vbOKOnly, ProductTitle());
            return;
        }
        const std::optional<LocalRecordRow> row = LocalRecordStore(RowsDb(w)).ReadOwnRecord(held->editid, held->recordid);
        if (!row) return;
        if (row->checkstatus != 2) {
            MsgBox(QStringLiteral("校对没有完成，不可对比"), vbOKOnly, ProductTitle());
            return;
        }
        frmshow show(w.DialogParent());
        show.transrecord = *row;
        show.ShowModal();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

}  // namespace

void mnushow_Click(SearchWindowContext& w) { CompareListedRow(w, w.rows().current()); }

void popshow_Click(SearchWindowContext& w) { CompareListedRow(w, w.rows().popupRow()); }
