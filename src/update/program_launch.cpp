/*
 * Starts a separate program from the program folder, or explains why it did not start. The outcome
 * travels as text: an empty reason means success, and any other reason ends up in the message.
 * StartProgramFolderProgramOrSay ties the parts together, running the check and the detached
 * start, then building the message from the reason they returned.
 */
#include "update/program_launch.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also serves as a marker: ProgramStartErrorText compares the reason with this text to decide
// whether to add its last line.
const QString kMissing = QStringLiteral("程序不存在");

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The folder held in the application state comes first; ProgramFolder() is used only when that is
// empty.
QString CurrentProgramFolder() {
    const QString folder = AppState().str_apppath;
    return WithSlash(folder.isEmpty() ? ProgramFolder() : folder);
}

// What the program is for, as the message names it.
QString ProgramRole(const QString& name) {
    if (name == kUpdaterProgram) return QStringLiteral("在线升级程序");
    if (name == kUndoVersionProgram) return QStringLiteral("返回上一版本的程序");
    return QStringLiteral("程序");
}

}  // namespace

// The tests run in order and the first that fails gives the reason. A name containing a slash is
// refused, so it cannot point to another folder. Since lstat does not follow links, a symbolic
// link fails the regular file test even when its target is a program.
QString CheckProgramFolderProgram(const QString& programFolder, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return QStringLiteral("程序名不对");
    const QByteArray path = QFile::encodeName(WithSlash(programFolder) + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return kMissing;
    if (!S_ISREG(st.st_mode)) return QStringLiteral("不是普通文件");
    // Either write bit is enough to refuse: mode 0775 fails through the group bit, while 0755
    // passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("其他用户可以改写");
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return QStringLiteral("属于其他用户");
    if (::access(path.constData(), X_OK) != 0) return QStringLiteral("不可执行");
    return {};
}

QString ProgramStartErrorText(const QString& programFolder, const QString& name, const QString& reason) {
    QString text = kProgramStartError + QLatin1Char('\n') + ProgramRole(name) + QLatin1Char(' ') + name +
                   QStringLiteral("：") + reason + QLatin1Char('\n') + WithSlash(programFolder) + name;
    if (reason == kMissing) text += QStringLiteral("\n它是 Brelmio 之外的单独程序，不随 Brelmio 安装。");
    return text;
}

bool StartProgramFolderProgram(const QString& name, QString* reason) {
    const QString folder = CurrentProgramFolder();
    QString why = CheckProgramFolderProgram(folder, name);
    // The start is attempted only when the check left no reason, so a refusal keeps its own text.
    if (why.isEmpty() && !QProcess::startDetached(folder + name, QStringList(), folder)) why = QStringLiteral("程序不能启动");
    if (reason) *reason = why;
    return why.isEmpty();
}

bool StartProgramFolderProgramOrSay(const QString& name) {
    QString reason;
    if (StartProgramFolderProgram(name, &reason)) return true;
    MsgBox(ProgramStartErrorText(CurrentProgramFolder(), name, reason), vbOKOnly, ProductTitle());
    return false;
}

bool StartOnlineUpdater() { return StartProgramFolderProgramOrSay(kUpdaterProgram); }
