#pragma once
// Copying program files (updates, the updater program).
#include <QString>

// Copies `source` over `destination`.  The bytes go into a temporary file in
// the destination's folder, which is then renamed into place, so a failed
// copy leaves the old destination untouched (or absent, if there was none).
// The copy keeps the source's permissions.  Throws RuntimeError: 53 the
// source does not exist, 76 the destination folder does not exist, 75 the
// source cannot be read or the copy cannot be written or renamed.
void CopyFileBytes(const QString& source, const QString& destination);
