#pragma once
// The window side of SearchSession's links to the query builder: the
// builder's result-set list reads the sessions' set names, and a search
// window hands the builder's outcome and forms to its session.
#include "search/search_window_host.h"

// Lets the query builder (frmQuery) list the result-set names of the search
// window whose Tag the frame holds; the search window calls it once.
void InstallResultSetSource();

// Shows the query builder modally and returns what the user chose.
QueryDialogResult RunQueryBuilder();
// The query builder's forms of its last confirmed query.
QueryBuilderForms CurrentQueryBuilderForms();

// "退出" of a search window: the passwords the user did not ask to remember
// (in the settings and those kept for this run) are forgotten, then the
// program ends at once.
void SearchWindowExit();
