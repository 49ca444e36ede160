#pragma once
// Importing a file of ISO 2709 records into table_marc: every record becomes
// a new row of the current local user, stored byte for byte as it stands in
// the file (plus one zero byte, see RecordFileSplitter; less the fields of
// illegal directory tags, which the import says are lost), in the character set
// the record file rule gives it (records/record_file_charset.h: by the file's
// name where it is one of the program's own, else by what the record
// declares and its bytes) and the MARC format the user names for the whole
// file.
//
// The run reads the file in large blocks and splits it at the record
// terminators.  Records are parsed (only to see that they hold a field) and
// their notices shown outside any transaction; then each batch -- about
// `batchMillis` of work -- is stored in one short write transaction, which
// also takes the batch's record numbers (a record that holds no field uses
// its number up), and after each commit the caller's event loop runs once.
// A kill at any moment leaves the rows of the batches committed so far, a
// whole-batch prefix of the file, and nothing of the batch in hand.
#include "records/record_file_charset.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Database;

// Whether the file looks like ISO 2709: the first record's five-digit length
// L read from its leader (after FF FE as five UTF-16LE characters) points at
// a record terminator (byte L of the file, counted from 1; L + 1 after FF FE).
// Any failure (no file, no number) answers false.
bool ToCheckFile(const QString& filename);

// Splits a stream of record bytes at the record terminators.  A record ends
// with the unit 1D (UCS-2: 1D 00 starting at a unit boundary -- a 1D 00 pair
// that straddles two characters is data); after each terminator at most two
// line-break units (0D or 0A, in UCS-2 as 0D 00 / 0A 00) are skipped, a
// third becomes part of the next record.  Each record is handed on as its
// bytes from its first byte to its terminator followed by one zero byte (in
// UCS-2 that zero byte is the terminator's second byte, so the record's
// units come as they are).  A terminator with nothing before it is passed
// over (no record).  Bytes after the last terminator are dropped.
class RecordFileSplitter {
public:
    using RecordSink = std::function<void(QByteArray record)>;
    RecordFileSplitter(int unitWidth, RecordSink sink) : m_width(unitWidth), m_sink(std::move(sink)) {}
    // Feeds the next block of the file.
    void Feed(const char* data, qsizetype size);
    void Feed(const QByteArray& block) { Feed(block.constData(), block.size()); }

private:
    int m_width;
    RecordSink m_sink;
    QByteArray m_record;  // the record in hand, from earlier blocks
    QByteArray m_carry;   // an odd byte of a UCS-2 unit cut by a block's end
    int m_skip = 0;       // line-break units that may still be skipped
};


struct RecordImportOptions {
    // Runs the event loop once after each committed batch; gets the number
    // of rows committed so far.
    std::function<void(int committed)> afterBatch;
    // Shows the status line ("已导入N记录"), at most ten times a second and
    // once more at the end when the count changed since.
    std::function<void(const QString& text)> status;
    // The clock the status line's interval is measured on, in milliseconds
    // (a steady clock when empty); tests move it themselves.
    std::function<qint64()> statusClock;
    int batchMillis = 50;          // work gathered into one batch
    int maxBatchRecords = 0;       // records per batch at most (0: no limit)
    qint64 blockSize = 4 << 20;    // bytes read from the file at a time
};

struct RecordImportResult {
    bool ran = false;     // the file was read (false: no user, no file)
    int read = 0;         // records found (terminators)
    int failed = 0;       // records not stored
    int first = 0;        // number of the first record read, 0 when none
    int last = 0;         // number of the last record read, 0 when none
    int imported() const { return read - failed; }
};

// A record whose directory holds illegal tags as it is stored: without those
// fields, once reading it gives exactly the other fields reading the whole
// record gave.  Empty when it cannot be cut so.  `charset` is the one the
// record is read in.
QByteArray RecordWithoutIllegalFields(const QString& charset, const QString& marctype, const QByteArray& record);

// The import run on `db` (asks for the MARC format, checks the current
// user, reads the file, shows "共导入N记录,序号从A到B").  A record is
// stored only when it read whole: one whose read failed, lost fields or
// holds bytes its character set does not define is named and left out
// (its number stays used, as for any record that fails); one longer than
// its leader can state is named with its length and what its leader says.
// Illegal directory tags are named once for their record, with its number,
// and the row holds the record without their fields (a record those fields
// cannot be cut from is named and left out).  A record holding a subfield
// code that no save or export can write (one beyond ASCII) is left out: the
// first is named with its field and code, all in the closing summary.  MARC
// 21 records read as UTF-8 under a blank leader/09 are named once, at the end.
RecordImportResult ImportRecordFile(Database& db, const QString& path, const RecordImportOptions& options = {});

// The window command: the file dialog, ToCheckFile's question, the run on
// db_local.  Any failure of the command itself ends it without a message.
void RunImportFileCommand(const RecordImportOptions& options = {});
