#pragma once
// The local-records commands of the search window: the two lists (own
// records; records to proof-read, with the re-login of a user whose right
// is too low), which work in every search window and open a local-records
// window from a remote one; and, in a local-records window, the paging of
// its list, the export and print of its marked rows and the refusal to save
// them again.  The list itself is the window's LocalRecordsPages
// (searchwindow/local_records_pages.h); the row commands (delete, clear,
// compare) are in local_records_delete.h.
#include "editorwindow/ui/record_printer.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/search_window_context.h"

// Where a window's print of marked local rows prints (empty: the default
// printer); made on first use.
struct LocalRecordsPrinting {
    explicit LocalRecordsPrinting(SearchWindowContext&) {}
    RecordPrintOptions printOptions;
};

// "查看临时库记录" (mnueditrecord): the user's own records.
void mnueditrecord_Click(SearchWindowContext& window);
// "校对临时库记录" (mnuCheckData): the records to proof-read.
void mnuCheckData_Click(SearchWindowContext& window);
// The list of the window's kind, at the load step of a local-records window.
void ListLocalRecordsAtLoad(SearchWindowContext& window);
// "存入临时库" in a local-records window: local rows are not saved again.
void SaveLocalRows(SearchWindowContext& window);
// The print of the marked local rows (the print item and key): the version
// the list shows, "第<record number>条" as the header.
void PrintLocalRows(SearchWindowContext& window);
