#pragma once
// The search window's "数据导入" command (mnuimportfile): runs the
// record-file import with the window's status line.
#include "searchwindow/search_window_context.h"

void mnuimportfile_Click(SearchWindowContext& window);
