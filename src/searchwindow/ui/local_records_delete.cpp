// Deleting and clearing local rows, and opening the comparison of a row.
#include "searchwindow/ui/local_records_delete.h"

#include "localdb/record_store.h"
#include "localdb/local_record_list.h"
#include "localdb/ui/frmshow.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/local_records_window.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>

namespace {

Database& LocalDb() { return *RequireLocalDatabase(); }

QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Whether a grid row holds a listed record (its slot cell is set).
bool IsRecordRow(const frmqueryresult& w, int row) {
    return row >= 1 && row < w.Grid1->rowCount() && !CellText(w.Grid1, row, w.n_dispcols() + 1).isEmpty();
}

bool IsMarked(const frmqueryresult& w, int row) {
    const int marker = w.Grid1->columnCount() - 1;
    return row >= 1 && row < w.Grid1->rowCount() && marker > 0 && CellText(w.Grid1, row, marker) == QLatin1String("*");
}

// Deletes the grid row's table row.
void DeleteGridRecord(frmqueryresult& w, int row) {
    LocalRecordsWindow& side = LocalRecordsOf(w);
    LocalRecordStore(LocalDb()).DeleteOwnRecord(side.RowEditid(row), side.RowRecordid(row));
}

// The grid after its row left the table: the last record row of a page
// stays as an empty row and the range says "没有记录"; otherwise the row
// goes and the range counts the rows left.  Answers whether the grid row
// was removed.
bool DropGridRow(frmqueryresult& w, int row) {
    QTableWidget* grid = w.Grid1;
    if (grid->rowCount() == 2) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem* item = CellItem(grid, 1, c);
            item->setText(QString());
            item->setData(Qt::BackgroundRole, QVariant());
        }
        w.txtbatch->setText(QStringLiteral("没有记录"));
        return false;
    }
    grid->removeRow(row);
    w.txtbatch->setText(QStringLiteral("共找到") + QString::number(grid->rowCount() - 1) + QStringLiteral("条记录"));
    return true;
}

// Paints row 1 as the selection; `paintedGone` when the painted row left
// the grid (nothing to give its colour back to).
void SelectRowOne(frmqueryresult& w, bool paintedGone) {
    LocalRecordsWindow& side = LocalRecordsOf(w);
    if (paintedGone) {
        side.n_selrow = 0;
        w.n_selrow = 0;
    }
    side.ShowRow(1);
}

}  // namespace

void mnudeletedata_Click(frmqueryresult& w) {
    if (w.flag_localwin != -1) return;
    LocalRecordsWindow& side = LocalRecordsOf(w);
    QTableWidget* grid = w.Grid1;
    // K: the selection is kept when its row is not marked; otherwise row 1
    // becomes the selection first.
    const bool keep = !IsMarked(w, side.n_selrow);
    if (!keep) SelectRowOne(w, false);
    int above = 0;              // removed rows that lay above the kept selection
    bool paintedGone = false;   // the painted row itself was removed
    try {
        for (int r = 1; r < grid->rowCount(); ++r) {
            if (!IsMarked(w, r)) continue;
            DeleteGridRecord(w, r);
            const bool wasAbove = keep && r < side.n_selrow - above;
            if (r == side.n_selrow - (keep ? above : 0)) paintedGone = true;
            if (!DropGridRow(w, r)) {
                paintedGone = true;
                break;
            }
            --r;  // the row that moved up is looked at next
            if (wasAbove) ++above;
        }
    } catch (const std::exception& e) {
        // The rows deleted so far are gone from table and grid; the failing
        // row and those after it stay in both.
        ShowErrorMessage(e);
    }
    if (keep && above > 0) {
        side.n_selrow -= above;
        w.n_selrow = side.n_selrow;
        grid->setCurrentCell(side.n_selrow, 1, QItemSelectionModel::NoUpdate);
    } else if (paintedGone) {
        SelectRowOne(w, true);
    }
}

void popdelete_Click(frmqueryresult& w) {
    if (w.flag_localwin != -1) return;
    LocalRecordsWindow& side = LocalRecordsOf(w);
    const int r = w.Grid1->currentRow();
    if (!IsRecordRow(w, r)) return;
    try {
        DeleteGridRecord(w, r);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    bool paintedGone = side.n_selrow == r;
    if (DropGridRow(w, r)) {
        if (side.n_selrow > r) {
            --side.n_selrow;
            w.n_selrow = side.n_selrow;
        }
    } else {
        paintedGone = true;
    }
    SelectRowOne(w, paintedGone);
}

void mnucleardata_Click(frmqueryresult& w) {
    ProcessState& s = AppState();
    const QString user = QString::number(s.n_userid);
    const QString allQuestion = QStringLiteral("记录中还有未编辑完成或未校对完成的记录，是否删除所有记录？");
    const QString sureQuestion = QStringLiteral("是否真的要删除记录？");
    try {
        if (w.flag_localwin != -1) {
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
            OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowMode{true, true});
            return;
        }
        bool finishedOnly = false;
        if (LocalRecordStore(LocalDb()).OwnerHasUnfinishedRecords(user)) {
            const MsgResult all = MsgBox(allQuestion, vbYesNoCancel, ProductTitle());
            if (all == vbCancel) return;
            finishedOnly = all == vbNo;
        }
        if (MsgBox(sureQuestion, vbYesNo, ProductTitle()) != vbYes) return;
        LocalRecordStore(LocalDb()).DeleteOwnRecords(user, finishedOnly);
        LocalRecordsWindow& side = LocalRecordsOf(w);
        side.flag_firstrow = -1;
        w.flag_ownrecords = -1;
        side.ListLocalRecords(0, 0);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void mnushow_Click(frmqueryresult& w) {
    if (w.flag_localwin != -1 || w.flag_ownrecords != -1) return;
    const int r = w.Grid1->currentRow();
    if (r < 1 || r >= w.Grid1->rowCount()) return;
    LocalRecordsWindow& side = LocalRecordsOf(w);
    try {
        if (CellText(w.Grid1, r, w.n_dispcols() + 5).isEmpty()) {
            // A row without a record number cannot name its row.
            MsgBox(QStringLiteral("查询出错，没有找到记录"), vbOKOnly, ProductTitle());
            return;
        }
        const std::optional<LocalRecordRow> row =
            LocalRecordStore(LocalDb()).ReadOwnRecord(side.RowEditid(r), side.RowRecordid(r));
        if (!row) return;
        if (row->checkstatus != 2) {
            MsgBox(QStringLiteral("校对没有完成，不可对比"), vbOKOnly, ProductTitle());
            return;
        }
        frmshow show(&w);
        show.transrecord = *row;
        show.ShowModal();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void SetUpLocalRecordDeletes(frmqueryresult& w) {
    LocalRecordsWindow& side = LocalRecordsOf(w);
    frmqueryresult* window = &w;
    QObject::connect(w.mnucleardata, &QAction::triggered, &side, [window] { mnucleardata_Click(*window); });
    QObject::connect(w.mnudeletedata, &QAction::triggered, &side, [window] { mnudeletedata_Click(*window); });
    QObject::connect(w.mnushow, &QAction::triggered, &side, [window] { mnushow_Click(*window); });
    QObject::connect(side.popdelete, &QAction::triggered, &side, [window] { popdelete_Click(*window); });
    QObject::connect(side.popshow, &QAction::triggered, &side, [window] { mnushow_Click(*window); });
    for (QAction* a : {w.mnucleardata, w.mnudeletedata, w.mnushow, side.popdelete, side.popshow}) a->setEnabled(true);
}
