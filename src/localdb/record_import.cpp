#include "localdb/record_import.h"

#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

constexpr char kTerminator = 0x1D;
constexpr int kStatusIntervalMs = 100;  // the status line changes at most ten times a second

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

QString ClosingMessage(const RecordImportResult& r) {
    return QStringLiteral("共导入%1记录,序号从%2到%3").arg(r.imported()).arg(r.first).arg(r.last);
}

}  // namespace

RecordFileEncoding DetectRecordFileEncoding(const QString& path, const QByteArray& head) {
    if (head.size() >= 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE)
        return {QStringLiteral("ucs-2"), 2, 2};
    static const char* const kUtf8Extensions[] = {".csf", ".opf", ".usf", ".uof", ".cof", ".sof"};
    const QString ending = path.right(4);
    for (const char* ext : kUtf8Extensions)
        if (ending.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0) return {QStringLiteral("utf-8"), 1, 0};
    return {QStringLiteral("GBK"), 1, 0};
}

bool ToCheckFile(const QString& filename) {
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bom = f.read(2);
    const bool ucs2 = bom.size() == 2 && uchar(bom[0]) == 0xFF && uchar(bom[1]) == 0xFE;
    QString lengthText;
    if (ucs2) {
        const QByteArray units = f.read(10);
        if (units.size() != 10) return false;
        lengthText = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), 5);
    } else {
        f.seek(0);
        const QByteArray digits = f.read(5);
        if (digits.size() != 5) return false;
        lengthText = QString::fromLatin1(digits);
    }
    bool ok = false;
    const qint64 length = lengthText.trimmed().toLongLong(&ok);
    if (!ok || length < 1) return false;
    // The first record's terminator: byte L (from 1) of a one-byte file, or
    // L + 1 after the two bytes FF FE (its record counts L bytes).
    if (!f.seek(ucs2 ? length : length - 1)) return false;
    char c = 0;
    return f.getChar(&c) && c == kTerminator;
}

void RecordFileSplitter::Feed(const char* data, qsizetype size) {
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = m_carry + QByteArray::fromRawData(data, size);
        m_carry.clear();
        data = joined.constData();
        size = joined.size();
    }
    const int w = m_width;
    qsizetype pos = 0;
    for (;;) {
        // Line breaks right after a terminator.
        while (m_skip > 0 && pos + w <= size) {
            if (!IsLineBreak(data[pos]) || (w == 2 && data[pos + 1] != 0)) {
                m_skip = 0;
                break;
            }
            pos += w;
            --m_skip;
        }
        if (m_skip > 0 && pos + w > size) {  // decided by the next block
            m_carry = QByteArray(data + pos, size - pos);
            break;
        }
        // The next terminator unit.
        qsizetype end = -1;
        for (qsizetype from = pos; from < size;) {
            const void* hit = std::memchr(data + from, kTerminator, size_t(size - from));
            if (!hit) break;
            const qsizetype at = static_cast<const char*>(hit) - data;
            if (w == 1) {
                end = at + 1;
                break;
            }
            if ((at - pos) % 2 != 0) {  // the high byte of a character: data
                from = at + 1;
                continue;
            }
            if (at + 1 >= size) break;  // its second byte comes with the next block
            if (data[at + 1] == 0) {
                end = at + 2;
                break;
            }
            from = at + 2;
        }
        if (end < 0) {
            // No terminator in the rest: keep whole units, carry a cut one.
            const qsizetype whole = pos + (size - pos) / w * w;
            m_record.append(data + pos, whole - pos);
            if (whole < size) m_carry = QByteArray(data + whole, size - whole);
            break;
        }
        QByteArray record;
        record.reserve(m_record.size() + (end - pos) + 1);
        record.append(m_record);
        record.append(data + pos, end - pos);
        if (w == 1) record.append('\0');
        m_record.clear();
        pos = end;
        m_skip = 2;
        m_sink(std::move(record));
    }
}

namespace {

// What reading a record found: whether it holds a field, and the read's
// notices.
struct RecordCheck {
    bool hasField = false;
    Iso2709ReadResult read;
};

// Reads the records of a block, on up to four threads (the reader shows
// nothing and keeps no state between records); the notices are shown later,
// in file order, on the caller's thread.
std::vector<RecordCheck> CheckRecords(const std::vector<QByteArray>& records, const QString& charset,
                                      const QString& marctype) {
    std::vector<RecordCheck> checks(records.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < records.size();)
            checks[i].hasField = ParseIso2709Record(charset, marctype, 0, records[i], &checks[i].read).count() > 0;
    };
    const int workers = records.size() < 64 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return checks;
}

// One import run: the batch in hand, the counters and the numbers.
class ImportRun {
public:
    ImportRun(Database& db, const RecordImportOptions& options, const QString& editid, const QString& marctype,
              const QString& charset)
        : m_store(db), m_options(options) {
        m_row.editid = editid;
        m_row.marctype = marctype;
        m_row.language = charset;
    }

    RecordImportResult result;
    bool stopped = false;  // the user chose to end the run after an error

    // A record from the file, read (CheckRecords) outside any transaction: its
    // notices, which may be modal, are shown here, then it joins the batch.
    void Take(QByteArray record, const RecordCheck& check) {
        if (stopped) return;
        const bool tells = !check.read.ok() || !check.read.illegalTags.isEmpty();
        if (tells) {
            // Rows read before the notice are stored before it is shown.
            Flush();
            if (stopped) return;
            AnnounceIso2709Result(check.read);
        }
        ++result.read;
        m_batch.push_back({check.hasField ? std::move(record) : QByteArray(), check.hasField, result.read});
        if (!m_timer.isValid()) m_timer.start();
        if ((m_options.maxBatchRecords > 0 && int(m_batch.size()) >= m_options.maxBatchRecords) ||
            m_timer.elapsed() >= m_options.batchMillis)
            Flush();
    }

    // Stores the batch in hand in one transaction, then lets the event loop
    // run once and updates the status line.
    void Flush() {
        m_timer.invalidate();
        if (m_batch.empty()) return;
        while (!m_batch.empty()) {
            std::vector<LocalRecordRow> rows(m_batch.size(), m_row);
            QVector<const LocalRecordRow*> entries;
            entries.reserve(int(m_batch.size()));
            for (size_t i = 0; i < m_batch.size(); ++i) {
                if (m_batch[i].good) {
                    rows[i].editmarc = m_batch[i].bytes;
                    entries << &rows[i];
                } else {
                    entries << nullptr;
                }
            }
            QVector<int> numbers;
            try {
                const int last = m_store.AddRecords(entries, m_last, &numbers);
                for (size_t i = 0; i < m_batch.size(); ++i) Numbered(numbers[int(i)], m_batch[i].good);
                m_last = last;
                m_batch.clear();
            } catch (const std::exception& e) {
                // The batch was rolled back.  The record that failed is
                // reported and not stored; on Yes the batch is stored again
                // without it (it keeps a number, as a record that failed),
                // on No the run ends.
                // (A failed commit names the batch's last record.)
                const size_t bad = std::min(size_t(numbers.size()), m_batch.size() - 1);
                MsgBox(QStringLiteral("第%1记录出错").arg(m_batch[bad].readNumber), vbOKOnly);
                ShowErrorMessage(e);
                if (MsgBox(QStringLiteral("是否继续导入记录"), vbYesNo) != vbYes) {
                    // The records read before it are stored; the run ends.
                    stopped = true;
                    m_batch.resize(bad);
                    continue;
                }
                m_batch[bad].good = false;
                m_batch[bad].bytes.clear();
            }
        }
        if (m_options.afterBatch) m_options.afterBatch(m_stored);
        ShowStatus(false);
    }

    void ShowStatus(bool final) {
        if (!m_options.status) return;
        const int committed = m_stored;
        if (final ? committed == m_shownCount
                  : m_statusTimer.isValid() && m_statusTimer.elapsed() < kStatusIntervalMs)
            return;
        m_statusTimer.start();
        m_shownCount = committed;
        m_options.status(QStringLiteral("已导入%1记录").arg(committed));
    }

private:
    struct Pending {
        QByteArray bytes;
        bool good = false;
        int readNumber = 0;  // the record's place in the file, from 1
    };

    void Numbered(int number, bool good) {
        if (good)
            ++m_stored;
        else
            ++result.failed;
        if (result.first == 0) result.first = number;
        result.last = number;
    }

    LocalRecordStore m_store;
    const RecordImportOptions& m_options;
    LocalRecordRow m_row;  // the columns every row of the run shares
    std::vector<Pending> m_batch;
    int m_last = 0;        // the run's last number
    int m_stored = 0;      // rows committed
    QElapsedTimer m_timer;
    QElapsedTimer m_statusTimer;
    int m_shownCount = -1;
};

}  // namespace

RecordImportResult ImportRecordFile(Database& db, const QString& path, const RecordImportOptions& options) {
    const QString marctype =
        MsgBox(QStringLiteral("是否是usmarc记录？"), vbYesNo) == vbYes ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    const std::optional<int> userid = CurrentLocalUserId(db);
    if (!userid) {
        MsgBox(QStringLiteral("当前用户不在本地用户表中，不能导入。"), vbOKOnly);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("第0记录出错"), vbOKOnly);
        ShowErrorMessage(ErrNo::PathFileAccess, {}, file.errorString());
        return {};
    }
    const RecordFileEncoding encoding = DetectRecordFileEncoding(path, file.peek(2));
    file.seek(encoding.start);

    ImportRun run(db, options, QString::number(*userid), marctype, encoding.charset);
    run.result.ran = true;
    std::vector<QByteArray> found;  // the records of the block in hand
    RecordFileSplitter splitter(encoding.unitWidth, [&found](QByteArray record) { found.push_back(std::move(record)); });
    QByteArray block(int(std::max<qint64>(options.blockSize, 4096)), Qt::Uninitialized);
    while (!run.stopped) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0) {
            // A read error: what was read so far is stored, the rest is not.
            run.Flush();
            MsgBox(QStringLiteral("第%1记录出错").arg(run.result.read + 1), vbOKOnly);
            ShowErrorMessage(ErrNo::PathFileAccess, {}, file.errorString());
            run.stopped = true;
            break;
        }
        if (got == 0) break;
        splitter.Feed(block.constData(), got);
        const std::vector<RecordCheck> checks = CheckRecords(found, encoding.charset, marctype);
        for (size_t i = 0; i < found.size() && !run.stopped; ++i) run.Take(std::move(found[i]), checks[i]);
        found.clear();
    }
    run.Flush();
    file.close();
    run.ShowStatus(true);
    if (!run.stopped) MsgBox(ClosingMessage(run.result), vbOKOnly);
    return run.result;
}

void RunImportFileCommand(const RecordImportOptions& options) {
    try {
        const std::optional<QString> path = Prompts().OpenFileName(QString(), QStringLiteral("*.* (*)"));
        if (!path || path->isEmpty()) return;
        if (!ToCheckFile(*path) &&
            MsgBox(QStringLiteral("不是标准的2709格式文件，是否继续导入?"), vbYesNo) != vbYes)
            return;
        const std::shared_ptr<Database> db = AppState().db_local;
        if (!db) return;
        ImportRecordFile(*db, *path, options);
    } catch (...) {
        // A failure of the command itself ends it without a message.
    }
}
