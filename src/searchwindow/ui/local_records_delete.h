#pragma once
// Row commands of a local-records window and the clear command of every
// search window:
//   mnucleardata  "清空临时库记录": deletes the logged-in user's rows, all or
//                 only the finished ones, after the questions; a search
//                 window then opens a local-records window when rows are
//                 left; a local-records window clears the file its rows
//                 were listed from and reads its own list again from it;
//   mnudeletedata "删除记录": deletes the marked rows of the page;
//   popdelete     "删除" (popup menu): deletes the row the popup was opened
//                 over, without asking, as 删除记录 deletes;
//   mnushow       "对比记录": compares the current row's edited and
//                 proof-read versions in frmshow; popshow "查看" (popup
//                 menu) compares the row the popup was opened over.
// The row commands delete by the row's own owner and record number (in the
// proof-reading list a proof-reader thus deletes another user's row), each
// row in a transaction of its own.  The rows follow the database: a row
// leaves the window only once it left the table, and a failure stops the
// command with the engine's message.  The list's snapshot is left as it
// is, so paging back to a deleted row says "记录被删除".
#include "searchwindow/search_window_context.h"

void mnucleardata_Click(SearchWindowContext& window);
void mnudeletedata_Click(SearchWindowContext& window);
void popdelete_Click(SearchWindowContext& window);
void mnushow_Click(SearchWindowContext& window);
void popshow_Click(SearchWindowContext& window);
