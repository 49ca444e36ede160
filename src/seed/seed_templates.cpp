// Default templates in the folder "module" of the program folder.
//
// Authority templates are text files of template records ("tag,indicators,
// content", each ended by character 28), in GBK or, for names ending in "u",
// UTF-16LE after a byte-order mark.  Their seed is one record a line in
// templates/authority/<file name>.txt.
#include "seed/seed_internal.h"
#include "shell/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <iconv.h>

#include <cerrno>

namespace {

QByteArray Utf16LeWithMark(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray AuthorityTemplateBytes(const QString& seedFile, const QString& target) {
    const QString source = QFileInfo(seedFile).fileName();
    QString text;
    const QStringList lines = ReadSeedText(seedFile).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // The reader stops at a record whose tag or indicator part is longer
        // than three characters, so such a line is a fault of the seed.
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() < 3 || parts[0].size() > 3 || parts[1].size() > 3)
            throw RuntimeError(ErrNo::PathFileAccess,
                               QStringLiteral("缺省配置文件有误 %1 第%2行: 应为 字段,指示符,内容").arg(source).arg(i + 1));
        text += line + QChar(28);
    }
    if (target.endsWith(QLatin1Char('u'), Qt::CaseInsensitive)) return Utf16LeWithMark(text);
    return EncodeGbk(text);
}

// Writes `bytes` to `path` unless the file is there (or, with force, holds
// the same bytes already).
void InstallFile(const QString& path, const QByteArray& bytes, bool force, SeedReport& report) {
    const bool exists = QFileInfo::exists(path);
    if (exists && !force) return;
    if (exists) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes) return;
    }
    WriteFileAtomically(path, bytes);
    (exists ? report.updated : report.created) << path;
}

}  // namespace

QByteArray EncodeGbk(const QString& text) {
    iconv_t cd = iconv_open("GBK", "UTF-16LE");
    if (cd == iconv_t(-1)) throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("系统不支持 GBK 编码"));
    QByteArray in(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray out(in.size() * 2 + 16, Qt::Uninitialized);
    char* inp = in.data();
    size_t inLeft = size_t(in.size());
    char* outp = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    const int err = errno;
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0)
        throw RuntimeError(ErrNo::PathFileAccess,
                           QStringLiteral("文字无法用 GBK 编码 (%1)").arg(QString::fromLocal8Bit(strerror(err))));
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法写入文件 %1: %2").arg(path, f.errorString()));
}

SeedReport SeedTemplates(const SeedOptions& options) {
    const SeedContext c = MakeSeedContext(options);
    SeedReport report;
    const QString module = c.programFolder + QStringLiteral("module/");
    // Build every file first, so that a broken seed installs nothing.
    QList<QPair<QString, QByteArray>> files;
    for (const QString& seed : SeedFolderFiles(c.resourceDir + QStringLiteral("/templates/authority"),
                                               QStringLiteral(".txt"))) {
        QString target = QFileInfo(seed).fileName();
        target.chop(4);
        files.append({module + target, AuthorityTemplateBytes(seed, target)});
    }
    for (const auto& f : files) InstallFile(f.first, f.second, options.force, report);
    return report;
}
