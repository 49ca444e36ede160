#pragma once
// The two databases delivered in the program folder beside the program:
//
// dorezuzov.uzi, the reference database
//   Table_ISBN     ISBN publisher prefixes: isbn, cbd (place), cbs
//                  (publisher), PUB_N, WEB_AD, edit (1 on rows a cataloguer
//                  added)
//   Table_cbd      places of publication: cbd, province, cbdcode, edit
//   specialfield   value lists of coded-field positions: field, position,
//                  sel_value, scope
//   libcode        library codes: numcode, libname
//   controlledvol  controlled vocabularies: field, value, subvalue
//
// VURIR.mdb, the pinyin database
//   word           readings of words: zw, py
//   cell           readings of single characters: zw, py
//
// Every column is text except edit (integer).  Lookups go by the indexed
// columns; rows with the same key come back in the order they were added.
#include <QString>
#include <QStringList>

class Database;

inline const QString kReferenceDbFile = QStringLiteral("dorezuzov.uzi");
inline const QString kPinyinDbFile = QStringLiteral("VURIR.mdb");

// Create every missing table and index (one transaction); rows are kept.
void CreateReferenceDatabaseSchema(Database& db);
void CreatePinyinDatabaseSchema(Database& db);

QStringList ReferenceDatabaseTables();
QStringList PinyinDatabaseTables();
