// The authority host of a lookup window read from the settings, and the
// query of the lookup's own query dialog.
#include "platform/settings_store.h"
#include "search/authority_host.h"

#include <gtest/gtest.h>

namespace {

// Stores a complete host setup, then reads it back through ReadAuthorityHostSettings, first intact
// and then with one setting spoiled per case. The name under normhost leads to the hosts section
// with the URL, port, language and version, while the database names sit in a section per record
// type. MakeAuthorityQuery is checked apart, from its arguments alone.
void WriteAuthorityHost(const QString& port) {
    SaveSetting(kAppMain, "normhost", "hostname", "UnionGF");
    SaveSetting(kAppMain, "hosts\\UnionGF", "URL", "127.0.0.1");
    SaveSetting(kAppMain, "hosts\\UnionGF", "port", port);
    SaveSetting(kAppMain, "hosts\\UnionGF", "language", "GBK");
    SaveSetting(kAppMain, "hosts\\UnionGF", "version", "3");
    // The four database names all differ, so a read from the wrong section or key shows up as a
    // wrong authdb.
    SaveSetting(kAppMain, "normhost\\cndatabase", "namedb", "cn_name");
    SaveSetting(kAppMain, "normhost\\cndatabase", "titledb", "cn_title");
    SaveSetting(kAppMain, "normhost\\usdatabase", "namedb", "us_name");
    SaveSetting(kAppMain, "normhost\\usdatabase", "titledb", "us_title");
}

TEST(AuthorityHost, DatabaseByKindAndType) {
    WriteAuthorityHost("210");
    struct Case {
        const char* winstate;
        const char* marctype;
        const char* db;
    } cases[] = {
        {"gf_default1", "cnmarc", "cn_name"},
        {"gf_default2", "cnmarc", "cn_title"},
        {"gf_default1", "usmarc", "us_name"},
        {"gf_default2", "usmarc", "us_title"},
        // Any type but CNMARC reads the USMARC databases.
        {"gf_default1", "mckmarc", "us_name"},
    };
    for (const Case& c : cases) {
        const AuthorityHostSettings s = ReadAuthorityHostSettings(c.winstate, c.marctype, 3);
        EXPECT_TRUE(s.ok()) << c.winstate << " " << c.marctype;
        EXPECT_EQ(s.authdb, c.db) << c.winstate << " " << c.marctype;
        EXPECT_EQ(s.url, "127.0.0.1");
        EXPECT_EQ(s.port, "210");
        EXPECT_EQ(s.charset, "GBK");
        // The version is stored as the text "3" and comes back as a number, while the port stays
        // text.
        EXPECT_EQ(s.version, 3);
    }
}

// Failure 3 stands for zero display columns, 0 for a missing host name or URL, 1 for an empty or
// non-numeric port, 2 for a missing database name. The lists are compared in order: with no
// columns and no host, 3 comes first and does not stop the host check, giving {3, 0}.
TEST(AuthorityHost, EveryFailureIsNamedOnce) {
    struct Case {
        const char* name;
        std::function<void()> change;
        int displayColumns;
        QList<int> failures;
    };
    const QList<Case> cases = {
        {"no display columns", [] {}, 0, {3}},
        {"no host name", [] { SaveSetting(kAppMain, "normhost", "hostname", ""); }, 3, {0}},
        {"host without URL", [] { SaveSetting(kAppMain, "hosts\\UnionGF", "URL", ""); }, 3, {0}},
        // The database is read only when nothing failed before.
        {"port not a number", [] { SaveSetting(kAppMain, "hosts\\UnionGF", "port", "99x"); }, 3, {1}},
        {"empty port", [] { SaveSetting(kAppMain, "hosts\\UnionGF", "port", ""); }, 3, {1}},
        {"no database", [] { SaveSetting(kAppMain, "normhost\\cndatabase", "namedb", ""); }, 3, {2}},
        {"no columns and no host", [] { SaveSetting(kAppMain, "normhost", "hostname", ""); }, 0, {3, 0}},
        // The query command of a laid-out window does not count columns.
        {"columns unchecked", [] {}, -1, {}},
    };
    for (const Case& c : cases) {
        // Undoes the change of the case before; otherwise the host name emptied in the second case
        // would still be missing when the port cases expect {1}.
        WriteAuthorityHost("210");
        c.change();
        const AuthorityHostSettings s = ReadAuthorityHostSettings("gf_default1", "cnmarc", c.displayColumns);
        EXPECT_EQ(s.failures, c.failures) << c.name;
        EXPECT_EQ(s.ok(), c.failures.isEmpty()) << c.name;
        // This holds even for the case that fails only on its columns, where the host and database
        // settings are all intact.
        if (!c.failures.isEmpty()) EXPECT_TRUE(s.authdb.isEmpty()) << c.name;
    }
}

// The term is put in quotes, so the slash in AC/DC stays part of it, and quotes inside it get a
// backslash. Database type 1 gives gf_default1 and 2 gives gf_default2, whatever the record type.
TEST(AuthorityHost, QueryDialogChoice) {
    struct Case {
        const char* term;
        int databaseType;
        const char* marctype;
        const char* query;
        const char* winstate;
    } cases[] = {
        {"AC/DC", 2, "usmarc", "\"AC/DC\"/1016/111", "gf_default2"},
        {"曹雪芹", 1, "cnmarc", "\"曹雪芹\"/1016/111", "gf_default1"},
        {"CAFE", 1, "cnmarc", "\"CAFE\"/1016/111", "gf_default1"},
        {"Say \"hi\"", 1, "usmarc", "\"Say \\\"hi\\\"\"/1016/111", "gf_default1"},
    };
    for (const Case& c : cases) {
        const AuthorityQueryChoice q = MakeAuthorityQuery(QString::fromUtf8(c.term), c.databaseType, c.marctype);
        EXPECT_EQ(q.query, QString::fromUtf8(c.query)) << c.term;
        EXPECT_EQ(q.winstate, c.winstate) << c.term;
        EXPECT_EQ(q.marctype, c.marctype) << c.term;
    }
}

}  // namespace
