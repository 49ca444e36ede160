#include "localdb/record_import.h"

#include "localdb/deferred_checkpoints.h"
#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr char kTerminator = 0x1D;
constexpr int kStatusIntervalMs = 100;  // the status line changes at most ten times a second

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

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
        if (m_record.isEmpty() && end - pos == w) {
            // A terminator with nothing before it is no record (files often
            // end in a few of them): it is passed over.
            pos = end;
            m_skip = 2;
            continue;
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

// What reading a record found: whether it holds a field, the character set
// it is stored in, whether it decoded cleanly there, and the read's notices.
struct RecordCheck {
    bool hasField = false;
    bool needsAnswer = false;  // its charset waits for the user's answer (not read)
    QString charset;
    RecordFileQuestion answeredBy = RecordFileQuestion::None;  // the question whose answer gave `charset`
    Iso2709ReadResult read;
    bool readable() const { return hasField && read.status != Iso2709ReadResult::Failed; }
    // A record longer than its leader can state: a record all the same (its
    // file is a record file), though not one the program reads.
    bool overlong() const { return read.overlongBytes > 0; }
    bool clean() const { return read.undecodedFields.isEmpty(); }  // every byte decoded
    // Read whole enough to be stored: no fault, no field lost, every byte
    // decoded, every subfield code one a save or an export can write.
    bool storable() const { return readable() && read.complete() && clean() && read.writable(); }
};

// Whether two readings of a record hold the same fields, in the same order.
bool SameFields(const colfield& a, const colfield& b) {
    if (a.count() != b.count()) return false;
    for (int i = 1; i <= a.count(); ++i) {
        const field& x = a.Item(i);
        const field& y = b.Item(i);
        if (x.id != y.id || x.indicator != y.indicator || x.content != y.content) return false;
    }
    return true;
}

// The record as it is stored when its directory holds illegal tags: without
// those fields, which the import has said are lost (Iso2709WithoutIllegalTags),
// once reading it gives exactly the fields reading the record from the file
// gave.  Empty when it cannot be cut so.
QByteArray WithoutIllegalFields(const QString& charset, const QString& marctype, const QByteArray& record) {
    const QByteArray cut = Iso2709WithoutIllegalTags(charset, record);
    if (cut.isEmpty()) return {};
    Iso2709ReadResult before, after;
    const colfield was = ParseIso2709Record(charset, marctype, 0, record, &before);
    const colfield is = ParseIso2709Record(charset, marctype, 0, cut, &after);
    if (!after.illegalTags.isEmpty() || !after.complete() || !after.undecodedFields.isEmpty() || !after.writable() ||
        after.status != Iso2709ReadResult::Ok || !SameFields(was, is))
        return {};
    return cut;
}

// Reads the records of a block, on up to four threads (the reader shows
// nothing and keeps no state between records); the notices are shown later,
// in file order, on the caller's thread.
std::vector<RecordCheck> CheckRecords(const std::vector<QByteArray>& records, const RecordFileEncoding& encoding,
                                      const QString& marctype, const RecordFileAnswers& answers) {
    std::vector<RecordCheck> checks(records.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < records.size();) {
            RecordCheck& c = checks[i];
            const RecordFileReading reading = RecordFileRecordReading(encoding, marctype, records[i], answers);
            c.charset = reading.charset;
            if (reading.answered()) c.answeredBy = reading.question;
            if (c.charset.isEmpty()) {
                c.needsAnswer = true;
                continue;
            }
            // Only how the record reads matters here: it is stored as its bytes.
            c.read = CheckIso2709Record(c.charset, marctype, records[i], &c.hasField);
        }
    };
    const int workers = records.size() < 64 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return checks;
}

const QString kGoOn = QStringLiteral("是否继续导入记录");

// Whether a storing error is one of the database file as a whole, which no
// record of a batch causes and leaving one out would not cure.
bool IsDatabaseWide(const std::exception& e) {
    const auto* error = dynamic_cast<const RuntimeError*>(&e);
    if (error && error->number() == ErrNo::DbReadOnly) return true;
    const QString text = (error ? error->description() : QString::fromLocal8Bit(e.what())).toLower();
    for (const char* what : {"database or disk is full", "disk i/o error", "readonly database", "database is locked"})
        if (text.contains(QLatin1String(what))) return true;
    return false;
}

// While it lives, the connection keeps up to 64 MiB of database pages, so a
// batch's pages stay in memory until its commit writes them to the log
// once, instead of being written out and read back while it is stored.
// After each commit the pages it wrote are let go (Committed): the next
// batch adds at the end of the table and of its indexes, so it reads back
// only the few pages on their right edges, and the run holds the pages of
// one batch, not of the whole file.  Then the connection's own bound is set
// back.
class RunPageCache {
public:
    explicit RunPageCache(Database& db) : m_db(db) {
        try {
            m_previous = db.Scalar(QStringLiteral("PRAGMA cache_size"));
            db.Execute(QStringLiteral("PRAGMA cache_size = -65536"));
        } catch (const std::exception&) {
            // The run goes on with the connection's bound (a database
            // failing here fails again in the run, which reports it).
            m_previous = QVariant();
        }
    }
    // A batch has been committed: its pages are clean, and are freed.
    void Committed() {
        if (sqlite3* handle = m_db.SqliteHandle()) sqlite3_db_release_memory(handle);
    }
    ~RunPageCache() {
        if (!m_previous.isValid()) return;
        try {
            m_db.Execute(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous.toLongLong()));
        } catch (const std::exception&) {
        }
    }
    RunPageCache(const RunPageCache&) = delete;
    RunPageCache& operator=(const RunPageCache&) = delete;

private:
    Database& m_db;
    QVariant m_previous;  // the connection's bound before the run
};

// One import run: the batch in hand, the counters and the numbers.
class ImportRun {
public:
    ImportRun(Database& db, const RecordImportOptions& options, const QString& editid, const QString& marctype)
        : m_store(db), m_cache(db), m_checkpoints(db), m_options(options) {
        m_row.editid = editid;
        m_row.marctype = marctype;
    }

    RecordImportResult result;
    bool stopped = false;  // the user chose to end the run after an error
    // The user's answers for the file to the record file rule's questions
    // (unset: not asked yet).
    RecordFileAnswers answers;

    // Asks whether the run goes on after an error; No ends it.
    bool AskGoOn() {
        if (MsgBox(kGoOn, vbYesNo) == vbYes) return true;
        stopped = true;
        return false;
    }

    // A record from the file, read (CheckRecords) outside any transaction: its
    // notices, which may be modal, are shown here, then it joins the batch.
    void Take(QByteArray record, const RecordCheck& check) {
        if (stopped) {
            UnreadFrom(result.read + 1);
            return;
        }
        const bool tells =
            !check.read.ok() || !check.read.illegalTags.isEmpty() || !check.clean() || !check.read.writable();
        const int number = result.read + 1;
        if (tells) {
            // Rows read before the notice are stored before it is shown.
            Flush();
            if (stopped) {
                UnreadFrom(number);
                return;
            }
            const QString record = QStringLiteral("第%1记录").arg(number);
            // The record's illegal tags, all in one notice naming it; a
            // record longer than its leader can state, in one message that
            // says so (its directory and length, read, would blame other
            // faults).
            if (check.overlong()) {
                MsgBox(Iso2709OverlongText(check.read, record) + QStringLiteral("，不导入该记录"), vbOKOnly);
            } else {
                AnnounceIso2709Result(check.read, /*tellUndecoded=*/false, record);
            }
            if (check.read.status == Iso2709ReadResult::Failed || !check.read.complete()) {
                // Never stored half: a record the reader could not read to
                // the end, or whose fields it could not all read, is left out.
                if (!check.overlong())
                    MsgBox(check.read.status == Iso2709ReadResult::Failed
                               ? QStringLiteral("%1出错，不导入该记录").arg(record)
                               : QStringLiteral("%1已损坏（%2），不导入该记录").arg(record, check.read.errorText),
                           vbOKOnly);
                // After such a record the user may end the run (a file of
                // noise would otherwise show box after box).
                if (!AskGoOn()) {
                    UnreadFrom(number);
                    return;
                }
            } else if (!check.clean()) {
                // Never stored as text it is not: the record is left out.
                m_undecoded << number;
                if (m_undecoded.size() == 1) {
                    MsgBox(Iso2709UndecodedNotice(check.read, QStringLiteral("第%1记录").arg(number)) +
                               QStringLiteral("，不导入该记录"),
                           vbOKOnly);
                    // Asked once for the file; later such records are left
                    // out and named in the closing summary.
                    if (!AskGoOn()) {
                        // The run ends before it: the summary names it as
                        // not read, not as left out.
                        m_undecoded.removeLast();
                        UnreadFrom(number);
                        return;
                    }
                }
            } else if (!check.read.writable()) {
                // Never stored as a record no save or export can write: a
                // subfield code beyond ASCII leaves the record out, as the
                // editor refuses such a code.
                m_unwritable << number;
                if (m_unwritable.size() == 1) {
                    MsgBox(QStringLiteral("%1中%2%3，记录不能写出，不导入该记录")
                               .arg(record, Iso2709UnwritableCodesText(check.read), kIso2709UnwritableCodeReason),
                           vbOKOnly);
                    // Asked once for the file, as for records that do not
                    // decode; later ones are named in the closing summary.
                    if (!AskGoOn()) {
                        m_unwritable.removeLast();
                        UnreadFrom(number);
                        return;
                    }
                }
            }
        }
        bool good = check.storable();
        if (good && !check.read.illegalTags.isEmpty()) {
            // What the notice said is lost is not stored: the row holds the
            // record without the fields of its illegal tags.
            record = WithoutIllegalFields(check.charset, m_row.marctype, record);
            if (record.isEmpty()) {
                good = false;
                MsgBox(QStringLiteral("第%1记录的非法字段不能从记录中去掉，不导入该记录").arg(number), vbOKOnly);
            }
        }
        ++result.read;
        if (good && check.read.utf8UnderBlankLeader)
            (check.answeredBy == RecordFileQuestion::Utf8OrGbkUnderBlankLeader ? m_utf8ByAnswer : m_utf8UnderBlankLeader)
                << result.read;
        if (good) m_batchBytes += record.size();
        m_batch.push_back({good ? std::move(record) : QByteArray(), check.charset, good, result.read});
        if (!m_timer.isValid()) m_timer.start();
        // The batch's work: the time since its first record came, and the
        // time storing its bytes will take at the rate of the last batch.
        if ((m_options.maxBatchRecords > 0 && int(m_batch.size()) >= m_options.maxBatchRecords) ||
            m_timer.elapsed() + double(m_batchBytes) * m_storeNsPerByte / 1e6 >= m_options.batchMillis)
            Flush();
    }

    // Stores the batch in hand in one transaction, then lets the event loop
    // run once and updates the status line.
    void Flush() {
        m_timer.invalidate();
        if (m_batch.empty()) return;
        QElapsedTimer storing;
        storing.start();
        const qint64 bytes = std::exchange(m_batchBytes, 0);
        while (!m_batch.empty()) {
            // The rows and their list are kept from batch to batch (their
            // room is reused; the rows hold no record past the batch).
            std::vector<LocalRecordRow>& rows = m_rows;
            rows.assign(m_batch.size(), m_row);
            QVector<const LocalRecordRow*>& entries = m_entries;
            entries.clear();
            entries.reserve(int(m_batch.size()));
            for (size_t i = 0; i < m_batch.size(); ++i) {
                if (m_batch[i].good) {
                    rows[i].editmarc = m_batch[i].bytes;
                    rows[i].language = m_batch[i].charset;
                    entries << &rows[i];
                } else {
                    entries << nullptr;
                }
            }
            QVector<int> numbers;
            const auto releaseRows = qScopeGuard([&rows] { rows.clear(); });
            try {
                const int last = m_store.AddRecords(entries, m_last, &numbers);
                for (size_t i = 0; i < m_batch.size(); ++i) {
                    Numbered(numbers[int(i)], m_batch[i].good);
                    if (!m_batch[i].good) LeftOut(m_batch[i].readNumber);
                }
                m_last = last;
                m_batch.clear();
                m_checkpoints.Committed();
                m_cache.Committed();
                if (bytes > 0) m_storeNsPerByte = double(storing.nsecsElapsed()) / double(bytes);
            } catch (const std::exception& e) {
                // The batch was rolled back: nothing of it is stored.
                if (size_t(numbers.size()) >= m_batch.size() || IsDatabaseWide(e)) {
                    // The commit failed, or the database as a whole did (a
                    // full disk, an I/O error): no record of the batch is to
                    // blame.  The batch is reported once, naming its file
                    // records, and left out whole; on Yes the run moves on to
                    // the next batch.
                    const QString records = RangeText(m_batch.front().readNumber, m_batch.back().readNumber);
                    MsgBox(QStringLiteral("第%1记录出错").arg(records), vbOKOnly);
                    ShowErrorMessage(e);
                    DropBatch();
                    if (!stopped) AskGoOn();
                    break;
                }
                // The failure names a record: the row being stored when it
                // struck, or, for a failure before any row (a missing
                // table), the first record not yet reported.  It is left out;
                // on Yes the batch is stored again without it (it keeps a
                // number, as a record that failed), on No the run ends with
                // the records before it stored.
                size_t bad = size_t(numbers.size());
                while (bad < m_batch.size() && !m_batch[bad].good) ++bad;
                if (bad >= m_batch.size()) {
                    // Every record of the batch has been reported and left
                    // out one by one; what is left stores nothing.
                    DropBatch();
                    break;
                }
                MsgBox(QStringLiteral("第%1记录出错").arg(m_batch[bad].readNumber), vbOKOnly);
                ShowErrorMessage(e);
                if (!AskGoOn()) {
                    // The records read before it are stored; the rest of the
                    // batch is not.
                    result.failed += int(m_batch.size() - bad);
                    for (size_t i = bad; i < m_batch.size(); ++i) LeftOut(m_batch[i].readNumber);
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

    // The closing summary: "共导入N记录,序号从A到B" ("共导入0记录" when no row
    // was stored), then every record of the file that is not stored, by its
    // place in the file ("N记录未导入：第A到B、C记录"), and, after the user
    // ended the run, the first record not read.
    // So the user knows exactly what to import again: the stored rows'
    // numbers run on over a batch that was left out, and say nothing of it.
    void ShowSummary() {
        // The numbers are those of the rows stored (and of the records left
        // out between them): a run that stored nothing names none.
        MsgBox(m_stored == 0 ? QStringLiteral("共导入0记录")
                             : QStringLiteral("共导入%1记录,序号从%2到%3").arg(m_stored).arg(result.first).arg(result.last),
               vbOKOnly);
        if (result.failed == 0 && m_firstUnread == 0) return;
        QStringList ranges;
        for (const auto& [from, to] : m_leftOut) ranges << RangeText(from, to);
        QString text;
        if (result.failed > 0)
            text = QStringLiteral("%1记录未导入：第%2记录").arg(result.failed).arg(ranges.join(QStringLiteral("、")));
        if (!m_undecoded.isEmpty())
            text += QStringLiteral("，其中%1记录不能按其编码读出：第%2记录").arg(m_undecoded.size()).arg(Numbers(m_undecoded));
        if (!m_unwritable.isEmpty())
            text += QStringLiteral("，其中%1记录的子字段代码%2，不能写出：第%3记录")
                        .arg(m_unwritable.size())
                        .arg(kIso2709UnwritableCodeReason, Numbers(m_unwritable));
        if (m_firstUnread > 0) {
            if (!text.isEmpty()) text += QStringLiteral("；");
            text += QStringLiteral("导入已停止，第%1记录起未导入").arg(m_firstUnread);
        }
        MsgBox(text, vbOKOnly);
    }

    // The run ended before record `number` of the file, which may exist:
    // records are handed over after the stop, or the file goes on.
    void UnreadFrom(int number) {
        if (m_firstUnread == 0) m_firstUnread = number;
    }

    // Records read as UTF-8 although their leader/09 says MARC-8, named once
    // for the file at the end of the run: those whose bytes can only be
    // UTF-8, and those that read as GBK too, read as UTF-8 by the answer.
    void ShowUtf8UnderBlankLeader() {
        const auto show = [](const QList<int>& numbers, const QString& why) {
            if (numbers.isEmpty()) return;
            QStringList shown;
            for (int i = 0; i < numbers.size() && i < 20; ++i) shown << QString::number(numbers[i]);
            if (numbers.size() > 20) shown << QStringLiteral("…");
            MsgBox(QStringLiteral("第%1记录的记录头标（leader/09 为空格）说明是MARC-8编码，%2（共%3记录）")
                       .arg(shown.join(QStringLiteral("、")), why)
                       .arg(numbers.size()),
                   vbOKOnly);
        };
        show(m_utf8UnderBlankLeader, QStringLiteral("其内容却不是MARC-8而是UTF-8，已按UTF-8导入"));
        show(m_utf8ByAnswer, QStringLiteral("其字节按UTF-8和GBK都能读出，已依您的选择按UTF-8导入"));
    }

    void ShowStatus(bool final) {
        if (!m_options.status) return;
        const int committed = m_stored;
        if (final ? committed == m_shownCount : m_shownAt >= 0 && StatusNow() - m_shownAt < kStatusIntervalMs)
            return;
        m_shownCount = committed;
        m_options.status(QStringLiteral("已导入%1记录").arg(committed));
        // Counted from when the line has changed, so two changes are never
        // closer than the interval however long showing one takes.
        m_shownAt = StatusNow();
    }

    int stored() const { return m_stored; }

private:
    struct Pending {
        QByteArray bytes;
        QString charset;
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

    // Leaves the batch in hand out: none of its records is stored.
    void DropBatch() {
        result.failed += int(m_batch.size());
        for (const Pending& p : m_batch) LeftOut(p.readNumber);
        m_batch.clear();
    }

    // Record `number` of the file is not stored; kept as ranges of
    // consecutive numbers, in file order.
    void LeftOut(int number) {
        if (!m_leftOut.isEmpty() && m_leftOut.last().second + 1 == number) m_leftOut.last().second = number;
        else m_leftOut.append({number, number});
    }

    // The first 20 numbers, "、" between them, then "…" when there are more.
    static QString Numbers(const QList<int>& numbers) {
        QStringList shown;
        for (int i = 0; i < numbers.size() && i < 20; ++i) shown << QString::number(numbers[i]);
        if (numbers.size() > 20) shown << QStringLiteral("…");
        return shown.join(QStringLiteral("、"));
    }

    // "A" for one record, "A到B" for more.
    static QString RangeText(int from, int to) {
        return from == to ? QString::number(from) : QStringLiteral("%1到%2").arg(from).arg(to);
    }

    LocalRecordStore m_store;
    RunPageCache m_cache;
    // The batches' commits are copied from the log into the file beside the run.
    DeferredCheckpoints m_checkpoints;
    const RecordImportOptions& m_options;
    LocalRecordRow m_row;  // the columns every row of the run shares
    std::vector<Pending> m_batch;
    std::vector<LocalRecordRow> m_rows;         // the batch's rows while it is stored
    QVector<const LocalRecordRow*> m_entries;  // and their list (null: left out)
    QList<int> m_undecoded;  // records that did not decode in their charset
    QList<int> m_unwritable;  // records with subfield codes no write can give back
    QList<int> m_utf8UnderBlankLeader;  // stored records read as UTF-8 under a blank leader/09
    QList<int> m_utf8ByAnswer;          // the same, their bytes GBK too, read as UTF-8 by the answer
    QList<QPair<int, int>> m_leftOut;  // file records not stored, as ranges (first, last)
    int m_firstUnread = 0;  // after the user ended the run: the first record not read (0: none)
    int m_last = 0;        // the run's last number
    int m_stored = 0;      // rows committed
    QElapsedTimer m_timer;
    qint64 m_batchBytes = 0;        // record bytes of the batch in hand
    double m_storeNsPerByte = 5.0;  // the last batch's storing time per record byte
    qint64 StatusNow() {
        if (m_options.statusClock) return m_options.statusClock();
        if (!m_statusClock.isValid()) m_statusClock.start();
        return m_statusClock.elapsed();
    }
    QElapsedTimer m_statusClock;
    qint64 m_shownAt = -1;  // when the status line last changed (StatusNow)
    int m_shownCount = -1;
};

}  // namespace

QByteArray RecordWithoutIllegalFields(const QString& charset, const QString& marctype, const QByteArray& record) {
    return WithoutIllegalFields(charset, marctype, record);
}

namespace {

// The records of a block of the file, read (CheckRecords) on other threads
// while the blocks before are stored.
struct ReadBlock {
    std::unique_ptr<std::vector<QByteArray>> records;
    std::future<std::vector<RecordCheck>> checks;
};

// Blocks split and being read ahead of the one whose records are stored.
constexpr size_t kBlocksAhead = 3;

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
        // As after any record error the user answers; with no file there is
        // nothing more to read either way.
        MsgBox(kGoOn, vbYesNo);
        return {};
    }
    const RecordFileEncoding encoding = DetectRecordFileEncoding(path, file.peek(3));
    file.seek(encoding.start);

    ImportRun run(db, options, QString::number(*userid), marctype);
    run.result.ran = true;
    std::vector<QByteArray> found;  // the records of the block just split
    RecordFileSplitter splitter(encoding.unitWidth, [&found](QByteArray record) { found.push_back(std::move(record)); });
    QByteArray block(int(std::max<qint64>(options.blockSize, 4096)), Qt::Uninitialized);
    // Blocks whose records are read on other threads, in file order; they
    // are waited for before the locals they use go.
    std::deque<ReadBlock> ahead;
    bool atEnd = false;
    std::optional<qint64> failedAt;  // where a read failed, told once the blocks before are stored
    bool sawRecord = false;          // a block has given records (the first such is checked)
    for (;;) {
        while (ahead.size() < kBlocksAhead && !atEnd && !failedAt && !run.stopped) {
            const qint64 at = file.pos();
            const qint64 got = file.read(block.data(), block.size());
            if (got < 0) {
                failedAt = at;
                break;
            }
            if (got == 0) {
                atEnd = true;
                break;
            }
            splitter.Feed(block.constData(), got);
            if (found.empty()) continue;
            ReadBlock b;
            b.records = std::make_unique<std::vector<QByteArray>>(std::move(found));
            found.clear();
            b.checks = std::async(std::launch::async, [&encoding, &marctype, answers = run.answers,
                                                       records = b.records.get()] {
                return CheckRecords(*records, encoding, marctype, answers);
            });
            ahead.push_back(std::move(b));
        }
        if (run.stopped) {
            // Blocks read ahead, or bytes of the file not read yet, may hold
            // records: the summary says where the run ended.
            if (!ahead.empty() || !file.atEnd()) run.UnreadFrom(run.result.read + 1);
            break;
        }
        if (ahead.empty()) {
            if (!failedAt) break;  // the file's end
            // A read error: what was read so far is stored; on Yes the run
            // goes on after the block that could not be read, so it ends.
            run.Flush();
            MsgBox(QStringLiteral("第%1记录出错").arg(run.result.read + 1), vbOKOnly);
            ShowErrorMessage(ErrNo::PathFileAccess, {}, file.errorString());
            if (!run.AskGoOn()) {
                run.UnreadFrom(run.result.read + 1);
                break;
            }
            file.unsetError();
            if (!file.seek(*failedAt + block.size()) || file.atEnd()) break;
            failedAt.reset();
            continue;
        }
        std::vector<QByteArray>& records = *ahead.front().records;
        std::vector<RecordCheck> checks = ahead.front().checks.get();
        // Each question asked once for the file, at its first record that
        // needs it; blocks read before an answer came are read again with it.
        for (bool again = false;; again = true) {
            const auto unanswered =
                std::find_if(checks.begin(), checks.end(), [](const RecordCheck& c) { return c.needsAnswer; });
            if (unanswered == checks.end()) break;
            const size_t at = size_t(unanswered - checks.begin());
            const RecordFileQuestion question = RecordFileRecordQuestion(encoding, marctype, records[at], run.answers);
            // Read again with every answer given, a record waits for none.
            if (question == RecordFileQuestion::None && again) break;
            if (question != RecordFileQuestion::None) {
                const int number = run.result.read + 1 + int(at);
                run.answers.set(question,
                                MsgBox(RecordFileCharsetQuestion(encoding, question, path, number), vbYesNo) == vbYes);
            }
            checks = CheckRecords(records, encoding, marctype, run.answers);
        }
        if (!sawRecord) {
            sawRecord = true;
            // A file whose first block holds no record that reads is no
            // record file: refused before anything is stored or shown.
            if (std::none_of(checks.begin(), checks.end(),
                             [](const RecordCheck& c) { return c.readable() || c.overlong(); })) {
                MsgBox(QStringLiteral("文件%1的开头没有可读的记录，不是记录文件，不能导入。").arg(IsolatedText(path)), vbOKOnly);
                run.result.read = 0;
                return run.result;
            }
        }
        for (size_t i = 0; i < records.size(); ++i) {
            if (run.stopped) {
                run.UnreadFrom(run.result.read + 1);
                break;
            }
            run.Take(std::move(records[i]), checks[i]);
        }
        ahead.pop_front();
    }
    run.Flush();
    file.close();
    run.ShowStatus(true);
    run.ShowSummary();
    run.ShowUtf8UnderBlankLeader();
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
    } catch (const std::exception& e) {
        // A failure the run did not handle itself (the database failing
        // while the current user is looked up, say) ends the command with
        // its message.
        ShowErrorMessage(e);
    }
}
