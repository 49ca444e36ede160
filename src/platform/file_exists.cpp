/*
 * Decides whether a path is an ordinary, visible file and tells the user when the lookup fails for
 * an unexpected reason. The lookup is passed in as a function, StatFileLookup by default, and its
 * errno result is turned into a plain false, a message or another attempt.
 */
#include "platform/file_exists.h"

#include "platform/runtime_error.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

int StatFileLookup(const QString& path, FileKind& kind) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // stat follows symbolic links, so a link counts as whatever it points to and a dangling one
    // reports ENOENT.
    if (::stat(native.constData(), &st) != 0) {
        kind = FileKind::Missing;
        return errno;
    }
    if (S_ISREG(st.st_mode)) kind = FileKind::Regular;
    else if (S_ISDIR(st.st_mode)) kind = FileKind::Directory;
    else kind = FileKind::Other;
    return 0;
}

namespace {

// The run-time error number that stands for an errno value of a lookup.
int LookupErrorNumber(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return ErrNo::PathFileAccess;
    case ENAMETOOLONG:
    case ELOOP: return ErrNo::PathNotFound;
    default: return ErrNo::PathFileAccess;
    }
}

}  // namespace

bool FileExists(const QString& path, const FileLookup& lookup) {
    if (path.isEmpty()) return false;
    // Only OK in the no-medium question comes round again, through the continue in the switch; all
    // other paths return.
    for (;;) {
        FileKind kind = FileKind::Missing;
        const int err = lookup(path, kind);
        if (err == 0) {
            if (kind != FileKind::Regular) return false;
            // Only the last part of the path is tested: "/a/.b/c" counts, "/a/b/.c" does not.
            return !QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
        }
        switch (err) {
        case ENOENT:
        // A parent in the path is not a folder, so nothing can exist under that name and no
        // message is needed.
        case ENOTDIR:
            return false;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            // The drive holds no medium: the user may insert one and look again.
            if (MsgBox(QStringLiteral("驱动器未准备好：\n%1\n\n请插入磁盘后按“确定”重试，或按“取消”放弃。").arg(path),
                       vbOKCancel + vbExclamation) == vbOK)
                continue;
            return false;
#endif
        case ENXIO:
        case ENODEV:
            MsgBox(QStringLiteral("设备不可用：\n%1").arg(path), vbOKOnly + vbExclamation);
            return false;
        default:
            // The path is filled in last, so a "%1" in a file name is shown as it stands.
            MsgBox(QStringLiteral("错误 %1：%2\n%3")
                       .arg(LookupErrorNumber(err))
                       .arg(QString::fromLocal8Bit(std::strerror(err)))
                       .arg(path),
                   vbOKOnly + vbCritical);
            return false;
        }
    }
}

bool FileExists(const QString& path) { return FileExists(path, StatFileLookup); }
