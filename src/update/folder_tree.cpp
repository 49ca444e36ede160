/*
 * Deletes a tree depth first: the entries of a folder go before the folder itself, since rmdir
 * takes only an empty one. The first reason reported ends the whole walk.
 */
#include "update/folder_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QString RemoveOneEntry(const QString& path, bool isFolder) {
    const QByteArray name = QFile::encodeName(path);
    const int rc = isFolder ? ::rmdir(name.constData()) : ::unlink(name.constData());
    if (rc == 0) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString DeleteFolderTree(const QString& folder, const RemoveFolderEntry& remove) {
    // The conditional makes a temporary whose life the reference extends; the recursion hands it
    // down, so one remover serves the whole tree.
    const RemoveFolderEntry& removeOne = remove ? remove : RemoveFolderEntry(&RemoveOneEntry);
    const QFileInfo info(folder);
    // exists() follows a link, so a dangling one is seen only through isSymLink().
    if (!info.exists() && !info.isSymLink()) return {};
    if (info.isSymLink() || !info.isDir()) {
        const QString why = removeOne(folder, false);
        return why.isEmpty() ? QString() : folder + QStringLiteral(": ") + why;
    }
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        QString why;
        if (entry.isDir() && !entry.isSymLink()) {
            why = DeleteFolderTree(entry.filePath(), removeOne);
            // The reason already names the path it arose at; adding this folder's would garble it.
            if (!why.isEmpty()) return why;
            continue;
        }
        why = removeOne(entry.filePath(), false);
        if (!why.isEmpty()) return entry.filePath() + QStringLiteral(": ") + why;
    }
    const QString why = removeOne(folder, true);
    return why.isEmpty() ? QString() : folder + QStringLiteral(": ") + why;
}
