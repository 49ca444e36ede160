#pragma once
// The database layer: the three local databases (the local temporary
// database, the reference database and the pinyin database) are SQLite files
// reached through Qt SQL.  Callers see what they rely on: a database opened
// shared and writable, read-only snapshots and updatable dynasets with
// first/next/previous/last, BOF/EOF, a record count of the rows visited so
// far, fields by name or index (Null for empty columns), adding, editing and
// deleting rows; failures are RuntimeError with the engine's numbers
// (3021 no current record, 3022 duplicate key, 3024 file not found,
// 3044 path not valid, 3075 syntax error, 3078 table not found, 3167 record
// deleted ...).
//
// Every value goes in as a bound parameter; SQL text is never built from
// values.  LIKE patterns are built with LikePattern() and written
// "column LIKE ? ESCAPE '\'".
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <type_traits>

class Recordset;
struct sqlite3;

enum class RecordsetType { Snapshot, Dynaset };

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens an existing database file shared and writable (or read-only).
    // Missing file: 3024; missing folder: 3044; not a database: 3343; a
    // file the engine cannot reach (its folder or the file cannot be
    // written, as a file with its journal kept beside it needs, or another
    // program holds it): 3051.  A file that can be read but not written
    // (WriteRefusalCause) is opened for reading only (Writable()), and so
    // that nothing is made beside it (ChooseSqliteOpening, the settings
    // store's decision too).
    static std::shared_ptr<Database> Open(const QString& path, bool readOnly = false);
    // Throws the error 3051 for `path`: "the file or its folder cannot be
    // written or opened", or, `inUse`, "another program uses the file";
    // `cause` is the engine's own text.
    [[noreturn]] static void ThrowCannotOpen(const QString& path, const QString& cause, bool inUse = false);
    // Creates the file when it is missing (used by the settings generator
    // and by tests), then opens it.
    static std::shared_ptr<Database> Create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs an insert, update, delete or schema statement; returns the number
    // of rows changed.
    int Execute(const QString& sql, const QVariantList& params = {});
    // Runs several schema statements separated by ';' (no values).
    void ExecuteScript(const QString& sql);

    // `source` is a SELECT statement or a table name.  A dynaset must select
    // from one table.
    std::unique_ptr<Recordset> OpenRecordset(const QString& source,
                                             RecordsetType type = RecordsetType::Snapshot,
                                             const QVariantList& params = {});

    // The first column of the first row, or a null QVariant.
    QVariant Scalar(const QString& sql, const QVariantList& params = {});

    bool TableExists(const QString& table);
    // Whether changes can be written into the file (false when the engine
    // could open it for reading only).
    bool Writable();
    // Why the file at `path` cannot be written, in the user's words; "" when
    // nothing is found (SqliteWriteRefusalCause).
    static QString WriteRefusalCause(const QString& path);

    void BeginTrans();
    void CommitTrans();
    void Rollback();

    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    QSqlDatabase Connection() const;
    // The connection's SQLite handle, for a statement run over many rows
    // without the generic layer; null when the driver gives none.
    sqlite3* SqliteHandle() const;

    // Maps a Qt SQL / SQLite failure to the engine's error number and throws.
    [[noreturn]] static void ThrowSqlError(const class QSqlError& error, const QString& sql);

private:
    Database() = default;
    QString m_path;
    QString m_connection;
    int m_transDepth = 0;
    friend class Recordset;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool IsBOF() const;
    bool IsEOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // 0-based position of the current row; -1 at BOF/EOF.
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);
    // Rows visited so far: 0 for an empty result, at least 1 otherwise right
    // after opening; after MoveLast the total.
    int RecordCount() const;
    // Number of rows in the result (a convenience; does not move).
    int TotalRows() const;

    int FieldCount() const;
    QString FieldName(int index) const;
    // The value of a column of the current row; Null for an empty column.
    // No current row: 3021; a deleted row: 3167; unknown column: 3265.
    QVariant Fields(const QString& name) const;
    QVariant Fields(int index) const;
    // The value as text, "" for Null.
    QString Text(const QString& name) const;

    // Updating (dynasets only): AddNew or Edit, set fields, then Update.
    void AddNew();
    void Edit();
    void SetField(const QString& name, const QVariant& value);
    void Update();
    void CancelUpdate();
    // Deletes the current row; the position stays on it until the next move.
    void Delete();

    // A bookmark is the row's place in the set.
    int Bookmark() const;
    void SetBookmark(int bookmark);
    std::unique_ptr<Recordset> Clone() const;

    void Close();
    bool Updatable() const { return m_type == RecordsetType::Dynaset; }

private:
    friend class Database;
    Recordset() = default;
    void checkCurrent() const;
    int columnIndex(const QString& name) const;
    void touch();

    std::shared_ptr<Database> m_db;
    RecordsetType m_type = RecordsetType::Snapshot;
    QString m_table;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;  // lower-case name -> column
    struct Row {
        QVector<QVariant> values;
        qint64 rowid = 0;
        bool deleted = false;
    };
    QVector<Row> m_rows;
    int m_pos = -1;      // -1 BOF, size() EOF
    int m_visited = 0;
    enum class EditMode { None, Add, Edit } m_editMode = EditMode::None;
    QHash<int, QVariant> m_pending;
    bool m_closed = false;
};

// Runs `work` inside a transaction: the caller's when one is open (they
// nest), else one of its own; a failure rolls it back and goes on to the
// caller.  Answers what `work` answers.
template <typename Work>
auto RunInTransaction(Database& db, Work&& work) {
    db.BeginTrans();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.CommitTrans();
        } else {
            auto result = work();
            db.CommitTrans();
            return result;
        }
    } catch (...) {
        try {
            db.Rollback();
        } catch (...) {
            // The work's own failure is the one to report.
        }
        throw;
    }
}

// Escapes %, _ and \ so that a value matches itself in "LIKE ? ESCAPE '\'";
// `prefix` adds a trailing % (the "starts with" pattern).
QString LikeEscape(const QString& value);
QString LikePattern(const QString& value, bool prefix);
