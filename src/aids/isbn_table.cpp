/*
 * Keeps an editable, sortable copy of the cataloguers' prefix rows and writes finished cell edits
 * back to the store. Load fills the rows and joins in each place's province and code; Text serves
 * them with the headers as row 0, so data row n is m_rows[n - 1]. Only the position of an open
 * edit is kept here, so the caller passes the edit box's text to whichever call ends it. Sorting
 * and deleting save that edit first, because they move rows; Load on its own drops it.
 */
#include "aids/isbn_table.h"

#include "aids/reference_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"

#include <algorithm>

namespace {

// The store column each editable header writes.
QString StoreColumn(const QString& header) {
    // These names must match Headers() exactly, since a header not matched here makes
    // SaveIsbnCellEdit return without writing.
    if (header == QStringLiteral("出版地名称")) return QStringLiteral("cbd");
    if (header == QStringLiteral("出版社名称")) return QStringLiteral("cbs");
    if (header == QStringLiteral("出版地简称")) return QStringLiteral("PUB_N");
    if (header == QStringLiteral("WWW地址")) return QStringLiteral("WEB_AD");
    if (header == QStringLiteral("出版地省份")) return QStringLiteral("province");
    if (header == QStringLiteral("出版地代码")) return QStringLiteral("cbdcode");
    return {};
}

// -1, 0 or 1 as a comes before, with or after b: numbers by value, before
// text; text by its characters.
int CompareCells(const QString& a, const QString& b) {
    // An empty cell does not parse as a number, so it counts as text. By value "704" comes before
    // "7020", where comparing characters would put it after.
    bool an = false, bn = false;
    const double av = a.trimmed().toDouble(&an);
    const double bv = b.trimmed().toDouble(&bn);
    if (an && bn) return av < bv ? -1 : (av > bv ? 1 : 0);
    if (an != bn) return an ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

const QStringList& IsbnTable::Headers() {
    static const QStringList headers{QString(),
                                     QStringLiteral("ISBN号"),
                                     QStringLiteral("出版地名称"),
                                     QStringLiteral("出版社名称"),
                                     QStringLiteral("出版地简称"),
                                     QStringLiteral("WWW地址"),
                                     QStringLiteral("出版地省份"),
                                     QStringLiteral("出版地代码")};
    return headers;
}

// Takes ownership of the store but reads nothing: until Load is called, Rows() is 1, the header
// row alone.
IsbnTable::IsbnTable(std::unique_ptr<ReferenceStore> store) : m_store(std::move(store)) {}
IsbnTable::~IsbnTable() = default;

void IsbnTable::Load(const std::function<void(const QString&)>& status) {
    const auto say = [&](const char* text) {
        if (status) status(QString::fromUtf8(text));
    };
    m_pendingRow = m_pendingCol = -1;
    m_furthestRowRead = 0;
    say("正在连接数据库...");
    const QList<IsbnPrefixRow> prefixes = m_store->UserIsbnPrefixes();
    say("数据库连接完成");
    say("正在初始化数据表...");
    m_rows.clear();
    m_rows.reserve(static_cast<size_t>(prefixes.size()));
    say("数据表初始化完成");
    say("正在读取数据...");
    const QHash<QString, PlaceRow> places = m_store->FirstPlaceRows();
    for (const IsbnPrefixRow& p : prefixes) {
        Row r{QString(), p.isbn, p.cbd, p.cbs, p.PUB_N, p.WEB_AD, QString(), QString()};
        // A place without a match leaves columns 6 and 7 empty.
        const auto place = places.constFind(p.cbd.trimmed());
        if (place != places.cend()) {
            r[6] = place->province;
            r[7] = place->cbdcode;
        }
        m_rows.push_back(std::move(r));
    }
    say("读取数据完成");
    // The rows arrive in stored order, so a chosen sort is applied again after each load; order 0
    // leaves them as stored.
    if (m_sortOrder != 0) Sort();
}

QString IsbnTable::Text(int row, int col) const {
    if (col < 0 || col >= kIsbnTableCols) return {};
    if (row == 0) return Headers().at(col);
    if (row < 1 || row >= Rows()) return {};
    m_furthestRowRead = std::max(m_furthestRowRead, row);
    return m_rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col)];
}

void IsbnTable::SetText(int row, int col, const QString& text) {
    if (row < 1 || row >= Rows() || col < 0 || col >= kIsbnTableCols) return;
    m_rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col)] = text;
}

bool IsbnTable::BeginIsbnCellEdit(int row, int col, const QString& editText) {
    if (row < 1 || row >= Rows() || col < 1 || col >= kIsbnTableCols || col == 1) return false;
    if ((col == 6 || col == 7) && !m_store->IsUserPlace(Text(row, 2).trimmed())) return false;
    // The old cell must be saved before the pending position is overwritten, because editText
    // belongs to that cell and not to the one being opened.
    if (m_pendingRow > 0) {
        SetText(m_pendingRow, m_pendingCol, editText);
        SaveIsbnCellEdit(m_pendingRow, m_pendingCol, editText);
    }
    m_pendingRow = row;
    m_pendingCol = col;
    return true;
}

void IsbnTable::SaveIsbnCellEdit(int row, int col, const QString& valueIn) {
    // Only the store gets the blank; the cell itself stays empty until the next Load.
    const QString value = valueIn.isEmpty() ? QStringLiteral(" ") : valueIn;
    // BeginIsbnCellEdit never opens column 1, so this key still names the stored rows after the
    // edited text has gone into its cell.
    const QString isbn = Text(row, 1).trimmed();
    const QString place = Text(row, 2).trimmed();
    const QString column = StoreColumn(Text(0, col));
    if (column.isEmpty()) return;
    if (col <= 5) {
        m_store->UpdateUserIsbnColumn(isbn, column, value);
        return;
    }
    if (m_store->IsUserPlace(place)) m_store->UpdateUserPlaceColumn(place, column, value);
    else if (!m_store->PlaceNameExists(place)) m_store->InsertUserPlace(place, column, value);
}

void IsbnTable::SavePendingEdit(const QString& editText) {
    if (m_pendingRow < 1) return;
    const int row = m_pendingRow, col = m_pendingCol;
    // The pending mark is cleared before the store is written, so a write that throws does not
    // leave the edit pending.
    m_pendingRow = m_pendingCol = -1;
    SetText(row, col, editText);
    SaveIsbnCellEdit(row, col, editText);
}

void IsbnTable::SortByColumn(int col, const QString& editText) {
    SavePendingEdit(editText);
    // Repeated clicks on one column give 1, 2, 1; a click on another column, or the first click
    // while the order is 0, gives 1.
    m_sortOrder = col == m_sortCol && m_sortOrder != 0 ? (m_sortOrder == 1 ? 2 : 1) : 1;
    m_sortCol = col;
    DoColumnSort();
}

void IsbnTable::DoColumnSort() {
    if (m_sortOrder != 0) Sort();
}

void IsbnTable::Sort() {
    // SetSort accepts any column unchecked, so the index is clamped before it reaches into a row.
    const size_t col = static_cast<size_t>(std::clamp(m_sortCol, 0, kIsbnTableCols - 1));
    const bool descending = m_sortOrder == 2;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        const int c = CompareCells(a[col], b[col]);
        // Descending tests c > 0 instead of negating the ascending result, because equal cells
        // must compare false both ways for std::stable_sort. Rows with equal cells keep their
        // previous order in either direction.
        return descending ? c > 0 : c < 0;
    });
}

void IsbnTable::DeleteRow(int row, const QString& editText, UserPrompts& prompts) {
    if (row < 1 || row >= Rows()) return;
    const QString isbn = Text(row, 1);
    const QString place = Text(row, 2).trimmed();
    SavePendingEdit(editText);
    // The prefix goes first so that it no longer counts as a user of its place in the check that
    // follows. Cancelling the question keeps the place, but the prefix is already deleted.
    m_store->DeleteUserIsbnPrefix(isbn);
    if (m_store->IsUserPlace(place) && !m_store->UserPrefixUsesPlace(place)) {
        if (prompts.MsgBox(QStringLiteral("已无ISBN与出版地") + IsolatedText(place) + QStringLiteral("关联，是否将其删除?"), vbOKCancel,
                           ProductTitle()) == vbOK)
            m_store->DeleteUserPlace(place);
    }
    Load();
}
