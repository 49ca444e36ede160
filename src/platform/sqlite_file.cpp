#include "platform/sqlite_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// 0 when the file at `path` can be opened for writing (it is opened and
// closed at once, unchanged: the kernel's answer holds whatever the reason,
// for root too), else the error of the attempt.
int WriteOpenError(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// The engine's write-ahead log and the log's shared index, which it keeps
// beside a database file while the file is in use.
QStringList FilesBeside(const QString& path) { return {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}; }

// Whether a log beside the file holds changes that are not in the file yet
// (the program that wrote them ended before it wrote them back).
bool LogHoldsChanges(const QString& path) {
    for (const char* suffix : {"-wal", "-journal"}) {
        const QFileInfo log(path + QLatin1String(suffix));
        if (log.exists() && log.size() > 0) return true;
    }
    return false;
}

// A log or index beside a writable file that an earlier reading made with
// the mode of a file that could only be read keeps every later writer out,
// though the file can be written again.  Such a file of the user's own gets
// its owner's right to read and write back; the content stays, and the
// engine takes it up as it takes up a log left by a program that ended.  One
// of another user stays as it is (the refusal to write names it).
void MendFilesBeside(const QString& path) {
    if (WriteOpenError(path) != 0) return;
    for (const QString& beside : FilesBeside(path)) {
        const QByteArray name = QFile::encodeName(beside);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const mode_t owner = S_IRUSR | S_IWUSR;
        if ((st.st_mode & owner) != owner) ::chmod(name.constData(), (st.st_mode & 07777) | owner);
    }
}

}  // namespace

SqliteOpening ChooseSqliteOpening(const QString& path, bool readOnly) {
    SqliteOpening opening;
    opening.name = path;
    if (!QFileInfo::exists(path)) {
        opening.mode = readOnly ? SqliteOpenMode::Reading : SqliteOpenMode::Writing;
        return opening;
    }
    if (!readOnly) MendFilesBeside(path);
    opening.refusal = SqliteWriteRefusalCause(path);
    const bool canWrite = opening.refusal.isEmpty();
    if (canWrite && !readOnly) return opening;
    if (canWrite || LogHoldsChanges(path)) {
        opening.mode = SqliteOpenMode::Reading;
        return opening;
    }
    opening.mode = SqliteOpenMode::Unchanging;
    opening.name = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                   QStringLiteral("?immutable=1");
    return opening;
}

QString SqliteWriteRefusalCause(const QString& path) {
    switch (const int error = WriteOpenError(path)) {
    case 0: break;
    case EACCES: return QStringLiteral("文件的权限不允许写入");
    case EPERM: return QStringLiteral("文件设置了不可更改的属性");
    case EROFS: return QStringLiteral("文件所在的文件系统只能读取");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
    // The engine keeps its log and the log's index beside the file: it makes
    // them in the folder, and a writer must be able to write them.
    if (::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("文件所在的文件夹不能写入");
    for (const QString& beside : FilesBeside(path)) {
        const int error = WriteOpenError(beside);
        if (error == EACCES || error == EPERM || error == EROFS)
            return QStringLiteral("文件旁的 %1 不能写入").arg(QFileInfo(beside).fileName());
    }
    return {};
}
