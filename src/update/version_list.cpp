/*
 * Turns the bytes of the version list into entries and decides whether a listed path may be
 * written under the program folder. ParseVersionList judges no path, so its callers pass each one
 * to CheckEntryPath. That runs the checks on the text first and looks at the disk only when they
 * pass. Both give the reason for a refusal as text, and an empty text means accepted.
 */
#include "update/version_list.h"

#include "records/charsets.h"

#include <QDir>
#include <QFileInfo>

QList<VersionEntry> ParseVersionList(const QByteArray& bytes) {
    const Charset charset = ResolveCharset(QStringLiteral("default"), CharsetUse::Read);
    const QString text = DecodeBytes(charset, bytes.constData(), bytes.size());
    QList<VersionEntry> entries;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
        const QString line = text.mid(start, end - start);
        // CR LF counts as one line end: in "a\r\nb" end moves from 1 to 2 and the next line starts
        // at 3.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ++end;
        start = end + 1;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line that begins with TAB is kept with an empty path, which CheckEntryPathForm
        // refuses.
        if (tab < 0) continue;
        VersionEntry entry;
        entry.path = line.left(tab).trimmed();
        entry.registerFlag = line.endsWith(QLatin1String(" 1"));
        entries.append(entry);
    }
    return entries;
}

QString EntryRelativePath(const QString& path) {
    QString rel = path;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return rel;
}

QString PrintablePath(const QString& path) {
    QString out = path;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return out;
}

namespace {

bool Inside(const QString& canonicalFolder, const QString& canonicalPath) {
    // The added '/' keeps a sibling out: "/app2/x" starts with "/app" but not with "/app/".
    return canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

}  // namespace

QString CheckEntryPathForm(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("路径为空");
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return QStringLiteral("路径含有控制字符");
    if (path.contains(QLatin1Char(':'))) return QStringLiteral("路径含有“:”");
    if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) return QStringLiteral("不是相对路径");
    const QStringList parts = EntryRelativePath(path).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // split() keeps empty parts, so "a//b" and a trailing separator as in "a/" are refused
        // here.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("路径含有空、“.”或“..”的部分");
    }
    if (parts.first().compare(kUpdateStagingFolder, Qt::CaseInsensitive) == 0)
        return QStringLiteral("路径是更新的暂存文件夹");
    return {};
}

QString CheckEntryPath(const QString& programFolder, const QString& path) {
    if (QString why = CheckEntryPathForm(path); !why.isEmpty()) return why;
    const QStringList parts = EntryRelativePath(path).split(QLatin1Char('/'));

    // Resolve what exists of the path: the file itself (a link to elsewhere
    // included), else its nearest existing folder.
    const QString root = QFileInfo(programFolder).canonicalFilePath();
    if (root.isEmpty()) return QStringLiteral("程序文件夹不存在");
    QString probe = QDir(programFolder).filePath(parts.join(QLatin1Char('/')));
    // Walks up from the file to the program folder: "sub/comp.ocx" has two parts, so it probes the
    // file, "sub" and the folder itself.
    for (qsizetype level = parts.size(); level >= 0; --level) {
        const QFileInfo info(probe);
        // exists() follows links and is false for a dangling one; without isSymLink() the walk
        // would pass over it to the parent.
        if (info.isSymLink() || info.exists()) {
            const QString resolved = info.canonicalFilePath();
            // A link whose target is missing leads nowhere known: refused.
            if (resolved.isEmpty() || !Inside(root, resolved)) return QStringLiteral("路径通向程序文件夹之外");
            break;
        }
        probe = info.path();
    }
    return {};
}
