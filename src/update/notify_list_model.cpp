#include "update/notify_list_model.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/error_reporter.h"

#include <QElapsedTimer>
#include <QSqlError>

#include <utility>

namespace {

// A text as a bound value: the empty text, never NULL (a missing address is
// stored as "").
QVariant Bound(const QString& text) { return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text); }

void Run(QSqlQuery& query) {
    if (!query.exec()) Database::ThrowSqlError(query.lastError(), query.lastQuery());
}

void MarkOpened(Database& db, const QString& name, const QString& url) {
    db.Execute(QStringLiteral("update table_Notify set NewsState=1 where NewsName=? and URL=?"), {Bound(name), Bound(url)});
}

// Every model that still has rows to record.
QList<NotifyListModel*>& ModelsRecording() {
    static QList<NotifyListModel*> models;
    return models;
}

// How long one slice of recording may hold the event loop.
constexpr int kSliceMs = 15;

}  // namespace

StoredNotifications::StoredNotifications(Database& db) : m_connection(db.Connection()) {}

QSqlQuery& StoredNotifications::Statement(Kind kind) {
    static const char* const sql[] = {
        // In index order: a name's first row.
        "select NewsState from table_Notify where NewsName=? order by URL, rowid limit 1",
        "select NewsState from table_Notify where NewsName=? and URL=? order by rowid limit 1",
        // Answered from the index alone.
        "select 1 from table_Notify where NewsName=? limit 1",
        "select 1 from table_Notify where NewsName=? and URL=? limit 1",
        "insert into table_Notify(NewsName, URL, NewsState) values(?,?,0)",
    };
    std::optional<QSqlQuery>& query = m_statements[kind];
    if (!query) {
        query.emplace(m_connection);
        query->setForwardOnly(true);
        const QString text = QString::fromLatin1(sql[kind]);
        if (!query->prepare(text)) Database::ThrowSqlError(query->lastError(), text);
    }
    return *query;
}

std::optional<int> StoredNotifications::Find(const NotifyEntry& entry, Kind byName, Kind byAddress) {
    QSqlQuery& query = Statement(entry.url.isEmpty() ? byName : byAddress);
    query.bindValue(0, Bound(entry.name));
    if (!entry.url.isEmpty()) query.bindValue(1, entry.url);
    Run(query);
    std::optional<int> found;
    if (query.next()) found = query.value(0).toInt();
    // Let go of the statement: no read stays open on the connection.
    query.finish();
    return found;
}

std::optional<int> StoredNotifications::State(const NotifyEntry& entry) {
    return Find(entry, StateByName, StateByAddress);
}

bool StoredNotifications::Holds(const NotifyEntry& entry) { return Find(entry, HeldByName, HeldByAddress).has_value(); }

void StoredNotifications::Insert(const NotifyEntry& entry) {
    QSqlQuery& insert = Statement(InsertNew);
    insert.bindValue(0, Bound(entry.name));
    insert.bindValue(1, Bound(entry.url));
    Run(insert);
}

int NotifyRowHeight(int nameLength, int nameColumnTwips) {
    const int perLine = qMax(1, nameColumnTwips / 160);
    const double lines = double(nameLength) / perLine;
    if (lines <= 1) return 300;
    if (lines > 10) return 3000;
    return 280 * (int(lines) + 1);
}

NotifyListModel::NotifyListModel(QObject* parent) : QAbstractTableModel(parent) {
    m_recordTimer.setSingleShot(true);
    m_recordTimer.setInterval(0);
    connect(&m_recordTimer, &QTimer::timeout, this, &NotifyListModel::RecordSlice);
}

NotifyListModel::~NotifyListModel() { ModelsRecording().removeAll(this); }

void NotifyListModel::Load(QList<NotifyEntry>& entries, int nameColumnTwips, Recording recording) {
    FinishAllRecordings();
    beginResetModel();
    m_recordTimer.stop();
    ModelsRecording().removeAll(this);
    // Read through a const list: `entries` and the model share it until
    // entry 0 is given an address.
    if (!entries.isEmpty() && entries.constFirst().url.isEmpty()) entries.first().url = entries.constFirst().name.mid(8);
    m_entries = entries;
    m_states = QVector<State>(m_entries.size(), NotLookedUp);
    m_recorded = 0;
    m_nameTwips = nameColumnTwips;
    endResetModel();
    if (m_entries.isEmpty()) return;
    const NotifyEntry& first = m_entries.constFirst();
    std::shared_ptr<Database> db = RequireLocalDatabase();
    RunInTransaction(*db, [&] {
        MarkOpened(*db, first.name, first.url);
        switch (recording) {
        case Recording::AllAtLoad:
            RecordUpTo(int(m_entries.size()));
            break;
        case Recording::InSlices:
            RecordUpTo(qMin(int(m_entries.size()), kRecordedAtLoad));
            break;
        case Recording::Recorded:
            m_recorded = int(m_entries.size());
            break;
        }
    });
    if (m_recorded < m_entries.size()) {
        ModelsRecording().append(this);
        m_recordTimer.start();
    }
}

void NotifyListModel::RecordUpTo(int end) {
    if (end <= m_recorded) return;
    std::shared_ptr<Database> db = RequireLocalDatabase();
    const int from = m_recorded;
    RunInTransaction(*db, [&] {
        StoredNotifications stored(*db);
        for (int row = from; row < end; ++row) {
            const std::optional<int> state = stored.State(m_entries.at(row));
            if (!state) stored.Insert(m_entries.at(row));
            m_states[row] = state.value_or(0) == 0 ? New : Opened;
        }
    });
    m_recorded = end;
    if (m_recorded >= m_entries.size()) {
        m_recordTimer.stop();
        ModelsRecording().removeAll(this);
    }
}

void NotifyListModel::RecordSlice() {
    // As many rows as fit in a slice, measured by a first small batch.
    QElapsedTimer clock;
    clock.start();
    try {
        int batch = 256;
        while (m_recorded < m_entries.size() && clock.elapsed() < kSliceMs) {
            RecordUpTo(qMin(int(m_entries.size()), m_recorded + batch));
            batch *= 2;
        }
    } catch (const std::exception& e) {
        // What is left is recorded by the next load of the list.
        m_recordTimer.stop();
        ModelsRecording().removeAll(this);
        ShowErrorMessage(e);
        return;
    }
    if (m_recorded < m_entries.size()) m_recordTimer.start();
}

void NotifyListModel::FinishRecording() { RecordUpTo(int(m_entries.size())); }

void NotifyListModel::FinishAllRecordings() {
    // Copied: a finished model leaves the list.
    const QList<NotifyListModel*> models = ModelsRecording();
    for (NotifyListModel* model : models) model->FinishRecording();
}

NotifyListModel::State NotifyListModel::RowState(int row) const {
    if (m_states[row] == NotLookedUp) {
        // Before its turn to be recorded: as stored now.  A notification
        // not stored yet is new, and so is one an earlier row of the list
        // is still to record.
        std::shared_ptr<Database> db = RequireLocalDatabase();
        m_states[row] = StoredNotifications(*db).State(m_entries.at(row)).value_or(0) == 0 ? New : Opened;
    }
    return m_states[row];
}

QString NotifyListModel::OpenName(int row) {
    if (row < 0 || row >= m_entries.size()) return {};
    RecordUpTo(row + 1);
    const NotifyEntry& entry = m_entries.at(row);
    MarkOpened(*RequireLocalDatabase(), entry.name, entry.url);
    m_states[row] = Opened;
    const QModelIndex cell = index(row, IconColumn);
    emit dataChanged(cell, cell);
    return entry.url;
}

void NotifyListModel::SetNameColumnWidth(int twips) {
    m_nameTwips = twips;
    if (!m_entries.isEmpty()) emit dataChanged(index(0, 0), index(int(m_entries.size()) - 1, NameColumn));
}

int NotifyListModel::RowHeight(int row) const {
    if (row < 0 || row >= m_entries.size()) return 0;
    return NotifyRowHeight(int(m_entries.at(row).name.size()), m_nameTwips);
}

int NotifyListModel::ListHeight() const {
    int h = 0;
    for (int r = 0; r < m_entries.size(); ++r) h += RowHeight(r) + 20;
    return h;
}

QString NotifyListModel::Address(int row) const { return row >= 0 && row < m_entries.size() ? m_entries.at(row).url : QString(); }
QString NotifyListModel::Name(int row) const { return row >= 0 && row < m_entries.size() ? m_entries.at(row).name : QString(); }
QString NotifyListModel::Icon(int row) const {
    if (row < 0 || row >= m_entries.size()) return {};
    return RowState(row) == New ? kNewNotifyIcon : kOpenedNotifyIcon;
}

int NotifyListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }
int NotifyListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant NotifyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size()) return {};
    const NotifyEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == AddressColumn) return entry.url;
        if (index.column() == NameColumn) return entry.name;
        return {};
    case IconRole:
        return index.column() == IconColumn ? QVariant(Icon(index.row())) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == NameColumn) return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (index.column() == IconColumn) return int(Qt::AlignHCenter | Qt::AlignTop);
        return {};
    default:
        return {};
    }
}
