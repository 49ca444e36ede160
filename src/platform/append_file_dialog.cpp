/*
 * Alternates the save dialog with a yes/no question until a path is settled or the dialog is
 * cancelled.
 */
#include "platform/append_file_dialog.h"

#include <QFileInfo>

std::optional<QString> ChooseFileToAppendTo(UserPrompts& prompts, const QString& title, const QString& filter,
                                            const QString& folder) {
    for (;;) {
        const auto path = prompts.SaveFileName(title, filter, folder);
        if (!path || path->isEmpty()) return std::nullopt;
        // An existing file skips the question; after Yes the path is returned with no file created
        // yet.
        if (QFileInfo::exists(*path) ||
            MsgBox(*path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"), vbYesNo + vbExclamation, title) ==
                vbYes)
            return path;
    }
}
