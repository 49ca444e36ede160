#include "update/notify_list_model.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "update/notifications.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace {

// A text as a bound value: the empty text, never NULL (a missing address is
// stored as "").
QVariant Bound(const QString& text) { return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text); }

// The states table_Notify holds, read in one pass, and the insert of a
// notification it does not know yet, prepared once: a long list costs one
// read of the table and one statement a new notification.
class KnownNotifications {
public:
    explicit KnownNotifications(Database& db) : m_insert(db.Connection()) {
        QSqlQuery rows(db.Connection());
        rows.setForwardOnly(true);
        // In index order, as a lookup by name (and address) finds its first row.
        const QString sql = QStringLiteral(
            "select NewsName, URL, coalesce(NewsState,0) from table_Notify order by NewsName, URL, rowid");
        if (!rows.exec(sql)) Database::ThrowSqlError(rows.lastError(), sql);
        while (rows.next()) {
            if (rows.value(0).isNull()) continue;
            const QString name = rows.value(0).toString();
            const int state = rows.value(2).toInt();
            if (!m_byName.contains(name)) m_byName.insert(name, state);
            if (!rows.value(1).isNull()) m_byAddress.insert({name, rows.value(1).toString()}, state);
        }
        const QString insert = QStringLiteral("insert into table_Notify(NewsName, URL, NewsState) values(?,?,0)");
        if (!m_insert.prepare(insert)) Database::ThrowSqlError(m_insert.lastError(), insert);
    }

    // The icon of a listed notification; a notification table_Notify does
    // not know yet is inserted, not opened.  Without an address it is known
    // by its name alone.
    QString StateIcon(const QString& name, const QString& url) {
        const QString storedName = Bound(name).toString();
        const QString storedUrl = Bound(url).toString();
        const auto state = url.isEmpty() ? Find(m_byName, storedName) : Find(m_byAddress, {storedName, storedUrl});
        if (!state) {
            m_insert.bindValue(0, storedName);
            m_insert.bindValue(1, storedUrl);
            if (!m_insert.exec()) Database::ThrowSqlError(m_insert.lastError(), m_insert.lastQuery());
            if (!m_byName.contains(storedName)) m_byName.insert(storedName, 0);
            m_byAddress.insert({storedName, storedUrl}, 0);
            return kNewNotifyIcon;
        }
        return *state == 0 ? kNewNotifyIcon : kOpenedNotifyIcon;
    }

private:
    template <class Key>
    static std::optional<int> Find(const QHash<Key, int>& states, const Key& key) {
        const auto it = states.constFind(key);
        return it == states.constEnd() ? std::nullopt : std::optional<int>(*it);
    }
    QHash<QString, int> m_byName;
    QHash<std::pair<QString, QString>, int> m_byAddress;
    QSqlQuery m_insert;
};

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
            KnownNotifications known(*db);
            rows.reserve(entries.size());
            for (const NotifyEntry& e : entries) rows.append({e.url, e.name, known.StateIcon(e.name, e.url)});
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
