#pragma once
// Row commands of a local-records window and the clear command of every
// search window:
//   mnucleardata  "清空临时库记录": deletes the logged-in user's rows, all or
//                 only the finished ones, after the questions; a search
//                 window then opens a local-records window when rows are
//                 left, a local-records window reads its own list again;
//   mnudeletedata "删除记录": deletes the marked rows of the page;
//   popdelete     "删除" (popup menu): deletes the row of the current cell,
//                 without asking;
//   mnushow       "对比记录" / popshow "查看": compares the row's edited and
//                 proof-read versions in frmshow.
// The row commands delete by the row's own editid and recordid (in the
// proof-reading list a proof-reader thus deletes another user's row), each
// row in a transaction of its own.  The grid follows the database: a row
// leaves the grid only once it left the table, and a failure stops the
// command with the engine's message.  The list's snapshot is left as it
// is, so paging back to a deleted row says "记录被删除".
class frmqueryresult;

void mnucleardata_Click(frmqueryresult& window);
void mnudeletedata_Click(frmqueryresult& window);
void popdelete_Click(frmqueryresult& window);
void mnushow_Click(frmqueryresult& window);

// Connects the four commands (and the popup's 删除 and 查看) to a new search
// window and enables them.
void SetUpLocalRecordDeletes(frmqueryresult& window);
