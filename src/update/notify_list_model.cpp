#include "update/notify_list_model.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/error_reporter.h"

#include <QElapsedTimer>
#include <QSqlError>

#include <sqlite3.h>

#include <utility>

namespace {

// A text as a bound value: the empty text, never NULL (a missing address is
// stored as "").
QVariant Bound(const QString& text) { return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text); }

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

StoredNotifications::StoredNotifications(Database& db) : m_handle(db.SqliteHandle()) {
    if (!m_handle) Fail(QStringLiteral("no SQLite handle"));
}

StoredNotifications::~StoredNotifications() {
    for (sqlite3_stmt* statement : m_statements) sqlite3_finalize(statement);
    if (m_reading) sqlite3_exec(m_handle, "commit", nullptr, nullptr, nullptr);
}

void StoredNotifications::ReadTogether() {
    // A read transaction: no write lock, and nothing to write back at its
    // end.  Inside a caller's transaction the lookups share that one.
    if (m_reading || !sqlite3_get_autocommit(m_handle)) return;
    if (sqlite3_exec(m_handle, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    m_reading = true;
}

void StoredNotifications::Fail(const QString& text) const {
    Database::ThrowSqlError(QSqlError(QString(), text, QSqlError::StatementError), QStringLiteral("table_Notify"));
}

sqlite3_stmt* StoredNotifications::Statement(Kind kind) {
    static const char* const sql[] = {
        // In index order: a name's first row.
        "select NewsState from table_Notify where NewsName=? order by URL, rowid limit 1",
        "select NewsState from table_Notify where NewsName=? and URL=? order by rowid limit 1",
        // Answered from the index alone.
        "select 1 from table_Notify where NewsName=? limit 1",
        "select 1 from table_Notify where NewsName=? and URL=? limit 1",
        "insert into table_Notify(NewsName, URL, NewsState) values(?,?,0)",
    };
    sqlite3_stmt*& statement = m_statements[kind];
    if (!statement && sqlite3_prepare_v3(m_handle, sql[kind], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        Fail(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    return statement;
}

int StoredNotifications::Step(sqlite3_stmt* statement, const NotifyEntry& entry, bool withAddress) {
    // The texts stay alive until the statement is reset; a missing text is
    // bound as "" (a missing address is stored as ""), never as NULL.
    static const char16_t empty = 0;
    const auto bind = [&](int column, const QString& text) {
        const void* data = text.isEmpty() ? static_cast<const void*>(&empty) : text.utf16();
        sqlite3_bind_text16(statement, column, data, int(text.size() * sizeof(QChar)), SQLITE_STATIC);
    };
    bind(1, entry.name);
    if (withAddress) bind(2, entry.url);
    const int rc = sqlite3_step(statement);
    int value = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    // Reset at once: no read stays open on the connection.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    return rc == SQLITE_ROW ? value : -1;
}

std::optional<int> StoredNotifications::Find(const NotifyEntry& entry, Kind byName, Kind byAddress) {
    const bool withAddress = !entry.url.isEmpty();
    const int value = Step(Statement(withAddress ? byAddress : byName), entry, withAddress);
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

std::optional<int> StoredNotifications::State(const NotifyEntry& entry) {
    return Find(entry, StateByName, StateByAddress);
}

bool StoredNotifications::Holds(const NotifyEntry& entry) { return Find(entry, HeldByName, HeldByAddress).has_value(); }

void StoredNotifications::Insert(const NotifyEntry& entry) { Step(Statement(InsertNew), entry, true); }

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
    const bool firstGivenAddress = !entries.isEmpty() && entries.constFirst().url.isEmpty();
    if (firstGivenAddress) entries.first().url = entries.constFirst().name.mid(8);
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
            // Entry 0 was looked up by its name alone; under the address
            // just given it may not be stored yet.
            if (firstGivenAddress) RecordUpTo(1);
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
        // A row stored already keeps its state to be read when it is shown.
        for (int row = from; row < end; ++row) {
            if (stored.Holds(m_entries.at(row))) continue;
            stored.Insert(m_entries.at(row));
            m_states[row] = New;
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

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_notify_list_model.cpp"
