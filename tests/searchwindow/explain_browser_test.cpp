// The Explain browser against the test union catalogue server and a silent peer.
#include "../search/z_test_support.h"
#include "config/host_records.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/notification_service.h"
#include "search/zclient.h"
#include "searchwindow/explain_browser.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QTcpServer>

using namespace ztest;

namespace {

// Only the keys passed in are written. A second call for the same host keeps the other values
// saved before, so a case that depends on a key has to write it.
void WriteHost(const QString& host, const QList<QPair<QString, QString>>& values) {
    SaveSetting(kAppMain, "Hosts\\HostListing", host, host);
    for (const auto& v : values) SaveSetting(kAppMain, HostSection(host), v.first, v.second);
}

TEST(ExplainBrowser, PortAndCredentialsFromTheHostSettings) {
    struct Case {
        const char* name;
        QString port, checkuser, checkpasswd;
        int wantPort;
        QString wantUser, wantPassword;
    };
    // The saved user name and password reach the client only when checkuser is False and
    // checkpasswd is True; any other pair here leaves both empty. A port that is not a number, or
    // is empty, becomes 2100.
    const QList<Case> cases = {
        {"remembered password", "2101", "False", "True", 2101, "cat", "secret"},
        {"password not remembered", "2101", "False", "False", 2101, "", ""},
        {"asks each time", "2101", "True", "True", 2101, "", ""},
        {"port not a number", "abc", "False", "True", 2100, "cat", "secret"},
        {"port empty", "", "False", "True", 2100, "cat", "secret"},
        {"booleans not Boolean texts", "2101", "maybe", "yes", 2101, "", ""},
    };
    ScopedScriptedPrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same full set of keys for H, so nothing from the case before it
        // remains.
        WriteHost("H", {{"url", ""}, {"port", c.port}, {"checkuser", c.checkuser}, {"checkpasswd", c.checkpasswd},
                        {"username", "cat"}, {"passwd", "secret"}, {"version", "3"}});
        ExplainBrowser b;
        b.Load("H");
        EXPECT_EQ(b.n_explainport, c.wantPort);
        EXPECT_EQ(b.client().Port(), c.wantPort);
        EXPECT_EQ(b.client().UserName(), c.wantUser);
        EXPECT_EQ(b.client().Password(), c.wantPassword);
        // The event loop has not run since Load, so this is the waiting state: the text asks for
        // patience, paging is off and the watchdog is running.
        EXPECT_EQ(b.statusText(), "正在返回数据,请等侯.....");
        EXPECT_FALSE(b.pagingEnabled());
        EXPECT_TRUE(b.watchdogActive());
    }
}

class ExplainServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The server starts first because its port is known only then and goes into the host
        // settings. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(server.start({"--demo"}));
        WriteHost("UnionCN", {{"url", "127.0.0.1"}, {"port", QString::number(server.port())}, {"version", "3"},
                              {"checkuser", "False"}, {"username", "demo"}, {"checkpasswd", "False"}});
    }
    TestServer server;
    ScopedScriptedPrompts prompts;
};

TEST_F(ExplainServer, ShowsEachDescriptionAndStopsAtTheEnds) {
    // The notification service the window hands over: what it is given.
    struct Recorder : NotificationService {
        QStringList seen;
        // The port identifies the client that was passed, so one line of text records all three
        // arguments.
        void CheckInitAnswer(ZClient& client, const QString& text, NotificationPurpose purpose) override {
            seen << QStringLiteral("%1 %2 %3").arg(client.Port()).arg(text).arg(int(purpose));
        }
    } service;
    int proxied = 0;
    ExplainLinks links;
    links.applyProxy = [&](ZClient&) { ++proxied; };
    links.notifications = &service;
    ExplainBrowser b(links);
    b.Load("UnionCN");
    // The proxy step has already run once when Load returns, before any answer could be handled.
    EXPECT_EQ(proxied, 1);
    // Paging is switched on once the descriptions are there, which makes it the sign that the
    // records can be read.
    ASSERT_TRUE(WaitFor([&] { return b.pagingEnabled(); }));
    // The demo server's notice came with the Init answer: an ordinary check.
    EXPECT_EQ(service.seen, QStringList{QStringLiteral("%1 欢迎使用 Brelmio 演示联合目录服务器%2about:blank %3")
                                            .arg(server.port())
                                            .arg(QChar(31))
                                            .arg(int(NotificationPurpose::Ordinary))});
    // The password is not remembered: the init went out anonymously.
    EXPECT_TRUE(server.waitForLine("init user= ").size() > 0);
    const QStringList all = b.str_explainrecords;
    ASSERT_GE(all.size(), 3);
    EXPECT_FALSE(b.watchdogActive());
    EXPECT_EQ(b.statusText(), "");
    EXPECT_TRUE(b.descriptionText().contains("demo_cn")) << b.descriptionText().toStdString();
    // Record 0 is already shown, so the first click leads to record 1. Neighbouring texts must
    // differ, or a click that did not move would go unnoticed.
    for (int i = 1; i < all.size(); ++i) {
        b.cmdnext_Click();
        EXPECT_EQ(b.descriptionText(), all.at(i));
        EXPECT_NE(all.at(i), all.at(i - 1));
    }
    EXPECT_TRUE(prompts.messages().isEmpty());
    // A click past the last record gives a message and leaves the description as it was.
    b.cmdnext_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"无下一条记录"});
    EXPECT_EQ(b.descriptionText(), all.last());
    // This is one click more than there are steps back. With 3 records the clicks go from index 2
    // to 1, then to 0, and the third gives the message for the start.
    for (int i = 0; i < all.size(); ++i) b.cmdup_Click();
    EXPECT_EQ(prompts.messages(), (QStringList{"无下一条记录", "无上一条记录"}));
    EXPECT_EQ(b.descriptionText(), all.first());
}

TEST_F(ExplainServer, CredentialsRequestAsksForTheLoginOnce) {
    TestServer guarded;
    ASSERT_TRUE(guarded.start({"--demo", "--misbehave", "access-control"}));
    WriteHost("Guarded", {{"url", "127.0.0.1"}, {"port", QString::number(guarded.port())}, {"version", "3"},
                          {"checkuser", "False"}, {"username", "demo"}, {"checkpasswd", "True"}, {"passwd", "demo"}});
    ExplainBrowser b;
    int asked = 0;
    // Connected before Load, so that no request can be missed.
    QObject::connect(&b, &ExplainBrowser::LoginRequested, [&] { ++asked; });
    b.Load("Guarded");
    ASSERT_TRUE(WaitFor([&] { return asked > 0; }));
    // The wait leaves time for a repeated request, which the count would then show.
    Settle(300);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.flag_loginasked, -1);
    // A remembered password logs in with the user name.
    EXPECT_FALSE(guarded.waitForLine("init user=demo ").isEmpty());
}

// A peer that takes the connection and never answers: the watchdog ends it.
TEST(ExplainBrowser, SilentHostEndsAtTheWatchdog) {
    QTcpServer silent;
    // Port 0 lets the system choose a free port. The system completes the connection for a
    // listening socket, so the browser connects and then waits for an init answer that never
    // comes.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WriteHost("Silent", {{"url", "127.0.0.1"}, {"port", QString::number(silent.serverPort())}});
    ExplainBrowser b;
    // Set before Load, which starts the watchdog; the short interval keeps the test quick.
    b.SetWatchdogInterval(150);
    b.Load("Silent");
    ASSERT_TRUE(WaitFor([&] { return b.statusText() == "连接中断"; }, kWaitLimitMs));
    // Giving up also stops the watchdog, and the browser stays without paging or a description.
    EXPECT_FALSE(b.watchdogActive());
    EXPECT_FALSE(b.pagingEnabled());
    EXPECT_EQ(b.descriptionText(), "");
}

}  // namespace
