// The three databases of a fresh installation: the local temporary database
// with its administrator, the reference database with its delivered rows,
// and the pinyin database with its delivered readings.
#include "aids/reference_schema.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "seed/seed_internal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

[[noreturn]] void Fail(const QString& source, int line, const QString& what) {
    throw RuntimeError(ErrNo::PathFileAccess,
                       QStringLiteral("缺省配置文件有误 %1 第%2行: %3").arg(source).arg(line).arg(what));
}

QStringList SeedLines(const QString& path) {
    QStringList lines = ReadSeedText(path).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

bool Skip(const QString& line) { return line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')); }

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Builds a database under a temporary name and renames it into place, so
// that a failure never leaves a half-made file under the real name.  With
// `ownerOnly` the temporary file is created private to the user before
// SQLite opens it (SQLite gives its journal the same mode), so the file is
// never readable by others, not even for a moment.
void BuildDatabase(const QString& path, const std::function<void(Database&)>& fill, bool ownerOnly = false) {
    const QString tmp = path + QStringLiteral(".seed-tmp");
    QFile::remove(tmp);
    if (ownerOnly) {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            throw RuntimeError(ErrNo::PathFileAccess,
                               QStringLiteral("无法建立数据库文件 %1: %2").arg(tmp, f.errorString()));
    }
    try {
        auto db = Database::Create(tmp);
        fill(*db);
        db->Close();
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法建立数据库文件 %1").arg(path));
    }
}

struct DeliveredTable {
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
    QString deliveredRows;  // WHERE clause of the rows the program delivers
};

void InsertRows(Database& db, const DeliveredTable& t) {
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(t.name, t.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (const QVariantList& row : t.rows) db.Execute(sql, row);
}

QList<DeliveredTable> ReferenceRows(const QString& resourceDir) {
    const QString dir = resourceDir + QStringLiteral("/reference/");
    QList<DeliveredTable> tables;

    DeliveredTable isbn{QStringLiteral("Table_ISBN"),
                        {QStringLiteral("isbn"), QStringLiteral("cbd"), QStringLiteral("cbs"), QStringLiteral("PUB_N"),
                         QStringLiteral("WEB_AD"), QStringLiteral("edit")},
                        {},
                        QStringLiteral("edit IS NULL OR edit <> 1")};
    for (const QStringList& r : ReadSeedTable(dir + QStringLiteral("table_isbn.tsv"), 5))
        isbn.rows.append({r[0], r[1], r[2], r[3], r[4], 0});
    tables.append(isbn);

    DeliveredTable cbd{QStringLiteral("Table_cbd"),
                       {QStringLiteral("cbd"), QStringLiteral("province"), QStringLiteral("cbdcode"),
                        QStringLiteral("edit")},
                       {},
                       QStringLiteral("edit IS NULL OR edit <> 1")};
    for (const QStringList& r : ReadSeedTable(dir + QStringLiteral("table_cbd.tsv"), 3))
        cbd.rows.append({r[0], r[1], r[2], 0});
    tables.append(cbd);

    DeliveredTable special{QStringLiteral("specialfield"),
                           {QStringLiteral("field"), QStringLiteral("position"), QStringLiteral("sel_value"),
                            QStringLiteral("scope")},
                           {},
                           QStringLiteral("1")};
    for (const SeedPositionList& p : ReadSeedPositionLists(resourceDir))
        special.rows.append({p.field, p.position, p.selValue, p.scope});
    tables.append(special);

    DeliveredTable lib{QStringLiteral("libcode"), {QStringLiteral("numcode"), QStringLiteral("libname")}, {},
                       QStringLiteral("1")};
    for (const QStringList& r : ReadSeedTable(dir + QStringLiteral("libcode.tsv"), 2)) lib.rows.append({r[0], r[1]});
    tables.append(lib);

    DeliveredTable vocab{QStringLiteral("controlledvol"),
                         {QStringLiteral("field"), QStringLiteral("value"), QStringLiteral("subvalue")},
                         {},
                         QStringLiteral("1")};
    for (const SeedVocabularyEntry& e : ReadSeedVocabularies(dir + QStringLiteral("controlledvol.txt")))
        vocab.rows.append({e.field, e.value, e.subvalue.isNull() ? QVariant() : QVariant(e.subvalue)});
    tables.append(vocab);
    return tables;
}

// Tables of `names` that the file lacks.
QStringList MissingTables(Database& db, const QStringList& names) {
    QStringList out;
    for (const QString& n : names)
        if (!db.TableExists(n)) out << n;
    return out;
}

// Keeps a file private to its owner: the rights of group and others are
// taken away, the owner's stay as the owner left them (a file the owner
// made read-only stays so).  True when its mode changed.  A mode that
// cannot be changed (an immutable file, a file of another user) is said in
// the report's notices and the file is left as it is.
bool MakeOwnerOnly(const QString& path, SeedReport& report) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    const mode_t wanted = st.st_mode & 07700;
    if ((st.st_mode & 07777) == wanted) return false;
    if (::chmod(name.constData(), wanted) != 0) {
        const QString why = errno == EPERM ? QStringLiteral("不允许更改它的权限：文件设置了不可更改的属性，或不属于当前用户")
                                           : QString::fromLocal8Bit(std::strerror(errno));
        report.notices << QStringLiteral("无法设置文件权限 %1（%2），文件保持原样").arg(path, why);
        return false;
    }
    return true;
}

// The local temporary database holds the users' password digests, so it is
// private to the user: created so, and made so again on every run (a file
// left readable by an older seed or by hand is mended).  A file the seed can
// only read (its owner took the right away, or it is immutable) is left as
// it is and said; the program says so again at its start.  The
// administrator's name is its setting; its first password is the compiled
// default, never a setting.
void SeedLocalDatabase(const SeedContext& c, const SeedOptions& o, SeedReport& report) {
    const QString path = c.databaseFolder + kLocalDbFile;
    const QString name = c.store->get(kAppMy, kLocalAdminSection, QStringLiteral("username"), kDefaultLocalAdminName);
    if (!QFileInfo::exists(path)) {
        BuildDatabase(
            path,
            [&](Database& db) {
                CreateLocalDatabaseSchema(db);
                EnsureLocalAdministrator(db, name, kDefaultLocalAdminPassword, o.passwordIterations);
            },
            true);
        MakeOwnerOnly(path, report);
        report.created << path;
        return;
    }
    const bool madePrivate = MakeOwnerOnly(path, report);
    auto db = Database::Open(path);
    if (!db->Writable()) {
        db->Close();
        const QString cause = Database::WriteRefusalCause(path);
        report.notices << QStringLiteral("客户端临时库 %1 只能读取%2，没有检查或补全它的表和用户")
                              .arg(path, cause.isEmpty() ? QString() : QStringLiteral("（%1）").arg(cause));
        // Nothing in it changed: only its mode did, when group or others
        // had rights to it.
        if (madePrivate) report.madePrivate << path;
        return;
    }
    const QStringList missing = MissingTables(*db, LocalDatabaseTables());
    CreateLocalDatabaseSchema(*db);
    const bool added = EnsureLocalAdministrator(*db, name, kDefaultLocalAdminPassword, o.passwordIterations);
    db->Close();
    if (!missing.isEmpty() || added || madePrivate) report.updated << path;
}

void SeedReferenceDatabase(const SeedContext& c, const SeedOptions& o, SeedReport& report) {
    const QString path = c.programFolder + kReferenceDbFile;
    const QList<DeliveredTable> tables = ReferenceRows(c.resourceDir);
    if (!QFileInfo::exists(path)) {
        BuildDatabase(path, [&](Database& db) {
            CreateReferenceDatabaseSchema(db);
            db.BeginTrans();
            for (const DeliveredTable& t : tables) InsertRows(db, t);
            db.CommitTrans();
        });
        report.created << path;
        return;
    }
    auto db = Database::Open(path);
    const QStringList missing = MissingTables(*db, ReferenceDatabaseTables());
    CreateReferenceDatabaseSchema(*db);
    db->BeginTrans();
    try {
        for (const DeliveredTable& t : tables) {
            // A table that was missing gets its delivered rows; with force
            // every table gets them afresh, keeping the cataloguers' rows.
            if (o.force) db->Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.name, t.deliveredRows));
            else if (!missing.contains(t.name)) continue;
            InsertRows(*db, t);
        }
        db->CommitTrans();
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Close();
    if (!missing.isEmpty() || o.force) report.updated << path;
}

}  // namespace

// The delivered readings of the pinyin database (resources/seed/pinyin,
// written by tools/gen_pinyin_data.py) into its two tables, replacing what
// they hold: the database holds no rows of the cataloguers.  Each table's
// tens of thousands of rows go in as one statement over one bound JSON
// array, in the order of the file.
void FillPinyinTables(Database& db, const QString& resourceDir) {
    const QString dir = resourceDir + QStringLiteral("/pinyin/");
    RunInTransaction(db, [&] {
        for (const QString& table : {QStringLiteral("word"), QStringLiteral("cell")}) {
            const QString source = table + QStringLiteral(".tsv");
            const QString text = ReadSeedText(dir + source);
            QString json;
            json.reserve(text.size() + text.size() / 2);
            json += QLatin1Char('[');
            int number = 0;
            for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
                ++number;
                if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
                const qsizetype tab = line.indexOf(QLatin1Char('\t'));
                if (tab < 1 || line.indexOf(QLatin1Char('\t'), tab + 1) >= 0)
                    Fail(source, number, QStringLiteral("应为 汉字<TAB>拼音"));
                if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); }))
                    Fail(source, number, QStringLiteral("含有控制字符"));
                if (json.size() > 1) json += QLatin1Char(',');
                json += QStringLiteral("[\"");
                const QStringView parts[2] = {line.left(tab), line.mid(tab + 1)};
                for (int k = 0; k < 2; ++k) {
                    const QStringView part = parts[k];
                    if (part.contains(QLatin1Char('"')) || part.contains(QLatin1Char('\\'))) {
                        for (QChar c : part) {
                            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) json += QLatin1Char('\\');
                            json += c;
                        }
                    } else {
                        json += part;
                    }
                    json += k == 0 ? QLatin1String("\",\"") : QLatin1String("\"]");
                }
            }
            json += QLatin1Char(']');
            db.Execute(QStringLiteral("DELETE FROM %1").arg(table));
            db.Execute(QStringLiteral("INSERT INTO %1 (zw, py) SELECT json_extract(value, '$[0]'), "
                                      "json_extract(value, '$[1]') FROM json_each(?) ORDER BY key")
                           .arg(table),
                       {json});
        }
    });
}

namespace {

bool PinyinTablesEmpty(Database& db) {
    return db.Scalar(QStringLiteral("SELECT 1 FROM word LIMIT 1")).isNull() &&
           db.Scalar(QStringLiteral("SELECT 1 FROM cell LIMIT 1")).isNull();
}

// A new pinyin database is the same file whenever the delivered readings are
// the same.  The first one a process builds is kept with the readings it was
// built from, and a later new one over the same readings is a copy of it: a
// test program seeds a fresh home for every test, and filling the tables
// takes far longer than writing the file.
struct BuiltPinyinDatabase {
    QByteArray readings;  // word.tsv and cell.tsv as read
    QByteArray file;      // the database built from them
};

BuiltPinyinDatabase& LastBuiltPinyinDatabase() {
    static BuiltPinyinDatabase built;
    return built;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    const QString tmp = path + QStringLiteral(".seed-tmp");
    QFile::remove(tmp);
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        QFile::remove(tmp);
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法建立数据库文件 %1").arg(path));
    }
    f.close();
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法建立数据库文件 %1").arg(path));
    }
}

void BuildPinyinDatabase(const QString& path, const QString& resourceDir) {
    const QString dir = resourceDir + QStringLiteral("/pinyin/");
    const QByteArray readings =
        ReadFileBytes(dir + QStringLiteral("word.tsv")) + '\0' + ReadFileBytes(dir + QStringLiteral("cell.tsv"));
    BuiltPinyinDatabase& last = LastBuiltPinyinDatabase();
    if (!last.file.isEmpty() && last.readings == readings) {
        WriteFileBytes(path, last.file);
        return;
    }
    // The tests run every case as a process of its own; they name a folder
    // (BRELMIO_PINYIN_CACHE) where the database built from given readings
    // is kept for the next process, under the readings' digest.
    const QString cacheDir = qEnvironmentVariable("BRELMIO_PINYIN_CACHE");
    const QString cached = cacheDir.isEmpty() ? QString()
                                              : cacheDir + QStringLiteral("/") +
                                                    QString::fromLatin1(QCryptographicHash::hash(readings, QCryptographicHash::Sha256).toHex()) +
                                                    QStringLiteral(".mdb");
    QByteArray file = cached.isEmpty() ? QByteArray() : ReadFileBytes(cached);
    if (!file.isEmpty()) {
        WriteFileBytes(path, file);
    } else {
        BuildDatabase(path, [&](Database& db) {
            CreatePinyinDatabaseSchema(db);
            FillPinyinTables(db, resourceDir);
        });
        file = ReadFileBytes(path);
        if (!cached.isEmpty() && QDir().mkpath(cacheDir)) {
            // A unique name renamed into place: parallel tests never see half a file.
            const QString tmp = cached + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
            QFile out(tmp);
            if (out.open(QIODevice::WriteOnly) && out.write(file) == file.size()) {
                out.close();
                if (!QFile::rename(tmp, cached)) QFile::remove(tmp);
            } else {
                out.close();
                QFile::remove(tmp);
            }
        }
    }
    last.readings = readings;
    last.file = file;
}

void SeedPinyinDatabase(const SeedContext& c, const SeedOptions& o, SeedReport& report) {
    const QString path = c.programFolder + kPinyinDbFile;
    if (!QFileInfo::exists(path)) {
        BuildPinyinDatabase(path, c.resourceDir);
        report.created << path;
        return;
    }
    auto db = Database::Open(path);
    const QStringList missing = MissingTables(*db, PinyinDatabaseTables());
    CreatePinyinDatabaseSchema(*db);
    // An empty database (an older seed made it so) gets the readings; with
    // force every reading is delivered afresh.
    const bool fill = o.force || PinyinTablesEmpty(*db);
    if (fill) FillPinyinTables(*db, c.resourceDir);
    db->Close();
    if (!missing.isEmpty() || fill) report.updated << path;
}

}  // namespace

QList<QStringList> ReadSeedTable(const QString& path, int columns) {
    QList<QStringList> rows;
    const QStringList lines = SeedLines(path);
    for (int i = 0; i < lines.size(); ++i) {
        if (Skip(lines[i])) continue;
        QStringList cells = lines[i].split(QLatin1Char('\t'));
        if (cells.size() > columns) Fail(QFileInfo(path).fileName(), i + 1, QStringLiteral("列数过多"));
        while (cells.size() < columns) cells << QString();
        rows.append(cells);
    }
    return rows;
}

QList<SeedPositionList> ReadSeedPositionLists(const QString& resourceDir) {
    const QString dir = resourceDir + QStringLiteral("/reference");
    QList<SeedPositionList> out;
    for (const QString& file : SeedFolderFiles(dir, QStringLiteral(".positions"))) {
        const QString source = QFileInfo(file).fileName();
        const QStringList lines = SeedLines(file);
        QStringList entries;
        bool open = false;
        auto close = [&] {
            if (!open) return;
            out.last().selValue = entries.join(QLatin1Char(','));
            entries.clear();
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (Skip(line)) continue;
            if (line.startsWith(QLatin1Char('['))) {
                close();
                const QStringList key = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).split(QLatin1Char(' '));
                if (key.size() != 2 || key[0].isEmpty() || key[1].isEmpty() || !line.endsWith(QLatin1Char(']')))
                    Fail(source, i + 1, QStringLiteral("应为 [字段键 位置]"));
                out.append(SeedPositionList{key[0], key[1], {}, QStringLiteral("$n$")});
                open = true;
                continue;
            }
            if (!open) Fail(source, i + 1, QStringLiteral("值表前没有 [字段键 位置]"));
            if (line.startsWith(QLatin1String("scope="))) {
                QString scope = line.mid(6);
                if (scope.startsWith(QLatin1Char('@'))) {
                    // A shared code list: one code a line in codes/<name>.txt.
                    // The name is a plain file name: it never leaves codes/.
                    const QString listName = scope.mid(1);
                    if (listName.contains(QLatin1Char('/')) || listName.contains(QLatin1String("..")))
                        Fail(source, i + 1, QStringLiteral("代码表名不能含有 / 或 ..: %1").arg(listName));
                    QStringList codes;
                    const QString listFile = dir + QStringLiteral("/codes/") + listName + QStringLiteral(".txt");
                    for (const QString& c : SeedLines(listFile))
                        if (!Skip(c)) codes << c;
                    scope = codes.join(QLatin1Char(','));
                }
                out.last().scope = scope;
                continue;
            }
            if (line.contains(QLatin1Char(',')) || line.indexOf(QLatin1Char(' ')) < 1)
                Fail(source, i + 1, QStringLiteral("值应为 代码 空格 说明，且不含逗号"));
            entries << line;
        }
        close();
    }
    return out;
}

QList<SeedVocabularyEntry> ReadSeedVocabularies(const QString& path) {
    QList<SeedVocabularyEntry> out;
    const QString source = QFileInfo(path).fileName();
    const QStringList lines = SeedLines(path);
    QString field;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (Skip(line)) continue;
        if (line.startsWith(QLatin1Char('['))) {
            field = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
            if (field.isEmpty() || !line.endsWith(QLatin1Char(']'))) Fail(source, i + 1, QStringLiteral("应为 [字段键]"));
            continue;
        }
        if (field.isEmpty()) Fail(source, i + 1, QStringLiteral("词前没有 [字段键]"));
        const qsizetype bar = line.indexOf(QStringLiteral(" | "));
        if (bar < 0) {
            out.append(SeedVocabularyEntry{field, line.trimmed(), QString()});
        } else {
            const QString sub = line.mid(bar + 3).trimmed();
            if (sub.isEmpty()) Fail(source, i + 1, QStringLiteral("分组没有词"));
            out.append(SeedVocabularyEntry{field, line.left(bar).trimmed(), sub});
        }
    }
    return out;
}

SeedReport SeedDatabases(const SeedOptions& options) {
    const SeedContext c = MakeSeedContext(options);
    SeedReport report;
    if (!QDir().mkpath(c.databaseFolder) || !QDir().mkpath(c.programFolder))
        throw RuntimeError(ErrNo::PathNotFound, QStringLiteral("无法建立文件夹 %1").arg(c.databaseFolder));
    SeedLocalDatabase(c, options, report);
    SeedReferenceDatabase(c, options, report);
    SeedPinyinDatabase(c, options, report);
    return report;
}
