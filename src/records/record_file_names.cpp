/*
 * Cuts a path after its last separator, whichever style.
 */
#include "records/record_file_names.h"

#include <algorithm>

QString RecordFileBaseName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator cut is -1, so mid(0) keeps everything.
    return path.mid(cut + 1);
}
