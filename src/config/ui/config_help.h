#pragma once
// Help of the program's windows and dialogs.  The help files of the program
// (a compiled help file and a WinHelp file) cannot exist on this platform;
// every help command opens the HTML help folder "help/" of the program
// folder when it holds an index page, without waiting, and otherwise says
// that no help is installed, naming the page it looked for.
#include <QString>

class QWidget;

// Opens the help's index page, or says "没有安装帮助文件（" + the page's
// path + "）。" when there is none.
void ShowConfigHelp(QWidget* parent);

// The index page the help opens: "help/index.html" in the program folder,
// whether it is there or not.
QString ConfigHelpIndexPath();

// The index page looked for; empty when there is none.
QString ConfigHelpIndex();
