#pragma once
// The notification check: NotificationChecker, the notification service of
// the program (search/notification_service.h), turns the notification text
// of a Z39.50 initialisation answer into the notification list it keeps
// (the list of the last check), decides by table_Notify of the local
// temporary database whether something is new, remembers the sending server
// as the notification server (settings "NotifyURL", "NotifyPort",
// "NotifyUsername", "NotifyPasswd" of "D3950Urodir\institution") and shows
// the notification window over the check's result when the rules ask for
// it.  Every statement binds its values.
#include "search/notification_service.h"

#include <QList>
#include <QString>
#include <functional>

class ZClient;

inline const QString kNotifySection = QStringLiteral("institution");

// One notification: its name and its address ("" when it has none).
struct NotifyEntry {
    QString name;
    QString url;
};

// Splits a notification text: records separated by character 30, in each
// the name before the first character 31 and the address after it (anything
// after a second character 31 is dropped); both trimmed of blanks; records
// that are empty or blank are skipped.
QList<NotifyEntry> ParseNotifyText(const QString& text);

// The connection whose initialisation answer brought the text.
struct NotifySource {
    QString hostAddress;
    int port = 0;
    QString userName;
    QString password;
};
NotifySource NotifySourceOf(const ZClient& client);

// The remembered notification server, for the notification links: the
// password is the stored one, or the one held for this run when the
// server's host keeps no passwords.
struct NotifyServer {
    QString url;
    QString port;
    QString userName;
    QString password;
};
NotifyServer ReadNotifyServer();

// Whether a host of "Hosts\HostListing" with this address and port keeps its
// password ("mempasswd" "True").  A server no listed host names keeps none.
bool HostKeepsPasswords(const QString& address, int port);

struct NotifyCheckResult {
    bool isNew = false;  // some notification is not in table_Notify
    bool shown = false;  // the window was called for (shown when one is installed)
    // What the window shows: the list of the last check, in text order, and
    // whether it offers the box "以后不再显示此通知" with "确定" (else only
    // "关闭").
    QList<NotifyEntry> entries;
    bool offerReminder = false;
    // table_Notify held every entry at the check: the window has none to
    // record.
    bool allRecorded = false;
};

// The notification window (FormNotify), shown modally over a check's
// result; the application installs it.  The window may give entry 0 an
// address (its load step); the checker's list keeps it.  Returns the
// previous one.
using NotifyWindowShower = std::function<void(NotifyCheckResult& result)>;
NotifyWindowShower SetNotifyWindowShower(NotifyWindowShower shower);

class NotificationChecker : public NotificationService {
public:
    // A Requested check (a notification link that asked for the list) always
    // shows the window; an Ordinary one only by the rules.  Returns after the
    // window has closed.  A database failure is reported through
    // ShowErrorMessage and shows nothing.
    NotifyCheckResult Check(const NotifySource& source, const QString& infoText, NotificationPurpose purpose);
    void CheckInitAnswer(ZClient& client, const QString& infoText, NotificationPurpose purpose) override;

    // The list of the last check that brought notifications (empty before).
    const QList<NotifyEntry>& LastList() const { return m_list; }

private:
    QList<NotifyEntry> m_list;
};

// Whether the browser may open an address: an http or https URL with a host.
bool IsOpenableNotifyAddress(const QString& address);
