#include "update/notify_list_model.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "update/notifications.h"

namespace {

// A text as a bound value: the empty text, never NULL (a missing address is
// stored as "").
QVariant Bound(const QString& text) { return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text); }

// The icon of a listed notification; a notification table_Notify does not
// know yet is inserted, not opened.
QString StateIcon(Database& db, const QString& name, const QString& url) {
    const QVariant state =
        url.isEmpty()
            ? db.Scalar(QStringLiteral("select coalesce(NewsState,0) from table_Notify where NewsName=? limit 1"), {Bound(name)})
            : db.Scalar(QStringLiteral("select coalesce(NewsState,0) from table_Notify where NewsName=? and URL=? limit 1"),
                        {Bound(name), Bound(url)});
    if (!state.isValid()) {
        db.Execute(QStringLiteral("insert into table_Notify(NewsName, URL, NewsState) values(?,?,0)"), {Bound(name), Bound(url)});
        return kNewNotifyIcon;
    }
    return state.toInt() == 0 ? kNewNotifyIcon : kOpenedNotifyIcon;
}

void MarkOpened(Database& db, const QString& name, const QString& url) {
    db.Execute(QStringLiteral("update table_Notify set NewsState=1 where NewsName=? and URL=?"), {Bound(name), Bound(url)});
}

}  // namespace

int NotifyRowHeight(int nameLength, int nameColumnTwips) {
    const int perLine = qMax(1, nameColumnTwips / 160);
    const double lines = double(nameLength) / perLine;
    if (lines <= 1) return 300;
    if (lines > 10) return 3000;
    return 280 * (int(lines) + 1);
}

NotifyListModel::NotifyListModel(QObject* parent) : QAbstractTableModel(parent) {}

void NotifyListModel::Load(QList<NotifyEntry>& entries, int nameColumnTwips) {
    QVector<Row> rows;
    if (!entries.isEmpty()) {
        NotifyEntry& first = entries[0];
        if (first.url.isEmpty()) first.url = first.name.mid(8);
        std::shared_ptr<Database> db = RequireLocalDatabase();
        RunInTransaction(*db, [&] {
            MarkOpened(*db, first.name, first.url);
            for (const NotifyEntry& e : entries) rows.append({e.url, e.name, StateIcon(*db, e.name, e.url)});
        });
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_nameTwips = nameColumnTwips;
    endResetModel();
}

QString NotifyListModel::OpenName(int row) {
    if (row < 0 || row >= m_rows.size()) return {};
    Row& r = m_rows[row];
    MarkOpened(*RequireLocalDatabase(), r.name, r.address);
    r.icon = kOpenedNotifyIcon;
    const QModelIndex cell = index(row, IconColumn);
    emit dataChanged(cell, cell);
    return r.address;
}

void NotifyListModel::SetNameColumnWidth(int twips) {
    m_nameTwips = twips;
    if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, NameColumn));
}

int NotifyListModel::RowHeight(int row) const {
    if (row < 0 || row >= m_rows.size()) return 0;
    return NotifyRowHeight(int(m_rows[row].name.size()), m_nameTwips);
}

int NotifyListModel::ListHeight() const {
    int h = 0;
    for (int r = 0; r < m_rows.size(); ++r) h += RowHeight(r) + 20;
    return h;
}

QString NotifyListModel::Address(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].address : QString(); }
QString NotifyListModel::Name(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].name : QString(); }
QString NotifyListModel::Icon(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].icon : QString(); }

int NotifyListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int NotifyListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant NotifyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == AddressColumn) return r.address;
        if (index.column() == NameColumn) return r.name;
        return {};
    case IconRole:
        return index.column() == IconColumn ? QVariant(r.icon) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == NameColumn) return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (index.column() == IconColumn) return int(Qt::AlignHCenter | Qt::AlignTop);
        return {};
    default:
        return {};
    }
}
