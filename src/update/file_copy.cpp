/*
 * Copies one file in blocks of 64 KiB through a QSaveFile, so that the destination's name gets the
 * new content only at the commit. Each failure before that throws with the old file still in
 * place.
 */
#include "update/file_copy.h"

#include "platform/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void CopyFileBytes(const QString& source, const QString& destination) {
    QFileInfo src(source);
    if (!src.isFile()) throw RuntimeError(ErrNo::FileNotFound, QStringLiteral("文件没找到：%1").arg(source));
    QFileInfo dst(destination);
    if (!dst.absoluteDir().exists())
        throw RuntimeError(ErrNo::PathNotFound, QStringLiteral("路径没找到：%1").arg(dst.absolutePath()));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法读取 %1：%2").arg(source, in.errorString()));

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法写入 %1：%2").arg(destination, out.errorString()));
    char buffer[64 * 1024];
    // An empty source ends at the first read and still goes on to the commit, giving an empty
    // destination.
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法读取 %1：%2").arg(source, in.errorString()));
        }
        if (n == 0) break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法写入 %1：%2").arg(destination, out.errorString()));
        }
    }
    if (!out.commit())
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法写入 %1：%2").arg(destination, out.errorString()));
    // Set by name, so it has to follow the commit: earlier it would have changed the file about to
    // be replaced.
    QFile::setPermissions(destination, in.permissions());
}
