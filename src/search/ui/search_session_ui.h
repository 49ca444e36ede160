#pragma once
// The window side of SearchSession's links to the query builder: the
// builder's result-set list reads the sessions' set names, and a search
// window hands the builder's outcome and forms to its session.
#include "search/search_window_host.h"

// Installs what sessions reach of the program through the window side: the
// query builder (frmQuery) lists the result-set names of the search window
// whose Tag the frame holds, and "退出" ends the program (EndProgram).  The
// search window calls it once.
void InstallSearchSessionLinks();

// Shows the query builder modally and returns what the user chose.
QueryDialogResult RunQueryBuilder();
// The query builder's forms of its last confirmed query.
QueryBuilderForms CurrentQueryBuilderForms();
