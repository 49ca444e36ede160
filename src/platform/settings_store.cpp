#include "platform/settings_store.h"

#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/sqlite_file.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Entry {
    QString name;  // as first written
    QString value;
    qint64 seq = 0;
    QString folded;  // name.toCaseFolded()
};

// The values of one section.  Most sections hold a handful of values (a
// rule section about ten), so they are searched in order; a hash of the
// folded names is kept only for a long section (a host list, a member list).
struct Section {
    static constexpr int kIndexFrom = 24;  // values at which the hash is built

    std::vector<Entry> entries;   // in order of first writing
    QHash<QString, int> index;    // folded name -> position, for long sections only

    // Position of the value with this folded name, or -1.
    int find(const QString& folded) const {
        if (!index.isEmpty()) return index.value(folded, -1);
        for (int i = 0; i < int(entries.size()); ++i)
            if (entries[i].folded == folded) return i;
        return -1;
    }
    void add(Entry e) {
        entries.push_back(std::move(e));
        const int n = int(entries.size());
        if (n == kIndexFrom) reindex();
        else if (n > kIndexFrom) index.insert(entries.back().folded, n - 1);
    }
    void erase(int pos) {
        entries.erase(entries.begin() + pos);
        reindex();
    }
    void reindex() {
        index.clear();
        if (int(entries.size()) < kIndexFrom) return;
        for (int i = 0; i < int(entries.size()); ++i) index.insert(entries[i].folded, i);
    }
};

struct SectionInfo {
    QString display;  // the path as first written (segments joined by '\')
    qint64 seq = 0;
};

QString CleanPath(const QString& joined) {
    // Collapse runs of backslashes and drop leading and trailing ones.  A
    // path that has none of those (nearly every one) comes back as it is.
    const qsizetype n = joined.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(joined.utf16());
    bool clean = n == 0 || (in[0] != u'\\' && in[n - 1] != u'\\');
    for (qsizetype i = 1; clean && i < n; ++i) clean = !(in[i] == u'\\' && in[i - 1] == u'\\');
    if (clean) return joined;
    QString out(n, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = at;
    bool pendingSep = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\\') {
            pendingSep = at != start;
            continue;
        }
        if (pendingSep) {
            *at++ = u'\\';
            pendingSep = false;
        }
        *at++ = in[i];
    }
    out.truncate(at - start);
    return out;
}

QString Join(const QString& app, const QString& section) {
    if (section.isEmpty()) return app;
    return app + QLatin1Char('\\') + section;
}

QString FromUtf8Column(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    int n = sqlite3_column_bytes(st, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

// A failure of the settings file, with SQLite's result code: what tells a
// damaged file from one that is only busy or out of reach.
class StoreError : public RuntimeError {
public:
    StoreError(int sqliteCode, QString description)
        : RuntimeError(ErrNo::PathFileAccess, std::move(description)), m_code(sqliteCode) {}
    // The file is no database, or holds pages that cannot be read.
    bool damaged() const {
        const int primary = m_code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }

private:
    int m_code;
};

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr);
        if (rc != SQLITE_OK)
            throw StoreError(rc, QStringLiteral("设置库出错: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() { return m_st; }
    void bind(int i, const QString& s) {
        QByteArray u = s.toUtf8();
        sqlite3_bind_text(m_st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
    void reset() {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

std::unique_ptr<SettingsStore> g_instance;

// The change count of every store in the process (see changeCount()).
quint64 g_changeCount = 0;

}  // namespace

struct SettingsStore::Impl {
    QString file;
    sqlite3* db = nullptr;
    // Why the file could only be read when it was opened; "" when it is written.
    QString readOnlyCause;
    QHash<QString, Section> values;
    QHash<QString, SectionInfo> sections;
    qint64 maxSeq = 0;
    qint64 dataVersion = -1;
    int batchDepth = 0;
    QElapsedTimer sinceCheck;

    std::unique_ptr<Stmt> stVersion, stUpsert, stSection, stDeleteValue, stDeleteTree, stDeleteSections;

    ~Impl() {
        stVersion.reset();
        stUpsert.reset();
        stSection.reset();
        stDeleteValue.reset();
        stDeleteTree.reset();
        stDeleteSections.reset();
        if (db) sqlite3_close_v2(db);
    }

    [[noreturn]] void fail(const QString& what) {
        throw StoreError(sqlite3_extended_errcode(db),
                         QStringLiteral("设置库出错 (%1): %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
            QString msg = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            throw StoreError(rc, QStringLiteral("设置库出错: %1").arg(msg));
        }
    }

    qint64 readDataVersion() {
        sqlite3_stmt* st = stVersion->get();
        qint64 v = -1;
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
        stVersion->reset();
        return v;
    }

    // Reads the whole file into the index.  Everything, data_version
    // included, comes from one snapshot: outside a write transaction the
    // reads share one read transaction, so a commit of another process falls
    // either wholly before the load (and is in the index) or wholly after it
    // (and changes data_version again).
    void loadAll() {
        const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
        if (ownTransaction) exec("BEGIN");
        try {
            loadSnapshot();
        } catch (...) {
            if (ownTransaction) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            dataVersion = -1;  // the index is incomplete: the next look reloads it
            throw;
        }
        if (ownTransaction) exec("COMMIT");
        sinceCheck.restart();
    }

    void loadSnapshot() {
        ++g_changeCount;
        values.clear();
        sections.clear();
        maxSeq = 0;
        dataVersion = readDataVersion();
        {
            Stmt st(db, "SELECT path, display_name, value, seq FROM setting ORDER BY seq");
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                QString path = FromUtf8Column(st.get(), 0);
                Entry e{FromUtf8Column(st.get(), 1), FromUtf8Column(st.get(), 2), sqlite3_column_int64(st.get(), 3),
                        {}};
                e.folded = e.name.toCaseFolded();
                maxSeq = std::max(maxSeq, e.seq);
                values[path].add(std::move(e));
            }
            if (rc != SQLITE_DONE) fail(QStringLiteral("load"));
        }
        {
            Stmt st(db, "SELECT path, display, seq FROM section");
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                SectionInfo info{FromUtf8Column(st.get(), 1), sqlite3_column_int64(st.get(), 2)};
                maxSeq = std::max(maxSeq, info.seq);
                sections.insert(FromUtf8Column(st.get(), 0), info);
            }
            if (rc != SQLITE_DONE) fail(QStringLiteral("load"));
        }
    }

    // Reloads when another connection has committed since we last looked.
    void refresh(bool force) {
        if (!db) return;  // a store in memory has no one else writing
        if (!force && sinceCheck.isValid() && sinceCheck.elapsed() < 200) return;
        sinceCheck.restart();
        if (readDataVersion() != dataVersion) loadAll();
    }

    void beginWrite() {
        if (batchDepth > 0 || !db) return;
        exec("BEGIN IMMEDIATE");
        try {
            refresh(true);
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void endWrite() {
        if (batchDepth > 0) return;
        commit();
    }

    // dataVersion is not read again after COMMIT.  Inside the write
    // transaction it already names the state the index holds: beginWrite
    // reloaded whatever others had committed, nobody else can commit while
    // we hold the write lock, and our own commit does not change
    // data_version.  Once COMMIT releases the lock (before its automatic
    // checkpoint returns) another process may commit; reading data_version
    // then would take that change as seen without loading it.  Left as it
    // is, the next refresh sees the difference and reloads.
    void commit() {
        if (!db) return;
        if (const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            abortWrite();
            throw StoreError(rc, QStringLiteral("设置库出错: %1").arg(msg));
        }
    }

    // Undoes a failed write and brings the index back in step with the file.
    void abortWrite() {
        ++g_changeCount;
        if (!db) {
            batchDepth = 0;
            return;
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        batchDepth = 0;
        loadAll();
    }

    void step(Stmt& st, const char* what) {
        if (!db) return;
        int rc = sqlite3_step(st.get());
        st.reset();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(QString::fromLatin1(what));
    }
};

SettingsStore::SettingsStore(const QString& file) : d(std::make_unique<Impl>()) {
    try {
        open(file);
    } catch (...) {
        // A file that cannot be read is left as it was found: closing the
        // connection writes nothing back into it.
        if (d->db) sqlite3_db_config(d->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        throw;
    }
}

namespace {

// Keeps a file or folder private to its owner: group and others lose their
// rights, the owner keeps what the owner left (never gets back a right the
// owner took away).
void TakeRightsFromOthers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return;
    if ((st.st_mode & 077) != 0) ::chmod(name.constData(), st.st_mode & 07700);
}

// Why a settings file that exists cannot be opened, when its permissions
// (or an attribute) are the cause: what is wrong and what to do; "" when
// they are not.
QString PermissionCause(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const QString folder = QFileInfo(file).absolutePath();
    switch (errno) {
    case EACCES:
        return QStringLiteral("当前用户没有读写这个文件（或它所在的文件夹 %1）的权限。请让当前用户能读写它们"
                              "（例如 chmod u+rw %2），或以文件的所有者运行程序")
            .arg(folder, file);
    case EPERM:
        return QStringLiteral("这个文件设置了不可更改的属性，不能写入。请去掉该属性（例如 chattr -i %1）").arg(file);
    default: return {};
    }
}

}  // namespace

void SettingsStore::open(const QString& file) {
    d->file = file;
    QFileInfo fi(file);
    QDir().mkpath(fi.absolutePath());
    TakeRightsFromOthers(fi.absolutePath());
    const SqliteOpening opening = ChooseSqliteOpening(fi.absoluteFilePath(), false);
    int flags = SQLITE_OPEN_NOMUTEX | (opening.readOnly() ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (opening.uri()) flags |= SQLITE_OPEN_URI;
    mode_t old = ::umask(077);
    int rc = sqlite3_open_v2(QFile::encodeName(opening.name).constData(), &d->db, flags, nullptr);
    ::umask(old);
    if (rc != SQLITE_OK) {
        QString msg = d->db ? QString::fromUtf8(sqlite3_errmsg(d->db)) : QStringLiteral("out of memory");
        // A file that is there but out of reach by its permissions is told
        // so, with what to do; the engine's own words say too little.
        if (const QString cause = QFileInfo::exists(file) ? PermissionCause(file) : QString(); !cause.isEmpty())
            msg = cause + QStringLiteral("。(") + msg + QLatin1Char(')');
        throw StoreError(rc, QStringLiteral("无法打开设置库 %1: %2").arg(file, msg));
    }
    TakeRightsFromOthers(file);
    sqlite3_busy_timeout(d->db, 10000);
    if (opening.readOnly()) {
        openReadOnly(opening.refusal);
        return;
    }
    d->exec("PRAGMA journal_mode=WAL");
    d->exec("PRAGMA synchronous=NORMAL");
    // A deleted value (a host password no longer remembered, an old clear
    // password) is overwritten on disk, whatever SQLite's build default.
    d->exec("PRAGMA secure_delete=ON");
    d->exec(
        "CREATE TABLE IF NOT EXISTS setting("
        " path TEXT NOT NULL, name TEXT NOT NULL, display_name TEXT NOT NULL,"
        " value TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(path, name)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS section("
        " path TEXT PRIMARY KEY, display TEXT NOT NULL, seq INTEGER NOT NULL) WITHOUT ROWID;");
    d->stVersion = std::make_unique<Stmt>(d->db, "PRAGMA data_version");
    d->stUpsert = std::make_unique<Stmt>(
        d->db,
        "INSERT INTO setting(path, name, display_name, value, seq) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(path, name) DO UPDATE SET value = excluded.value");
    d->stSection = std::make_unique<Stmt>(
        d->db, "INSERT OR IGNORE INTO section(path, display, seq) VALUES(?1, ?2, ?3)");
    d->stDeleteValue = std::make_unique<Stmt>(d->db, "DELETE FROM setting WHERE path = ?1 AND name = ?2");
    d->stDeleteTree = std::make_unique<Stmt>(
        d->db, "DELETE FROM setting WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'");
    d->stDeleteSections = std::make_unique<Stmt>(
        d->db, "DELETE FROM section WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'");
    d->loadAll();
}

// A file that can only be read is read whole once, and the connection is
// closed: from then on the store holds what it read as a store in memory
// does, and what the program changes is kept for the run, never written into
// the file.  A file without the store's tables (an empty file) holds nothing.
void SettingsStore::openReadOnly(const QString& cause) {
    d->readOnlyCause = cause;
    d->stVersion = std::make_unique<Stmt>(d->db, "PRAGMA data_version");
    bool tables = false;
    {
        Stmt st(d->db,
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('setting', 'section')");
        if (sqlite3_step(st.get()) != SQLITE_ROW) d->fail(QStringLiteral("load"));
        tables = sqlite3_column_int(st.get(), 0) == 2;
    }
    if (tables) d->loadAll();
    d->stVersion.reset();
    sqlite3_close_v2(d->db);
    d->db = nullptr;
}

QString SettingsStore::readOnlyCause() const { return d->readOnlyCause; }

SettingsStore::SettingsStore() : d(std::make_unique<Impl>()) {}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/brelmio/settings.sqlite");
}

SettingsStore& SettingsStore::instance() {
    if (!g_instance) g_instance = std::make_unique<SettingsStore>(DefaultPath());
    return *g_instance;
}

namespace {

// Whether `file` holds something other than a file (a folder, say): no
// store can be made there.
bool NoFileInPlace(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Renames `file`, with the journal files SQLite keeps beside it, to a dated
// name beside it; answers that name.  The journals go first: one left
// behind would be read into the new file of the old name.
QString SetAside(const QString& file, const QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = file + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    for (const char* suffix : {"-wal", "-shm", "-journal", ""}) {
        const QByteArray from = QFile::encodeName(file + QLatin1String(suffix));
        if (std::rename(from.constData(), QFile::encodeName(aside + QLatin1String(suffix)).constData()) != 0 &&
            errno != ENOENT)
            throw RuntimeError(ErrNo::PathFileAccess,
                               QStringLiteral("%1\r\n无法将损坏的设置库改名保留：%2")
                                   .arg(why, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return aside;
}

}  // namespace

QString SettingsStore::openInstanceSetAsideDamaged() {
    if (g_instance) return {};
    const QString file = DefaultPath();
    try {
        g_instance = std::make_unique<SettingsStore>(file);
        return {};
    } catch (const StoreError& e) {
        if (!e.damaged() && !NoFileInPlace(file)) throw;
        const QString aside = SetAside(file, e.description());
        g_instance = std::make_unique<SettingsStore>(file);
        return aside;
    }
}

void SettingsStore::resetInstance() { g_instance.reset(); }

void SettingsStore::setInstance(std::unique_ptr<SettingsStore> store) { g_instance = std::move(store); }

QString SettingsStore::fileName() const { return d->file; }

quint64 SettingsStore::changeCount() {
    d->refresh(false);
    return g_changeCount;
}

QString SettingsStore::NormalizePath(const QString& app, const QString& section) {
    return CleanPath(Join(app, section)).toCaseFolded();
}

QString SettingsStore::get(const QString& app, const QString& section, const QString& key,
                           const QString& defaultValue) {
    d->refresh(false);
    auto it = d->values.constFind(NormalizePath(app, section));
    if (it == d->values.constEnd()) return defaultValue;
    const int pos = it->find(key.toCaseFolded());
    if (pos < 0) return defaultValue;
    return it->entries[pos].value;
}

bool SettingsStore::contains(const QString& app, const QString& section, const QString& key) {
    d->refresh(false);
    auto it = d->values.constFind(NormalizePath(app, section));
    return it != d->values.constEnd() && it->find(key.toCaseFolded()) >= 0;
}

void SettingsStore::save(const QString& app, const QString& section, const QString& key,
                         const QString& value) {
    const QString display = CleanPath(Join(app, section));
    const QString path = display.toCaseFolded();
    const QString folded = key.toCaseFolded();
    d->beginWrite();
    try {
        Section& s = d->values[path];
        const int pos = s.find(folded);
        qint64 seq = pos < 0 ? d->maxSeq + 1 : s.entries[pos].seq;
        if (d->db) {
            d->stUpsert->bind(1, path);
            d->stUpsert->bind(2, folded);
            d->stUpsert->bind(3, key);
            d->stUpsert->bind(4, value);
            d->stUpsert->bind(5, seq);
            d->step(*d->stUpsert, "save");
        }
        if (!d->sections.contains(path)) {
            if (d->db) {
                d->stSection->bind(1, path);
                d->stSection->bind(2, display);
                d->stSection->bind(3, seq);
                d->step(*d->stSection, "save section");
            }
            d->sections.insert(path, SectionInfo{display, seq});
        }
        if (pos < 0) {
            s.add(Entry{key, value, seq, folded});
            d->maxSeq = seq;
        } else {
            s.entries[pos].value = value;
        }
        ++g_changeCount;
        d->endWrite();
    } catch (...) {
        d->abortWrite();
        throw;
    }
}

QList<SettingPair> SettingsStore::getAll(const QString& app, const QString& section) {
    d->refresh(false);
    QList<SettingPair> out;
    auto it = d->values.constFind(NormalizePath(app, section));
    if (it == d->values.constEnd()) return out;
    out.reserve(qsizetype(it->entries.size()));
    for (const Entry& e : it->entries) out.append({e.name, e.value});
    return out;
}

void SettingsStore::remove(const QString& app, const QString& section, const QString& key) {
    const QString path = NormalizePath(app, section);
    d->beginWrite();
    try {
        if (!key.isEmpty()) {
            const QString folded = key.toCaseFolded();
            if (d->db) {
                d->stDeleteValue->bind(1, path);
                d->stDeleteValue->bind(2, folded);
                d->step(*d->stDeleteValue, "delete");
            }
            auto it = d->values.find(path);
            if (it != d->values.end()) {
                const int pos = it->find(folded);
                if (pos >= 0) it->erase(pos);
            }
        } else {
            if (d->db) {
                d->stDeleteTree->bind(1, path);
                d->step(*d->stDeleteTree, "delete section");
                d->stDeleteSections->bind(1, path);
                d->step(*d->stDeleteSections, "delete section");
            }
            const QString prefix = path + QLatin1Char('\\');
            for (auto it = d->values.begin(); it != d->values.end();) {
                if (it.key() == path || it.key().startsWith(prefix)) it = d->values.erase(it);
                else ++it;
            }
            for (auto it = d->sections.begin(); it != d->sections.end();) {
                if (it.key() == path || it.key().startsWith(prefix)) it = d->sections.erase(it);
                else ++it;
            }
        }
        ++g_changeCount;
        d->endWrite();
    } catch (...) {
        d->abortWrite();
        throw;
    }
}

bool SettingsStore::sectionExists(const QString& app, const QString& section) {
    d->refresh(false);
    const QString path = NormalizePath(app, section);
    if (d->sections.contains(path)) return true;
    const QString prefix = path + QLatin1Char('\\');
    for (auto it = d->sections.constBegin(); it != d->sections.constEnd(); ++it)
        if (it.key().startsWith(prefix)) return true;
    return false;
}

QStringList SettingsStore::subsections(const QString& app, const QString& section) {
    d->refresh(false);
    const QString path = NormalizePath(app, section);
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('\\');
    struct Child {
        QString display;
        qint64 seq;
    };
    QHash<QString, Child> children;
    for (auto it = d->sections.constBegin(); it != d->sections.constEnd(); ++it) {
        if (!it.key().startsWith(prefix) || it.key() == path) continue;
        int depth = int(prefix.size());
        int end = int(it.key().indexOf(QLatin1Char('\\'), depth));
        QString folded = it.key().mid(depth, end < 0 ? -1 : end - depth);
        // The display path has the same segment boundaries as the folded one
        // only segment by segment, so take the segment by count.
        QStringList parts = it->display.split(QLatin1Char('\\'));
        int segIndex = int(prefix.count(QLatin1Char('\\')));
        QString display = segIndex < parts.size() ? parts[segIndex] : folded;
        auto c = children.find(folded);
        if (c == children.end()) children.insert(folded, Child{display, it->seq});
        else if (it->seq < c->seq) *c = Child{display, it->seq};
    }
    QList<Child> list = children.values();
    std::sort(list.begin(), list.end(), [](const Child& a, const Child& b) { return a.seq < b.seq; });
    QStringList out;
    for (const Child& c : list) out << c.display;
    return out;
}

void SettingsStore::beginBatch() {
    if (d->batchDepth == 0) d->beginWrite();
    ++d->batchDepth;
}

void SettingsStore::commitBatch() {
    if (d->batchDepth == 0) return;
    if (--d->batchDepth == 0) d->commit();
}

void SettingsBatch::commit() {
    if (!m_open) return;
    m_open = false;
    m_store.commitBatch();
}

SettingsBatch::~SettingsBatch() {
    if (!m_open) return;
    try {
        m_store.commitBatch();
    } catch (const std::exception& e) {
        // commitBatch has rolled the batch back and reloaded the index.
        try {
            ShowErrorMessage(e);
        } catch (...) {
        }
    } catch (...) {
    }
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue) {
    return SettingsStore::instance().get(app, section, key, defaultValue);
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    SettingsStore::instance().save(app, section, key, value);
}

QList<SettingPair> GetAllSettings(const QString& app, const QString& section) {
    return SettingsStore::instance().getAll(app, section);
}

void DeleteSetting(const QString& app, const QString& section, const QString& key) {
    SettingsStore::instance().remove(app, section, key);
}

bool SettingKeyExists(const QString& app, const QString& section) {
    return SettingsStore::instance().sectionExists(app, section);
}

quint64 SettingsChangeCount() { return SettingsStore::instance().changeCount(); }
