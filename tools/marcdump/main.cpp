// brelmio-marcdump [-f CHARSET] [-t usmarc|cnmarc] FILE
//
// Reads every ISO 2709 record of FILE and prints it in UTF-8 in the line
// format of `yaz-marcdump -o line` (an ordinary record straight from its
// bytes, any other through ParseIso2709Record; each as the reader reads
// it): the leader as it stands in the file, then "TAG value" for control
// fields and "TAG IND $a value $b value" for data fields, and an empty line
// after each record.  CHARSET is a character-set name as the reader takes it;
// without -f each record is read in the character set the record file rule
// gives it (records/record_file_charset.h: FILE's name where it is one of
// the program's own, else what the record declares and its bytes).  Where
// the rule would ask, the dump takes the question's Yes and says so once on
// standard error: records whose bytes read both as UTF-8 and as GBK are read
// as UTF-8, MARC 21 records under a blank leader/09 whose bytes read both
// as MARC-8 and as GBK as MARC-8.  Padding after the last record is no
// record.  The file is read in pieces, so memory stays small whatever its
// size.
//
// Without -t the MARC format is the one 打开记录 takes from FILE's name: the
// program's own record-file names say it ("u" of ".usl" MARC 21, "c" of
// ".csl" CNMARC, "m" of a template's name CNMARC); of any other name
// (".mrc", ".iso") 打开记录 asks, which a dump cannot: its records are read
// as MARC 21, and standard error says once that -t names the format.
//
// Damaged records, and fields with bytes their character set does not
// define, are reported on standard error and the dump goes on; so is a MARC
// 21 record read as UTF-8 under a blank leader/09.  The exit status is 0 when
// every record read cleanly, 1 when one did not, 2 for a usage or file error.
//
// Batches of records are handed to worker threads (one a core beside the
// reading thread, at most four; none with two cores or fewer) and written in
// file order; BRELMIO_MARCDUMP_THREADS sets their number (1: the main thread
// reads and formats alone).  The batches in flight are bounded, so
// memory stays small whatever the size of the file.
#include "editorwindow/record_files.h"
#include "platform/ascii_widen.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/leader_field.h"
#include "records/marc8_decoder.h"
#include "records/marc8_table.h"
#include "records/record_file_charset.h"
#include "records/utf8_evidence.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: brelmio-marcdump [-f CHARSET] [-t usmarc|cnmarc] FILE\n");
    return 2;
}

// The dump of a batch, written in UTF-8 straight from the record's texts
// through a pointer (a record's pieces are many and short, so each must cost
// next to nothing).  A lone surrogate becomes '?', as QString::toUtf8 makes it.
class TextOut {
public:
    void put(QStringView s) {
        room(3 * s.size());
        const char16_t* in = s.utf16();
        const qsizetype n = s.size();
        qsizetype i = 0;
        while (i < n) {
            const char32_t c = in[i];
            if (c < 0x80) {
                // The ASCII run from here in one go (room() left a byte for every unit).
                const qsizetype k = NarrowAsciiPrefix(in + i, n - i, m_at);
                i += k;
                m_at += k;
                continue;
            }
            if (c >= 0x800 && !QChar::isSurrogate(c)) {
                // A run of three-byte characters (Chinese text), each written as one word.
                char32_t u = c;
                do {
                    const quint32 v = 0x8080E0u | (u >> 12) | ((u << 2) & 0x3F00u) | ((u << 16) & 0x3F0000u);
                    std::memcpy(m_at, &v, 4);
                    m_at += 3;
                    ++i;
                } while (i < n && (u = in[i]) >= 0x800 && !QChar::isSurrogate(u));
                continue;
            }
            ++i;
            if (c < 0x800) {
                *m_at++ = char(0xC0 | (c >> 6));
                *m_at++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(in[i])) {
                const char32_t u = QChar::surrogateToUcs4(char16_t(c), in[i++]);
                *m_at++ = char(0xF0 | (u >> 18));
                *m_at++ = char(0x80 | ((u >> 12) & 0x3F));
                *m_at++ = char(0x80 | ((u >> 6) & 0x3F));
                *m_at++ = char(0x80 | (u & 0x3F));
            } else {
                *m_at++ = '?';  // a lone surrogate
            }
        }
    }
    void put(char c) {
        room(1);
        *m_at++ = c;
    }
    // A short text that is nearly always ASCII (a tag, indicators, a code);
    // it leaves room for one more byte.
    void putShort(QStringView s) {
        const qsizetype n = s.size();
        if (n > 8) return put(s);
        room(n + 1);
        const char16_t* in = s.utf16();
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] >= 0x80) return put(s);  // writes it all again
            m_at[i] = char(in[i]);
        }
        m_at += n;
    }
    // The decoded bytes of a record's leader.
    void putDecoded(const Charset& cs, const char* data, qsizetype n) {
        m_decoded.resize(0);
        AppendDecodedBytes(cs, data, n, m_decoded);
        put(m_decoded);
    }
    void putSubfield(QStringView code, QStringView data) {
        room(3 + code.size());
        *m_at++ = ' ';
        *m_at++ = '$';
        putShort(code);
        *m_at++ = ' ';
        put(data);
    }
    QByteArrayView bytes() const { return QByteArrayView(m_buffer.data(), m_at - m_buffer.data()); }
    void clear() { m_at = m_buffer.data(); }
    // Where the output stands, and back to there (what was written after it
    // is dropped).
    qsizetype mark() const { return m_at - m_buffer.data(); }
    void backTo(qsizetype at) { m_at = m_buffer.data() + at; }

private:
    // Room for n more bytes (and the 8 that a block write may pass them by).
    void room(qsizetype n) {
        if (m_end - m_at >= n + 8) return;
        const qsizetype used = m_at - m_buffer.data();
        m_buffer.resize(size_t(std::max<qsizetype>(used + n + 8, qsizetype(m_buffer.size()) * 2 + 4096)));
        m_at = m_buffer.data() + used;
        m_end = m_buffer.data() + m_buffer.size();
    }

    std::vector<char> m_buffer;
    char* m_at = nullptr;
    char* m_end = nullptr;
    QString m_decoded;
};

// One record in the line format.
void FormatRecord(const colfield& record, const QString& type, TextOut& out) {
    // The linking fields of a CNMARC bibliographic record embed fields; an
    // authority record's 4xx (by its leader) are tracings like any field.
    const MarcRecordKind kind = RecordKindOf(record, type);
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (i == 1 && f.id == QLatin1String("000")) continue;
        out.putShort(f.id);
        out.put(' ');
        if (!f.subfields) {
            out.put(f.content);
            out.put('\n');
            continue;
        }
        out.putShort(f.indicator);
        const bool embedded = EmbedsFields(type, kind, f.id);
        for (int k = 1; k <= f.subfields->count(); ++k) {
            const subfield& s = f.subfields->Item(k);
            if (s.subid.isEmpty()) continue;
            const QStringView code = QStringView(s.subid).mid(1);
            if (!embedded || !s.subcontent.contains(u'|')) {
                out.putSubfield(code, s.subcontent);
                continue;
            }
            // An embedded field: its inner delimiters are subfields of their own.
            const QList<QStringView> parts = QStringView(s.subcontent).split(u'|');
            out.putSubfield(code, parts.front());
            for (qsizetype j = 1; j < parts.size(); ++j)
                out.putSubfield(parts[j].left(1), parts[j].size() > 1 ? parts[j].mid(1) : QStringView());
        }
        out.put('\n');
    }
    out.put('\n');
}


// Records read from the file, in order, and what became of them.
struct Batch {
    struct Record {
        qsizetype at;         // where it starts in `bytes`
        qsizetype size;
        long long offset;     // its byte offset in the file
    };
    long long firstNumber = 0;   // number of the batch's first record (from 1)
    long long firstBothWays = 0; // its first record read as UTF-8 whose bytes read as GBK too (0: none)
    long long firstMarc8OrGbk = 0; // its first record read as MARC-8 whose bytes read as GBK too (0: none)
    QByteArray bytes;            // the records (a copy, or a view of the reading buffer)
    std::vector<Record> records;
    QByteArray output;           // their dump, UTF-8 (when it is written later)
    QByteArray messages;         // what went to standard error, UTF-8
    bool damaged = false;
    bool done = false;
};

struct Job {
    QString charset;  // -f; empty: each record's by the record file rule
    QString type;
    RecordFileEncoding encoding;  // the file's, by its name and first bytes (without -f)
    Charset cs;       // -f's
    Charset gbk, utf8, ucs2;  // the record file rule's
    Charset marc8;  // MARC 21 fields under a blank leader/09, read as "utf-8"
    int unitWidth() const { return charset.isEmpty() ? encoding.unitWidth : cs.unitWidth(); }
};

// The character set one record is read in: -f's, or the record file rule's.
struct Reading {
    QString charset;
    const Charset* cs;
    // The rule's question its bytes leave, answered as kToolAnswers answers it.
    RecordFileQuestion asked = RecordFileQuestion::None;
};

// The tool's answers to the rule's questions: bytes that read both as UTF-8
// and as GBK are read as UTF-8, a MARC 21 record under a blank leader/09
// whose bytes read both as MARC-8 and as GBK as MARC-8, as its leader says.
const RecordFileAnswers kToolAnswers{true, true};

Reading ReadingOf(const Job& job, const char* bytes, qsizetype size) {
    if (!job.charset.isEmpty()) return {job.charset, &job.cs};
    Reading r;
    const QByteArray record = QByteArray::fromRawData(bytes, size);
    r.charset = RecordFileRecordCharset(job.encoding, job.type, record, RecordFileAnswers{});
    if (r.charset.isEmpty()) {
        r.asked = RecordFileRecordQuestion(job.encoding, job.type, record);
        r.charset = RecordFileRecordCharset(job.encoding, job.type, record, kToolAnswers);
    }
    r.cs = r.charset == QLatin1String("utf-8") ? &job.utf8 : r.charset == QLatin1String("ucs-2") ? &job.ucs2 : &job.gbk;
    return r;
}

// What was told once for the file.
struct Told {
    bool bothWays = false;
    bool marc8OrGbk = false;
};

// Records whose bytes read two ways are said once for each question, at the
// first of them.
void TellBothWays(const Batch& batch, Told& told) {
    if (!told.bothWays && batch.firstBothWays != 0) {
        told.bothWays = true;
        std::fprintf(stderr,
                     "brelmio-marcdump: record %lld: its bytes read both as UTF-8 and as GBK and the file's name says "
                     "neither; such records are read as UTF-8 (-f GBK reads them as GBK)\n",
                     batch.firstBothWays);
    }
    if (!told.marc8OrGbk && batch.firstMarc8OrGbk != 0) {
        told.marc8OrGbk = true;
        std::fprintf(stderr,
                     "brelmio-marcdump: record %lld: its bytes read both as MARC-8 and as GBK and the file's name says "
                     "neither; such records are read as MARC-8, as leader/09 says (-f GBK reads them as GBK)\n",
                     batch.firstMarc8OrGbk);
    }
}

// A number of the leader or directory written as plain digits, or -1.
qint64 PlainDigits(const unsigned char* p, int n) {
    qint64 v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// One record in the line format straight from its bytes, without making the
// record: the directory read from the bytes, each field decoded once into a
// buffer kept from field to field and record to record, split into its
// subfields there and written out.  Only an ordinary record goes this way --
// one the reader reads whole with nothing to report, whose fields it would
// keep in directory order (tags that never go down) -- and it is written
// exactly as the reader's record would be.  Any other record answers false
// with nothing written, and goes through the reader.
bool FormatRecordBytes(const Job& job, const Reading& reading, const char* bytes, qsizetype size, TextOut& out) {
    const Charset& cs = *reading.cs;
    // A record longer than its leader can state is the reader's to name.
    if (cs.unitWidth() != 1 || !cs.keepsAscii() || size < 24 || size > kIso2709MaxRecordBytes) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const qint64 base = PlainDigits(p + 12, 5);
    const qint64 directoryBytes = base - 25;
    if (base < 0 || directoryBytes <= 0 || 24 + directoryBytes > size) return false;
    for (qint64 i = 0; i < 24 + directoryBytes; ++i)
        if (p[i] >= 0x80) return false;
    const qint64 declared = PlainDigits(p, 5);
    if (declared < 0) return false;
    const qint64 ownSize = declared >= 24 && declared < size ? declared : size;
    const bool usmarc = job.type == QLatin1String("usmarc");
    const bool cnmarc = job.type == QLatin1String("cnmarc");
    // Leader/05-06, as the leader pseudo-field begins: /06 says whether the
    // record is an authority record, whose 4xx embed no fields.
    const char16_t leaderStart[2] = {char16_t(p[5]), char16_t(p[6])};
    const bool bibliographic =
        RecordKindOfLeader(job.type, QStringView(leaderStart, 2)) == MarcRecordKind::Bibliographic;
    // A blank leader/09 read as "utf-8": MARC-8, or UTF-8 where the bytes are
    // (the reader says so, so such a record goes through it).
    const bool byLeader = usmarc && reading.charset == QLatin1String("utf-8") && p[9] == ' ';
    if (byLeader && Marc21BlankLeaderBytesAreUtf8(bytes, ownSize, base)) return false;
    const Charset& fields = byLeader ? job.marc8 : cs;

    // The directory: tags of three digits that never go down, numbers of
    // plain digits, every field within the bytes.
    const qint64 entries = directoryBytes / 12;
    const unsigned char* const directory = p + 24;
    qint64 lastTag = -1, total = 0;
    for (qint64 e = 0; e < entries; ++e) {
        const unsigned char* entry = directory + e * 12;
        const qint64 tag = PlainDigits(entry, 3);
        const qint64 length = PlainDigits(entry + 3, 4);
        const qint64 start = PlainDigits(entry + 7, 5);
        if (tag < 0 || tag < lastTag || length <= 0 || start < 0 || base + start + length > size) return false;
        lastTag = tag;
        total += length;
    }
    // No field text beyond the reader's bound (a unit takes a byte at least).
    if (total > qint64(kIso2709ExpansionLimit) * ownSize) return false;

    const qsizetype mark = out.mark();
    out.putDecoded(cs, bytes, 24);
    out.put('\n');
    thread_local std::vector<char16_t> buffer;
    thread_local QString text;
    const bool direct = fields.decodesIntoBuffer();
    for (qint64 e = 0; e < entries; ++e) {
        const unsigned char* entry = directory + e * 12;
        const qint64 length = PlainDigits(entry + 3, 4);
        const qint64 position = base + PlainDigits(entry + 7, 5);
        const char* const from = bytes + position;
        // The field's text, decoded as the reader decodes it.
        QStringView data;
        bool whole = true;
        qsizetype plainUnits = -1;
        if (direct || fields.kind == CharsetKind::Marc8) {
            if (buffer.size() < size_t(length)) buffer.resize(size_t(length));
            if (!direct) plainUnits = DecodePlainMarc8(from, length, buffer.data());
        }
        if (direct) {
            data = QStringView(buffer.data(), DecodeIntoBuffer(fields, from, length, buffer.data(), &whole));
        } else if (plainUnits >= 0) {
            data = QStringView(buffer.data(), plainUnits);
        } else {
            text.resize(0);
            whole = AppendDecodedBytes(fields, from, length, text);
            data = text;
        }
        if (!whole) {
            out.backTo(mark);
            return false;
        }
        if (data.endsWith(QChar(0x1E))) {
            data.chop(1);
        } else if (position + length == size) {
            if (data.endsWith(QChar(0x1D))) data.chop(1);
            if (data.endsWith(QChar(0x1E))) data.chop(1);
        }
        const char16_t tag[3] = {char16_t(entry[0]), char16_t(entry[1]), char16_t(entry[2])};
        out.putShort(QStringView(tag, 3));
        out.put(' ');
        const bool control =
            (usmarc && tag[0] == u'0' && tag[1] == u'0') || data.size() < 3 || data[2] != QChar(0x1F);
        if (control) {
            out.put(data);
            out.put('\n');
            continue;
        }
        out.putShort(data.left(2));
        // The subfields: a delimiter and one character of code, then the
        // data up to the next delimiter (in an embedded field, the next
        // delimiter followed by "1"; its inner delimiters read as bars, and
        // its bars start subfields of their own).  A delimiter at the very
        // end starts nothing.
        const QStringView content = data.mid(2);
        const qsizetype L = content.size();
        const bool embedded = cnmarc && bibliographic &&
                              (tag[0] == u'4' || (tag[0] == u'6' && tag[1] == u'0' && tag[2] == u'4'));
        const auto startsAt = [&](qsizetype at) {
            return content[at] == QChar(0x1F) && (!embedded || (at + 1 < L && content[at + 1] == u'1'));
        };
        const auto isBar = [](QChar c) { return c == u'|' || c == QChar(0x1F); };
        qsizetype pos = 1;
        while (L >= 2 && pos < L) {
            const QStringView code = content.mid(pos, 1);
            ++pos;
            qsizetype next = -1;
            for (qsizetype at = pos; at < L; ++at)
                if (startsAt(at)) {
                    next = at;
                    break;
                }
            const QStringView sub = content.mid(pos, (next >= 0 ? next : L) - pos);
            qsizetype bar = -1;
            if (embedded)
                for (qsizetype at = 0; at < sub.size(); ++at)
                    if (isBar(sub[at])) {
                        bar = at;
                        break;
                    }
            if (bar < 0) {
                out.putSubfield(code, sub);
            } else {
                out.putSubfield(code, sub.left(bar));
                qsizetype partStart = bar + 1;
                for (;;) {
                    qsizetype partEnd = partStart;
                    while (partEnd < sub.size() && !isBar(sub[partEnd])) ++partEnd;
                    const QStringView part = sub.mid(partStart, partEnd - partStart);
                    out.putSubfield(part.left(1), part.size() > 1 ? part.mid(1) : QStringView());
                    if (partEnd >= sub.size()) break;
                    partStart = partEnd + 1;
                }
            }
            if (next < 0) break;
            pos = next + 1;
        }
        out.put('\n');
    }
    out.put('\n');
    return true;
}

// Reads and formats the records of a batch into `text`; the messages go
// into the batch.
void DumpBatch(const Job& job, Batch& batch, TextOut& text) {
    text.clear();
    const int width = job.unitWidth();
    for (size_t i = 0; i < batch.records.size(); ++i) {
        const qsizetype n = batch.records[i].size;
        const long long offset = batch.records[i].offset;
        const QByteArray bytes = QByteArray::fromRawData(batch.bytes.constData() + batch.records[i].at, n);
        const Reading reading = ReadingOf(job, bytes.constData(), n);
        if (reading.asked == RecordFileQuestion::Utf8OrGbk && batch.firstBothWays == 0)
            batch.firstBothWays = batch.firstNumber + qint64(i);
        if (reading.asked == RecordFileQuestion::Marc8OrGbk && batch.firstMarc8OrGbk == 0)
            batch.firstMarc8OrGbk = batch.firstNumber + qint64(i);
        if (FormatRecordBytes(job, reading, bytes.constData(), n, text)) continue;
        Iso2709ReadResult result;
        const colfield record = ParseIso2709Record(reading.charset, job.type, 0, bytes, &result);
        // What the reader found is printed from its result: the illegal tags
        // first, then the first problem of a record that did not read cleanly.
        const QString notice = Iso2709IllegalTagsNotice(result);
        if (!notice.isEmpty())
            batch.messages += QStringLiteral("brelmio-marcdump: record %1 at byte %2: %3\n")
                                  .arg(batch.firstNumber + qint64(i)).arg(offset).arg(notice).toUtf8();
        if (!result.ok()) {
            batch.damaged = true;
            batch.messages += QStringLiteral("brelmio-marcdump: record %1 at byte %2: %3\n")
                                  .arg(batch.firstNumber + qint64(i)).arg(offset).arg(result.errorText).toUtf8();
        }
        // Fields with bytes their character set does not define (dumped with
        // U+FFFD), and MARC 21 records read as UTF-8 under a blank leader/09.
        if (!result.undecodedFields.isEmpty()) {
            batch.damaged = true;
            batch.messages += QStringLiteral("brelmio-marcdump: record %1 at byte %2: %3\n")
                                  .arg(batch.firstNumber + qint64(i))
                                  .arg(offset)
                                  .arg(Iso2709UndecodedNotice(result, QStringLiteral("记录")))
                                  .toUtf8();
        }
        if (result.utf8UnderBlankLeader)
            batch.messages += QStringLiteral("brelmio-marcdump: record %1 at byte %2: leader/09 blank (MARC-8), "
                                             "fields read as UTF-8: they are no MARC-8 but UTF-8\n")
                                  .arg(batch.firstNumber + qint64(i))
                                  .arg(offset)
                                  .toUtf8();
        // The leader as it stands in the file, then the fields.
        text.putDecoded(*reading.cs, bytes.constData(), std::min<qsizetype>(n, 24 * width));
        text.put('\n');
        FormatRecord(record, job.type, text);
    }
    batch.bytes.clear();
}

// Batches flow from the reading thread through the workers to the writer in
// file order; at most `limit` are in flight.
class Pipeline {
public:
    Pipeline(const Job& job, int workers) : m_job(job), m_limit(size_t(workers) * 3) {
        for (int i = 0; i < workers; ++i) m_threads.emplace_back([this] { work(); });
    }
    ~Pipeline() { finish(); }

    // Queues a batch; writes out finished ones while the pipeline is full.
    void push(Batch batch) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queue.size() < m_limit || frontDone(); });
        while (frontDone()) writeFront(lock);
        m_queue.push_back(std::make_unique<Batch>(std::move(batch)));
        m_todo.push_back(m_queue.back().get());
        m_work.notify_one();
    }

    // Waits for every batch and writes the rest out; true when all records read cleanly.
    bool finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_queue.empty()) {
            m_changed.wait(lock, [&] { return frontDone(); });
            writeFront(lock);
        }
        m_stop = true;
        m_work.notify_all();
        lock.unlock();
        for (auto& t : m_threads)
            if (t.joinable()) t.join();
        return !m_damaged;
    }

private:
    bool frontDone() const { return !m_queue.empty() && m_queue.front()->done; }

    void writeFront(std::unique_lock<std::mutex>& lock) {
        std::unique_ptr<Batch> b = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        std::fwrite(b->output.constData(), 1, size_t(b->output.size()), stdout);
        if (!b->messages.isEmpty()) std::fwrite(b->messages.constData(), 1, size_t(b->messages.size()), stderr);
        TellBothWays(*b, m_told);
        lock.lock();
        if (b->damaged) m_damaged = true;
        m_changed.notify_all();
    }

    void work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_stop || !m_todo.empty(); });
            if (m_todo.empty()) return;
            Batch* b = m_todo.front();
            m_todo.pop_front();
            lock.unlock();
            thread_local TextOut text;  // kept from batch to batch
            DumpBatch(m_job, *b, text);
            b->output = text.bytes().toByteArray();
            lock.lock();
            b->done = true;
            m_changed.notify_all();
        }
    }

    const Job& m_job;
    size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_work, m_changed;
    std::deque<std::unique_ptr<Batch>> m_queue;  // in file order
    std::deque<Batch*> m_todo;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
    bool m_damaged = false;
    Told m_told;  // written by the one thread that writes at a time
};

int WorkerCount() {
    if (const char* env = std::getenv("BRELMIO_MARCDUMP_THREADS")) {
        const int n = std::atoi(env);
        if (n >= 1) return std::min(n, 64);
    }
    // By default one worker for each core beside the reading thread, at most
    // four: on an idle machine of eight cores four workers dump the 50 MB
    // files in 0.60-0.65 of the time of one thread (more measured no
    // faster).  With two cores or fewer the hand-offs cost more than the
    // second core gives, so the reading thread formats alone.
    const int cores = int(std::thread::hardware_concurrency());
    const int workers = std::min(cores - 1, 4);
    return workers >= 2 ? workers : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Job job;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            job.charset = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            job.type = QString::fromLocal8Bit(argv[++i]);
        } else if (argv[i][0] == '-' || path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return Usage();
    // Without -t the format as 打开记录 takes it: the program's own names
    // say it; of any other name 打开记录 asks, which a dump cannot, so it
    // reads MARC 21 and says so once.
    bool formatUnsaid = false;
    if (job.type.isEmpty()) {
        const QString byName = RecordFileMarcString(QString::fromLocal8Bit(path), QString());
        formatUnsaid = byName.isEmpty();
        job.type = byName.isEmpty() || byName == QLatin1String("usmarc") ? QStringLiteral("usmarc")
                                                                         : QStringLiteral("cnmarc");
    }

    try {
        if (!job.charset.isEmpty()) job.cs = ResolveCharset(job.charset, CharsetUse::Read);
        job.gbk = ResolveCharset(QStringLiteral("GBK"), CharsetUse::Read);
        job.utf8 = ResolveCharset(QStringLiteral("utf-8"), CharsetUse::Read);
        job.ucs2 = ResolveCharset(QStringLiteral("ucs-2"), CharsetUse::Read);
        job.marc8 = ResolveCharset(QStringLiteral("MARC-8"), CharsetUse::Read);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brelmio-marcdump: %s\n", e.what());
        return 2;
    }

    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "brelmio-marcdump: %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    if (formatUnsaid)
        std::fprintf(stderr,
                     "brelmio-marcdump: %s: the file's name does not say its MARC format; its records are read as "
                     "MARC 21 (-t usmarc; -t cnmarc reads them as CNMARC)\n",
                     path);
    if (job.charset.isEmpty()) {
        char head[3];
        const size_t got = std::fread(head, 1, sizeof head, in);
        job.encoding = DetectRecordFileEncoding(QString::fromLocal8Bit(path), QByteArray(head, qsizetype(got)));
        // The records start after the byte-order mark.
        if (std::fseek(in, job.encoding.start, SEEK_SET) != 0) {
            std::fprintf(stderr, "brelmio-marcdump: %s: %s\n", path, std::strerror(errno));
            return 2;
        }
    }
    const int width = job.unitWidth();
    Marc8Trie();  // the shared MARC-8 table, built before the workers start
    // The dump is written a batch at a time, so stdio need not copy it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const int workers = WorkerCount();
    std::optional<Pipeline> pipeline;
    if (workers > 1) pipeline.emplace(job, workers);
    bool damaged = false;
    Told told;

    constexpr qsizetype kChunk = 1 << 20;
    constexpr qsizetype kBatchBytes = 1 << 18;
    QByteArray buffer;
    buffer.reserve(2 * kChunk);
    qsizetype pos = 0;
    bool eof = false;
    bool first = true;
    long long number = 0, offset = job.charset.isEmpty() ? job.encoding.start : 0;
    // The batch being gathered.  Workers get a copy of its records; on one
    // thread it is a view of the reading buffer from batchStart on, dumped
    // before the buffer moves, and its dump goes straight to the output.
    Batch batch;
    qsizetype batchStart = 0;
    auto dispatch = [&] {
        if (batch.records.empty()) return;
        if (pipeline) {
            pipeline->push(std::move(batch));
        } else {
            static TextOut text;
            batch.bytes = QByteArray::fromRawData(buffer.constData() + batchStart, pos - batchStart);
            DumpBatch(job, batch, text);
            const QByteArrayView out = text.bytes();
            std::fwrite(out.data(), 1, size_t(out.size()), stdout);
            if (!batch.messages.isEmpty())
                std::fwrite(batch.messages.constData(), 1, size_t(batch.messages.size()), stderr);
            TellBothWays(batch, told);
            damaged = damaged || batch.damaged;
        }
        batch = Batch{};
    };
    for (;;) {
        qsizetype avail = buffer.size() - pos;
        // Between records: line ends some files carry, and a UTF-16 byte-order mark at the start.
        auto skip = [&](qsizetype n) { pos += n; offset += n; avail -= n; };
        if (first && !job.charset.isEmpty() && width == 2 && avail >= 2 && uchar(buffer[pos]) == 0xFF &&
            uchar(buffer[pos + 1]) == 0xFE)
            skip(2);
        while (avail >= width && (buffer[pos] == '\r' || buffer[pos] == '\n') && (width == 1 || buffer[pos + 1] == 0))
            skip(width);
        // Padding after the last record is no record.
        if (eof && avail > 0 && IsRecordFilePadding(buffer.constData() + pos, avail, width)) break;
        const qsizetype n = avail > 0 ? Iso2709RecordSize(buffer.constData() + pos, avail, width, eof) : 0;
        if (n == 0) {
            if (eof) break;
            if (!pipeline) dispatch();  // its view is about to move
            // Keep the unread part and read on.
            buffer.remove(0, pos);
            pos = 0;
            const qsizetype old = buffer.size();
            buffer.resize(old + kChunk);
            const size_t got = std::fread(buffer.data() + old, 1, size_t(kChunk), in);
            buffer.resize(old + qsizetype(got));
            if (got == 0) {
                if (std::ferror(in)) {
                    std::fprintf(stderr, "brelmio-marcdump: %s: read error\n", path);
                    if (pipeline) pipeline->finish();
                    return 2;
                }
                eof = true;
            }
            continue;
        }
        first = false;
        ++number;
        if (batch.records.empty()) {
            batch.firstNumber = number;
            batchStart = pos;
        }
        if (pipeline) {
            batch.records.push_back({batch.bytes.size(), n, offset});
            batch.bytes.append(buffer.constData() + pos, n);
        } else {
            batch.records.push_back({pos - batchStart, n, offset});
        }
        pos += n;
        offset += n;
        if ((pipeline ? batch.bytes.size() : pos - batchStart) >= kBatchBytes) dispatch();
    }
    dispatch();
    if (pipeline && !pipeline->finish()) damaged = true;
    std::fclose(in);
    if (std::fflush(stdout) != 0) return 2;
    return damaged ? 1 : 0;
}
