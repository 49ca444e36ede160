#pragma once
// The notification check: CheckNotifications turns the notification text of
// a Z39.50 initialisation answer into the process-wide notification list
// (str_notifyname, str_notifyurl), decides by table_Notify of the local
// temporary database whether something is new, remembers the sending server
// as the notification server (settings "NotifyURL", "NotifyPort",
// "NotifyUsername", "NotifyPasswd" of "D3950Urodir\institution") and shows
// the notification window when the rules ask for it.  Every statement binds
// its values.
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

// The notification window (FormNotify), shown modally over the process-wide
// list; the window stage installs it.  Returns the previous one.
using NotifyWindowShower = std::function<void()>;
NotifyWindowShower SetNotifyWindowShower(NotifyWindowShower shower);

struct NotifyCheckResult {
    bool isNew = false;  // some notification is not in table_Notify
    bool shown = false;  // the window was called for (shown when one is installed)
};

// `manual` is true for a notification link that asked for the list (the
// window then always shows), false for an ordinary initialisation answer.
// Returns after the window has closed.  A database failure is reported
// through ShowErrorMessage and shows nothing.
NotifyCheckResult CheckNotifications(const NotifySource& source, const QString& infoText, bool manual);
NotifyCheckResult CheckNotifications(ZClient& client, const QString& infoText, bool manual);

// Whether the browser may open an address: an http or https URL with a host.
bool IsOpenableNotifyAddress(const QString& address);
