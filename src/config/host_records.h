#pragma once
// The Z39.50 host records of the settings store and the decisions of the host
// and database dialog that write them.
//
// Under the application "D3950Urodir":
//   Hosts\HostListing   one value per host, name = value = the host name
//   Hosts\<host>        name, description, port, URL, language, checkuser,
//                       username, passwd, checkpasswd, mempasswd, multiDB,
//                       version, database (names joined by ",")
//
// Host names are looked up without regard to letter case, as the store itself
// compares them.  A password is kept in a host record only while the user
// asked to remember it; otherwise the value is removed.
#include <QString>
#include <QStringList>

// The section of a host record: "Hosts\" + the host name.
QString HostSection(const QString& host);

// The names of Hosts\HostListing in stored order.
QStringList ListedHosts();
// The listed spelling of a host name found without regard to case; empty when
// the host is not listed.
QString FindListedHost(const QString& name);
// The settings key of a listed host (its record is the section "Hosts\" +
// key): the value of the Hosts\HostListing entry whose name is `name`, found
// without regard to case as the store finds its names; an entry without a
// value is keyed by its name.  Empty when the host is not listed.
QString ListedHostKey(const QString& name);

// A host name names a settings section: it must not hold a backslash (which
// would open a section below another) nor be "HostListing".
bool IsValidHostName(const QString& name);
// The message for a refused host name.
QString InvalidHostNameMessage();

// A database list value split at every ",", each item exactly as stored
// (blanks and empty items kept); the empty value gives no item.
QStringList SplitDatabaseList(const QString& value);
// The databases of a host's record.
QStringList HostDatabases(const QString& host);

// The port rule of the host and proxy dialogs: a text of ASCII digits only
// whose value is a TCP port, 1 to 65535 ("08080" passes as 8080).
bool IsPortDigits(const QString& text);

// What the host fields of the dialog show for a picked host.
struct HostView {
    QString description;
    QString port;
    QString url;
    QString language;
    bool anonymous = true;   // "匿名"
    QString username;        // empty for an anonymous host
    QString password;        // empty for an anonymous host
    bool remember = false;   // "记住密码"
    bool multiDB = false;    // "是" (else "否")
    bool version2 = true;    // "2版" (else "3版")
    QStringList databases;
};

// Reads the record of a host picked in the host box.  The values checkuser
// ("True"), mempasswd ("True"), multiDB ("False") and version ("2") are
// written into the record when they are empty.  An anonymous host shows empty
// credentials and "记住密码" unticked, so one host's account never shows
// beside (and is never saved into) another host.
HostView ShowHostRecord(const QString& host);

// The host fields as the user left them, for "添加/修改主机".
struct HostForm {
    QString name;
    QString description;
    QString port;
    QString url;
    QString language;
    QString databaseText;      // the text of the database box
    QStringList databaseList;  // the items of the database box
    bool anonymous = false;
    QString username;
    QString password;
    bool remember = false;
    bool multiDB = false;
    bool version2 = true;
};

enum class SaveHostOutcome {
    Added,       // a new host was listed and written
    Modified,    // a listed host was rewritten after "是否修改主机?"
    Declined,    // the user declined to modify a listed host
    Incomplete,  // name, port, language or URL empty: "请完全填写域值"
    BadPort,     // "对不起，端口不正确，请重新输入！"
    BadName,     // a name that cannot name a section: InvalidHostNameMessage()
};

struct SaveHostResult {
    SaveHostOutcome outcome = SaveHostOutcome::Incomplete;
    QString host;  // the name written (the listed spelling for a modified host)
};

// "添加/修改主机".  An empty database box with an empty list first gets the
// item "default" (form is updated).  Shows the messages and asks the
// question; writes the record in one transaction.
SaveHostResult SaveHost(HostForm& form);

// "删除主机": removes the host from Hosts\HostListing and its whole section.
// Returns the listed spelling that was removed, empty when the name is not
// listed.  An empty name shows "请选择主机名".
QString DeleteHost(const QString& name);

// "添加数据库": appends `database` to the host's stored list and to `list`.
// Messages: "请选择主机名称", "数据库域为空", "数据库名重复", and the message
// of a refused host name.  Returns true
// when it was added.
bool AddHostDatabase(const QString& host, const QString& database, QStringList& list);

// "删除数据库": removes every stored name equal to `database` from the host's
// list and the item `selected` (index into `list`, -1 for none) from `list`;
// a list left empty gets "default", which is stored too.  "default" as the
// only item is never removed.  An empty box shows "请选择数据库".  Returns
// true when the stored list was rewritten.
bool DeleteHostDatabase(const QString& host, const QString& database, QStringList& list, int selected);

