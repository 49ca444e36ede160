#pragma once
// Shared pieces of the default-configuration writer.
#include "seed/seed_defaults.h"
#include "seed/seed_files.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class SettingsStore;

struct SeedContext {
    QString resourceDir;     // seed files (":/seed" or a folder)
    QString programFolder;   // ends with '/'
    QString databaseFolder;  // ends with '/'
    SettingsStore* store = nullptr;
};

SeedContext MakeSeedContext(const SeedOptions& options);

// Every rule file and every settings file, parsed and checked.
QList<SeedRuleFormat> LoadSeedRules(const QString& resourceDir, const QStringList& only = {});
QList<SeedSection> LoadSeedSettings(const QString& resourceDir);

// Rows of a tab-separated seed table: '#' comments and empty lines are
// skipped; every row gets exactly `columns` cells (missing trailing cells
// are empty, extra cells are an error).
QList<QStringList> ReadSeedTable(const QString& path, int columns);

// One row of the coded-position value lists (table specialfield).
struct SeedPositionList {
    QString field;
    QString position;
    QString selValue;
    QString scope;
};
QList<SeedPositionList> ReadSeedPositionLists(const QString& resourceDir);

// One row of the controlled vocabularies (table controlledvol); subvalue is
// null for a single term.
struct SeedVocabularyEntry {
    QString field;
    QString value;
    QString subvalue;
};
QList<SeedVocabularyEntry> ReadSeedVocabularies(const QString& path);

// The delivered readings of the pinyin database (word.tsv and cell.tsv of
// `resourceDir`/pinyin: "汉字<TAB>拼音" a line) into its two tables,
// replacing what they hold.  Throws RuntimeError naming the file and line
// of a malformed line.
void FillPinyinTables(Database& db, const QString& resourceDir);

// Text in the GBK code page; throws RuntimeError for a character GBK lacks.
QByteArray EncodeGbk(const QString& text);

// Writes a file under a temporary name and renames it into place.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
