#pragma once
// The default configuration of a fresh installation: settings (MARC rule
// trees, search points, display columns, hosts, colours ...), the local
// temporary database with its first user, the reference and pinyin
// databases, and the default templates.  The program brelmio-seed and the
// tests call SeedDefaults; nothing the user has set is overwritten unless
// `force` asks for the defaults back.
#include <QString>
#include <QStringList>

class SettingsStore;

struct SeedOptions {
    // Rewrite every default value, list, delivered database row and
    // template, even where the user changed them.
    bool force = false;
    // Folder of the seed files; empty: the copy compiled into the program.
    QString resourceDir;
    // Program folder (templates, reference and pinyin databases); empty:
    // ProgramFolder().
    QString programFolder;
    // Folder of the local temporary database; empty: the setting dbpath when
    // it names a folder, else the program folder.
    QString databaseFolder;
    // Settings store to write; null: the process-wide store.
    SettingsStore* store = nullptr;
    // Rule trees to write, by format name ("usmarc", "cnmarc", "gfusmarc",
    // "gfcnmarc"); empty: all of them.
    QStringList ruleFormats;
    // PBKDF2 iterations for the administrator's password (0: the default).
    int passwordIterations = 0;
};

struct SeedReport {
    int settingsWritten = 0;   // values written or replaced
    int settingsKept = 0;      // values or lists left as the user has them
    int settingsRemoved = 0;   // values deleted (a clear password an older version kept)
    QStringList created;       // files made (databases, templates)
    QStringList updated;       // files changed (tables added, rows refreshed, templates rewritten)
    // Files the seed could only read, of which it changed nothing but the
    // mode: the rights of group and others taken away.
    QStringList madePrivate;
    // What the seed could not do and left as it was, said without ending
    // the run (a file mode it cannot change, a database it can only read).
    QStringList notices;
    bool changedNothing() const {
        return settingsWritten == 0 && settingsRemoved == 0 && created.isEmpty() && updated.isEmpty() &&
               madePrivate.isEmpty();
    }
};

// Writes the defaults.  Throws RuntimeError when a seed file is malformed or
// a file cannot be written; settings are written in one transaction, each
// database and template file is built under a temporary name and renamed.
SeedReport SeedDefaults(const SeedOptions& options = {});

// The folder of the seed files compiled into the program (":/seed").
QString CompiledSeedFolder();

// Pieces, for tests and tools.
SeedReport SeedSettings(const SeedOptions& options);
SeedReport SeedDatabases(const SeedOptions& options);
SeedReport SeedTemplates(const SeedOptions& options);
// Installs the pictures of the program folder: the logo "ravozo.ico" and the
// notification icons "new.gif" and "dot.gif".
SeedReport SeedLogo(const SeedOptions& options);
