#pragma once
// The transfer commands of a remote-search window: "存入临时库"
// (mnusavetodb), "选择性导出记录" (mnuExport, and the grid's popup item
// popdownload "下载"), the print item (mnuPrint) and the toolbar key "print".
// Each starts a run of TransferRun on the window's marked rows; the records
// come back through the window's present responses.  The run is an
// attachment of the window, made on first use.  A local-records window
// serves the same items with its own rows (local_records_commands.h).
#include "editorwindow/ui/record_printer.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/transfer_run.h"

// The command: a run of `mode` over the window's marked rows.
void StartTransfer(SearchWindowContext& window, TransferMode mode);

// The window's run (made on first use).
TransferRun& WindowTransferRun(SearchWindowContext& window);

// Where the window's print runs print (a PDF file, or the default printer
// when outputFile is empty).
void SetTransferPrintOptions(SearchWindowContext& window, const RecordPrintOptions& options);
