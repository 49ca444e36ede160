/*
 * Opens the local HTML help page through the desktop, or shows the path where it was expected. The
 * path is built in one function and tested in another, so the message can name a page that does
 * not exist.
 */
#include "config/ui/config_help.h"

#include "platform/process_state.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString ConfigHelpIndexPath() {
    QString folder = AppState().str_apppath;
    if (folder.isEmpty()) folder = ProgramFolder();
    // Avoids a doubled slash: "/opt/app" and "/opt/app/" both lead to "/opt/app/help/index.html".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + QStringLiteral("help/index.html");
}

QString ConfigHelpIndex() {
    const QString index = ConfigHelpIndexPath();
    return QFileInfo(index).isFile() ? index : QString();
}

void ShowConfigHelp(QWidget*) {
    const QString index = ConfigHelpIndex();
    if (index.isEmpty()) {
        // The page looked for, not the help file of another platform.
        const QString page = IsolatedText(QDir::toNativeSeparators(ConfigHelpIndexPath()));
        MsgBox(QStringLiteral("没有安装帮助文件（%1）。").arg(page), vbOKOnly, ProductTitle());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}
