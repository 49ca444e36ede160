// The version server's list "versionnum" and the check of every listed path
// against a program folder that holds a folder, a file and a link out of
// it.  A path the check lets through must stay inside the program folder.
#include "update/version_list.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Folder {
    QTemporaryDir root;
    QString program;
    Folder() {
        program = root.path() + QStringLiteral("/program");
        QDir().mkpath(program + QStringLiteral("/module/sub"));
        QDir().mkpath(root.path() + QStringLiteral("/outside"));
        QFile(program + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
        QFile::link(root.path() + QStringLiteral("/outside"), program + QStringLiteral("/out"));
        QFile::link(program + QStringLiteral("/gone"), program + QStringLiteral("/broken"));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const VersionEntry& entry : ParseVersionList(bytes)) {
        PrintablePath(entry.path);
        const QString rel = EntryRelativePath(entry.path);
        const bool formOk = CheckEntryPathForm(entry.path).isEmpty();
        if (!CheckEntryPath(folder.program, entry.path).isEmpty()) continue;
        // Let through: the form check agrees, and the path, cleaned, stays
        // below the program folder and outside the staging folder.
        const QString clean = QDir::cleanPath(folder.program + QLatin1Char('/') + rel);
        if (!formOk || !clean.startsWith(folder.program + QLatin1Char('/')) ||
            clean.startsWith(folder.program + QLatin1Char('/') + kUpdateStagingFolder + QLatin1Char('/')) ||
            rel.startsWith(QStringLiteral("out/")) || rel == QStringLiteral("out") ||
            rel.startsWith(QStringLiteral("broken")))
            std::abort();
    }
    return 0;
}
