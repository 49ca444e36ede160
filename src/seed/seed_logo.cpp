// The pictures of the program folder: the program's logo "ravozo.ico" (the
// editor window shows it on its toolbar), the busy-link icon "dnet.ico"
// (it alternates with the logo while an upload link is busy) and the
// notification list's icons "new.gif" (not yet opened) and "dot.gif" (opened).
#include "platform/runtime_error.h"
#include "seed/seed_defaults.h"
#include "seed/seed_internal.h"

#include <QFile>
#include <QFileInfo>

namespace {

void InstallPicture(const SeedContext& c, const SeedOptions& options, const QString& source, const QString& name,
                    SeedReport& report) {
    const QString target = c.programFolder + name;
    const bool exists = QFileInfo::exists(target);
    if (exists && !options.force) return;  // a picture of the user's stays
    QFile in(c.resourceDir + QLatin1Char('/') + source);
    if (!in.open(QIODevice::ReadOnly)) return;  // a seed folder without it
    const QByteArray bytes = in.readAll();
    if (exists) {
        QFile old(target);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return;
    }
    WriteFileAtomically(target, bytes);
    (exists ? report.updated : report.created) << target;
}

}  // namespace

SeedReport SeedLogo(const SeedOptions& options) {
    const SeedContext c = MakeSeedContext(options);
    SeedReport report;
    InstallPicture(c, options, QStringLiteral("logo/ravozo.ico"), QStringLiteral("ravozo.ico"), report);
    InstallPicture(c, options, QStringLiteral("pictures/dnet.ico"), QStringLiteral("dnet.ico"), report);
    InstallPicture(c, options, QStringLiteral("pictures/new.gif"), QStringLiteral("new.gif"), report);
    InstallPicture(c, options, QStringLiteral("pictures/dot.gif"), QStringLiteral("dot.gif"), report);
    return report;
}
