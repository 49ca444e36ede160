#include "update/notifications.h"

#include "config/host_records.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "search/zclient.h"

#include <QUrl>

namespace {

NotifyWindowShower& Shower() {
    static NotifyWindowShower shower;
    return shower;
}

// A text as a bound value: the empty text, never NULL.
QVariant Bound(const QString& text) { return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text); }

QString Institution(const char* key) { return GetSetting(kAppMain, kNotifySection, QString::fromLatin1(key)); }

// Whether table_Notify knows the notification: by name, and by address when
// it has one.
bool KnownNotification(Database& db, const NotifyEntry& e) {
    const QVariant row =
        e.url.isEmpty()
            ? db.Scalar(QStringLiteral("select 1 from table_Notify where NewsName=? limit 1"), {Bound(e.name)})
            : db.Scalar(QStringLiteral("select 1 from table_Notify where NewsName=? and URL=? limit 1"), {Bound(e.name), Bound(e.url)});
    return row.isValid();
}

// Remembers the source as the notification server.
void RememberServer(const NotifySource& source) {
    ProcessState& s = AppState();
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyURL"), source.hostAddress);
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyPort"), QString::number(source.port));
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyUsername"), source.userName);
    if (HostKeepsPasswords(source.hostAddress, source.port)) {
        SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyPasswd"), source.password);
        s.str_notifypasswd.clear();
    } else {
        if (SettingsStore::instance().contains(kAppMain, kNotifySection, QStringLiteral("NotifyPasswd")))
            DeleteSetting(kAppMain, kNotifySection, QStringLiteral("NotifyPasswd"));
        s.str_notifypasswd = source.password;
    }
}

}  // namespace

QList<NotifyEntry> ParseNotifyText(const QString& text) {
    QList<NotifyEntry> entries;
    const QStringList records = text.split(QChar(30));
    for (const QString& record : records) {
        if (record.trimmed().isEmpty()) continue;
        const QStringList parts = record.split(QChar(31));
        NotifyEntry e;
        e.name = parts.value(0).trimmed();
        e.url = parts.value(1).trimmed();
        entries.append(e);
    }
    return entries;
}

NotifySource NotifySourceOf(const ZClient& client) {
    return {client.HostAddress(), client.Port(), client.UserName(), client.Password()};
}

NotifyServer ReadNotifyServer() {
    NotifyServer server;
    server.url = Institution("NotifyURL");
    server.port = Institution("NotifyPort");
    server.userName = Institution("NotifyUsername");
    server.password = SettingsStore::instance().contains(kAppMain, kNotifySection, QStringLiteral("NotifyPasswd"))
                          ? Institution("NotifyPasswd")
                          : AppState().str_notifypasswd;
    return server;
}

bool HostKeepsPasswords(const QString& address, int port) {
    for (const QString& host : ListedHosts()) {
        const QString section = HostSection(host);
        if (GetSetting(kAppMain, section, QStringLiteral("URL")).trimmed().compare(address.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        if (GetSetting(kAppMain, section, QStringLiteral("port")).trimmed().toInt(&ok) != port || !ok) continue;
        return GetSetting(kAppMain, section, QStringLiteral("mempasswd")) == QLatin1String("True");
    }
    return false;
}

NotifyWindowShower SetNotifyWindowShower(NotifyWindowShower shower) {
    NotifyWindowShower previous = std::move(Shower());
    Shower() = std::move(shower);
    return previous;
}

NotifyCheckResult NotificationChecker::Check(const NotifySource& source, const QString& infoText,
                                             NotificationPurpose purpose) {
    ProcessState& s = AppState();
    NotifyCheckResult result;
    try {
        const QList<NotifyEntry> entries = ParseNotifyText(infoText);
        if (!entries.isEmpty()) m_list = entries;
        // Before any check has brought notifications there is no list to show.
        if (m_list.isEmpty()) return result;

        std::shared_ptr<Database> db = RequireLocalDatabase();
        for (const NotifyEntry& e : m_list) {
            if (!KnownNotification(*db, e)) {
                result.isNew = true;
                break;
            }
        }
        const bool remind = Institution("NotifyRemin") != QLatin1String("True");
        if (result.isNew) {
            // Shown for something new, the list counts as this run's showing:
            // the next connections of the run do not show it again.
            s.flag_notifyshown = -1;
            SettingsBatch batch;
            SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyRemin"), QStringLiteral("False"));
            RememberServer(source);
            batch.commit();
            result.offerReminder = true;
        } else if (purpose == NotificationPurpose::Ordinary) {
            if (!remind || s.flag_notifyshown == -1) return result;
            s.flag_notifyshown = -1;
            SettingsBatch batch;
            RememberServer(source);
            batch.commit();
            result.offerReminder = true;
        } else {
            s.flag_notifyshown = -1;
            result.offerReminder = remind;
        }
        result.entries = m_list;
        result.shown = true;
        if (Shower()) {
            Shower()(result);
            m_list = result.entries;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    return result;
}

void NotificationChecker::CheckInitAnswer(ZClient& client, const QString& infoText, NotificationPurpose purpose) {
    Check(NotifySourceOf(client), infoText, purpose);
}

bool IsOpenableNotifyAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
