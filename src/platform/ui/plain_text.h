#pragma once
// How windows show text that may come from outside the program (servers,
// files, records, settings): as plain text, never as rich text with links,
// headings or images, and bounded (platform/shown_text.h).
//
// Plain is the default: in every widget process of the program a label
// (QLabel, and so the labels of message boxes, input boxes and tool tips)
// is switched from Qt's automatic format to plain text when it is first
// shown.  Only a label the program itself sets to Qt::RichText keeps rich
// text (the About box's credits).  The helpers below also bound what they
// put up; every text from outside goes through one of them.
#include <QString>

class QLabel;
class QLineEdit;
class QStatusBar;
class QWidget;

// A label with plain text, at most kShownTextChars characters and
// kShownTextLines lines.
void ShowPlainText(QLabel* label, const QString& text);
// A one-line label (a status panel, a caption beside a box): one line of at
// most kShownLineChars characters.
void ShowPlainLine(QLabel* label, const QString& text);
// A read-only box that serves as a status line.
void ShowPlainLine(QLineEdit* box, const QString& text);
// A status bar's message.
void ShowStatusLine(QStatusBar* bar, const QString& text);
// A window's caption: one bounded line; a "[*]" in it shows as written
// (Qt would take it for the place of the modified mark).
void ShowCaption(QWidget* window, const QString& text);
// A tool tip that shows `text` as written (tool tips are labels, plain by
// default): `text` bounded.
QString PlainToolTip(const QString& text);

// Makes plain text the default of every label of the running QApplication
// (done by itself when the application object is made; a second call does
// nothing).
void InstallPlainTextDefault();
