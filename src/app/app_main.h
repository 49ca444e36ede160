#pragma once
// The start routine: one instance only, the settings opened (a damaged
// settings file set aside and the defaults written in its place), a pending
// update first, then the frame with its load step, then the event loop until
// the program ends.
// The caller has made the QApplication, loaded Qt's Chinese texts and
// installed the prompts.

// Returns the process exit code: 0 after a normal end, 1 when another
// instance is running or an error outside the event loop (shown in a
// message box) ended the program.
int RunMain();

// Loads Qt's own Chinese texts (qtbase_zh_CN from Qt's translations folder,
// Debian's qt6-translations-l10n) into the application, so the buttons and
// labels of Qt's file, colour, input and message dialogs read in Chinese like
// the rest of the program.  Call it once the QApplication exists; a second
// call does nothing.  Returns whether the texts are in use (false when the
// translation file is not installed: the dialogs then stay in English).
bool InstallQtTranslations();
