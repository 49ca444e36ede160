/*
 * Checks the settings behind search points, the proxy and the loan type. A search point lives in
 * two places, its number and name in Query_Points and its number again in the comma list
 * basic_key, and adding or deleting has to change both together. Proxy and loan type are stored
 * under d3950urodir; the proxy save can refuse its input, and the loan type load reports bad
 * stored text by its return value. Message texts are compared through ScopedScriptedPrompts.
 */
#include "config/query_points.h"
#include "config_fixtures.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Reads as "" when the value does not exist, which the refusal test uses to show that nothing was
// appended.
QString BasicKey() { return GetSetting(kAppMain, "query_points_property", "basic_key"); }

TEST(QueryPoints, AddAppendsTheNumberToBasicKey) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    SaveSetting(kAppMain, "query_points_property", "basic_key", "4");
    ScopedScriptedPrompts p;
    EXPECT_TRUE(AddQueryPoint("1003", "责任者"));
    EXPECT_EQ(BasicKey(), "4,1003");
    EXPECT_EQ(ValueNames(kAppMain, "Query_Points"), (QStringList{"4", "1003"}));
    EXPECT_EQ(GetSetting(kAppMain, "Query_Points", "1003"), "责任者");
    // A first point starts basic_key.
    DeleteSetting(kAppMain, "query_points_property");
    EXPECT_TRUE(AddQueryPoint("7", "ISBN"));
    // The first number stands alone, without a leading comma.
    EXPECT_EQ(BasicKey(), "7");
    EXPECT_TRUE(p.messages().isEmpty());
}

TEST(QueryPoints, AddRefusals) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    ScopedScriptedPrompts p;
    EXPECT_FALSE(AddQueryPoint("", "x"));
    EXPECT_FALSE(AddQueryPoint("5", ""));
    // This call repeats a number and the next one a name; both count as duplicates and share one
    // message.
    EXPECT_FALSE(AddQueryPoint("4", "新"));
    EXPECT_FALSE(AddQueryPoint("5", "题名"));
    EXPECT_EQ(p.messages(), (QStringList{"请完全填写域值", "请完全填写域值", "检索点重复", "检索点重复"}));
    EXPECT_EQ(ValueNames(kAppMain, "Query_Points"), QStringList{"4"});
    EXPECT_EQ(BasicKey(), "");
}

// Compares whole items and not substrings: removing "4" from "41,4,5" leaves "41,5", and "44,14"
// is unchanged. Every occurrence goes, so "4,1,4" becomes "1" with no comma left over.
TEST(QueryPoints, RemovingFromTheCommaList) {
    const char* cases[][3] = {
        {"1,4,14", "4", "1,14"}, {"41,4,5", "4", "41,5"}, {"4", "4", ""}, {"44,14", "4", "44,14"},
        {"", "4", ""},           {"4,1,4", "4", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoveFromCommaList(c[0], c[1]), c[2]) << c[0];
}

TEST(QueryPoints, DeleteRemovesEveryPointOfTheNameAndItsNumbers) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}, {"5", "题名"}, {"7", "ISBN"}});
    SaveSetting(kAppMain, "query_points_property", "basic_key", "1,4,14,5,7");
    ScopedScriptedPrompts p;
    p.answer(vbYes);
    // Counts the points removed: 4 and 5 carry the same name. Both numbers leave basic_key, while
    // 14 stays although it contains a 4.
    EXPECT_EQ(DeleteQueryPoint("题名"), 2);
    EXPECT_EQ(p.messages(), QStringList{"请确定该检索点未被使用，否则可能出错。是否继续？"});
    // The low three bits of a message box style hold the choice of buttons; the mask ignores icon
    // and default button flags.
    EXPECT_EQ(p.asked()[0].style & 7, vbYesNo);
    EXPECT_EQ(ValueNames(kAppMain, "Query_Points"), QStringList{"7"});
    EXPECT_EQ(BasicKey(), "1,14,7");
}

TEST(QueryPoints, DeleteChangesNothingWhenDeclinedOrWhenNoNameMatches) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    SaveSetting(kAppMain, "query_points_property", "basic_key", "4");
    ScopedScriptedPrompts p;
    // Only the first call is declined. The other two have a yes at hand, so their 0 comes from the
    // name and not from the answer.
    p.answer(vbNo).answer(vbYes).answer(vbYes);
    EXPECT_EQ(DeleteQueryPoint("题名"), 0);
    EXPECT_EQ(DeleteQueryPoint(""), 0);
    EXPECT_EQ(DeleteQueryPoint("其他"), 0);
    EXPECT_EQ(ValueNames(kAppMain, "Query_Points"), QStringList{"4"});
    EXPECT_EQ(BasicKey(), "4");
}

// When a name has several numbers the later entry is returned, here 5 and not 4. An unknown name
// gives an empty text.
TEST(QueryPoints, NumberOfAName) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}, {"7", "ISBN"}, {"5", "题名"}});
    EXPECT_EQ(QueryPointNumberOf("题名"), "5");
    EXPECT_EQ(QueryPointNumberOf("ISBN"), "7");
    EXPECT_EQ(QueryPointNumberOf("无"), "");
}

TEST(Proxy, SaveWritesAllValuesInOrder) {
    ScopedScriptedPrompts p;
    ProxySettings s{true, "proxy.example", "8080", "me", "pw"};
    ASSERT_TRUE(SaveProxySettings(s));
    // These spellings are the stored names, "Proxy Protocal" included; a change on one side only
    // would leave existing values unread.
    EXPECT_EQ(ValueNames("d3950urodir", "proxy"),
              (QStringList{"Proxy Protocal", "Proxy Server", "Port", "User name", "Password"}));
    EXPECT_EQ(ValueTexts("d3950urodir", "proxy"), (QStringList{"Yes", "proxy.example", "8080", "me", "pw"}));
    // Switched off, the texts stay as typed.
    s.enabled = false;
    ASSERT_TRUE(SaveProxySettings(s));
    ProxySettings l = LoadProxySettings();
    EXPECT_FALSE(l.enabled);
    // The switch is stored as "Yes" or "Not", so a reader must not look for "No".
    EXPECT_EQ(GetSetting("d3950urodir", "proxy", "Proxy Protocal"), "Not");
    EXPECT_EQ(l.server, "proxy.example");
    EXPECT_EQ(l.port, "8080");
    EXPECT_EQ(l.password, "pw");
}

// An empty port passes only while the proxy is off. A port that is filled in is checked either
// way, so "0" is refused even when off.
TEST(Proxy, PortsMustBeTcpPorts) {
    struct Case {
        bool enabled;
        const char* port;
        bool saved;
    } cases[] = {{true, "65535", true}, {true, "12345", true}, {false, "", true}, {true, "", false},
                 {true, "70000", false}, {false, "0", false},  {true, "80 8", false}};
    for (const Case& c : cases) {
        ScopedScriptedPrompts p;
        // Starts each case without the key, so its presence afterwards shows whether this very
        // save wrote anything.
        DeleteSetting("d3950urodir", "proxy");
        EXPECT_EQ(SaveProxySettings(ProxySettings{c.enabled, "h", c.port, "", ""}), c.saved) << c.port;
        EXPECT_EQ(SettingKeyExists("d3950urodir", "proxy"), c.saved);
        if (!c.saved) EXPECT_EQ(p.messages(), QStringList{"对不起，端口不正确，请重新输入！"});
    }
}

TEST(LoanType, LoadAndSave) {
    EXPECT_EQ(LoanTypeEntries().size(), 4);
    EXPECT_EQ(LoanTypeEntries()[1], "1----返回式馆际互借");
    // A missing value means type 1, but a stored text that is no valid type gives -1, and that
    // includes an empty one. With four entries 3 still loads, while 7 does not.
    EXPECT_EQ(LoadLoanType(), 1);  // missing
    SaveLoanType(3);
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "loadtype", "loadtype"), "3");
    EXPECT_EQ(LoadLoanType(), 3);
    for (const char* bad : {"x", "", "7", "-1", "1.5"}) {
        SaveSetting("d3950urodir\\myapp", "loadtype", "loadtype", bad);
        EXPECT_EQ(LoadLoanType(), -1) << bad;
    }
}

}  // namespace
