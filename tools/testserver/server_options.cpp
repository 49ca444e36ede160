// Configuration, options, the request log and ODR helpers of
// brelmio-testserver.
#include "server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstring>
#include <mutex>

// Holds the settings, the catalogue and the log file that the whole server shares, and turns named
// options into changes to them. ApplyOption is the way in: an option sets a field of g_config,
// loads a database, or expands into more settings, as the demo and a config file do, the latter by
// calling ApplyOption again for its lines. Options act in the order given, so a later one
// overrides a single-valued setting made earlier. The log and the result sets kept per client host
// have a mutex each, so sessions on different threads can use them.
Config g_config;
Catalogue g_catalogue;
FILE* g_log = nullptr;

namespace {
std::mutex g_logMutex;
}  // namespace

// The text, its newline and the flush happen under one lock, so lines from different threads do
// not run into each other and are handed to the system at once.
void Log(const QString& line) {
    if (!g_log) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    const QByteArray b = line.toUtf8();
    fwrite(b.constData(), 1, static_cast<size_t>(b.size()), g_log);
    fputc('\n', g_log);
    fflush(g_log);
}

// A null pointer gives a null QString, so optional protocol strings can be passed in without a
// check.
QString Str(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

bool Misbehaves(const char* mode) { return g_config.misbehave.count(QString::fromLatin1(mode)) > 0; }

namespace {
std::mutex g_keptMutex;
std::map<QString, std::map<QString, ResultSet>> g_kept;  // client host -> set name -> set
}  // namespace

// Stores a copy, which outlives the session that made it. A set kept earlier for the same host and
// name is replaced.
void KeepResultSet(const QString& clientHost, const QString& name, const ResultSet& set) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_kept[clientHost][name] = set;
}

// Looks up with find rather than the index operator, so a miss adds no empty entry to g_kept. On
// false, the caller's set is left as it was.
bool KeptResultSet(const QString& clientHost, const QString& name, ResultSet* set) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    const auto host = g_kept.find(clientHost);
    if (host == g_kept.end()) return false;
    const auto it = host->second.find(name);
    if (it == host->second.end()) return false;
    *set = it->second;
    return true;
}

// The text lives in the memory of the ODR stream and goes away when that stream is reset or
// destroyed, so callers must not free or keep it. The extra byte holds the terminator that C
// strings need and QByteArray's size leaves out.
char* OdrText(ODR o, const QByteArray& b) {
    char* p = static_cast<char*>(odr_malloc(o, static_cast<size_t>(b.size()) + 1));
    memcpy(p, b.constData(), static_cast<size_t>(b.size()));
    p[b.size()] = '\0';
    return p;
}

namespace {

// Stops at the first option that fails. Those before it have taken effect by then and are not
// undone.
bool ReadConfigFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("--"))) line = line.mid(2);
        QString name = line, value;
        // The first equals sign or space ends the name, so the value may contain more of them: "db
        // x=/a.mrc" gives the name "db" and the value "x=/a.mrc". Without a separator the whole
        // line is the name and the value stays empty.
        const qsizetype sep = line.indexOf(QRegularExpression(QStringLiteral("[= ]")));
        if (sep > 0) {
            name = line.left(sep);
            value = line.mid(sep + 1).trimmed();
        }
        if (!ApplyOption(name, value, error)) return false;
    }
    return true;
}

// The directory is fixed when the program is built; the macro has to expand to a string literal
// for QStringLiteral to accept it.
QString DataDir() { return QStringLiteral(BRELMIO_TESTSERVER_DATA); }

// The authority upload side of the demo: the built-in upload account and
// the USMARC authority database "cnmarc-authority" (UTF-8) that holds the
// USMARC authority records and takes their uploads.
bool ApplyDemoAuthorityUpload(QString* error) {
    g_config.users[QStringLiteral("gfadmin")] = {QStringLiteral("000"), QStringLiteral("cataloger 3")};
    return g_catalogue.addDatabase(
        QStringLiteral("cnmarc-authority=%1/usauth.mrc,syntax=usmarc,charset=utf-8,authority").arg(DataDir()), error);
}

// The demo answers as the union catalogue does: its records carry their
// union number ("VSK " and 12 digits, the sixth character the database
// digit) in 001 and 099 $a, new records are numbered so, a record sent back
// with 099 $b "m" is merged, and one resubmitted with 997 after a duplicate
// answer goes to manual handling.
bool ApplyDemo(QString* error) {
    const QString d = DataDir();
    const QStringList dbs = {
        QStringLiteral("demo_cn=%1/cnbib.mrc,syntax=unimarc,charset=gbk,class=5,digit=1").arg(d),
        QStringLiteral("demo_us=%1/usbib.mrc,syntax=usmarc,charset=utf-8,digit=2").arg(d),
        QStringLiteral("demo_marc8=%1/marc8.mrc,syntax=usmarc,charset=marc-8,digit=2").arg(d),
        QStringLiteral("demo_gf=%1/cnauth.mrc,syntax=unimarc,charset=gbk,authority").arg(d),
    };
    // A database that cannot be added ends the demo setup here, before the route, the accounts and
    // the numbering rules are set.
    for (const QString& spec : dbs)
        if (!g_catalogue.addDatabase(spec, error)) return false;
    // The CNMARC authority records the authority window uploads go into
    // demo_gf, where the authority lookup finds them.
    g_catalogue.routeUpdates(QStringLiteral("cnmarc-authority"), QStringLiteral("unimarc"), QStringLiteral("demo_gf"));
    g_config.anonymous = true;
    g_config.anonymousRights = QStringLiteral("guest 3");
    g_config.users[QStringLiteral("demo")] = {QStringLiteral("demo"), QStringLiteral("cataloger 3")};
    g_config.notices << QStringLiteral("欢迎使用 Brelmio 演示联合目录服务器|about:blank");
    g_config.numberPrefix = QStringLiteral("VSK ");
    g_config.databaseDigits = true;
    g_config.mergeRecords = true;
    g_config.manualHandling = true;
    return ApplyDemoAuthorityUpload(error);
}

}  // namespace

bool ApplyOption(const QString& name, const QString& value, QString* error) {
    if (name == QLatin1String("port")) g_config.port = value.toInt();
    else if (name == QLatin1String("listen")) g_config.listen = value;
    else if (name == QLatin1String("demo")) return ApplyDemo(error);
    else if (name == QLatin1String("config")) return ReadConfigFile(value, error);
    else if (name == QLatin1String("db")) return g_catalogue.addDatabase(value, error);
    else if (name == QLatin1String("empty-db")) {
        // The first part is the name and the rest are options in any order:
        // "new,charset=gbk,authority" makes a GBK authority database "new" with the default syntax
        // usmarc. Unknown parts are ignored.
        const QStringList parts = value.split(QLatin1Char(','));
        QString syntax = QStringLiteral("usmarc"), charset = QStringLiteral("utf-8");
        bool authority = false;
        for (const QString& p : parts.mid(1)) {
            if (p.startsWith(QLatin1String("syntax="))) syntax = p.mid(7);
            else if (p.startsWith(QLatin1String("charset="))) charset = p.mid(8);
            else if (p == QLatin1String("authority")) authority = true;
        }
        g_catalogue.addEmptyDatabase(parts[0], syntax, charset, authority);
    } else if (name == QLatin1String("user")) {
        const QStringList parts = value.split(QLatin1Char(':'));
        if (parts.size() < 2) {
            *error = QStringLiteral("--user NAME:PASSWORD[:RIGHTS]");
            return false;
        }
        // Rights may contain colons, since the parts after the second are joined again:
        // "ann:pw:a:b" gives the rights "a:b". The password may not. Without a third part the
        // rights are empty.
        g_config.users[parts[0]] = {parts[1], parts.mid(2).join(QLatin1Char(':'))};
    } else if (name == QLatin1String("anonymous")) {
        g_config.anonymous = true;
        g_config.anonymousRights = value;
    } else if (name == QLatin1String("notice")) g_config.notices << value;
    else if (name == QLatin1String("update")) g_config.updateMode = value;
    else if (name == QLatin1String("number-prefix")) {
        // A prefix of one's own switches the database digit off. Given before the demo option,
        // both settings are overwritten by the demo's.
        g_config.numberPrefix = value;
        g_config.databaseDigits = false;
    }
    else if (name == QLatin1String("merge")) g_config.mergeRecords = true;
    else if (name == QLatin1String("manual-handling")) g_config.manualHandling = true;
    else if (name == QLatin1String("flood-interval")) g_config.floodIntervalMs = value.toInt();
    else if (name == QLatin1String("misbehave")) {
        // Repeated options add to the set, and one option can name several modes separated by
        // commas.
        for (const QString& m : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) g_config.misbehave.insert(m.trimmed());
    } else if (name == QLatin1String("no-charneg")) g_config.charneg = false;
    else if (name == QLatin1String("no-named-sets")) g_config.namedSets = false;
    else if (name == QLatin1String("version2")) g_config.version2 = true;
    else if (name == QLatin1String("log")) g_config.logFile = value;
    else {
        *error = QStringLiteral("unknown option --%1").arg(name);
        return false;
    }
    return true;
}

// A name that is not listed counts as taking a value, unknown ones included, so a new flag must be
// added here as well as in ApplyOption. ReadConfigFile does not ask this function, which is how a
// config line can give "anonymous" its rights text.
bool TakesValue(const QString& name) {
    static const QStringList flags = {QStringLiteral("demo"), QStringLiteral("no-charneg"), QStringLiteral("no-named-sets"),
                                      QStringLiteral("version2"), QStringLiteral("anonymous"),
                                      QStringLiteral("merge"), QStringLiteral("manual-handling")};
    return !flags.contains(name);
}
