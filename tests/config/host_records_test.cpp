/*
 * Follows a host record through the settings: checking the port, showing the record, saving it
 * from a form, editing its database list and deleting it. The tests compare three things: the
 * returned outcome, the values left in the store and the messages shown. Saving over a listed host
 * asks first, so such tests queue an answer before they call SaveHost. Host names match the
 * listing without regard to case, and the listed spelling is the one kept.
 */
#include "config/host_records.h"
#include "config_fixtures.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// The value decides, not the length: "0000210" passes as 210, while "65536" and "0" fall outside 1
// to 65535. Full-width digits are refused although Unicode classes them as decimal digits, so a
// check with QChar::isDigit alone would let them in.
TEST(IsPortDigits, AcceptsOnlyAsciiDigitsOfATcpPort) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"210", true},     {"65535", true},   {"1", true},       {"08080", true},   {"0000210", true},
        {"", false},       {"21 0", false},   {"-1", false},     {"+21", false},    {"0", false},
        {"00000", false},  {"65536", false},  {"99999", false},  {"123456", false}, {"２１０", false},
        {"21a", false},    {" 210", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPortDigits(QString::fromUtf8(c.text)), c.ok) << c.text;
}

// An empty text gives an empty list, where a plain QString::split would give one empty item.
// Inside a list, blanks and empty items survive: "a, b" yields "a" and " b".
TEST(HostRecords, DatabaseListsKeepItemsExactlyAsStored) {
    EXPECT_EQ(SplitDatabaseList(""), QStringList{});
    EXPECT_EQ(SplitDatabaseList("a"), QStringList{"a"});
    EXPECT_EQ(SplitDatabaseList("a,,b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitDatabaseList("a, b"), (QStringList{"a", " b"}));
    EXPECT_EQ(SplitDatabaseList("a,b,"), (QStringList{"a", "b", ""}));
}

TEST(HostRecords, ShowingAHostWritesTheFourDefaultsAndNothingElse) {
    WriteThreeHosts();
    HostView v = ShowHostRecord("empty");
    EXPECT_EQ(Host("empty", "checkuser"), "True");
    EXPECT_EQ(Host("empty", "mempasswd"), "True");
    EXPECT_EQ(Host("empty", "multiDB"), "False");
    EXPECT_EQ(Host("empty", "version"), "2");
    // HostHas is needed here, since Host would return "" both for a value never written and for
    // one written empty.
    EXPECT_FALSE(HostHas("empty", "username"));
    EXPECT_FALSE(HostHas("empty", "database"));
    EXPECT_TRUE(v.anonymous);
    // The stored mempasswd has just become "True", yet the view says false because the host is
    // anonymous.
    EXPECT_FALSE(v.remember);  // nothing to remember for an anonymous host
    EXPECT_FALSE(v.multiDB);
    EXPECT_TRUE(v.version2);
    EXPECT_TRUE(v.databases.isEmpty());
    EXPECT_EQ(v.port, "9999");
    EXPECT_EQ(v.language, "unicode(UTF-8)");
}

TEST(HostRecords, AnAccountHostShowsItsCredentialsAnAnonymousOneNone) {
    WriteThreeHosts();
    HostView account = ShowHostRecord("union");
    // Follows from checkuser "False" in the record. In the same way version "3" makes version2
    // false below.
    EXPECT_FALSE(account.anonymous);
    EXPECT_EQ(account.username, "cataloguer");
    EXPECT_EQ(account.password, "secret");
    EXPECT_TRUE(account.remember);
    EXPECT_TRUE(account.multiDB);
    EXPECT_FALSE(account.version2);
    EXPECT_EQ(account.databases, (QStringList{"cnbib", "usbib", "rubib"}));

    // Even with an account stored, an anonymous host shows no credentials.
    SaveSetting(kAppMain, "Hosts\\local", "username", "old");
    SaveSetting(kAppMain, "Hosts\\local", "passwd", "oldpw");
    HostView anonymous = ShowHostRecord("local");
    EXPECT_TRUE(anonymous.anonymous);
    EXPECT_EQ(anonymous.username, "");
    EXPECT_EQ(anonymous.password, "");
}

// Fills the fields SaveHost insists on. The others keep HostForm's own defaults, which include not
// being anonymous: the next test sets no such flag and finds checkuser "False".
HostForm NewForm(const QString& name) {
    HostForm f;
    f.name = name;
    f.description = "测试";
    f.port = "2100";
    f.url = "192.0.2.1";
    f.language = "GBK";
    return f;
}

TEST(SaveHost, ANewHostIsListedWithItsRecordInOrder) {
    ScopedScriptedPrompts p;
    HostForm f = NewForm("demo");
    f.username = "u1";
    f.password = "pw";
    f.remember = true;
    f.multiDB = true;
    f.version2 = false;
    f.databaseList = {"a", "b"};
    f.databaseText = "a";
    SaveHostResult r = SaveHost(f);
    EXPECT_EQ(r.outcome, SaveHostOutcome::Added);
    // A name not yet listed is added without a question.
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\HostListing"), QStringList{"demo"});
    // The order of the values is part of what is checked, so a reordered write in SaveHost fails
    // here.
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\demo"),
              (QStringList{"name", "description", "port", "URL", "language", "checkuser", "username", "passwd",
                           "checkpasswd", "mempasswd", "multiDB", "version", "database"}));
    // Shows how the form maps to texts: not anonymous gives checkuser "False", remember gives
    // "True" for both checkpasswd and mempasswd, and version2 false gives "3". The database value
    // is "a,b" because the list has two items; the "a" in the box plays no part.
    EXPECT_EQ(ValueTexts(kAppMain, "Hosts\\demo"),
              (QStringList{"demo", "测试", "2100", "192.0.2.1", "GBK", "False", "u1", "pw", "True", "True", "True", "3",
                           "a,b"}));
}

TEST(SaveHost, DatabaseValueOfANewHost) {
    struct Case {
        QStringList list;
        QString text;
        QString stored;
        QStringList listAfter;
    } cases[] = {
        {{}, "", "default", {"default"}},        // nothing given: "default"
        {{"one"}, "typed", "typed", {"one"}},    // one item and a typed name: the typed name
        {{"x", "y"}, "typed", "x,y", {"x", "y"}},  // two or more items: the list
        {{}, "only", "only", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        // A fresh name for each case, h0 to h3. The cases share one store, so a repeated name
        // would count as a modification and ask a question.
        HostForm f = NewForm(QStringLiteral("h%1").arg(n++));
        f.databaseList = c.list;
        f.databaseText = c.text;
        ASSERT_EQ(SaveHost(f).outcome, SaveHostOutcome::Added);
        EXPECT_EQ(Host(f.name, "database"), c.stored);
        // SaveHost can change the caller's form. It puts "default" into the list when nothing was
        // given, but a typed name goes only to the store: "only" is saved while the list stays
        // empty.
        EXPECT_EQ(f.databaseList, c.listAfter);
    }
}

// The first four cases each blank one required field. An empty port counts as incomplete and not
// as a bad port, so the check for empty fields comes first.
TEST(SaveHost, RefusesIncompleteFieldsAndBadPortsWritingNothing) {
    struct Case {
        QString port, url, language, name, message;
        SaveHostOutcome outcome;
    } cases[] = {
        {"", "u", "GBK", "h", "请完全填写域值", SaveHostOutcome::Incomplete},
        {"210", "", "GBK", "h", "请完全填写域值", SaveHostOutcome::Incomplete},
        {"210", "u", "", "h", "请完全填写域值", SaveHostOutcome::Incomplete},
        {"210", "u", "GBK", "", "请完全填写域值", SaveHostOutcome::Incomplete},
        {"21 0", "u", "GBK", "h", "对不起，端口不正确，请重新输入！", SaveHostOutcome::BadPort},
        {"70000", "u", "GBK", "h", "对不起，端口不正确，请重新输入！", SaveHostOutcome::BadPort},
        {"0", "u", "GBK", "h", "对不起，端口不正确，请重新输入！", SaveHostOutcome::BadPort},
    };
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        HostForm f = NewForm(c.name);
        f.port = c.port;
        f.url = c.url;
        f.language = c.language;
        EXPECT_EQ(SaveHost(f).outcome, c.outcome);
        EXPECT_EQ(p.messages(), QStringList{c.message});
        // No case may create the Hosts key, so the refusal has to come before the first write.
        EXPECT_FALSE(SettingKeyExists(kAppMain, "Hosts"));
    }
}

// A backslash separates section levels, so "union\cndatabase" would land inside the section of
// "union". HostListing, in whatever case, is the section that holds the listing itself, and a host
// of that name would mix its record with the list.
TEST(SaveHost, NamesThatCannotNameASectionAreRefused) {
    WriteThreeHosts();
    for (const char* name : {"a\\b", "HostListing", "hostlisting", "union\\cndatabase"}) {
        ScopedScriptedPrompts p;
        HostForm f = NewForm(QString::fromUtf8(name));
        EXPECT_EQ(SaveHost(f).outcome, SaveHostOutcome::BadName) << name;
        EXPECT_EQ(p.messages(), QStringList{InvalidHostNameMessage()});
        QStringList list;
        // AddHostDatabase needs the same rule, because it writes a database value even for a host
        // that is not listed. The messages were compared before this call, so only SaveHost's text
        // is checked.
        EXPECT_FALSE(AddHostDatabase(QString::fromUtf8(name), "db", list));
    }
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\HostListing"), (QStringList{"union", "local", "empty"}));
    EXPECT_FALSE(SettingKeyExists(kAppMain, "Hosts\\union\\cndatabase"));
    // Non-ASCII letters and blanks are allowed in a name.
    EXPECT_TRUE(IsValidHostName("联合目录 2"));
}

TEST(SaveHost, ANameDifferingOnlyInCaseAsksBeforeModifying) {
    WriteThreeHosts();
    {
        ScopedScriptedPrompts p;
        // The answer must be queued before SaveHost asks. The inner block gives this attempt its
        // own answers and messages, apart from those of the second.
        p.answer(vbCancel);
        HostForm f = NewForm("UNION");
        EXPECT_EQ(SaveHost(f).outcome, SaveHostOutcome::Declined);
        EXPECT_EQ(p.messages(), QStringList{"是否修改主机?"});
        EXPECT_EQ(Host("union", "port"), "2100");
        EXPECT_EQ(Host("union", "description"), "联合目录");
    }
    ScopedScriptedPrompts p;
    p.answer(vbOK);
    HostForm f = NewForm("UNION");
    f.port = "3100";
    SaveHostResult r = SaveHost(f);
    EXPECT_EQ(r.outcome, SaveHostOutcome::Modified);
    // The result carries the listed spelling and not the "UNION" that was typed; callers that
    // select the host afterwards need this one.
    EXPECT_EQ(r.host, "union");
    EXPECT_EQ(Host("union", "port"), "3100");
    EXPECT_EQ(Host("union", "name"), "union");
    // The host keeps its place, and no second entry appears for the other spelling.
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\HostListing"), (QStringList{"union", "local", "empty"}));
}

TEST(SaveHost, ModifyKeepsTheDatabaseValueUnlessBoxAndListAreFilled) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    // One answer for each of the two saves, as both modify a listed host.
    p.answer(vbOK).answer(vbOK);
    HostForm f = NewForm("union");
    f.databaseText = "";
    f.databaseList = {"cnbib"};
    SaveHost(f);
    // The box was empty, so the stored three names outlast the single item in the form's list. In
    // the second save both are filled, and the list of two replaces them.
    EXPECT_EQ(Host("union", "database"), "cnbib,usbib,rubib");
    f.databaseText = "typed";
    f.databaseList = {"cnbib", "usbib"};
    SaveHost(f);
    EXPECT_EQ(Host("union", "database"), "cnbib,usbib");
}

// Remembering counts only for an account host: the third case asks for it but is anonymous, so
// neither username nor password is kept. In the second case the username stays and only the
// password goes.
TEST(SaveHost, APasswordIsStoredOnlyWhenRemembered) {
    WriteThreeHosts();
    struct Case {
        bool anonymous, remember;
        QString username, passwd, check;
        bool hasPasswd;
    } cases[] = {
        {false, true, "u", "pw", "True", true},
        {false, false, "u", "", "False", false},
        {true, true, "", "", "False", false},
        {true, false, "", "", "False", false},
    };
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        p.answer(vbOK);
        // Puts a password back before each save, as an earlier case may have removed it. Without
        // this, the later cases could not show that an old password is deleted.
        SaveSetting(kAppMain, "Hosts\\union", "passwd", "secret");
        HostForm f = NewForm("union");
        f.anonymous = c.anonymous;
        f.remember = c.remember;
        f.username = "u";
        f.password = "pw";
        SaveHost(f);
        EXPECT_EQ(Host("union", "username"), c.username);
        // The value itself must be gone; an empty text left under passwd would fail this check.
        EXPECT_EQ(HostHas("union", "passwd"), c.hasPasswd);
        EXPECT_EQ(Host("union", "passwd"), c.passwd);
        EXPECT_EQ(Host("union", "checkpasswd"), c.check);
        EXPECT_EQ(Host("union", "mempasswd"), c.check);
        EXPECT_EQ(Host("union", "checkuser"), c.anonymous ? "True" : "False");
    }
}

TEST(DeleteHost, RemovesListingAndWholeSection) {
    WriteThreeHosts();
    // A value SaveHost does not write, to show that the section is removed as a whole and not name
    // by name.
    SaveSetting(kAppMain, "Hosts\\union", "extra", "written elsewhere");
    ScopedScriptedPrompts p;
    // Returns the name as listed, whatever case was asked for.
    EXPECT_EQ(DeleteHost("Union"), "union");
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\HostListing"), (QStringList{"local", "empty"}));
    EXPECT_TRUE(GetAllSettings(kAppMain, "Hosts\\union").isEmpty());
    // An unknown name and an empty one both return "", but only the empty one brings up a message.
    EXPECT_EQ(DeleteHost("nothere"), "");
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(DeleteHost(""), "");
    EXPECT_EQ(p.messages(), QStringList{"请选择主机名"});
    EXPECT_EQ(ValueNames(kAppMain, "Hosts\\HostListing"), (QStringList{"local", "empty"}));
}

TEST(HostDatabases, AddRefusesEmptyAndDuplicateNames) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    QStringList list{"cnbib", "usbib", "rubib"};
    EXPECT_FALSE(AddHostDatabase("", "x", list));
    EXPECT_FALSE(AddHostDatabase("union", "", list));
    EXPECT_FALSE(AddHostDatabase("union", "usbib", list));
    // One message for each refusal, in the order of the calls: no host, no database name,
    // duplicate name.
    EXPECT_EQ(p.messages(), (QStringList{"请选择主机名称", "数据库域为空", "数据库名重复"}));
    // Success changes both the stored value and the caller's list, which have to stay in step for
    // the dialog.
    EXPECT_TRUE(AddHostDatabase("union", "jpbib", list));
    EXPECT_EQ(Host("union", "database"), "cnbib,usbib,rubib,jpbib");
    EXPECT_EQ(list.last(), "jpbib");
    // A host not listed yet gets its database value all the same.
    QStringList fresh;
    EXPECT_TRUE(AddHostDatabase("newhost", "db1", fresh));
    EXPECT_EQ(Host("newhost", "database"), "db1");
    // Writing the database value does not add the host to the listing; only saving the host does
    // that.
    EXPECT_TRUE(ListedHosts().indexOf("newhost") < 0);
}

TEST(HostDatabases, DeletingTheLastLeavesDefault) {
    WriteHost("h", {{"database", "a,b,a"}});
    ScopedScriptedPrompts p;
    QStringList list{"a", "b", "a"};
    // The last argument is the position in the list. The store loses every "a", so "a,b,a" becomes
    // "b", while the list loses only the item at position 0 and keeps its second "a".
    EXPECT_TRUE(DeleteHostDatabase("h", "a", list, 0));
    EXPECT_EQ(Host("h", "database"), "b");
    EXPECT_EQ(list, (QStringList{"b", "a"}));
    // Brings the list back in line with the stored "b" before the last database is deleted.
    list = {"b"};
    EXPECT_TRUE(DeleteHostDatabase("h", "b", list, 0));
    EXPECT_EQ(list, QStringList{"default"});
    EXPECT_EQ(Host("h", "database"), "default");
    // "default" alone is never removed.
    EXPECT_FALSE(DeleteHostDatabase("h", "default", list, 0));
    EXPECT_EQ(Host("h", "database"), "default");
    EXPECT_FALSE(DeleteHostDatabase("h", "", list, 0));
    // A single message for two refusals: the empty name is reported, while keeping "default" is
    // silent.
    EXPECT_EQ(p.messages(), QStringList{"请选择数据库"});
}


// Ties resource numbers to the texts that other tests compare literally, such as 3549 for
// incomplete fields and 3563 for an empty host listing. The list of table problems is joined into
// the failure output.
TEST(ConfigStrings, TableIsSoundAndHoldsTheDialogTexts) {
    EXPECT_TRUE(ResourceTableProblems().isEmpty()) << ResourceTableProblems().join("\n").toStdString();
    EXPECT_EQ(ResString(3549), "请完全填写域值");
    EXPECT_EQ(ResString(3563), "主机注册表为空，请用配置窗体添加主机到注册表中");
    EXPECT_EQ(ResString(3073), "配置窗体");
}

}  // namespace
