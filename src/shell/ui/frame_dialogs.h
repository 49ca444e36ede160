#pragma once
// Modal dialogs that the frame's menus open but that belong to other parts of
// the program (the host settings window, the MARC settings editor).  The
// part that builds a dialog registers how to show it; until then the menu
// item is disabled.
#include <QString>
#include <functional>

class QWidget;

enum class FrameDialog {
    HostSettings,  // 主机与数据库: frmDbhost
    MarcSettings,  // marc设置: Formset
};

using FrameDialogOpener = std::function<void(QWidget* parent)>;

void SetFrameDialog(FrameDialog which, FrameDialogOpener opener);
bool HasFrameDialog(FrameDialog which);
// Shows the dialog modally; does nothing when none is registered.
void ShowFrameDialog(FrameDialog which, QWidget* parent);
