#pragma once
// The search window's "导出临时库记录" (mnuoutputdata): the export dialog, the
// save dialog ("下载", in the program folder's "download" subfolder, one
// file type by charset and MARC type), then the export run with the status
// line counting records; a run that stops ends with "导出已停止，文件没有改动"
// there, never with a count of exported records.
#include "searchwindow/search_window_context.h"

class QString;

// The command, on a search window.
void mnuoutputdata_Click(SearchWindowContext& window);

// The save dialog's file type for a target charset ("GBK", "ucs-2",
// "utf-8") and the MARC type the choice names ("cnmarc", "usmarc", "").
QString LocalExportFileFilter(const QString& charset, const QString& marctype);
