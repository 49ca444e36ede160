#pragma once
// The window side of SearchSession's query builder: a search window hands
// the builder's outcome and forms to its session.
#include "query/ui/frmQuery.h"
#include "search/search_window_host.h"

#include <QStringList>

// Shows the query builder modally, offering `resultSets` (the result-set
// names of the window that opens it) and the special-character picker, and
// returns what the user chose.
QueryDialogResult RunQueryBuilder(const QStringList& resultSets, const frmQuery::SpecialCharPicker& picker = {});
// The query builder's forms of its last confirmed query.
QueryBuilderForms CurrentQueryBuilderForms();
