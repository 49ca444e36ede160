/*
 * Lets hosts and their databases be ticked, then turns the ticks into either a tree of chosen
 * targets or a stored default selection. Loading fills the host list that the check methods change
 * and the two outputs read, so it has to come first. The outputs go by the ticks on hosts and
 * databases, not by the root's. The stored selection has two levels, a member section naming the
 * hosts and one section per host naming its databases, and reading it back follows the same path.
 */
#include "config/host_chooser.h"

#include "config/host_records.h"
#include "config/setting_values.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"

namespace {
const QString kAppSearch = QStringLiteral("d3950urodir");
const QString kMemberSection = QStringLiteral("searchhost\\member");
}  // namespace

// ---------------------------------------------------------------------------
// HostTreeNodes

int HostTreeNodes::addRoot(const QString& text) {
    // Parent -1 marks a root and is what ends the climb in level().
    m_nodes.append(Node{text, {}, -1});
    return int(m_nodes.size()) - 1;
}

int HostTreeNodes::addChild(int parent, const QString& text, const QString& tag) {
    m_nodes.append(Node{text, tag, parent});
    return int(m_nodes.size()) - 1;
}

QList<int> HostTreeNodes::children(int index) const {
    QList<int> out;
    // Children come out in the order they were added; passing -1 yields the roots.
    for (int i = 0; i < int(m_nodes.size()); ++i)
        if (m_nodes[i].parent == index) out << i;
    return out;
}

int HostTreeNodes::level(int index) const {
    int depth = 0;
    // With root 0, host 1 under it and database 2 under that, level(2) steps through parents 1 and
    // 0, stops at -1 and gives 2.
    for (int p = m_nodes.at(index).parent; p >= 0; p = m_nodes.at(p).parent) ++depth;
    return depth;
}

bool HostTreeNodes::operator==(const HostTreeNodes& other) const {
    if (m_nodes.size() != other.m_nodes.size()) return false;
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        const Node& a = m_nodes[i];
        const Node& b = other.m_nodes[i];
        // Parents are compared as indexes, so equal trees must also have been built in the same
        // order.
        if (a.text != b.text || a.tag != b.tag || a.parent != b.parent) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// HostChooserModel

bool HostChooserModel::load() {
    m_hosts.clear();
    // Cleared before the early return, so after a load that finds no hosts writeChosen() refuses
    // too.
    m_hasRoot = false;
    m_rootChecked = false;
    const QStringList hosts = ListedHosts();
    if (hosts.isEmpty()) {
        MsgBox(ResString(3563), vbOKOnly, ProductTitle());
        return false;
    }
    m_hasRoot = true;
    for (const QString& name : hosts) {
        Host h;
        h.name = name;
        h.charset = GetCodecCharset(GetSetting(kAppMain, HostSection(name), QStringLiteral("language")));
        for (const QString& db : HostDatabases(name)) h.databases.append(Database{db, false});
        m_hosts.append(h);
    }
    return true;
}

void HostChooserModel::checkRoot(bool checked) {
    m_rootChecked = checked;
    for (Host& h : m_hosts) {
        h.checked = checked;
        for (Database& d : h.databases) d.checked = checked;
    }
}

void HostChooserModel::checkHost(int host, bool checked) {
    Host& h = m_hosts[host];
    h.checked = checked;
    // A host without databases keeps its own tick but leaves the root's as it was.
    if (h.databases.isEmpty()) return;
    for (Database& d : h.databases) d.checked = checked;
    if (checked) m_rootChecked = true;
}

void HostChooserModel::checkDatabase(int host, int database, bool checked) {
    Host& h = m_hosts[host];
    h.databases[database].checked = checked;
    // The host's tick is recomputed from its databases: with two ticked, clearing one keeps the
    // host ticked, clearing the second unticks it.
    bool any = false;
    for (const Database& d : h.databases) any = any || d.checked;
    h.checked = any;
    if (h.databases.first().checked) m_rootChecked = true;
}

bool HostChooserModel::explainEnabledFor(int level, int host) const {
    return level == 1 && host >= 0 && host < int(m_hosts.size()) && !m_hosts[host].databases.isEmpty();
}

bool HostChooserModel::writeChosen(HostTreeNodes& target) const {
    // Refusing comes before the clear, so the caller's tree keeps its content on failure.
    if (!m_hasRoot) {
        MsgBox(ResString(3563), vbOKOnly, ProductTitle());
        return false;
    }
    target.clear();
    const int root = target.addRoot(WindowRootText());
    for (const Host& h : m_hosts) {
        if (!h.checked) continue;
        const int node = target.addChild(root, h.name);
        // The host's charset travels as the tag of each database node; a ticked host without
        // databases becomes a node with no children.
        for (const Database& d : h.databases)
            if (d.checked) target.addChild(node, d.name, h.charset);
    }
    return true;
}

void HostChooserModel::saveDefaultSelection() const {
    {
        SettingsBatch batch;
        // The old selection goes first, whole.
        DeleteRegistryKey(kAppSearch + QStringLiteral("\\searchhost"));
        for (const auto& kv : GetAllSettings(kAppSearch, kMemberSection)) {
            if (kv.first.isEmpty()) continue;
            DeleteSettingValue(kAppSearch, kMemberSection, kv.first);
            DeleteSetting(kAppSearch, QStringLiteral("searchhost\\") + kv.first);
        }
        for (const Host& h : m_hosts) {
            // Hosts without databases are not stored, although writeChosen() does include them.
            if (!h.checked || h.databases.isEmpty()) continue;
            bool wrote = false;
            for (const Database& d : h.databases) {
                // An empty item of a database list cannot name a value.
                if (!d.checked || d.name.isEmpty()) continue;
                SaveSetting(kAppSearch, QStringLiteral("searchhost\\") + h.name, d.name, d.name);
                wrote = true;
            }
            // The host is listed only once a database was stored for it, so none is listed by this
            // save with an empty section.
            if (wrote) SaveSetting(kAppSearch, kMemberSection, h.name, h.name);
        }
        batch.commit();
    }
    MsgBox(QStringLiteral("设置已保存"), vbOKOnly, ProductTitle());
}

bool DeleteRegistryKey(const QString& subkey) {
    // A blank subkey counts as success and never reaches the store.
    if (subkey.trimmed().isEmpty()) return true;
    SettingsStore::instance().remove(subkey, QString());
    return true;
}

QList<DefaultSelectionEntry> ReadDefaultSelection() {
    QList<DefaultSelectionEntry> out;
    for (const auto& kv : GetAllSettings(kAppSearch, kMemberSection)) {
        DefaultSelectionEntry e;
        e.host = kv.first;
        // Only hosts named in the member section are looked up, and the database names are taken
        // from the setting keys, not their values.
        for (const auto& db : GetAllSettings(kAppSearch, QStringLiteral("searchhost\\") + kv.first)) e.databases << db.first;
        out << e;
    }
    return out;
}
