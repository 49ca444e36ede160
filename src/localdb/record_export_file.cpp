#include "localdb/record_export_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QByteArray kUtf16Mark("\xFF\xFE", 2);

// The run's records are moved onto the target in pieces of this size.
constexpr qint64 kCopyChunk = 1 << 20;

QString FileMessage(const QString& why, const QString& path) {
    return QStringLiteral("%1：%2").arg(why, QDir::toNativeSeparators(path));
}

bool IsUtf16Charset(const QString& charset) {
    return charset.compare(QLatin1String("ucs-2"), Qt::CaseInsensitive) == 0 ||
           charset.compare(QLatin1String("unicode"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::unique_ptr<RecordExportFile> RecordExportFile::Begin(const QString& path, const QString& charset,
                                                          QString* error) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        if (error) *error = FileMessage(QStringLiteral("路径没找到"), info.absolutePath());
        return nullptr;
    }
    if (info.exists() && info.isDir()) {
        if (error) *error = FileMessage(QStringLiteral("这是一个文件夹"), path);
        return nullptr;
    }
    // The target must take writes now, not only at the end of the run.
    {
        QFile target(path);
        const bool existed = target.exists();
        if (!target.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error) *error = FileMessage(target.errorString(), path);
            return nullptr;
        }
        target.close();
        if (!existed) target.remove();
    }

    std::unique_ptr<RecordExportFile> run(new RecordExportFile);
    run->m_path = path;
    run->m_utf16 = IsUtf16Charset(charset);
    auto records = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.brelmio-export-XXXXXX"));
    if (!records->open()) {
        if (error) *error = FileMessage(records->errorString(), path);
        return nullptr;
    }
    // Unnamed from here on: the open file stays usable, and nothing is left
    // in the folder whatever happens to the process.
    QFile::remove(records->fileName());
    records->setAutoRemove(false);
    run->m_records = std::move(records);
    return run;
}

RecordExportFile::~RecordExportFile() = default;

bool RecordExportFile::Append(const QByteArray& record, QString* error) {
    if (!m_records) {
        if (error) *error = FileMessage(QStringLiteral("文件已关闭"), m_path);
        return false;
    }
    if (m_records->write(record) != record.size()) {
        if (error) *error = FileMessage(m_records->errorString(), m_path);
        return false;
    }
    ++m_count;
    return true;
}

bool RecordExportFile::Commit(QString* error) {
    if (!m_records) {
        if (error) *error = FileMessage(QStringLiteral("文件已关闭"), m_path);
        return false;
    }
    std::unique_ptr<QFile> records = std::move(m_records);
    auto failed = [&](const QString& why) {
        if (error) *error = FileMessage(why, m_path);
        return false;
    };
    if (!records->flush() || !records->seek(0)) return failed(records->errorString());

    QFile target(m_path);
    const bool existed = target.exists();
    // A run without records makes no file (nor a byte-order mark alone).
    if (m_count == 0 && !existed) return true;
    // Unbuffered: a failed write is seen at once, and cutting the file back
    // has no buffer left to flush first.
    if (!target.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return failed(target.errorString());
    const qint64 oldEnd = target.size();
    auto cutBack = [&](const QString& why) {
        if (existed) target.resize(oldEnd);
        target.close();
        if (!existed) target.remove();
        return failed(why);
    };
    // Only a file that starts now gets the byte-order mark: a UTF-16 file
    // with content already has its own (or none), and a second one in the
    // middle would read as a stray character.
    if (oldEnd == 0 && m_utf16 && target.write(kUtf16Mark) != kUtf16Mark.size()) return cutBack(target.errorString());
    for (;;) {
        const QByteArray chunk = records->read(kCopyChunk);
        if (chunk.isEmpty()) break;
        if (target.write(chunk) != chunk.size()) return cutBack(target.errorString());
    }
    if (records->error() != QFileDevice::NoError) return cutBack(records->errorString());
    if (!target.flush()) return cutBack(target.errorString());
    target.close();
    if (target.error() != QFileDevice::NoError) return failed(target.errorString());
    return true;
}
