#include "localdb/local_database.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/shown_text.h"

#include <QString>

void OpenLocalDatabase() {
    ProcessState& s = AppState();
    s.db_local.reset();
    s.db_local = Database::Open(s.str_dbpath + kLocalDbFile);
}

QString LocalDatabaseReadOnlyNotice() {
    const ProcessState& s = AppState();
    if (!s.db_local || !s.db_local->IsOpen() || s.db_local->Writable()) return {};
    const QString path = s.db_local->Path();
    const QString cause = Database::WriteRefusalCause(path);
    return QStringLiteral("客户端临时库只能读取，不能写入：") + IsolatedText(path) +
           (cause.isEmpty() ? QString() : QStringLiteral("（") + cause + QStringLiteral("）")) +
           QStringLiteral("。\r\n存入临时库、导入、删除等写入它的命令都不能保存。要写入它，请先消除上述原因（让当前用户能写入这个文件和它所在的文件夹），然后重新启动程序。");
}
