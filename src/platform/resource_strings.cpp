/*
 * Serves texts by number from one table, built on the first call to any of the three public
 * functions and constant afterwards. The loader walks the embedded .tsv files and records input it
 * cannot use as a problem entry instead of stopping, so the remaining lines stay available to
 * lookups.
 */
#include "platform/resource_strings.h"

#include <QDir>
#include <QFile>

// The table is a resource of this static library; make sure it is linked in
// and registered before the first lookup.
static void InitStringResources() { Q_INIT_RESOURCE(brelmio_strings); }

namespace {

struct Table {
    QHash<int, QString> texts;
    QStringList problems;
};

// Works in one pass from the left, a backslash taking the next character with it: two backslashes
// and an n give a backslash and an n, not a line break. An unknown escape loses its backslash; a
// lone one at the end stays.
QString Unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            QChar n = s[++i];
            if (n == QLatin1Char('n')) out.append(QLatin1Char('\n'));
            else if (n == QLatin1Char('r')) out.append(QLatin1Char('\r'));
            else if (n == QLatin1Char('t')) out.append(QLatin1Char('\t'));
            else out.append(n);
        } else {
            out.append(c);
        }
    }
    return out;
}

const Table& TheTable() {
    static const Table table = [] {
        InitStringResources();
        Table t;
        QDir dir(QStringLiteral(":/strings"));
        // Name order settles duplicate ids across files: the insert below replaces, so the last
        // text wins.
        const QStringList files = dir.entryList(QStringList{QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                t.problems << QStringLiteral("%1: cannot open").arg(name);
                continue;
            }
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int n = 0; n < lines.size(); ++n) {
                QString line = lines[n];
                if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
                int tab = int(line.indexOf(QLatin1Char('\t')));
                bool ok = false;
                // No tab (-1) or nothing before it (0) leaves ok false, so the line is reported as
                // malformed.
                int id = tab > 0 ? line.left(tab).trimmed().toInt(&ok) : 0;
                if (!ok) {
                    t.problems << QStringLiteral("%1:%2: malformed line").arg(name).arg(n + 1);
                    continue;
                }
                if (t.texts.contains(id)) t.problems << QStringLiteral("%1:%2: duplicate id %3").arg(name).arg(n + 1).arg(id);
                t.texts.insert(id, Unescape(line.mid(tab + 1)));
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// An absent id and one stored with an empty text read alike; HasResString tells them apart.
QString ResString(int id) { return TheTable().texts.value(id); }
bool HasResString(int id) { return TheTable().texts.contains(id); }
QStringList ResourceTableProblems() { return TheTable().problems; }
