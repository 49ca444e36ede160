#pragma once
// Names of record files as the save dialogs give them: the file name part
// of a path.  (The ending a typed name takes from the chosen file type is
// ChooseFileType's, records/file_type_choice.h.)
#include <QString>

// The file name part of a path (after the last "/" or "\").
QString RecordFileBaseName(const QString& path);
