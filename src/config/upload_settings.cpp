/*
 * Moves upload choices between the settings store and two plain models that hold what the dialog
 * shows. UploadHostsModel starts with enter(), which empties both sides and refills them from the
 * store. Its choose, add and remove calls then change one side's lists and choices in memory, and
 * save() writes them back. UploadTargetBoxes works the same way with load(), setters that keep
 * conflicting boxes apart, and save(). The two share one stored value, defaultlan: saving an
 * upload host writes it as well, so whichever save runs last decides the charset that load()
 * finds.
 */
#include "config/upload_settings.h"

#include "config/host_records.h"
#include "config/setting_values.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"

namespace {

void Tell(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

const QString kUploadTarget = QStringLiteral("uploadtarget");

// Builds the section below the side's own: Upload with "cn" gives defaulthost1\cndatabase.
QString DbSection(UploadSide s, const char* lang) {
    return UploadSideSection(s) + QLatin1Char('\\') + QLatin1String(lang) + QStringLiteral("database");
}

// load() compares with "True" case-sensitively, so this spelling must stay as it is.
QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Shows `name` in a pick-only list; a name that is not an item cannot be shown.
bool ShowIn(const QStringList& items, const QString& name, QString& shown) {
    // The match is exact, case included. On failure the shown value is left untouched.
    if (!items.contains(name)) return false;
    shown = name;
    return true;
}

// Host names are found without regard to case and shown as listed.
bool ShowHostIn(const QStringList& items, const QString& name, QString& shown) {
    for (const QString& item : items) {
        // The host list ends in an empty entry, which must never count as a stored host that was
        // found.
        if (!item.isEmpty() && item.compare(name, Qt::CaseInsensitive) == 0) {
            shown = item;
            return true;
        }
    }
    return false;
}

}  // namespace

// The same two words are also value names in the uploadtarget section, where they hold the ticks,
// not host data.
QString UploadSideSection(UploadSide side) {
    return side == UploadSide::Upload ? QStringLiteral("defaulthost1") : QStringLiteral("localehost");
}

// --- the tab "上载主机" --------------------------------------------------------

bool UploadHostsModel::enter() {
    upload = UploadSideView{};
    local = UploadSideView{};
    // Without this key the lists stay empty, so any stored host name then fails its lookup and
    // ends in the message below.
    if (SettingKeyExists(kAppMain, QStringLiteral("Hosts\\HostListing"))) {
        const QStringList hosts = ListedHosts();
        for (UploadSideView* v : {&upload, &local}) {
            v->hostItems = hosts;
            v->hostItems << QString();
            v->jpHostItems = hosts;
        }
    }
    // The upload side goes first. If it fails, the local side is not read and keeps only its host
    // lists.
    if (!enterSide(UploadSide::Upload) || !enterSide(UploadSide::Local)) {
        Tell(QStringLiteral("设置出错，请重新设置"));
        return false;
    }
    return true;
}

bool UploadHostsModel::enterSide(UploadSide s) {
    UploadSideView& v = side(s);
    const QString host = GetSetting(kAppMain, UploadSideSection(s), QStringLiteral("hostname"));
    // No stored host is a valid state: the side stays blank and its stored databases are not
    // looked at.
    if (host.isEmpty()) return true;
    if (!ShowHostIn(v.hostItems, host, v.host)) return false;
    // Uses the listed spelling, not the stored one: with "LIB1" listed and "lib1" stored, the
    // databases of "LIB1" are fetched. It also clears the database choices, so it has to run
    // before they are shown.
    chooseHost(s, v.host);

    const QStringList dbs = HostDatabases(v.host);
    const QString cn = GetSetting(kAppMain, DbSection(s, "cn"), QStringLiteral("databasename"));
    const QString us = GetSetting(kAppMain, DbSection(s, "us"), QStringLiteral("databasename"));
    const QString ru = GetSetting(kAppMain, DbSection(s, "ru"), QStringLiteral("databasename"));
    const QString jp = GetSetting(kAppMain, DbSection(s, "jp"), QStringLiteral("databasename"));
    const QString jpHost = GetSetting(kAppMain, DbSection(s, "jp"), QStringLiteral("hostname"));
    v.cnItems = v.usItems = v.ruItems = dbs;
    // With a separate Japanese host the list waits for that host's databases, filled in below.
    v.jpItems = jpHost.isEmpty() ? dbs : QStringList();
    v.cn.clear();
    v.us.clear();
    v.ru.clear();
    v.jp.clear();
    if (!cn.isEmpty() && !ShowIn(v.cnItems, cn, v.cn)) return false;
    if (!us.isEmpty() && !ShowIn(v.usItems, us, v.us)) return false;
    if (!ru.isEmpty() && !ShowIn(v.ruItems, ru, v.ru)) return false;
    // The Japanese row is shown only when both a database and a host of its own are stored. A
    // database alone belongs to the side's main host and is looked up in that list.
    if (jp.isEmpty()) {
        v.jpRowVisible = false;
        v.addJpEnabled = true;
    } else if (jpHost.isEmpty()) {
        v.jpRowVisible = false;
        v.addJpEnabled = true;
        if (!ShowIn(v.jpItems, jp, v.jp)) return false;
    } else {
        v.jpItems = HostDatabases(jpHost);
        v.jpRowVisible = true;
        v.addJpEnabled = false;
        if (!ShowHostIn(v.jpHostItems, jpHost, v.jpHost)) return false;
        // This refills the list and clears the chosen database, so the stored database can only be
        // shown after it.
        chooseJpHost(s, v.jpHost);
        if (!ShowIn(v.jpItems, jp, v.jp)) return false;
    }
    return true;
}

void UploadHostsModel::chooseHost(UploadSide s, const QString& host) {
    UploadSideView& v = side(s);
    v.host = host;
    const QStringList dbs = HostDatabases(host);
    v.cnItems = v.usItems = v.ruItems = dbs;
    v.cn.clear();
    v.us.clear();
    v.ru.clear();
    bool refillJp = true;
    if (s == UploadSide::Upload) {
        // The test reads the store, not jpHost: a Japanese host picked but not yet saved does not
        // keep the list from being refilled.
        const QString jpHost = GetSetting(kAppMain, DbSection(s, "jp"), QStringLiteral("hostname"));
        refillJp = jpHost.isEmpty() || !v.jpRowVisible;
    }
    if (refillJp) {
        v.jpItems = dbs;
        v.jp.clear();
    }
}

void UploadHostsModel::chooseJpHost(UploadSide s, const QString& host) {
    UploadSideView& v = side(s);
    v.jpHost = host;
    v.jpItems = HostDatabases(host);
    // A database chosen under the previous host need not exist on this one.
    v.jp.clear();
}

void UploadHostsModel::addJpRow(UploadSide s) {
    UploadSideView& v = side(s);
    v.jpRowVisible = true;
    v.addJpEnabled = false;
    if (s == UploadSide::Upload) {
        v.jpItems.clear();
        v.jp.clear();
        // removeJpRow leaves jpHost set, so adding the row again brings back that host's
        // databases, though the database itself must be chosen anew.
        if (!v.jpHost.isEmpty()) v.jpItems = HostDatabases(v.jpHost);
    }
}

void UploadHostsModel::removeJpRow(UploadSide s) {
    UploadSideView& v = side(s);
    v.addJpEnabled = true;
    v.jpRowVisible = false;
    // On the local side without a Japanese host, addJpRow changed neither list nor choice, so both
    // are kept.
    if (s == UploadSide::Upload || !v.jpHost.isEmpty()) {
        v.jpItems.clear();
        v.jp.clear();
        if (!v.host.isEmpty()) v.jpItems = HostDatabases(v.host);
    }
}

// The results are not combined: a refused upload side does not stop the local side, and the user
// may see a message for each.
void UploadHostsModel::save() {
    saveSide(UploadSide::Upload);
    saveSide(UploadSide::Local);
}

bool UploadHostsModel::saveSide(UploadSide s) {
    const UploadSideView& v = side(s);
    const bool up = s == UploadSide::Upload;
    if (v.host.isEmpty()) {
        Tell(up ? QStringLiteral("请选择上载主机!") : QStringLiteral("请选择本地主机!"));
        return false;
    }
    // One database is enough. With only cn chosen, the other three are written as empty text,
    // which enterSide reads as no choice. Both checks come before the first write, so a refused
    // side leaves its stored values as they were.
    if (v.cn.isEmpty() && v.us.isEmpty() && v.ru.isEmpty() && v.jp.isEmpty()) {
        Tell(up ? QStringLiteral("上载主机1填写不完全，将视作作废处理！")
                : QStringLiteral("本地主机填写不完全，将视作作废处理！"));
        return false;
    }
    SettingsBatch batch;
    const QString db = QStringLiteral("databasename");
    SaveSetting(kAppMain, UploadSideSection(s), QStringLiteral("hostname"), v.host);
    SaveSetting(kAppMain, DbSection(s, "cn"), db, v.cn);
    SaveSetting(kAppMain, DbSection(s, "us"), db, v.us);
    SaveSetting(kAppMain, DbSection(s, "ru"), db, v.ru);
    const QString jpSection = DbSection(s, "jp");
    if (v.jp.isEmpty()) {
        SaveSetting(kAppMain, jpSection, db, QString());
        // Without a database the host name goes too, so no Japanese host stays stored on its own.
        DeleteSetting(kAppMain, jpSection, QStringLiteral("hostname"));
    } else {
        SaveSetting(kAppMain, jpSection, db, v.jp);
        const QString jpHost = v.jpHost.trimmed();
        // A hidden row can still hold a jpHost from before its removal, so visibility decides
        // whether the name is stored or deleted.
        if (v.jpRowVisible && !jpHost.isEmpty()) SaveSetting(kAppMain, jpSection, QStringLiteral("hostname"), jpHost);
        else DeleteSetting(kAppMain, jpSection, QStringLiteral("hostname"));
    }
    if (up) {
        const QString language = GetSetting(kAppMain, HostSection(v.host), QStringLiteral("language"));
        SaveSetting(AppState().str_appname, kUploadTarget, QStringLiteral("defaultlan"), GetCodecCharset(language));
    }
    batch.commit();
    return true;
}

// --- the tab "上载设置" --------------------------------------------------------

void UploadTargetBoxes::load() {
    // Lower case is needed because save() writes "GBK" but "ucs-2". Missing or unknown text ends
    // up as Gbk, so one charset is ticked after loading.
    const QString lan = GetSetting(AppState().str_appname, kUploadTarget, QStringLiteral("defaultlan")).toLower();
    if (lan == QLatin1String("ucs-2") || lan == QLatin1String("unicode")) setCharset(Ucs2, true);
    else if (lan == QLatin1String("utf-8")) setCharset(Utf8, true);
    else setCharset(Gbk, true);

    if (!SettingKeyExists(AppState().str_appname, kUploadTarget)) {
        check1 = check2 = check3 = false;
        setOption(ToFile);
        return;
    }
    // Values pass through the setters in stored order, so for conflicting entries the later one
    // wins. With localehost "True" followed by localetarget "server", check2 ends up cleared; in
    // the reverse order, option becomes NoStore.
    for (const auto& kv : GetAllSettings(AppState().str_appname, kUploadTarget)) {
        const QString name = kv.first.toLower();
        const bool isTrue = kv.second == QLatin1String("True");
        if (name == QLatin1String("defaulthost1")) setCheck1(isTrue);
        else if (name == QLatin1String("localehost")) setCheck2(isTrue);
        else if (name == QLatin1String("localedb")) setCheck3(isTrue);
        else if (name == QLatin1String("localetarget")) {
            if (kv.second == QLatin1String("server")) setOption(ToServer);
            else if (kv.second == QLatin1String("file")) setOption(ToFile);
            else setOption(NoStore);
        }
    }
}

// Unticking changes nothing else, so both host boxes may be off; ticking one clears the other.
void UploadTargetBoxes::setCheck1(bool ticked) {
    check1 = ticked;
    if (ticked) check2 = false;
}

void UploadTargetBoxes::setCheck2(bool ticked) {
    check2 = ticked;
    if (ticked) {
        check1 = false;
        // The local host and the server target exclude each other; setOption enforces the same
        // rule from its side.
        if (option == ToServer) option = NoStore;
    }
}

void UploadTargetBoxes::setOption(int target) {
    option = target;
    if (target == ToServer) check2 = false;
}

// which indexes the array and must be 0 to 2. Unticking the current charset leaves none ticked,
// the state save() refuses.
void UploadTargetBoxes::setCharset(int which, bool ticked) {
    charset[which] = ticked;
    if (ticked)
        for (int i = 0; i < 3; ++i)
            if (i != which) charset[i] = false;
}

bool UploadTargetBoxes::save() const {
    if (!charset[Gbk] && !charset[Ucs2] && !charset[Utf8]) {
        Tell(QStringLiteral("请选择缺省语种!"));
        return false;
    }
    const QString app = AppState().str_appname;
    SettingsBatch batch;
    SaveSetting(app, kUploadTarget, QStringLiteral("defaulthost1"), TrueFalse(check1));
    SaveSetting(app, kUploadTarget, QStringLiteral("localehost"), TrueFalse(check2));
    SaveSetting(app, kUploadTarget, QStringLiteral("localedb"), TrueFalse(check3));
    // NoStore is written as empty text, which load() turns back into NoStore because it is neither
    // "server" nor "file".
    SaveSetting(app, kUploadTarget, QStringLiteral("localetarget"),
                option == ToFile ? QStringLiteral("file") : option == ToServer ? QStringLiteral("server") : QString());
    SaveSetting(app, kUploadTarget, QStringLiteral("defaultlan"),
                charset[Gbk] ? QStringLiteral("GBK") : charset[Ucs2] ? QStringLiteral("ucs-2") : QStringLiteral("utf-8"));
    batch.commit();
    return true;
}
