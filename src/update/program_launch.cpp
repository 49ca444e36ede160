#include "update/program_launch.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

QString CheckProgramFolderProgram(const QString& programFolder, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return QStringLiteral("程序名不对");
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QByteArray path = QFile::encodeName(folder + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return QStringLiteral("程序不存在");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("不是普通文件");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("其他用户可以改写");
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return QStringLiteral("属于其他用户");
    if (::access(path.constData(), X_OK) != 0) return QStringLiteral("不可执行");
    return {};
}

bool StartProgramFolderProgram(const QString& name) {
    QString folder = AppState().str_apppath;
    if (folder.isEmpty()) folder = ProgramFolder();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (!CheckProgramFolderProgram(folder, name).isEmpty()) return false;
    return QProcess::startDetached(folder + name, QStringList(), folder);
}

bool StartOnlineUpdater() {
    if (StartProgramFolderProgram(kUpdaterProgram)) return true;
    MsgBox(kProgramStartError, vbOKOnly, ProductTitle());
    return false;
}
