#include "config/ui/config_help.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString ConfigHelpIndex() {
    QString folder = AppState().str_apppath;
    if (folder.isEmpty()) folder = ProgramFolder();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString index = folder + QStringLiteral("help/index.html");
    return QFileInfo(index).isFile() ? index : QString();
}

void ShowConfigHelp(QWidget*, const QString& helpFile) {
    const QString index = ConfigHelpIndex();
    if (index.isEmpty()) {
        MsgBox(QStringLiteral("没有安装帮助文件（%1）。").arg(helpFile), vbOKOnly, ProductTitle());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}
