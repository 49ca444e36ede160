#pragma once
// The host and database chooser: the tree of listed hosts and their databases
// with its check rules, the tree it hands to a search window, and the default
// search selection.
#include <QList>
#include <QString>
#include <QStringList>

// A plain tree of nodes (root, hosts, databases) with a text and a Tag each:
// the node collection of a search window's host and database tree.  Nodes are
// numbered from 0 in the order they were added; node 0 is the root.
class HostTreeNodes {
public:
    struct Node {
        QString text;
        QString tag;
        int parent = -1;  // -1 for the root
    };

    void clear() { m_nodes.clear(); }
    int count() const { return int(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.isEmpty(); }
    const Node& item(int index) const { return m_nodes.at(index); }

    // Adds the root (the tree must be empty) and returns its index.
    int addRoot(const QString& text);
    // Adds a node as the last child of `parent` and returns its index.
    int addChild(int parent, const QString& text, const QString& tag = {});
    void setTag(int index, const QString& tag) { m_nodes[index].tag = tag; }

    // The children of a node in order.
    QList<int> children(int index) const;
    // The depth of a node: 0 root, 1 host, 2 database.
    int level(int index) const;

    bool operator==(const HostTreeNodes& other) const;

private:
    QList<Node> m_nodes;
};

// The chooser's own tree: a root "host&database", one node per listed host
// (Tag: the host's codec charset) and below it one node per database of the
// host's record (Tag: the host's Tag).  Every box starts unticked.
class HostChooserModel {
public:
    struct Database {
        QString name;
        bool checked = false;
    };
    struct Host {
        QString name;
        QString charset;
        QList<Database> databases;
        bool checked = false;
    };

    static QString RootText() { return QStringLiteral("host&database"); }
    // The root of the tree handed to the search window (with blanks).
    static QString WindowRootText() { return QStringLiteral("host & database"); }

    // Builds the tree from the settings.  With no listed host it shows the
    // message "主机注册表为空..." and leaves the tree empty (returns false).
    bool load();

    bool isEmpty() const { return !m_hasRoot; }
    bool rootChecked() const { return m_rootChecked; }
    const QList<Host>& hosts() const { return m_hosts; }

    // The check rules, run when the user changes one box.
    void checkRoot(bool checked);
    void checkHost(int host, bool checked);
    void checkDatabase(int host, int database, bool checked);

    // Whether "主机信息" is enabled after a click on a node: only for a host
    // with databases.  level 0 root, 1 host, 2 database.
    bool explainEnabledFor(int level, int host) const;

    // OK: fills `target` with the root "host & database", every ticked host
    // and every ticked database of it (Tag: the host's charset).  With an
    // empty tree it shows the message and returns false, leaving `target`.
    bool writeChosen(HostTreeNodes& target) const;

    // "设为缺省值": replaces the default search selection (searchhost) by the
    // ticked databases of the ticked hosts and shows "设置已保存".
    void saveDefaultSelection() const;

private:
    bool m_hasRoot = false;
    bool m_rootChecked = false;
    QList<Host> m_hosts;
};

// Deletes the key at `subkey` (an application and section path of the
// settings store, "d3950urodir\searchhost") with every value and every key
// below it.  Always answers true; an empty path deletes nothing.
bool DeleteRegistryKey(const QString& subkey);

// The default search selection as stored: host names of searchhost\member
// and, per host, the database names of "searchhost\" + host.
struct DefaultSelectionEntry {
    QString host;
    QStringList databases;
};
QList<DefaultSelectionEntry> ReadDefaultSelection();
