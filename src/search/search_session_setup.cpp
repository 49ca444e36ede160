// SearchSession: the set-ups that build a window's connections from the
// settings (default hosts, chosen hosts, local host), connect again, and the
// host-tree lookups GetConnectionDatabases and GetConnectionHost.
#include "config/host_records.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <QTimer>

namespace {

const QString kTreeRoot = QStringLiteral("host & database");

bool IsTrue(const QString& section, const QString& value) {
    return GetSetting(kAppMain, section, value) == QLatin1String("True");
}

// The host's "version" as a number; a missing or malformed value counts as 2,
// the value the host dialog writes for a new host.
int HostVersion(const QString& section) {
    bool ok = false;
    const int v = GetSetting(kAppMain, section, QStringLiteral("version")).trimmed().toInt(&ok);
    return ok ? v : 2;
}

int HostPort(const QString& section) {
    bool ok = false;
    const int p = GetSetting(kAppMain, section, QStringLiteral("port")).trimmed().toInt(&ok);
    return ok ? p : 2100;
}

}  // namespace

// What the walk gathers for one connection before the connections are listed.
struct SearchSession::HostSetup {
    QString charset = QStringLiteral("GBK");
    int version = 2;
    int dbcount = 1;
};

// ---- lookups

QString SearchSession::GetConnectionDatabases(int c) const {
    if (treenodes.isEmpty()) return {};
    const QString tag = QString::number(c);
    QStringList names;
    for (int host : treenodes.children(0)) {
        bool matched = false;
        for (int db : treenodes.children(host)) {
            if (treenodes.item(db).tag == tag) {
                names << treenodes.item(db).text;
                matched = true;
            } else if (matched) {
                return names.join(QLatin1Char(','));
            }
        }
        if (matched) break;
    }
    return names.join(QLatin1Char(','));
}

QString SearchSession::GetConnectionHost(int c) const {
    if (treenodes.isEmpty()) return {};
    const QString tag = QString::number(c);
    for (int host : treenodes.children(0))
        for (int db : treenodes.children(host))
            if (treenodes.item(db).tag == tag) return treenodes.item(host).text;
    return {};
}

// ---- set-ups

void SearchSession::mnucondefault_Click() {
    const QList<DefaultSelectionEntry> selection = ReadDefaultSelection();
    if (selection.isEmpty()) {
        MsgBox(QStringLiteral("没有缺省设置"), vbOKOnly, ProductTitle());
        return;
    }
    treenodes.clear();
    node_batchnode = -1;
    const int root = treenodes.addRoot(kTreeRoot);
    for (const DefaultSelectionEntry& e : selection) {
        if (e.databases.isEmpty()) continue;
        const int host = treenodes.addChild(root, e.host);
        for (const QString& db : e.databases) treenodes.addChild(host, db);
    }
    PrepareWindow();
    QList<HostSetup> built;
    if (BuildConnections(built)) Finish(built);
    m_host.HostTreeChanged(treenodes);
}

void SearchSession::mnuselecthost_Click() {
    if (ListedHosts().isEmpty()) {
        MsgBox(QStringLiteral("主机注册表为空，请用配置窗体添加主机到注册表中"), vbOKOnly, ProductTitle());
        return;
    }
    if (!m_host.ChooseHosts(treenodes)) return;
    PrepareWindow();
    QList<HostSetup> built;
    if (BuildConnections(built)) {
        Finish(built);
        if (m_connections > 0 && m_host.DisplayColumnCount() > 0 && !treenodes.isEmpty()) node_batchnode = 0;
    }
    m_host.HostTreeChanged(treenodes);
}

void SearchSession::mnuconlocale_Click() {
    treenodes.clear();
    node_batchnode = -1;
    const int root = treenodes.addRoot(kTreeRoot);
    RemoveExtraElements();
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_connections = 0;
    ListConnections({});
    const QString name = GetSetting(kAppMain, QStringLiteral("localehost"), QStringLiteral("hostname"));
    if (name.isEmpty()) {
        m_host.HostTreeChanged(treenodes);
        MsgBox(QStringLiteral("请选择主机和数据库"), vbOKOnly, ProductTitle());
        return;
    }
    m_host.SetRemoteMode();
    HostSetup setup;
    SetUpFirstConnection(0, name, setup);
    const int host = treenodes.addChild(root, name);
    treenodes.addChild(host, GetSetting(kAppMain, QStringLiteral("localehost\\cndatabase"), QStringLiteral("databasename")),
                       QStringLiteral("0"));
    m_connections = 1;
    Finish({setup});
    m_host.HostTreeChanged(treenodes);
}

void SearchSession::PrepareWindow() {
    RemoveExtraElements();
    m_host.SetRemoteMode();
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_connections = 0;
}

// Walks the host tree and builds one connection per multi-database host or
// per database of any other host.  Returns false when the set-up stopped.
bool SearchSession::BuildConnections(QList<HostSetup>& built) {
    if (treenodes.isEmpty()) return true;

    // A host the host list does not name has no settings of its own: leave
    // it out (its databases get no connection), naming it.
    QList<int> hosts;
    QStringList keys;
    for (int host : treenodes.children(0)) {
        const QString key = ListedHostKey(treenodes.item(host).text);
        if (key.isEmpty()) {
            MsgBox(QStringLiteral("主机列表中没有主机：") + treenodes.item(host).text, vbOKOnly, ProductTitle());
            continue;
        }
        hosts << host;
        keys << key;
    }

    // Tags not written by this walk (the host dialog's charsets) name no connection.
    for (int host : treenodes.children(0))
        for (int db : treenodes.children(host)) treenodes.setTag(db, QString());

    int n = 0;
    for (int h = 0; h < hosts.size(); ++h) {
        const QList<int> dbs = treenodes.children(hosts[h]);
        if (dbs.isEmpty()) {
            MsgBox(QStringLiteral("The host:") + IsolatedText(treenodes.item(hosts[h]).text) + QStringLiteral(" has no database"),
                   vbOKOnly, ProductTitle());
            // Stopped: the connections built so far stay set up and
            // unconnected, listed with their hosts' settings.
            m_connections = n;
            ListConnections(built);
            return false;
        }
        EnsureElement(n);
        const QString key = keys[h];
        const QString section = HostSection(key);
        HostSetup first;
        SetUpFirstConnection(n, key, first);
        const bool multi = IsTrue(section, QStringLiteral("multiDB"));
        for (int j = 0; j < dbs.size(); ++j) {
            if (!multi && j > 0) {
                built << first;
                ++n;
                EnsureElement(n);
                ZClient* prev = Client(n - 1);
                ZClient* z = Client(n);
                z->setHostAddress(GetSetting(kAppMain, section, QStringLiteral("URL")));
                z->setPort(prev->Port());
                z->setUserName(prev->UserName());
                z->setPassword(prev->Password());
                // A further connection follows the host's login: when it was
                // cancelled, this one is not started either.
                z->setTag(prev->Tag() == ConnState::LoginCancelled ? ConnState::LoginCancelled : ConnState::NotSetUp);
                ApplyProxySettings(*z);
            }
            treenodes.setTag(dbs[j], QString::number(n));
        }
        first.dbcount = multi ? int(dbs.size()) : 1;
        built << first;
        ++n;
    }
    m_connections = n;
    return true;
}

// Sets element n up as the first connection of the host whose settings key is
// `key`: port, login, address, proxy, charset and version.
bool SearchSession::SetUpFirstConnection(int n, const QString& key, HostSetup& setup) {
    EnsureElement(n);
    ZClient* z = Client(n);
    const QString section = HostSection(key);
    const int port = HostPort(section);
    z->setTag(ConnState::NotSetUp);
    bool started = true;
    if (IsTrue(section, QStringLiteral("checkuser"))) {
        z->setUserName(QString());
        z->setPassword(QString());
    } else {
        z->setUserName(GetSetting(kAppMain, section, QStringLiteral("username")));
        if (IsTrue(section, QStringLiteral("checkpasswd"))) {
            z->setPassword(GetSetting(kAppMain, section, QStringLiteral("passwd")));
        } else if (const std::optional<HostLogin> kept = RunLoginFor(key)) {
            z->setUserName(kept->user);
            z->setPassword(kept->password);
        } else {
            AppState().str_remoteuser.clear();
            AppState().str_remotepassword.clear();
            const std::optional<HostLogin> login =
                m_host.AskLogin(QStringLiteral("请输入") + IsolatedText(key) + QStringLiteral("的用户名和口令:"), z->UserName());
            if (login) {
                z->setUserName(login->user);
                z->setPassword(login->password);
            } else {
                // Nothing of an earlier login of this element goes out later.
                z->setPassword(QString());
                z->setTag(ConnState::LoginCancelled);
                started = false;
            }
        }
    }
    z->setHostAddress(GetSetting(kAppMain, section, QStringLiteral("URL")));
    z->setPort(port);
    ApplyProxySettings(*z);
    setup.charset = GetCodecCharset(GetSetting(kAppMain, section, QStringLiteral("language")));
    setup.version = HostVersion(section);
    return started;
}

// Gives each connection in use its host's settings from the walk, with fresh
// idle ticks and batch entries; the elements after them hold no host.
void SearchSession::ListConnections(const QList<HostSetup>& built) {
    for (int c = 0; c < ElementCount(); ++c) {
        SearchConnection& conn = *m_elements.at(c);
        if (c >= m_connections) {
            conn.Clear();
        } else if (c < built.size()) {
            conn.SetUp(built[c].charset, built[c].version, built[c].dbcount);
            // Each connection speaks its host's character set.
            conn.Client()->SetConnectionCharset(built[c].charset);
        } else {
            conn.SetUp(QStringLiteral("GBK"), 3, 1);  // nothing gathered: a GBK, version-3 host
        }
    }
}

void SearchSession::Finish(const QList<HostSetup>& built) {
    if (m_connections == 0) {
        ListConnections({});
        MsgBox(QStringLiteral("请选择主机和数据库"), vbOKOnly, ProductTitle());
        return;
    }
    ListConnections(built);
    if (m_host.DisplayColumnCount() == 0) {
        treenodes.clear();
        node_batchnode = -1;
        m_host.HostTreeChanged(treenodes);
        MsgBox(QStringLiteral("请先配置显示字段"), vbOKOnly, ProductTitle());
        return;
    }
    m_host.SetupRecordGrid(false);
    ForgetFailures();
    bool started = false;
    for (int i = 0; i < m_connections; ++i) {
        ZClient* z = Client(i);
        if (z->Tag() == ConnState::LoginCancelled) continue;
        z->Connect();
        z->setTag(ConnState::NoSession);
        RestartTimer(i);
        started = true;
    }
    if (started) {
        m_host.SetCommandEnabled(SessionCommand::Disconnect, true);
        m_host.SetCommandEnabled(SessionCommand::Reconnect, false);
        m_host.SetStatusText(QStringLiteral("正在连接......"));
    }
}

void SearchSession::mnuconnect_Click() {
    m_host.SetRemoteMode();
    m_host.SetupRecordGrid(false);
    ForgetFailures();
    for (int i = 0; i < m_connections; ++i) {
        ZClient* z = Client(i);
        if (!z) break;
        z->Connect();
        z->setTag(ConnState::NoSession);
        RestartTimer(i);
    }
    m_host.SetCommandEnabled(SessionCommand::Disconnect, true);
    m_host.SetCommandEnabled(SessionCommand::Reconnect, false);
    m_host.SetStatusText(QStringLiteral("正在连接......"));
    const QStringList& table = AppState().str_message;
    m_host.SetBatchText(table.size() > 11 && !table.at(11).isEmpty() ? table.at(11) : QStringLiteral("重新连接"));
}
