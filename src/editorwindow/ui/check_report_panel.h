#pragma once
// The check report panel of a bibliographic editor window: `picJian`, a
// small panel over the top right corner of the record grid `fg3`, holding
// the list `Listjian` of the report's lines and the button `Command1`
// ("隱 藏") that hides it.  The data check and the submission show their
// report here.
#include <QString>

class Formbm;
class QPushButton;
class QTreeWidget;

// The panel's list and button, built inside the window's picJian the first
// time they are asked for.
QTreeWidget* CheckReportList(Formbm& w);
QPushButton* CheckReportHideButton(Formbm& w);

// Fills the list from a report text (lines ending LF then CR; column 0 the
// grid row, hidden; column 1 "ERROR:" or "Warning:"; column 2 the text in
// pieces of 25 characters), shows the panel and gives the list the focus.
// A failure is reported through ShowErrorMessage and leaves the panel as
// it was.
void ShowCheckReport(Formbm& w, const QString& report);

// Command1's click: hides the panel.
void Command1_Click(Formbm& w);
