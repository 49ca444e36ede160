#pragma once
// The list of a local-records window: the user's own rows of table_marc, or
// the rows waiting for this user's proof-reading, newest first.
//
// The list is a snapshot of the record numbers only, read through the
// covering indexes when the list is opened; a page reads its rows by number
// when it is shown, so a list of any length costs a few bytes a row and a
// page costs its own rows.  A row deleted after the list was read stays in
// the snapshot and reads as vanished ("记录被删除"); a row added later shows
// when the list is read again.
//
// Pages are positions in the snapshot (1-based, pagefirst .. pagelast): the
// paging commands move by positions, and a jump finds the position of a
// record number.  A page holds at most kLocalPageRowLimit rows; a batch
// setting above that gives pages of that many rows, and the range text and
// the paging count the rows shown.
//
// The list keeps the database it was read from: a later change of the
// process's local database does not move an open list.
#include "localdb/record_store.h"
#include "records/iso2709_reader.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

class Database;

// Own records (editid of the user) or records to proof-read (editstatus 2,
// checkid Null or the user).
enum class LocalListKind { Own, Proof };

// The most rows one page of a local-records window holds.
constexpr int kLocalPageRowLimit = 150;

// The record status S (1 to 6) of a row in a list:
//   own list: checkstatus 0 -> editstatus 1: 2, 2: 3, 3: 6, else 1;
//             checkstatus 1 -> 4, any other -> 5;
//   proof-reading list: checkstatus 1: 2, 2: 3, 3: 6, else 1.
int LocalRecordStatus(LocalListKind kind, int editstatus, int checkstatus);

// The back colour of a status: 1 white, 2 blue, 3 green, 4 red, 5 yellow,
// 6 the system's button-shadow colour (buttonShadow true: the window takes
// its palette's dark colour).
struct LocalStatusColour {
    bool buttonShadow = false;
    int red = 255;
    int green = 255;
    int blue = 255;
    bool operator==(const LocalStatusColour&) const = default;
};
LocalStatusColour LocalRecordStatusColour(int status);

// The record a list shows of a row, with the character set it is read in
// ("unicode" read as "ucs-2", "default" as "GBK"): the edited version, or in
// the proof-reading list the proof-read version once a proof-reader has
// saved it (checkid set).
struct LocalRecordText {
    QByteArray bytes;
    QString charset;
};
LocalRecordText ShownRecordText(const LocalRecordRow& row, LocalListKind kind);

// The MARC type of a record as a list shows it: "usmarc" when it has a
// field 245, else "cnmarc", whatever the row's marctype says.
QString LocalRecordType(const colfield& record);

// Tells what reading a stored row's record found, in one box naming it
// (`record`: "记录5", "记录5的校对版本"): a read that failed ("记录5出错（…）"),
// or bytes its character set does not define.  Illegal tags are not told:
// the import that stored the row named them once, with the record, as lost
// (a row stored before the import left such fields out holds them still,
// and is shown, printed and compared without a box about them).
void TellStoredRecordRead(const QString& record, const Iso2709ReadResult& read);

// The batch setting (section "batch", value "batch"): 10 when it is not a
// positive whole number.
int LocalBatchSetting();

// "第" first "到" last "条/" total "条记录".
QString LocalRangeText(int first, int last, int total);

// One row of a page, read by its number.
struct LocalListRow {
    int recordid = 0;
    bool vanished = false;   // deleted since the list was read: nothing else is set
    QString editid;          // the row's owner
    QString storedType;      // marctype as stored
    QString marctype;        // T: decided from field 245
    int status = 1;          // S
    int editstatus = 0;
    int checkstatus = 0;
    QString checkid;
    LocalRecordText text;    // the version shown
    colfield record;         // parsed as T; empty when the row has no record text
    bool hasRecord = false;  // the version shown is not empty
    Iso2709ReadResult typeRead;  // the first reading (with the stored marctype)
    Iso2709ReadResult read;      // the reading as T
};

class LocalRecordList {
public:
    // Reads the snapshot; throws RuntimeError on a database failure.
    // `batchSize` below 1 counts as 10.
    LocalRecordList(std::shared_ptr<Database> db, LocalListKind kind, const QString& userid, int batchSize);

    LocalListKind kind() const { return m_kind; }
    const QString& userid() const { return m_userid; }
    Database& database() const { return *m_db; }
    std::shared_ptr<Database> databaseHandle() const { return m_db; }

    // Rows in the snapshot, and the rows a page holds (the batch, at most
    // kLocalPageRowLimit).
    int total() const { return static_cast<int>(m_ids.size()); }
    int pageSize() const { return m_pageSize; }
    // The page on show: 1-based positions, 0 and 0 before the first page or
    // for an empty list.
    int pagefirst() const { return m_first; }
    int pagelast() const { return m_last; }
    int pageRows() const { return m_last >= m_first && m_first > 0 ? m_last - m_first + 1 : 0; }

    // The first page.  False for an empty list.
    bool FirstPage();
    // The next or previous page; false (nothing changes) at either end.
    bool NextPage();
    bool PreviousPage();
    // The page that begins at the row of `recordid`; false (nothing
    // changes) when the list has no such row.
    bool JumpTo(int recordid);
    // Reads the list's record numbers again: rows added since join the list
    // at their places (rows deleted since stay, read as vanished); the page
    // keeps its first position.  False for an empty list.
    // Throws RuntimeError on a database failure.
    bool Reload();
    // Whether refresh lists the page again: a page of more than one row.
    bool CanRefresh() const { return m_first > 0 && m_last > m_first; }

    // 1-based position of a record number in the list; 0 when absent.
    int PositionOf(int recordid) const;
    // The record number at a 1-based position (0 outside the list).
    int RecordAt(int position) const;
    // The record numbers of the page on show, in list order.
    QVector<int> PageRecordIds() const;

    // Reads one row by number (a vanished row when it is gone).  Throws
    // RuntimeError on a database failure.
    LocalListRow ReadRow(int recordid) const;
    // The rows of the page on show.
    QVector<LocalListRow> ReadPage() const;

    // The range text of the page on show ("" for an empty list).
    QString RangeText() const;

private:
    std::shared_ptr<Database> m_db;
    LocalListKind m_kind;
    QString m_userid;
    QVector<int> m_ids;  // record numbers, newest first
    int m_pageSize = 10;
    int m_first = 0;
    int m_last = 0;
};
