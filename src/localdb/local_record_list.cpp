/*
 * Pages through a snapshot of record numbers and turns each number into a displayable row on
 * demand. The constructor and Reload fill the snapshot, the paging methods only move the range
 * m_first to m_last over it, and ReadPage fetches the rows of that range from the database. The
 * snapshot must stay in descending order, because both the merge in Reload and the binary search
 * in PositionOf depend on it. No page is on show until FirstPage, JumpTo or Reload sets one.
 */
#include "localdb/local_record_list.h"

#include "platform/database.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"

#include <algorithm>
#include <iterator>

int LocalRecordStatus(LocalListKind kind, int editstatus, int checkstatus) {
    if (kind == LocalListKind::Proof) {
        switch (checkstatus) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 6;
        default: return 1;
        }
    }
    // The edit status counts only while checkstatus is 0: editstatus 2 gives 3 with checkstatus 0,
    // but 4 with checkstatus 1.
    if (checkstatus == 0) {
        switch (editstatus) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 6;
        default: return 1;
        }
    }
    return checkstatus == 1 ? 4 : 5;
}

LocalStatusColour LocalRecordStatusColour(int status) {
    switch (status) {
    case 2: return {false, 0, 0, 255};
    case 3: return {false, 0, 255, 0};
    case 4: return {false, 255, 0, 0};
    case 5: return {false, 255, 255, 0};
    case 6: return {true, 0, 0, 0};
    default: return {false, 255, 255, 255};
    }
}

LocalRecordText ShownRecordText(const LocalRecordRow& row, LocalListKind kind) {
    // Without a checkid the proof list falls through to the edited version.
    if (kind == LocalListKind::Proof && !row.checkid.isEmpty())
        return {row.checkmarc, NormalizeRecordCharset(row.checklan)};
    return {row.editmarc, NormalizeRecordCharset(row.language)};
}

QString LocalRecordType(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == QLatin1String("245")) return QStringLiteral("usmarc");
    return QStringLiteral("cnmarc");
}

void TellStoredRecordRead(const QString& record, const Iso2709ReadResult& read) {
    if (read.status == Iso2709ReadResult::Failed)
        MsgBox(QStringLiteral("%1出错（%2）").arg(record, read.errorText), vbOKOnly, ProductTitle());
    else if (!read.undecodedFields.isEmpty())
        MsgBox(Iso2709UndecodedShownNotice(read, record), vbOKOnly | vbExclamation, ProductTitle());
}

// Missing text, "abc" and "0" all give 10; a large value such as 500 passes here and is capped by
// the list's constructor.
int LocalBatchSetting() {
    bool ok = false;
    const int n = GetSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch")).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 10;
}

QString LocalRangeText(int first, int last, int total) {
    return QStringLiteral("第%1到%2条/%3条记录").arg(first).arg(last).arg(total);
}

// ---- the list

LocalRecordList::LocalRecordList(std::shared_ptr<Database> db, LocalListKind kind, const QString& userid,
                                 int batchSize)
    : m_db(std::move(db)), m_kind(kind), m_userid(userid) {
    // A batch of 0 gives pages of 10 rows, a batch of 500 pages of 150.
    m_pageSize = std::min(batchSize < 1 ? 10 : batchSize, kLocalPageRowLimit);
    // The record numbers alone, newest first, through the covering indexes.
    LocalRecordStore store(*m_db);
    m_ids = kind == LocalListKind::Own ? store.ListOwnIds(userid) : store.ListProofIds(userid);
}

bool LocalRecordList::FirstPage() {
    if (m_ids.isEmpty()) return false;
    m_first = 1;
    m_last = std::min(m_pageSize, total());
    return true;
}

bool LocalRecordList::Reload() {
    LocalRecordStore store(*m_db);
    const QVector<int> now = m_kind == LocalListKind::Own ? store.ListOwnIds(m_userid) : store.ListProofIds(m_userid);
    // Rows added since come in at their places; rows gone stay, so that
    // their page says they were deleted.
    QVector<int> merged;
    merged.reserve(m_ids.size() + now.size());
    // Both inputs must be sorted by the same descending order. For example, 9, 7, 5 merged with
    // 10, 9, 5 gives 10, 9, 7, 5: 10 is new, and 7 stays although its row is gone.
    std::set_union(m_ids.cbegin(), m_ids.cend(), now.cbegin(), now.cend(), std::back_inserter(merged),
                   std::greater<int>());
    m_ids = std::move(merged);
    if (m_ids.isEmpty()) {
        m_first = m_last = 0;
        return false;
    }
    // The position is kept, not the record: one row added ahead of the page shifts its contents by
    // one.
    if (m_first < 1 || m_first > total()) return FirstPage();
    m_last = std::min(m_first + m_pageSize - 1, total());
    return true;
}

// With 25 rows and pages of 10, the ranges run 1 to 10, 11 to 20, 21 to 25, and then the call
// returns false.
bool LocalRecordList::NextPage() {
    if (m_first < 1 || m_last >= total()) return false;
    m_first = m_last + 1;
    m_last = std::min(m_last + m_pageSize, total());
    return true;
}

bool LocalRecordList::PreviousPage() {
    if (m_first <= 1) return false;
    // After a jump a page can begin anywhere. With pages of 10, a page starting at 12 goes back to
    // 2 to 11, while one starting at 5 or 11 goes to the full first page, which for 5 overlaps the
    // rows just shown.
    if (m_first - m_pageSize - 1 > 0) {
        m_last = m_first - 1;
        m_first -= m_pageSize;
    } else {
        m_first = 1;
        m_last = std::min(m_pageSize, total());
    }
    return true;
}

bool LocalRecordList::JumpTo(int recordid) {
    const int p = PositionOf(recordid);
    if (p == 0) return false;
    m_first = p;
    // A jump to position 23 of 25 with pages of 10 shows 23 to 25.
    m_last = std::min(p - 1 + m_pageSize, total());
    return true;
}

int LocalRecordList::PositionOf(int recordid) const {
    // Newest first: the numbers fall along the list (a list read from a
    // table that repeats a number is searched in order).
    const auto it = std::lower_bound(m_ids.cbegin(), m_ids.cend(), recordid, std::greater<int>());
    // The iterator offset counts from 0 and positions from 1, which leaves 0 free to mean absent.
    if (it != m_ids.cend() && *it == recordid) return static_cast<int>(it - m_ids.cbegin()) + 1;
    const auto linear = std::find(m_ids.cbegin(), m_ids.cend(), recordid);
    return linear == m_ids.cend() ? 0 : static_cast<int>(linear - m_ids.cbegin()) + 1;
}

int LocalRecordList::RecordAt(int position) const {
    return position >= 1 && position <= total() ? m_ids.at(position - 1) : 0;
}

QVector<int> LocalRecordList::PageRecordIds() const {
    if (pageRows() == 0) return {};
    return m_ids.mid(m_first - 1, pageRows());
}

LocalListRow LocalRecordList::ReadRow(int recordid) const {
    LocalListRow out;
    out.recordid = recordid;
    LocalRecordStore store(*m_db);
    const std::optional<LocalRecordRow> row =
        m_kind == LocalListKind::Own ? store.ReadOwnRecord(m_userid, recordid) : store.ReadRecord(recordid);
    if (!row) {
        out.vanished = true;
        return out;
    }
    out.editid = row->editid;
    out.storedType = row->marctype;
    out.editstatus = row->editstatus;
    out.checkstatus = row->checkstatus;
    out.checkid = row->checkid;
    out.status = LocalRecordStatus(m_kind, row->editstatus, row->checkstatus);
    out.text = ShownRecordText(*row, m_kind);
    out.hasRecord = !out.text.bytes.isEmpty();
    // The status fields are already filled here, but marctype and record stay empty, so callers
    // must test hasRecord before using them.
    if (!out.hasRecord) return out;
    // The type comes from the record itself; the record is read again as
    // that type unless the stored type already was it.
    colfield first = ParseIso2709Record(out.text.charset, row->marctype, 0, out.text.bytes, &out.typeRead);
    out.marctype = LocalRecordType(first);
    // A row stored as "cnmarc" whose record has a field 245 becomes "usmarc" and is parsed a
    // second time; typeRead then keeps the outcome of the first reading and read that of the
    // second.
    if (out.marctype == row->marctype) {
        out.record = std::move(first);
        out.read = out.typeRead;
    } else {
        out.record = ParseIso2709Record(out.text.charset, out.marctype, 0, out.text.bytes, &out.read);
    }
    return out;
}

QVector<LocalListRow> LocalRecordList::ReadPage() const {
    QVector<LocalListRow> rows;
    // Each row is read by its own lookup, so a deleted one still takes its place in the page as a
    // vanished row.
    for (int id : PageRecordIds()) rows.append(ReadRow(id));
    return rows;
}

QString LocalRecordList::RangeText() const {
    if (pageRows() == 0) return {};
    return LocalRangeText(m_first, m_last, total());
}
