// The program's logo, "ravozo.ico" in the program folder: the editor window
// shows it on its toolbar.
#include "platform/runtime_error.h"
#include "seed/seed_defaults.h"
#include "seed/seed_internal.h"

#include <QFile>
#include <QFileInfo>

SeedReport SeedLogo(const SeedOptions& options) {
    const SeedContext c = MakeSeedContext(options);
    SeedReport report;
    const QString target = c.programFolder + QStringLiteral("ravozo.ico");
    const bool exists = QFileInfo::exists(target);
    if (exists && !options.force) return report;  // a logo of the user's stays
    QFile source(c.resourceDir + QStringLiteral("/logo/ravozo.ico"));
    if (!source.open(QIODevice::ReadOnly)) return report;  // a seed folder without a logo
    const QByteArray bytes = source.readAll();
    if (exists) {
        QFile old(target);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return report;
    }
    WriteFileAtomically(target, bytes);
    (exists ? report.updated : report.created) << target;
    return report;
}
