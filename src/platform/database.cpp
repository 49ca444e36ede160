#include "platform/database.h"

#include "platform/runtime_error.h"
#include "platform/sqlite_file.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

QAtomicInt g_connectionCounter;

// The databases of the process that are open.  Whatever is still open when
// the program ends is closed before the SQL layer goes: a database held past
// it (by a static, by the process state) would otherwise be closed after
// the SQL layer's own statics are gone, which crashes at the program's exit.
// The SQL driver goes with the application object, so the databases are
// closed when the application ends; and a program ended by exit() (a
// library's, as when the display is lost) never ends its application, so
// they are closed by an exit handler too.
struct OpenDatabases {
    std::mutex mutex;
    std::vector<Database*> open;
    bool closeAtAppEnd = false;  // the closing is registered with the current application
    bool closeAtExit = false;    // the closing is registered with the process's exit
};

OpenDatabases& Registry() {
    static OpenDatabases registry;
    return registry;
}

void CloseEveryDatabase() {
    std::vector<Database*> open;
    {
        OpenDatabases& r = Registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        open.swap(r.open);
        r.closeAtAppEnd = false;
    }
    for (Database* db : open) db->Close();
}

void Remember(Database* db) {
    OpenDatabases& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.push_back(db);
    if (!r.closeAtAppEnd && QCoreApplication::instance()) {
        // Called from the application's destructor, before the driver goes.
        qAddPostRoutine(CloseEveryDatabase);
        r.closeAtAppEnd = true;
    }
    if (!r.closeAtExit) {
        // The SQL layer's statics are made by the first connection, before
        // this: exit() runs a handler registered after a static was made
        // before that static's destructor.
        std::atexit(CloseEveryDatabase);
        r.closeAtExit = true;
    }
}

void Forget(Database* db) {
    OpenDatabases& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), db), r.open.end());
}

constexpr int kUnknownField = 3265;
constexpr int kNotUpdatable = ErrNo::DbReadOnly;
constexpr int kUpdateWithoutEdit = 3020;
constexpr int kUnrecognizedFormat = 3343;
constexpr int kCannotOpenFile = 3051;
constexpr int kGenericEngineError = 3146;
constexpr int kTooFewParameters = 3061;

[[noreturn]] void Throw(int number, const QString& text) { throw RuntimeError(number, text); }

const QString kReadOnlyDatabaseText = QStringLiteral("数据库文件只能读取，不能写入，这次的改动没有保存。");

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) Database::ThrowSqlError(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    return q;
}

}  // namespace

void Database::ThrowSqlError(const QSqlError& error, const QString& sql) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString lower = text.toLower();
    int number = kGenericEngineError;
    if (lower.contains(QLatin1String("unique constraint")) || lower.contains(QLatin1String("primary key")) ||
        lower.contains(QLatin1String("not unique")))
        number = ErrNo::DuplicateKey;
    else if (lower.contains(QLatin1String("no such table")))
        number = ErrNo::TableNotFound;
    else if (lower.contains(QLatin1String("no such column")))
        number = kTooFewParameters;
    else if (lower.contains(QLatin1String("syntax error")) || lower.contains(QLatin1String("incomplete input")) ||
             lower.contains(QLatin1String("unrecognized token")))
        number = ErrNo::SyntaxError;
    else if (lower.contains(QLatin1String("not a database")) || lower.contains(QLatin1String("malformed")))
        number = kUnrecognizedFormat;
    else if (lower.contains(QLatin1String("unable to open")))
        number = ErrNo::DbFileNotFound;
    else if (lower.contains(QLatin1String("readonly database")))
        // The file was opened for reading only (its mode, its folder or an
        // immutable attribute forbids writing): nothing of the change went in.
        Throw(ErrNo::DbReadOnly, kReadOnlyDatabaseText);
    Q_UNUSED(sql);
    Throw(number, text);
}

std::shared_ptr<Database> Database::Open(const QString& path, bool readOnly) {
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.absoluteDir().exists())
        Throw(ErrNo::DbPathNotValid, QStringLiteral("'%1' 不是一个有效的路径。").arg(path));
    if (!fi.isFile())
        Throw(ErrNo::DbFileNotFound, QStringLiteral("找不到文件 '%1'。").arg(path));

    std::shared_ptr<Database> db(new Database);
    db->m_path = fi.absoluteFilePath();
    const SqliteOpening opening = ChooseSqliteOpening(db->m_path, readOnly);
    db->m_connection = QStringLiteral("brelmio_db_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_connection);
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")};
    if (opening.readOnly()) options << QStringLiteral("QSQLITE_OPEN_READONLY");
    if (opening.uri()) options << QStringLiteral("QSQLITE_OPEN_URI");
    c.setDatabaseName(opening.name);
    c.setConnectOptions(options.join(QLatin1Char(';')));
    if (!c.open()) {
        QString text = c.lastError().text();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(db->m_connection);
        db->m_connection.clear();
        Throw(ErrNo::DbCannotStart, QStringLiteral("无法打开数据库 '%1': %2").arg(path, text));
    }
    Remember(db.get());
    // A file that is not a database opens lazily; make the engine read it now.
    QSqlQuery probe(c);
    if (!probe.exec(QStringLiteral("PRAGMA schema_version"))) {
        const QString text = probe.lastError().databaseText();
        const int code = probe.lastError().nativeErrorCode().toInt() & 0xff;
        probe = QSqlQuery();
        c = QSqlDatabase();
        db->Close();
        // Only a file whose content the engine cannot read is of a format it
        // does not know; a sound file may be out of reach (the folder or the
        // file cannot be written, as reading its journal needs) or in use.
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            Throw(kUnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。(%2)").arg(path, text));
        ThrowCannotOpen(path, text, code == SQLITE_BUSY || code == SQLITE_LOCKED);
    }
    probe.finish();
    QSqlQuery(c).exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (!opening.readOnly()) {
        // Write-ahead logging: readers and one writer work side by side, and a
        // small commit costs one append instead of two full syncs; with
        // synchronous=NORMAL a commit survives a crash of the program (only a
        // power loss may take the last commits back, never corrupt the file).
        QSqlQuery(c).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QSqlQuery(c).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Deleted rows are overwritten only on pages a write touches anyway.
        // SQLite builds that zero every freed page by default (as some
        // distributions ship it) write each deleted record a second time --
        // into the WAL and then into the file -- which doubles the cost of
        // deleting many rows; the files hold catalogue records, nothing that
        // must be wiped from the disk.
        QSqlQuery(c).exec(QStringLiteral("PRAGMA secure_delete=FAST"));
    }
    return db;
}

void Database::ThrowCannotOpen(const QString& path, const QString& cause, bool inUse) {
    const QString why = inUse ? QStringLiteral("该文件正被其他程序使用")
                              : QStringLiteral("该文件或它所在的文件夹不能写入或打开");
    Throw(kCannotOpenFile, QStringLiteral("无法打开数据库 '%1'：%2。(%3)").arg(path, why, cause));
}

bool Database::Writable() {
    sqlite3* handle = SqliteHandle();
    return !handle || sqlite3_db_readonly(handle, "main") != 1;
}

QString Database::WriteRefusalCause(const QString& path) { return SqliteWriteRefusalCause(path); }

std::shared_ptr<Database> Database::Create(const QString& path) {
    QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        Throw(ErrNo::DbPathNotValid, QStringLiteral("'%1' 不是一个有效的路径。").arg(path));
    if (!fi.exists()) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            Throw(ErrNo::PathFileAccess, QStringLiteral("无法创建数据库 '%1': %2").arg(path, f.errorString()));
    }
    return Open(path);
}

Database::~Database() { Close(); }

void Database::Close() {
    if (m_connection.isEmpty()) return;
    Forget(this);
    {
        QSqlDatabase c = QSqlDatabase::database(m_connection, false);
        if (c.isOpen()) c.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool Database::IsOpen() const { return !m_connection.isEmpty(); }

QSqlDatabase Database::Connection() const {
    if (m_connection.isEmpty()) Throw(ErrNo::ObjectNotSet, QStringLiteral("数据库没有打开。"));
    return QSqlDatabase::database(m_connection, false);
}

sqlite3* Database::SqliteHandle() const {
    const QVariant handle = Connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

int Database::Execute(const QString& sql, const QVariantList& params) {
    QSqlQuery q = Prepare(Connection(), sql, params);
    if (!q.exec()) ThrowSqlError(q.lastError(), sql);
    return q.numRowsAffected();
}

void Database::ExecuteScript(const QString& sql) {
    const QStringList statements = sql.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty()) continue;
        QSqlQuery q(Connection());
        if (!q.exec(s)) ThrowSqlError(q.lastError(), s);
    }
}

QVariant Database::Scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery q = Prepare(Connection(), sql, params);
    if (!q.exec()) ThrowSqlError(q.lastError(), sql);
    if (q.next()) return q.value(0);
    return {};
}

bool Database::TableExists(const QString& table) {
    return Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
                  {table})
        .isValid();
}

void Database::BeginTrans() {
    // The depth counts only a transaction that began: a BEGIN that fails
    // (the file stayed locked past the busy timeout) leaves none open.
    if (m_transDepth == 0) Execute(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_transDepth;
}

void Database::CommitTrans() {
    if (m_transDepth == 0) return;
    if (--m_transDepth == 0) Execute(QStringLiteral("COMMIT"));
}

void Database::Rollback() {
    if (m_transDepth == 0) return;
    m_transDepth = 0;
    Execute(QStringLiteral("ROLLBACK"));
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source, RecordsetType type,
                                                   const QVariantList& params) {
    static const QRegularExpression plainName(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    static const QRegularExpression fromTable(
        QStringLiteral("^\\s*select\\s+(.*?)\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_db = shared_from_this();
    rs->m_type = type;

    QString sql = source;
    auto plain = plainName.match(source);
    if (plain.hasMatch()) {
        rs->m_table = plain.captured(1);
        sql = QStringLiteral("SELECT * FROM \"%1\"").arg(rs->m_table);
    } else {
        auto m = fromTable.match(source);
        if (m.hasMatch()) rs->m_table = m.captured(2);
    }
    if (type == RecordsetType::Dynaset) {
        if (rs->m_table.isEmpty())
            Throw(kNotUpdatable, QStringLiteral("无法更新。数据库或对象为只读。"));
        // Carry each row's rowid so that edits and deletes find their row.
        static const QRegularExpression selectWord(QStringLiteral("^\\s*select\\s+"),
                                                   QRegularExpression::CaseInsensitiveOption);
        sql.replace(selectWord, QStringLiteral("SELECT rowid AS __rowid__, "));
    }

    QSqlQuery q = Prepare(Connection(), sql, params);
    if (!q.exec()) ThrowSqlError(q.lastError(), sql);
    QSqlRecord rec = q.record();
    const int first = type == RecordsetType::Dynaset ? 1 : 0;
    for (int i = first; i < rec.count(); ++i) {
        rs->m_columnIndex.insert(rec.fieldName(i).toLower(), int(rs->m_columns.size()));
        rs->m_columns << rec.fieldName(i);
    }
    while (q.next()) {
        Recordset::Row row;
        row.values.reserve(rs->m_columns.size());
        if (first) row.rowid = q.value(0).toLongLong();
        for (int i = first; i < rec.count(); ++i) row.values.append(q.value(i));
        rs->m_rows.append(std::move(row));
    }
    rs->m_pos = rs->m_rows.isEmpty() ? 0 : 0;
    rs->m_visited = rs->m_rows.isEmpty() ? 0 : 1;
    return rs;
}

// ---------------------------------------------------------------------------

Recordset::~Recordset() = default;

bool Recordset::IsBOF() const { return m_rows.isEmpty() || m_pos < 0; }
bool Recordset::IsEOF() const { return m_rows.isEmpty() || m_pos >= m_rows.size(); }

void Recordset::touch() {
    if (m_pos >= 0 && m_pos < m_rows.size()) m_visited = std::max(m_visited, m_pos + 1);
}

void Recordset::MoveFirst() {
    if (m_rows.isEmpty()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    m_pos = 0;
    while (m_pos < m_rows.size() && m_rows[m_pos].deleted) ++m_pos;
    touch();
}

void Recordset::MoveNext() {
    if (IsEOF()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    ++m_pos;
    while (m_pos < m_rows.size() && m_rows[m_pos].deleted) ++m_pos;
    touch();
}

void Recordset::MovePrevious() {
    if (IsBOF()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    --m_pos;
    while (m_pos >= 0 && m_rows[m_pos].deleted) --m_pos;
    touch();
}

void Recordset::MoveLast() {
    if (m_rows.isEmpty()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    m_pos = int(m_rows.size()) - 1;
    while (m_pos >= 0 && m_rows[m_pos].deleted) --m_pos;
    m_visited = int(m_rows.size());
}

int Recordset::AbsolutePosition() const { return (IsBOF() || IsEOF()) ? -1 : m_pos; }

void Recordset::SetAbsolutePosition(int position) {
    if (position < 0 || position >= m_rows.size()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    m_pos = position;
    touch();
}

int Recordset::RecordCount() const { return m_visited; }
int Recordset::TotalRows() const {
    int n = 0;
    for (const Row& r : m_rows) n += r.deleted ? 0 : 1;
    return n;
}

int Recordset::FieldCount() const { return int(m_columns.size()); }

QString Recordset::FieldName(int index) const {
    if (index < 0 || index >= m_columns.size()) Throw(kUnknownField, QStringLiteral("在此集合中找不到项目。"));
    return m_columns[index];
}

void Recordset::checkCurrent() const {
    if (m_closed) Throw(ErrNo::ObjectNotSet, QStringLiteral("记录集已关闭。"));
    if (IsBOF() || IsEOF()) Throw(ErrNo::NoCurrentRecord, QStringLiteral("无当前记录。"));
    if (m_rows[m_pos].deleted) Throw(ErrNo::RecordDeleted, QStringLiteral("记录已被删除。"));
}

int Recordset::columnIndex(const QString& name) const {
    auto it = m_columnIndex.constFind(name.toLower());
    if (it == m_columnIndex.constEnd())
        Throw(kUnknownField, QStringLiteral("在此集合中找不到项目 '%1'。").arg(name));
    return *it;
}

QVariant Recordset::Fields(const QString& name) const { return Fields(columnIndex(name)); }

QVariant Recordset::Fields(int index) const {
    if (index < 0 || index >= m_columns.size()) Throw(kUnknownField, QStringLiteral("在此集合中找不到项目。"));
    if (m_editMode != EditMode::None && m_pending.contains(index)) return m_pending.value(index);
    if (m_editMode == EditMode::Add) return {};
    checkCurrent();
    return m_rows[m_pos].values[index];
}

QString Recordset::Text(const QString& name) const {
    QVariant v = Fields(name);
    return v.isNull() ? QString() : v.toString();
}

void Recordset::AddNew() {
    if (m_type != RecordsetType::Dynaset) Throw(kNotUpdatable, QStringLiteral("无法更新。数据库或对象为只读。"));
    m_editMode = EditMode::Add;
    m_pending.clear();
}

void Recordset::Edit() {
    if (m_type != RecordsetType::Dynaset) Throw(kNotUpdatable, QStringLiteral("无法更新。数据库或对象为只读。"));
    checkCurrent();
    m_editMode = EditMode::Edit;
    m_pending.clear();
}

void Recordset::SetField(const QString& name, const QVariant& value) {
    if (m_editMode == EditMode::None)
        Throw(kUpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 的更新或取消更新。"));
    m_pending.insert(columnIndex(name), value);
}

void Recordset::CancelUpdate() {
    m_editMode = EditMode::None;
    m_pending.clear();
}

void Recordset::Update() {
    if (m_editMode == EditMode::None)
        Throw(kUpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 的更新或取消更新。"));
    QSqlDatabase c = m_db->Connection();
    QStringList cols;
    QVariantList values;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        cols << QStringLiteral("\"%1\"").arg(m_columns[it.key()]);
        values << it.value();
    }
    if (m_editMode == EditMode::Add) {
        QString sql = cols.isEmpty()
                          ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table)
                          : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                .arg(m_table, cols.join(QLatin1Char(',')),
                                     QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        QSqlQuery q = Prepare(c, sql, values);
        if (!q.exec()) Database::ThrowSqlError(q.lastError(), sql);
        qint64 rowid = q.lastInsertId().toLongLong();
        // Read the row back so that defaults and generated keys show.
        QSqlQuery back(c);
        back.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE rowid = ?").arg(m_table));
        back.bindValue(0, rowid);
        Row row;
        row.rowid = rowid;
        row.values.resize(m_columns.size());
        if (back.exec() && back.next()) {
            QSqlRecord rec = back.record();
            for (int i = 0; i < m_columns.size(); ++i) {
                int j = rec.indexOf(m_columns[i]);
                if (j >= 0) row.values[i] = back.value(j);
            }
        } else {
            for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) row.values[it.key()] = it.value();
        }
        m_rows.append(row);
        if (m_pos < 0 || m_pos >= m_rows.size() - 1) {
            // An empty or exhausted set: the new row becomes visible at the end.
            if (m_rows.size() == 1) m_pos = 0;
        }
        if (m_visited == 0) m_visited = 1;
    } else {
        checkCurrent();
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& col : cols) sets << col + QStringLiteral(" = ?");
            QString sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?").arg(m_table, sets.join(QLatin1Char(',')));
            values << m_rows[m_pos].rowid;
            QSqlQuery q = Prepare(c, sql, values);
            if (!q.exec()) Database::ThrowSqlError(q.lastError(), sql);
            for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
                m_rows[m_pos].values[it.key()] = it.value();
        }
    }
    m_editMode = EditMode::None;
    m_pending.clear();
}

void Recordset::Delete() {
    if (m_type != RecordsetType::Dynaset) Throw(kNotUpdatable, QStringLiteral("无法更新。数据库或对象为只读。"));
    checkCurrent();
    QString sql = QStringLiteral("DELETE FROM \"%1\" WHERE rowid = ?").arg(m_table);
    QSqlQuery q = Prepare(m_db->Connection(), sql, {m_rows[m_pos].rowid});
    if (!q.exec()) Database::ThrowSqlError(q.lastError(), sql);
    m_rows[m_pos].deleted = true;
}

int Recordset::Bookmark() const {
    checkCurrent();
    return m_pos;
}

void Recordset::SetBookmark(int bookmark) { SetAbsolutePosition(bookmark); }

std::unique_ptr<Recordset> Recordset::Clone() const {
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_db = m_db;
    rs->m_type = m_type;
    rs->m_table = m_table;
    rs->m_columns = m_columns;
    rs->m_columnIndex = m_columnIndex;
    rs->m_rows = m_rows;
    rs->m_pos = m_rows.isEmpty() ? 0 : 0;
    rs->m_visited = m_rows.isEmpty() ? 0 : 1;
    return rs;
}

void Recordset::Close() {
    m_closed = true;
    m_rows.clear();
    m_db.reset();
}

QString LikeEscape(const QString& value) {
    QString out;
    out.reserve(value.size() + 4);
    for (QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QString LikePattern(const QString& value, bool prefix) {
    return prefix ? LikeEscape(value) + QLatin1Char('%') : LikeEscape(value);
}
