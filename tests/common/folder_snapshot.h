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
