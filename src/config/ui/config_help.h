#pragma once
// Help of the configuration dialogs.  The help files of the program (a
// compiled help file and a WinHelp file) cannot exist on this platform; the
// dialogs open the HTML help folder "help/" of the program folder when it
// holds an index page, without waiting, and otherwise say that no help is
// installed.
#include <QString>

class QWidget;

// `helpFile` names the help the command asks for ("BM.chm", "z3950help.hlp").
void ShowConfigHelp(QWidget* parent, const QString& helpFile);

// The index page looked for; empty when there is none.
QString ConfigHelpIndex();
