// The upload conversation on its own, against the test union catalogue
// server, a silent listener and a closed port: what the host is told at
// each step, the watchdog's limit, and the notification check of the Init
// answer.
#include "records/upload_wire.h"
#include "search/notification_service.h"
#include "search/zclient.h"
#include "submission/upload_conversation.h"
#include "submission_records.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ztest::TestServer;
using ztest::WaitFor;

// A host that sends a record once the Init is accepted and writes down
// every step.
class RecordingHost : public UploadConversationHost {
public:
    UploadConversation* conversation = nullptr;
    UploadInitRequest init;
    int limit = 10;
    QByteArray record;
    QStringList steps;
    std::optional<UploadAnswer> answer;
    NotificationPurpose purpose = NotificationPurpose::Ordinary;

    void Connected() override { steps << "connected"; }
    UploadInitRequest InitRequest() override { return init; }
    void InitAccepted(const QString& infoText) override {
        steps << "accepted";
        conversation->CheckNotifications(infoText, purpose);
        conversation->SendUpdate(UploadRecord{record, QStringLiteral("cnmarc"), QStringLiteral("demo_cn"), 1, QStringLiteral("01")});
    }
    void UpdateAnswered(const UploadAnswer& a) override {
        steps << "answered";
        answer = a;
    }
    void Failed(UploadFailure failure, const QString& serverMessage) override {
        static const char* const names[] = {"not connected", "init not sent", "init refused", "not sent", "timed out"};
        steps << QString::fromLatin1(names[int(failure)]) + (serverMessage.isEmpty() ? QString() : ": " + serverMessage);
    }
    int WatchdogLimit() const override { return limit; }
};

// The texts the notification check was handed, with the purpose.
class RecordingNotifications : public NotificationService {
public:
    QStringList checked;
    bool busyWhileOpen = false;
    UploadConversation* conversation = nullptr;
    void CheckInitAnswer(ZClient&, const QString& infoText, NotificationPurpose purpose) override {
        checked << QString::number(int(purpose)) + ":" + infoText.left(4);
        if (conversation) busyWhileOpen = conversation->Busy();
    }
};

struct Link {
    ZClient client;
    QTimer watchdog;
    RecordingHost host;
    RecordingNotifications notifications;
    std::unique_ptr<UploadConversation> conversation;

    explicit Link(bool withNotifications) {
        watchdog.setInterval(20);
        conversation = std::make_unique<UploadConversation>(client, watchdog, host,
                                                            withNotifications ? &notifications : nullptr);
        host.conversation = conversation.get();
        notifications.conversation = conversation.get();
        host.record = EncodeUploadRecord(QStringLiteral("GBK"), QStringLiteral("cnmarc"),
                                         MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", "|a会话测试"}}));
    }
    bool ConnectTo(int port) {
        client.setHostAddress(QStringLiteral("127.0.0.1"));
        client.setPort(port);
        return conversation->Connect();
    }
};

// A whole conversation: connected, the Init with the host's account, the
// notification text handed to the check with the host's purpose (the
// conversation busy meanwhile), the record sent, the answer.  Without a
// check the text is not looked at.
TEST(UploadConversation, StepsOfAnAcceptedUpload) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    for (const bool withNotifications : {true, false}) {
        SCOPED_TRACE(withNotifications);
        Link link(withNotifications);
        link.host.init.user = QStringLiteral("demo");
        link.host.init.password = QStringLiteral("demo");
        link.host.init.purpose = 1;
        link.host.purpose = NotificationPurpose::Requested;
        ASSERT_TRUE(link.ConnectTo(server.port()));
        EXPECT_TRUE(link.conversation->Busy());
        ASSERT_TRUE(WaitFor([&] { return link.host.answer.has_value(); }, kWaitLimitMs)) << link.host.steps.join('/').toStdString();
        EXPECT_EQ(link.host.steps, QStringList({"connected", "accepted", "answered"}));
        EXPECT_TRUE(link.host.answer->Succeeded());
        EXPECT_FALSE(link.conversation->Busy());
        EXPECT_FALSE(link.watchdog.isActive());
        EXPECT_TRUE(server.waitForLine("init user=demo").startsWith("init user=demo"));
        const QString update = server.waitForLine("update db=demo_cn");
        EXPECT_TRUE(update.startsWith("update db=demo_cn action=1 syntax=1.2.840.10003.5.1 info=01")) << update.toStdString();
        EXPECT_TRUE(update.endsWith(QStringLiteral("length=%1").arg(link.host.record.size()))) << update.toStdString();
        if (withNotifications) {
            // The demo server's notification text, handed over once.
            ASSERT_EQ(link.notifications.checked.size(), 1);
            EXPECT_TRUE(link.notifications.checked.first().startsWith("1:"));
            EXPECT_TRUE(link.notifications.busyWhileOpen);
        } else {
            EXPECT_TRUE(link.notifications.checked.isEmpty());
        }
    }
}

// The answers that end a conversation before the update's: each is told to
// the host once, the watchdog off; a silent server is given up on when the
// count stands at the host's limit.
TEST(UploadConversation, EndingsBeforeTheAnswer) {
    TestServer refusing;
    ASSERT_TRUE(refusing.start({"--user", "lib:lib:cataloger 1"}));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case {
        const char* name;
        int port;
        int limit;
        QStringList steps;
    } cases[] = {
        {"closed port", ztest::FreePort(), 10, {"not connected"}},
        {"refused account", refusing.port(), 10, {"connected", "init refused"}},
        {"silent, ten ticks", int(silent.serverPort()), 10, {"connected", "timed out"}},
        {"silent, four ticks", int(silent.serverPort()), 4, {"connected", "timed out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link(true);
        link.host.init.user = QStringLiteral("lib");
        link.host.init.password = QStringLiteral("wrong");
        link.host.limit = c.limit;
        int ticksAfterInit = 0;
        QObject::connect(&link.watchdog, &QTimer::timeout, [&] {
            if (link.host.steps.contains("connected")) ++ticksAfterInit;
        });
        ASSERT_TRUE(link.ConnectTo(c.port));
        ASSERT_TRUE(WaitFor([&] { return link.host.steps.size() == c.steps.size(); }, kWaitLimitMs))
            << link.host.steps.join('/').toStdString();
        ztest::Settle(200);
        QStringList shown = link.host.steps;
        for (QString& s : shown) s = s.section(':', 0, 0);
        EXPECT_EQ(shown, c.steps);
        EXPECT_FALSE(link.watchdog.isActive());
        EXPECT_FALSE(link.conversation->Busy());
        if (c.steps.last() == "timed out") {
            EXPECT_EQ(link.conversation->n_ticks, c.limit);
            EXPECT_EQ(ticksAfterInit, c.limit + 1);
        }
        if (c.steps.last() == "init refused") EXPECT_TRUE(link.notifications.checked.isEmpty());
    }
}

}  // namespace
