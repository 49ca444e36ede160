#pragma once
// The list of the notification window (FormNotify's Grid1) over the
// notification list of a check: column 0 the address (hidden), 1 the icon,
// 2 the name.  Loading it records the notifications in table_Notify
// (NewsState 0 when first listed, 1 once opened) and gives each its icon:
// "new.gif" while not opened, "dot.gif" after.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVector>

struct NotifyEntry;

class NotifyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { AddressColumn = 0, IconColumn = 1, NameColumn = 2 };
    // The icon file of a row's icon cell ("new.gif" or "dot.gif").
    static constexpr int IconRole = Qt::UserRole + 1;
    // The width of the name column at load: Grid1's 3960 twips less 660.
    static constexpr int kLoadNameColumnTwips = 3300;

    explicit NotifyListModel(QObject* parent = nullptr);

    // The window's load step over `entries`: when entry 0 has no address it
    // takes the name from its ninth character on (`entries` keeps it); entry
    // 0 is marked opened; every entry not yet in table_Notify is inserted
    // with state 0.  One transaction.  Throws RuntimeError on a database
    // failure.
    void Load(QList<NotifyEntry>& entries, int nameColumnTwips = kLoadNameColumnTwips);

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
    struct Row {
        QString address;
        QString name;
        QString icon;
    };
    QVector<Row> m_rows;
    int m_nameTwips = kLoadNameColumnTwips;
};

// SetNotifyRowHeight: a row's height in twips for a name of `nameLength`
// characters in a name column `nameColumnTwips` wide, 160 twips a character:
// one line 300, more lines 280 each and one more, above ten lines 3000.
int NotifyRowHeight(int nameLength, int nameColumnTwips);

inline const QString kNewNotifyIcon = QStringLiteral("new.gif");
inline const QString kOpenedNotifyIcon = QStringLiteral("dot.gif");
