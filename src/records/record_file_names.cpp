#include "records/record_file_names.h"

#include <algorithm>

QString RecordFileBaseName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString WithFilterExtension(const QString& path, const QString& chosenFilter) {
    const QString name = RecordFileBaseName(path);
    if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
    // "... (*.csl)" or "... (*.csl.txt)": the pattern's extension.
    const qsizetype star = chosenFilter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype close = chosenFilter.indexOf(QLatin1Char(')'), star);
    if (star < 0 || close < 0) return path;
    return path + chosenFilter.mid(star + 2, close - star - 2);
}
