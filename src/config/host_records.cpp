/*
 * Keeps the host records in the settings store and carries out the dialog's save and delete
 * actions on hosts and their databases. A host counts as listed when Hosts\HostListing holds its
 * name, while its fields lie in a section of their own, so adding or deleting a host touches both
 * places within one batch. The checks and questions of these actions come before their first
 * write, so a refused action stores nothing. A record's databases are one comma-joined value,
 * which the add and delete functions change together with the caller's list.
 */
#include "config/host_records.h"

#include "config/setting_values.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/text_helpers.h"
#include "platform/user_prompts.h"

namespace {

const QString kHostListing = QStringLiteral("Hosts\\HostListing");

QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Reads one value of a host record and writes `fallback` when it is empty.
QString ValueOrWriteDefault(const QString& section, const QString& key, const QString& fallback) {
    QString v = GetSetting(kAppMain, section, key);
    if (v.isEmpty()) {
        SaveSetting(kAppMain, section, key, fallback);
        v = fallback;
    }
    return v;
}

}  // namespace

QString HostSection(const QString& host) { return QStringLiteral("Hosts\\") + host; }

QStringList ListedHosts() {
    QStringList out;
    for (const auto& kv : GetAllSettings(kAppMain, kHostListing)) out << kv.first;
    return out;
}

// Returns the stored spelling rather than the typed one: with "Abc" listed, "ABC" yields "Abc".
// SaveHost and DeleteHost build the section name from the result, so both work on the record
// already there.
QString FindListedHost(const QString& name) {
    if (name.isEmpty()) return {};
    for (const QString& h : ListedHosts())
        if (h.compare(name, Qt::CaseInsensitive) == 0) return h;
    return {};
}

// Unlike FindListedHost this follows the entry's value: an entry "Abc" holding "k1" gives "k1",
// and one holding nothing gives "Abc".
QString ListedHostKey(const QString& name) {
    if (name.isEmpty()) return {};
    for (const auto& entry : GetAllSettings(kAppMain, kHostListing))
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second.isEmpty() ? entry.first : entry.second;
    return {};
}

// HostSection appends the name unchecked, so "a\b" would become a section below host a, and
// "HostListing" would put record fields among the host names. The latter is compared without
// regard to case because the store finds names that way.
bool IsValidHostName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) &&
           name.compare(QLatin1String("HostListing"), Qt::CaseInsensitive) != 0;
}

QString InvalidHostNameMessage() { return QStringLiteral("主机名称不能含有“\\”，也不能是“HostListing”"); }

QStringList SplitDatabaseList(const QString& value) {
    // Splitting an empty text with KeepEmptyParts would give one empty item, so the case of no
    // databases is answered here. A value like "a,,b" does keep its empty middle item.
    if (value.isEmpty()) return {};
    return value.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QStringList HostDatabases(const QString& host) {
    if (host.isEmpty()) return {};
    return SplitDatabaseList(GetSetting(kAppMain, HostSection(host), QStringLiteral("database")));
}

bool IsPortDigits(const QString& text) {
    if (!IsAsciiDigits(text)) return false;
    // Leading zeros are allowed ("08080"); the value must be a TCP port.
    int i = 0;
    while (i < text.size() - 1 && text[i] == QLatin1Char('0')) ++i;
    // The loop above stops before the last digit, so "08080" becomes "8080" and "000" becomes "0",
    // which the range test refuses.
    const QString significant = text.mid(i);
    // Six or more significant digits exceed 65535 anyway, and stopping here keeps toInt from
    // overflowing on very long input.
    if (significant.size() > 5) return false;
    const int port = significant.toInt();
    return port >= 1 && port <= 65535;
}

HostView ShowHostRecord(const QString& host) {
    HostView v;
    if (host.isEmpty()) return v;
    const QString section = HostSection(host);
    SettingsBatch batch;
    v.description = GetSetting(kAppMain, section, QStringLiteral("description"));
    v.port = GetSetting(kAppMain, section, QStringLiteral("port"));
    v.url = GetSetting(kAppMain, section, QStringLiteral("URL"));
    v.language = GetSetting(kAppMain, section, QStringLiteral("language"));

    // The value checkuser holds the anonymous flag: when it reads as true, the credentials stay
    // empty without being read.
    v.anonymous = SettingReadsTrue(ValueOrWriteDefault(section, QStringLiteral("checkuser"), QStringLiteral("True")));
    if (!v.anonymous) {
        v.username = GetSetting(kAppMain, section, QStringLiteral("username"));
        v.password = GetSetting(kAppMain, section, QStringLiteral("passwd"));
    }
    const bool mem = SettingReadsTrue(ValueOrWriteDefault(section, QStringLiteral("mempasswd"), QStringLiteral("True")));
    // An anonymous host has no password to remember.
    v.remember = mem && !v.anonymous;
    v.multiDB = SettingReadsTrue(ValueOrWriteDefault(section, QStringLiteral("multiDB"), QStringLiteral("False")));
    const QString version = ValueOrWriteDefault(section, QStringLiteral("version"), QStringLiteral("2"));
    bool ok = false;
    const double n = version.trimmed().toDouble(&ok);
    // Text that is not a number counts as version 2, as does "2.0"; any other number, such as "3",
    // shows as version 3.
    v.version2 = !ok || n == 2;
    v.databases = SplitDatabaseList(GetSetting(kAppMain, section, QStringLiteral("database")));
    return v;
}

SaveHostResult SaveHost(HostForm& form) {
    SaveHostResult result;
    // Credentials: an anonymous host keeps no account; a password is kept
    // only when the user asked to remember it.
    QString username, password;
    bool remember = false;
    if (!form.anonymous) {
        username = form.username;
        remember = form.remember;
        if (remember) password = form.password;
    }

    // This runs ahead of the checks, so the caller's form shows "default" even when the save is
    // then refused.
    if (form.databaseText.isEmpty() && form.databaseList.isEmpty()) {
        form.databaseList << QStringLiteral("default");
        form.databaseText = QStringLiteral("default");
    }
    if (form.port.isEmpty() || form.language.isEmpty() || form.name.isEmpty() || form.url.isEmpty()) {
        MsgBox(ResString(3549), vbOKOnly, ProductTitle());
        result.outcome = SaveHostOutcome::Incomplete;
        return result;
    }
    if (!IsValidHostName(form.name)) {
        MsgBox(InvalidHostNameMessage(), vbOKOnly, ProductTitle());
        result.outcome = SaveHostOutcome::BadName;
        return result;
    }
    if (!IsPortDigits(form.port)) {
        MsgBox(QStringLiteral("对不起，端口不正确，请重新输入！"), vbOKOnly, ProductTitle());
        result.outcome = SaveHostOutcome::BadPort;
        return result;
    }

    // The lookup decides between adding and modifying. It follows the checks, so the user is asked
    // to confirm only a form that has passed them.
    const QString listed = FindListedHost(form.name);
    const bool isNew = listed.isEmpty();
    if (!isNew) {
        if (MsgBox(QStringLiteral("是否修改主机?"), vbOKCancel, ProductTitle()) != vbOK) {
            result.outcome = SaveHostOutcome::Declined;
            return result;
        }
    }
    // A modified host keeps its listed spelling: typing "ABC" for a listed "abc" writes to
    // Hosts\abc and leaves the listing entry alone.
    const QString host = isNew ? form.name : listed;
    const QString section = HostSection(host);

    SettingsBatch batch;
    if (isNew) SaveSetting(kAppMain, kHostListing, host, host);
    SaveSetting(kAppMain, section, QStringLiteral("name"), host);
    SaveSetting(kAppMain, section, QStringLiteral("description"), form.description);
    SaveSetting(kAppMain, section, QStringLiteral("port"), form.port);
    SaveSetting(kAppMain, section, QStringLiteral("URL"), form.url);
    SaveSetting(kAppMain, section, QStringLiteral("language"), form.language);
    SaveSetting(kAppMain, section, QStringLiteral("checkuser"), TrueFalse(form.anonymous));
    SaveSetting(kAppMain, section, QStringLiteral("username"), username);
    if (remember) SaveSetting(kAppMain, section, QStringLiteral("passwd"), password);
    else DeleteSetting(kAppMain, section, QStringLiteral("passwd"));
    SaveSetting(kAppMain, section, QStringLiteral("checkpasswd"), TrueFalse(remember));
    SaveSetting(kAppMain, section, QStringLiteral("mempasswd"), TrueFalse(remember));
    SaveSetting(kAppMain, section, QStringLiteral("multiDB"), TrueFalse(form.multiDB));
    SaveSetting(kAppMain, section, QStringLiteral("version"), form.version2 ? QStringLiteral("2") : QStringLiteral("3"));
    if (isNew) {
        const QString db = form.databaseList.size() >= 2 ? form.databaseList.join(QLatin1Char(','))
                                                         : form.databaseText;
        SaveSetting(kAppMain, section, QStringLiteral("database"), db);
        result.outcome = SaveHostOutcome::Added;
    } else {
        // Text typed into the box but not added to the list is not part of it.
        if (!form.databaseText.isEmpty() && !form.databaseList.isEmpty())
            SaveSetting(kAppMain, section, QStringLiteral("database"), form.databaseList.join(QLatin1Char(',')));
        result.outcome = SaveHostOutcome::Modified;
    }
    batch.commit();
    result.host = host;
    return result;
}

QString DeleteHost(const QString& name) {
    if (name.isEmpty()) {
        MsgBox(ResString(3550), vbOKOnly, ProductTitle());
        return {};
    }
    const QString listed = FindListedHost(name);
    if (listed.isEmpty()) return {};
    SettingsBatch batch;
    DeleteSetting(kAppMain, kHostListing, listed);
    DeleteSetting(kAppMain, HostSection(listed));
    batch.commit();
    return listed;
}

bool AddHostDatabase(const QString& host, const QString& database, QStringList& list) {
    if (host.isEmpty()) {
        MsgBox(QStringLiteral("请选择主机名称"), vbOKOnly, ProductTitle());
        return false;
    }
    if (!IsValidHostName(host)) {
        MsgBox(InvalidHostNameMessage(), vbOKOnly, ProductTitle());
        return false;
    }
    if (database.isEmpty()) {
        MsgBox(QStringLiteral("数据库域为空"), vbOKOnly, ProductTitle());
        return false;
    }
    // Duplicates are sought in the stored value, not in the caller's list, and letter case counts:
    // "Main" may stand beside "main".
    const QString stored = GetSetting(kAppMain, HostSection(host), QStringLiteral("database"));
    if (SplitDatabaseList(stored).contains(database)) {
        MsgBox(QStringLiteral("数据库名重复"), vbOKOnly, ProductTitle());
        return false;
    }
    // A comma is put in only behind existing text; a leading one would read back as an empty first
    // database.
    const QString value = stored.isEmpty() ? database : stored + QLatin1Char(',') + database;
    SaveSetting(kAppMain, HostSection(host), QStringLiteral("database"), value);
    list << database;
    return true;
}

bool DeleteHostDatabase(const QString& host, const QString& database, QStringList& list, int selected) {
    if (database.isEmpty()) {
        MsgBox(ResString(3551), vbOKOnly, ProductTitle());
        return false;
    }
    if (database == QLatin1String("default") && list.size() == 1) return false;
    const QString section = HostSection(host);
    const QString stored = GetSetting(kAppMain, section, QStringLiteral("database"));
    if (stored.isEmpty()) return false;
    QStringList kept;
    for (const QString& d : SplitDatabaseList(stored))
        if (d != database) kept << d;
    SettingsBatch batch;
    SaveSetting(kAppMain, section, QStringLiteral("database"), kept.join(QLatin1Char(',')));
    // The stored value was filtered by name, but the caller's list loses one item by position; an
    // index outside it, such as -1, removes nothing.
    if (selected >= 0 && selected < list.size()) list.removeAt(selected);
    // When the list runs empty, this second write replaces the joined value from above. With "a"
    // stored and also the only, selected item, the joined value is empty and both places end as
    // "default".
    if (list.isEmpty()) {
        list << QStringLiteral("default");
        SaveSetting(kAppMain, section, QStringLiteral("database"), QStringLiteral("default"));
    }
    batch.commit();
    return true;
}

