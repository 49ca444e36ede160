/*
 * Seeds the settings store with hosts, rule tree entries and search sections, and reads values
 * back in forms that are easy to compare. Fixtures and the code under test meet only in that
 * shared store, so a test has to write its fixtures before it calls whatever loads them. Host and
 * search data go under kAppMain, while the rule helpers take the application name from AppState()
 * at the time of the call. Nothing here removes what an earlier call has written.
 */
#pragma once
// Small settings fixtures shared by the configuration tests.
#include "platform/process_state.h"
#include "platform/settings_store.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace fixtures {

using Values = QList<QPair<QString, QString>>;

// Saves the pairs one by one in list order. A value already in the section but not named in the
// list stays there.
inline void WriteSection(const QString& app, const QString& section, const Values& values) {
    for (const auto& v : values) SaveSetting(app, section, v.first, v.second);
}

// Lists a host and writes its record.
inline void WriteHost(const QString& name, const Values& record) {
    // The listing entry is what makes a host known; a record without it holds values but does not
    // count as a listed host.
    SaveSetting(kAppMain, QStringLiteral("Hosts\\HostListing"), name, name);
    WriteSection(kAppMain, QStringLiteral("Hosts\\") + name, record);
}

// A missing value and a stored empty text both read as "". Use HostHas where a test must tell them
// apart.
inline QString Host(const QString& name, const QString& key) {
    return GetSetting(kAppMain, QStringLiteral("Hosts\\") + name, key);
}

// Asks the store itself whether the value exists, whatever its text.
inline bool HostHas(const QString& name, const QString& key) {
    return SettingsStore::instance().contains(kAppMain, QStringLiteral("Hosts\\") + name, key);
}

// Keeps the order in which GetAllSettings gives the values, so a comparison checks the order of
// writing as well as the names.
inline QStringList ValueNames(const QString& app, const QString& section) {
    QStringList out;
    for (const auto& kv : GetAllSettings(app, section)) out << kv.first;
    return out;
}

// Runs parallel to ValueNames: item n here is the text of name n there.
inline QStringList ValueTexts(const QString& app, const QString& section) {
    QStringList out;
    for (const auto& kv : GetAllSettings(app, section)) out << kv.second;
    return out;
}

// A rule of the MARC rule tree, with its member entry.
inline void WriteFieldRule(const QString& format, const QString& tag, const Values& values) {
    // Read on each call, so the rule lands under whichever application name is current.
    const QString app = AppState().str_appname;
    SaveSetting(app, QStringLiteral("configuration\\") + format + QStringLiteral("\\member"), tag, tag);
    WriteSection(app, QStringLiteral("configuration\\") + format + QLatin1Char('\\') + tag, values);
}

// One level deeper than WriteFieldRule: for tag 245 and key a, the entry goes to 245\member and
// the values to 245\a. It does not enter the tag in the member list of the format; that takes a
// WriteFieldRule call.
inline void WriteSubfieldRule(const QString& format, const QString& tag, const QString& key, const Values& values) {
    const QString app = AppState().str_appname;
    const QString field = QStringLiteral("configuration\\") + format + QLatin1Char('\\') + tag;
    SaveSetting(app, field + QStringLiteral("\\member"), key, key);
    WriteSection(app, field + QLatin1Char('\\') + key, values);
}

// The section is the path below configuration\, for example format\245\a for a subfield rule.
inline QString Rule(const QString& section, const QString& key) {
    return GetSetting(AppState().str_appname, QStringLiteral("configuration\\") + section, key);
}

// Three hosts in the shapes the dialogs meet: an account host with three
// databases, an anonymous UCS-2 host with one, and a UTF-8 host with none.
inline void WriteThreeHosts() {
    // checkuser reads the opposite way from what one may expect: "False" marks the account host,
    // "True" an anonymous one.
    WriteHost(QStringLiteral("union"), {{"name", "union"},
                                        {"description", "联合目录"},
                                        {"port", "2100"},
                                        {"URL", "127.0.0.1"},
                                        {"language", "GBK"},
                                        {"checkuser", "False"},
                                        {"username", "cataloguer"},
                                        {"passwd", "secret"},
                                        {"checkpasswd", "True"},
                                        {"mempasswd", "True"},
                                        {"multiDB", "True"},
                                        {"version", "3"},
                                        {"database", "cnbib,usbib,rubib"}});
    WriteHost(QStringLiteral("local"), {{"name", "local"},
                                        {"port", "210"},
                                        {"URL", "localhost"},
                                        {"language", "unicode(UCS-2)"},
                                        {"checkuser", "True"},
                                        {"mempasswd", "True"},
                                        {"multiDB", "False"},
                                        {"version", "2"},
                                        {"database", "Default"}});
    // Leaves out checkuser, mempasswd, multiDB and version so that tests can see defaults being
    // filled in.
    WriteHost(QStringLiteral("empty"), {{"port", "9999"}, {"URL", "10.0.0.1"}, {"language", "unicode(UTF-8)"}});
}

// Query points, display rules and the display list of a small configuration.
inline void WriteSearchConfiguration() {
    WriteSection(kAppMain, QStringLiteral("Query_Points"),
                 {{"4", "题名"}, {"1003", "责任者"}, {"7", "ISBN"}, {"21", "主题"}, {"31", "出版日期"}});
    WriteSection(kAppMain, QStringLiteral("rule"), {{"题名", "题名"}, {"责任者", "责任者"}, {"ISBN", "ISBN"}});
    // The trees are keyed by point name, not by number, so these names must match the texts in
    // Query_Points.
    WriteSection(kAppMain, QStringLiteral("tree_us"),
                 {{"题名", "245 |a|b"}, {"责任者", "245 |c 100 |a"}, {"ISBN", "020 |a"}});
    WriteSection(kAppMain, QStringLiteral("tree_cn"),
                 {{"题名", "200 |a|e"}, {"责任者", "200 |f 701 |a"}, {"ISBN", "010 |a"}});
    // ISBN has a rule but is not in the display list.
    WriteSection(kAppMain, QStringLiteral("lstCustomDisplay"), {{"题名", "题名"}, {"责任者", "责任者"}});
}

}  // namespace fixtures
