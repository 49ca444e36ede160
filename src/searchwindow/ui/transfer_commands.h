#pragma once
// The transfer commands of a remote-search window: "存入临时库"
// (mnusavetodb), "选择性导出记录" (mnuExport, and the grid's popup item
// popdownload "下载"), the print item (mnuPrint) and the toolbar key "print".
// Each starts a run of TransferRun on the window's marked rows; the records
// come back through the window's present responses.  A local-records window
// serves the same items with its own rows; these commands leave it alone.
#include "editorwindow/ui/record_printer.h"

class frmqueryresult;
class TransferRun;

// Registers the set-up that connects the commands in every new search
// window (called once at start-up; tests call it directly).
void InstallTransferCommands();

// The window's run (made by the set-up); nullptr when the commands were not
// installed when the window was made.
TransferRun* WindowTransferRun(frmqueryresult& window);

// Where the window's print runs print (a PDF file, or the default printer
// when outputFile is empty).
void SetTransferPrintOptions(frmqueryresult& window, const RecordPrintOptions& options);
