// Default templates in the folder "module" of the program folder.
//
// Bibliographic templates (the template chooser's "cnbk0.cmu", "usse1.umu"
// ...) are record files: the byte-order mark FF FE and one ISO 2709 record in
// UCS-2, as the record file writer writes a record into a new file.  Their
// seed is one field a line, "tag,indicators,content" in display form, in
// templates/bibliographic/<file name>.txt.
//
// Authority templates are text files of template records ("tag,indicators,
// content", each ended by character 28), in GBK or, for names ending in "u",
// UTF-16LE after a byte-order mark.  Their seed is one record a line in
// templates/authority/<file name>.txt.
#include "platform/runtime_error.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"
#include "seed/seed_internal.h"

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

[[noreturn]] void FailTemplate(const QString& source, int line, const QString& what) {
    throw RuntimeError(ErrNo::PathFileAccess,
                       QStringLiteral("缺省配置文件有误 %1 第%2行: %3").arg(source).arg(line).arg(what));
}

QByteArray BibliographicTemplateBytes(const QString& seedFile, const QString& target) {
    const QString source = QFileInfo(seedFile).fileName();
    // The first letter of the extension names the format: c CNMARC, u USMARC.
    const QString extension = QFileInfo(target).suffix().toLower();
    if (extension.size() != 3 || extension[1] != QLatin1Char('m') || extension[2] != QLatin1Char('u'))
        FailTemplate(source, 0, QStringLiteral("模板文件名应以 .cmu 或 .umu 结尾"));
    const QString marctype = extension[0] == QLatin1Char('c') ? QStringLiteral("cnmarc") : QStringLiteral("usmarc");
    colfield record;
    record.marctype = marctype;
    record.submarclen = 1;
    const QStringList lines = ReadSeedText(seedFile).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QString tag = line.section(QLatin1Char(','), 0, 0);
        const QString indicators = line.section(QLatin1Char(','), 1, 1);
        const QString content = line.section(QLatin1Char(','), 2);
        if (line.count(QLatin1Char(',')) < 2 || tag.size() != 3 || (indicators.size() != 0 && indicators.size() != 2))
            FailTemplate(source, i + 1, QStringLiteral("应为 字段,指示符,内容"));
        if (!record.append(tag, indicators, content, marctype, QStringLiteral("nothing")))
            FailTemplate(source, i + 1, QStringLiteral("字段号有误: %1").arg(tag));
    }
    if (record.count() == 0) FailTemplate(source, 0, QStringLiteral("模板没有字段"));
    Iso2709WriteResult result;
    const QByteArray bytes = EncodeIso2709Record(QStringLiteral("ucs-2"), marctype, record, &result);
    if (!result.ok || bytes.isEmpty())
        FailTemplate(source, 0, QStringLiteral("无法写成 ISO 2709 记录: %1").arg(result.errorText));
    return QByteArray("\xFF\xFE", 2) + bytes;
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
    for (const QString& seed : SeedFolderFiles(c.resourceDir + QStringLiteral("/templates/bibliographic"),
                                               QStringLiteral(".txt"))) {
        QString target = QFileInfo(seed).fileName();
        target.chop(4);
        files.append({module + target, BibliographicTemplateBytes(seed, target)});
    }
    for (const QString& seed : SeedFolderFiles(c.resourceDir + QStringLiteral("/templates/authority"),
                                               QStringLiteral(".txt"))) {
        QString target = QFileInfo(seed).fileName();
        target.chop(4);
        files.append({module + target, AuthorityTemplateBytes(seed, target)});
    }
    for (const auto& f : files) InstallFile(f.first, f.second, options.force, report);
    // The folders the editor's save and export dialogs open in.
    for (const QString& folder : {QStringLiteral("temp"), QStringLiteral("download")}) {
        const QString path = c.programFolder + folder;
        if (QFileInfo(path).isDir()) continue;
        if (!QDir().mkpath(path))
            throw RuntimeError(ErrNo::PathFileAccess, QStringLiteral("无法建立文件夹 %1").arg(path));
        report.created << path;
    }
    return report;
}
