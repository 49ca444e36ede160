#pragma once
// Writing a run of records into a record file without ever leaving it half
// written: the run writes into a temporary copy beside the target (the
// target's old content, then the new records) and Commit renames the copy
// over the target.  A run that ends without Commit, or a process killed on
// the way, leaves the target as it was.  A UTF-16 ("ucs-2") target that is
// missing or empty gets FF FE first; one with content gets none.
#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

class RecordExportFile {
public:
    // Starts a run on `path` for records in `charset` ("GBK", "ucs-2",
    // "utf-8").  Failure (folder missing, no rights): nullptr and the
    // system's message in `error`.
    static std::unique_ptr<RecordExportFile> Begin(const QString& path, const QString& charset, QString* error);
    ~RecordExportFile();

    // Appends one whole record, already in the run's charset.
    bool Append(const QByteArray& record, QString* error);
    // Records appended so far.
    int Count() const { return m_count; }
    // Puts the copy in place of the target; false with the message.
    bool Commit(QString* error);

private:
    RecordExportFile() = default;
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    int m_count = 0;
};
