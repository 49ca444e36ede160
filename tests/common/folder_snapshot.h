#pragma once
// What a folder holds, for tests that check a folder is left as it was:
// every entry below it (hidden ones included) with its kind, permissions and
// bytes; symbolic links by their target.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <sys/stat.h>

#include <string>

inline QMap<QString, QString> FolderSnapshot(const QString& folder) {
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = QDir(folder).relativeFilePath(path);
        if (info.isSymLink()) {
            out[rel] = QStringLiteral("link ") + info.symLinkTarget();
        } else if (info.isDir()) {
            out[rel] = QStringLiteral("dir");
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out[rel] = QStringLiteral("file %1 ").arg(int(info.permissions()), 0, 16) + QString::fromLatin1(f.readAll().toHex());
        }
    }
    return out;
}

// The names in the folder of the file `path` that begin with the file's own
// name -- the file and what lies beside it, as "ravodad.mdb ravodad.mdb-wal"
// -- by name, one blank between two.
inline std::string NamesBeside(const QString& path) {
    const QFileInfo file(path);
    return QDir(file.path())
        .entryList({file.fileName() + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(QLatin1Char(' '))
        .toStdString();
}

// The permission bits of the file at `path` (as 0400), -1 when there is none.
inline int ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
