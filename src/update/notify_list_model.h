#pragma once
// The list of the notification window (FormNotify's Grid1) over the
// notification list of a check: column 0 the address (hidden), 1 the icon,
// 2 the name.  Loading it records the notifications in table_Notify
// (NewsState 0 when first listed, 1 once opened) and gives each its icon:
// "new.gif" while not opened, "dot.gif" after.
//
// The model keeps the check's list as it is (shared, not copied) with one
// state byte a row; the texts a cell shows are read from the list when the
// view asks for them.  A list loaded for showing records its first rows at
// once and the rest in short slices from the event loop once the window is
// up (each slice its own transaction), so that a long list shows at once
// and the window answers while it is recorded; a click on a row, the
// window's closing and the next check finish the recording first.
#include "update/notifications.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVector>

#include <optional>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// The notifications table_Notify holds, looked up one listed notification
// at a time with statements prepared once: by name and address, or by name
// alone when it has no address (its first row in index order).
class StoredNotifications {
public:
    explicit StoredNotifications(Database& db);
    ~StoredNotifications();
    StoredNotifications(const StoredNotifications&) = delete;
    StoredNotifications& operator=(const StoredNotifications&) = delete;
    // Its NewsState, or nothing when table_Notify does not hold it.
    std::optional<int> State(const NotifyEntry& entry);
    // Whether table_Notify holds it (its state not read).
    bool Holds(const NotifyEntry& entry);
    // Records it, not opened.
    void Insert(const NotifyEntry& entry);
    // The lookups that follow read the table in one go (one read
    // transaction, ended with this object) when no transaction is open.
    // Not for an object that inserts.
    void ReadTogether();

private:
    enum Kind { StateByName, StateByAddress, HeldByName, HeldByAddress, InsertNew, KindCount };
    sqlite3_stmt* Statement(Kind kind);
    // Runs a statement over the entry's name (and address): the first
    // column of its row, -1 for none.
    int Step(sqlite3_stmt* statement, const NotifyEntry& entry, bool withAddress);
    std::optional<int> Find(const NotifyEntry& entry, Kind byName, Kind byAddress);
    [[noreturn]] void Fail(const QString& text) const;
    sqlite3* m_handle;
    sqlite3_stmt* m_statements[KindCount] = {};
    bool m_reading = false;  // holds the read transaction of ReadTogether
};

class NotifyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { AddressColumn = 0, IconColumn = 1, NameColumn = 2 };
    // The icon file of a row's icon cell ("new.gif" or "dot.gif").
    static constexpr int IconRole = Qt::UserRole + 1;
    // The width of the name column at load: Grid1's 3960 twips less 660.
    static constexpr int kLoadNameColumnTwips = 3300;

    // How a load records the list: all of it before Load returns, the
    // first kRecordedAtLoad rows then slices from the event loop, or only
    // an entry 0 the load gives an address when table_Notify is known to
    // hold every notification of the list (the check found them all).
    enum class Recording { AllAtLoad, InSlices, Recorded };
    // The rows recorded by a load in slices before it returns: more than a
    // screen of the list shows.
    static constexpr int kRecordedAtLoad = 200;

    explicit NotifyListModel(QObject* parent = nullptr);
    ~NotifyListModel() override;

    // The window's load step over `entries`: when entry 0 has no address it
    // takes the name from its ninth character on (`entries` keeps it); entry
    // 0 is marked opened; every entry not yet in table_Notify is inserted
    // with state 0, in list order.  Throws RuntimeError on a database
    // failure (of the part recorded before it returns).
    void Load(QList<NotifyEntry>& entries, int nameColumnTwips = kLoadNameColumnTwips,
              Recording recording = Recording::AllAtLoad);
    // Records what a load in slices has left.  Throws RuntimeError.
    void FinishRecording();
    // The rows recorded so far (rowCount() once the recording is done).
    int RecordedRows() const { return m_recorded; }
    // Finishes the recording of every model still recording (before the
    // states are read elsewhere).  Throws RuntimeError.
    static void FinishAllRecordings();

    // A click on a name: marks the notification opened and gives it the
    // opened icon.  Returns its address (check it with
    // IsOpenableNotifyAddress before opening it).
    QString OpenName(int row);

    // The width of the name column; the row heights follow it.
    void SetNameColumnWidth(int twips);
    int NameColumnWidth() const { return m_nameTwips; }
    // A row's height in twips (SetNotifyRowHeight).
    int RowHeight(int row) const;
    // The list's height: every row's height plus 20.
    int ListHeight() const;

    QString Address(int row) const;
    QString Name(int row) const;
    QString Icon(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // A row's state: new when the load inserted it, else read from
    // table_Notify when the row is first shown (a notification it does not
    // hold yet is new: its turn to be recorded has not come).
    enum State : qint8 { NotLookedUp = -1, New = 0, Opened = 1 };
    State RowState(int row) const;
    // Records rows up to `end` in one transaction.
    void RecordUpTo(int end);
    void RecordSlice();

    QList<NotifyEntry> m_entries;
    mutable QVector<State> m_states;
    int m_recorded = 0;  // rows [0, m_recorded) are in table_Notify
    QTimer m_recordTimer;
    int m_nameTwips = kLoadNameColumnTwips;
};

// SetNotifyRowHeight: a row's height in twips for a name of `nameLength`
// characters in a name column `nameColumnTwips` wide, 160 twips a character:
// one line 300, more lines 280 each and one more, above ten lines 3000.
int NotifyRowHeight(int nameLength, int nameColumnTwips);

inline const QString kNewNotifyIcon = QStringLiteral("new.gif");
inline const QString kOpenedNotifyIcon = QStringLiteral("dot.gif");
