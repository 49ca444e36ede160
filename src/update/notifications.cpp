/*
 * Decides whether the notification text that came with a connection must be shown, and remembers
 * where it came from. Check parses the text into m_list, compares that list with the stored
 * notifications, and by novelty, purpose and the setting NotifyRemin either returns early or calls
 * the installed window with the result. The flag flag_notifyshown in the process state is shared
 * by the checks of a run and holds back repeated showing. The remembered password lies either in
 * the settings or in the process state, and ReadNotifyServer looks in the settings first.
 */
#include "update/notifications.h"

#include "config/host_records.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "search/zclient.h"
#include "update/notify_list_model.h"

#include <QStringTokenizer>
#include <QUrl>

#include <algorithm>

namespace {

NotifyWindowShower& Shower() {
    static NotifyWindowShower shower;
    return shower;
}

QString Institution(const char* key) { return GetSetting(kAppMain, kNotifySection, QString::fromLatin1(key)); }

// Remembers the source as the notification server.
void RememberServer(const NotifySource& source) {
    ProcessState& s = AppState();
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyURL"), source.hostAddress);
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyPort"), QString::number(source.port));
    SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyUsername"), source.userName);
    // Each branch clears the other place: a stored password left behind would be preferred by
    // ReadNotifyServer over the newer one held for this run.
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
    // Views into the text: only the names and addresses kept are copied.
    QList<NotifyEntry> entries;
    // With character 31 written as "|" and 30 as ";", the text "A|u;B;" gives A with address u and
    // B with none; the empty end is skipped. A record holding just "|" still gives an entry with
    // an empty name.
    for (const QStringView record : QStringTokenizer(text, QChar(30))) {
        if (record.trimmed().isEmpty()) continue;
        const qsizetype nameEnd = record.indexOf(QChar(31));
        NotifyEntry e;
        e.name = (nameEnd < 0 ? record : record.first(nameEnd)).trimmed().toString();
        if (nameEnd >= 0) {
            const QStringView rest = record.sliced(nameEnd + 1);
            const qsizetype urlEnd = rest.indexOf(QChar(31));
            e.url = (urlEnd < 0 ? rest : rest.first(urlEnd)).trimmed().toString();
        }
        entries.append(std::move(e));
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
    // Presence decides, not content: an empty password that is stored still wins.
    server.password = SettingsStore::instance().contains(kAppMain, kNotifySection, QStringLiteral("NotifyPasswd"))
                          ? Institution("NotifyPasswd")
                          : AppState().str_notifypasswd;
    return server;
}

// The first listed host whose address and port match decides; later ones are not read.
bool HostKeepsPasswords(const QString& address, int port) {
    for (const QString& host : ListedHosts()) {
        const QString section = HostSection(host);
        if (GetSetting(kAppMain, section, QStringLiteral("URL")).trimmed().compare(address.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        // Text that is no number turns into 0, so `ok` is needed to keep it from matching port 0.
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
        // A text without entries keeps the earlier list, so a link can show it again.
        if (!entries.isEmpty()) m_list = entries;
        // Before any check has brought notifications there is no list to show.
        if (m_list.isEmpty()) return result;

        // A list still being recorded by an open window is recorded first.
        NotifyListModel::FinishAllRecordings();
        std::shared_ptr<Database> db = RequireLocalDatabase();
        {
            StoredNotifications stored(*db);
            stored.ReadTogether();
            result.isNew = std::any_of(m_list.cbegin(), m_list.cend(), [&](const NotifyEntry& e) { return !stored.Holds(e); });
        }
        // Only the exact text "True" turns reminding off; any other text leaves it on.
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
            // With a known list and reminding on, the first ordinary check of a run shows the
            // window and the second returns here with an empty result.
            if (!remind || s.flag_notifyshown == -1) return result;
            s.flag_notifyshown = -1;
            SettingsBatch batch;
            RememberServer(source);
            batch.commit();
            result.offerReminder = true;
        } else {
            // A requested check shows the list whatever the setting and the flag say, and leaves
            // the remembered server alone.
            s.flag_notifyshown = -1;
            result.offerReminder = remind;
        }
        result.entries = m_list;
        result.allRecorded = !result.isNew;
        result.shown = true;
        if (Shower()) {
            Shower()(result);
            m_list = result.entries;
        }
    } catch (const std::exception& e) {
        // A throw from the database comes before the settings and the shown flag change, though
        // m_list already holds the new entries.
        ShowErrorMessage(e);
    }
    return result;
}

void NotificationChecker::CheckInitAnswer(ZClient& client, const QString& infoText, NotificationPurpose purpose) {
    Check(NotifySourceOf(client), infoText, purpose);
}

bool IsOpenableNotifyAddress(const QString& address) {
    // Strict parsing refuses malformed addresses, where the tolerant mode would repair them.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
