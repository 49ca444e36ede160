#pragma once
// The window side of SearchSession's query builder: a search window hands
// the builder's outcome to its session.
#include "query/ui/frmQuery.h"
#include "search/search_window_host.h"

#include <QStringList>

// Shows the query builder modally, offering `resultSets` (the result-set
// names of the window that opens it) and the special-character picker, and
// returns what the user chose in this showing: the query's forms and text,
// and for a browse its access point.
QueryDialogResult RunQueryBuilder(const QStringList& resultSets, const frmQuery::SpecialCharPicker& picker = {});
