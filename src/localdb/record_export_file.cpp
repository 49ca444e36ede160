#include "localdb/record_export_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray kUtf16Mark("\xFF\xFE", 2);

// The old content is copied over in pieces of this size, so a large target
// never has to fit in memory.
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

    std::unique_ptr<RecordExportFile> run(new RecordExportFile);
    run->m_path = path;
    run->m_file = std::make_unique<QSaveFile>(path);
    QSaveFile& out = *run->m_file;
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = FileMessage(out.errorString(), path);
        return nullptr;
    }

    // The copy starts as the target's old content.
    qint64 oldSize = 0;
    if (info.exists()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            if (error) *error = FileMessage(old.errorString(), path);
            out.cancelWriting();
            return nullptr;
        }
        for (;;) {
            const QByteArray chunk = old.read(kCopyChunk);
            if (chunk.isEmpty()) break;
            if (out.write(chunk) != chunk.size()) {
                if (error) *error = FileMessage(out.errorString(), path);
                out.cancelWriting();
                return nullptr;
            }
            oldSize += chunk.size();
        }
        if (old.error() != QFileDevice::NoError) {
            if (error) *error = FileMessage(old.errorString(), path);
            out.cancelWriting();
            return nullptr;
        }
    }

    // Only a file that starts now gets the byte-order mark: a UTF-16 file
    // with content already has its own (or none), and a second one in the
    // middle would read as a stray character.
    if (oldSize == 0 && IsUtf16Charset(charset) && out.write(kUtf16Mark) != kUtf16Mark.size()) {
        if (error) *error = FileMessage(out.errorString(), path);
        out.cancelWriting();
        return nullptr;
    }
    return run;
}

RecordExportFile::~RecordExportFile() {
    // Without Commit the copy is thrown away and the target stays as it was.
    if (m_file) m_file->cancelWriting();
}

bool RecordExportFile::Append(const QByteArray& record, QString* error) {
    if (!m_file) {
        if (error) *error = FileMessage(QStringLiteral("文件已关闭"), m_path);
        return false;
    }
    if (m_file->write(record) != record.size()) {
        if (error) *error = FileMessage(m_file->errorString(), m_path);
        return false;
    }
    ++m_count;
    return true;
}

bool RecordExportFile::Commit(QString* error) {
    if (!m_file) {
        if (error) *error = FileMessage(QStringLiteral("文件已关闭"), m_path);
        return false;
    }
    // A write that fails while the buffer is flushed is seen only here;
    // commit() would otherwise rename a cut copy into place.
    bool ok = m_file->flush();
    QString why;
    if (!ok) {
        why = m_file->errorString();
        m_file->cancelWriting();
    } else if (!m_file->commit()) {
        ok = false;
        why = m_file->errorString();
    }
    if (!ok && error) *error = FileMessage(why, m_path);
    m_file.reset();
    return ok;
}
