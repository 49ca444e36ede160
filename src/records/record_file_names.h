#pragma once
// Names of record files as the save dialogs give them: the file name part
// of a path, and a name typed without its ending completed by the ending of
// the file type chosen in the dialog.  Both editor windows' save dialogs use
// them.
#include <QString>

// The file name part of a path (after the last "/" or "\").
QString RecordFileBaseName(const QString& path);

// A chosen name without an extension takes the extension of the dialog's
// chosen filter ("... (*.csl)" gives ".csl"); any other name stays.
QString WithFilterExtension(const QString& path, const QString& chosenFilter);
