#pragma once
// The per-user settings store: applications, backslash sections and named
// string values, kept in one SQLite file under the user's configuration
// folder ($XDG_CONFIG_HOME/brelmio/settings.sqlite, mode 0600).
//
// - Application and section form one backslash path: application
//   "D3950Urodir\myapp\configuration" with section "usmarc\245" is the same
//   place as application "d3950urodir\myapp" with section
//   "configuration\usmarc\245".
// - Application, section and value names compare without regard to case.
// - The values of a section come back in the order they were first written;
//   rewriting a value keeps its place, deleting and writing it again moves it
//   to the end.
// - Every write is its own transaction (or part of an explicit batch); a busy
//   timeout lets two processes share the file.
// - Reads are served from an in-memory index kept in step with the file
//   (write-through, and a reload when another process has changed the file).
//   A read sees what another process wrote at most 200 ms before; a write
//   always sees everything committed before it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

using SettingPair = QPair<QString, QString>;  // value name (as first written), value

class SettingsStore {
public:
    // Opens (creating when missing) the store in `file`.  Throws RuntimeError
    // when the file cannot be opened.
    explicit SettingsStore(const QString& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The process-wide store at DefaultPath(), opened on first use.
    static SettingsStore& instance();
    // Opens the process-wide store at DefaultPath() (when it is not open
    // yet).  A damaged file there (no database, pages that cannot be read, a
    // folder in its place) is set aside first: renamed beside it to
    // "<name>.damaged-<yyyyMMdd-HHmmss>", with its journal files, and an empty
    // store is made in its place.  Answers the name the damaged file was
    // given, or an empty text.  Any other failure (a file kept locked, a
    // folder that cannot be written) throws RuntimeError and renames nothing.
    static QString openInstanceSetAsideDamaged();
    // Closes the process-wide store; the next instance() opens it afresh
    // (tests change XDG_CONFIG_HOME between cases).
    static void resetInstance();
    // Makes `store` the process-wide store (until the next resetInstance()).
    static void setInstance(std::unique_ptr<SettingsStore> store);
    // A store held only in memory: nothing is read from or written to a
    // file and it starts empty.  Tools that check files against the
    // delivered defaults use one instead of writing a scratch file.
    static std::unique_ptr<SettingsStore> OpenInMemory();
    static QString DefaultPath();

    QString get(const QString& app, const QString& section, const QString& key,
                const QString& defaultValue = {});
    bool contains(const QString& app, const QString& section, const QString& key);
    void save(const QString& app, const QString& section, const QString& key, const QString& value);
    QList<SettingPair> getAll(const QString& app, const QString& section);
    // Deletes one value, or (empty key) the section with every section below it.
    void remove(const QString& app, const QString& section, const QString& key = {});
    // Whether the section exists: it was written and not deleted since, or a
    // section below it was.
    bool sectionExists(const QString& app, const QString& section);
    // Names of the sections directly below a section, in the order first created.
    QStringList subsections(const QString& app, const QString& section);

    // Groups many writes into one transaction (nests).  The outermost
    // commitBatch() commits; when that fails the whole batch is rolled back
    // and RuntimeError is thrown.
    void beginBatch();
    void commitBatch();

    QString fileName() const;
    // Why the store's file could only be read when the store opened it (its
    // mode, its folder, an immutable attribute, a log or index beside it
    // that cannot be written), in the user's words; "" when the store writes
    // into its file.  Such a file is opened as the database layer opens one
    // (ChooseSqliteOpening), so nothing is made beside it, and read whole
    // once; the store then answers from what it read and keeps every change
    // in memory for the rest of the run.
    QString readOnlyCause() const;

    // A number that moves whenever what the store reads may have changed: a
    // write, a deletion, a rolled-back batch, a reload after another process
    // wrote, or another store opened.  It is shared by every store of the
    // process, so a value seen once never comes back; a reader that keeps
    // something worked out from the store compares it to know when to drop
    // it.  Looks for another process's writes as every read does.
    quint64 changeCount();

    // The folded path of application + section; exposed for tests and tools.
    static QString NormalizePath(const QString& app, const QString& section);

private:
    SettingsStore();  // in memory
    void open(const QString& file);
    void openReadOnly(const QString& cause);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One batch of writes for the length of a scope.  Call commit() where the
// outcome matters: it throws RuntimeError when the batch could not be saved.
// A batch left without commit() is committed when it goes out of scope; the
// destructor never throws: a failed commit is rolled back and reported to
// the user through ShowErrorMessage.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsStore& store = SettingsStore::instance()) : m_store(store) { m_store.beginBatch(); }
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    void commit();

private:
    SettingsStore& m_store;
    bool m_open = true;
};

// The classic calls, on the process-wide store.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
QList<SettingPair> GetAllSettings(const QString& app, const QString& section);
// Deletes one value (key given) or a section with everything below it.
void DeleteSetting(const QString& app, const QString& section, const QString& key = {});
// Test for an existing key (section).
bool SettingKeyExists(const QString& app, const QString& section);
// The change count of the process-wide store.
quint64 SettingsChangeCount();

// The two settings application names.
inline const QString kAppMain = QStringLiteral("D3950Urodir");
inline const QString kAppMy = QStringLiteral("d3950urodir\\myapp");
