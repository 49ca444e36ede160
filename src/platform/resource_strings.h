#pragma once
// The resource string table: texts by number, compiled into the program from
// resources/strings/*.tsv (one "id<TAB>text" a line; "\n", "\t" and "\\" are
// escapes; lines starting with '#' are comments).
#include <QHash>
#include <QString>
#include <QStringList>

// The text of resource string `id`; empty when the table has none.
QString ResString(int id);
bool HasResString(int id);

// Problems found while loading the table (duplicate ids, malformed lines);
// empty when the table is sound.  Tests check it.
QStringList ResourceTableProblems();
