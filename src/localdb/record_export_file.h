#pragma once
// Writing a run of records onto the end of a record file without ever
// leaving part of a run in it.  The run's records are gathered in an
// unnamed temporary file beside the target (removed from the folder as soon
// as it is opened, so a killed process leaves nothing behind); Commit
// appends them to the target in place and, should that write fail, cuts the
// target back to its old length (a target that did not exist is removed
// again).  The target's old content is never copied.  A run that ends
// without Commit, or a process killed before it, leaves the target as it
// was.  A UTF-16 ("ucs-2") target that is missing or empty gets FF FE
// first; one with content gets none.  A run that appended no record leaves
// a missing target missing.
#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

class RecordExportFile {
public:
    // Starts a run on `path` for records in `charset` ("GBK", "ucs-2",
    // "utf-8").  Failure (folder missing, no rights, a folder in the way):
    // nullptr and the system's message in `error`.
    static std::unique_ptr<RecordExportFile> Begin(const QString& path, const QString& charset, QString* error);
    ~RecordExportFile();

    // Appends one whole record, already in the run's charset.
    bool Append(const QByteArray& record, QString* error);
    // Records appended so far.
    int Count() const { return m_count; }
    // Appends the run's records to the target; false with the message
    // (the target then holds what it held before).
    bool Commit(QString* error);

private:
    RecordExportFile() = default;
    QString m_path;
    bool m_utf16 = false;
    std::unique_ptr<QFile> m_records;  // the run's records, unnamed
    int m_count = 0;
};
