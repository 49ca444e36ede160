/*
 * Carries one short exchange with the notification server: connect, initialise, hand over the
 * answer, close. Start fills in ZClient2 and connects; from then on control comes back through the
 * client's signals, first to ZClient2_ConnectDone, which sends the Init, then to
 * ZClient2_InitResponse. Timer2 runs beside these steps, and n_timer2ticks is shared between its
 * handler and the steps that set it back to 0.
 */
#include "update/notify_link.h"

#include "platform/user_prompts.h"
#include "search/notification_service.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "update/notifications.h"

#include <QTimer>

namespace {

// One value shared by all links. The constructor reads it once, so a later change leaves existing
// timers as they are.
int& TimerInterval() {
    static int ms = NotifyLink::kDefaultTimerMs;
    return ms;
}

// The association is open.
constexpr int kAssociationOpen = 7;
// The Init's purpose that asks the server for the notification list.
constexpr int kNotificationListInit = 2;

}  // namespace

NotifyLink::NotifyLink(NotificationService* notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications) {
    ZClient2 = new ZClient(this);
    ZClient2->setObjectName(QStringLiteral("ZClient2"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(TimerInterval());
    connect(Timer2, &QTimer::timeout, this, &NotifyLink::Timer2_Timer);
    connect(ZClient2, &ZClient::ConnectDone, this, [this](int error, const QString&) { ZClient2_ConnectDone(error); });
    connect(ZClient2, &ZClient::InitResponse, this,
            [this](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                   const QString& info, int accepted, int, const QString& message) {
                ZClient2_InitResponse(info, accepted, message);
            });
    connect(ZClient2, &ZClient::AssociationState, this,
            [this](const QString&, int state) { ZClient2_AssociationState(state); });
}

// The client and the timer are children of this object, which QObject deletes only after this
// body, so both can still be used here.
NotifyLink::~NotifyLink() {
    Timer2->stop();
    ZClient2->Drop();
}

void NotifyLink::SetTimerInterval(int ms) { TimerInterval() = ms > 0 ? ms : kDefaultTimerMs; }

void NotifyLink::Start() {
    const NotifyServer server = ReadNotifyServer();
    ZClient2->setHostAddress(server.url);
    ZClient2->setPort(server.port.trimmed().toInt());
    ZClient2->setUserName(server.userName);
    ZClient2->setPassword(server.password);
    ApplyProxySettings(*ZClient2);
    Timer2->stop();
    Timer2->start();
    n_timer2ticks = 0;
    ZClient2->Connect();
}

void NotifyLink::ZClient2_ConnectDone(int ErrorCode) {
    Timer2->stop();
    if (ErrorCode != 0) {
        MsgBox(QStringLiteral("连接失败"), vbOKOnly, QStringLiteral("Brelmio"));
        return;
    }
    // The account is read back from the client, where Start put it. The count then begins anew, so
    // time spent connecting does not shorten the wait for the answer.
    ZClient2->Init(ZClient2->UserName(), ZClient2->Password(), QString(), true, kNotificationListInit);
    Timer2->start();
    n_timer2ticks = 0;
}

void NotifyLink::ZClient2_InitResponse(const QString& InfoText, int Accepted, const QString& Message) {
    // The answer ends the step: the watchdog stops before the list opens.
    Timer2->stop();
    // A refusal shows the server's own message when there is one. An accepted Init without
    // notification text shows nothing and goes straight on to the close.
    if (Accepted == 0)
        MsgBox(Message.isEmpty() ? QStringLiteral("登录失败或没有权限") : Message, vbOKOnly, QStringLiteral("Brelmio"));
    else if (!InfoText.isEmpty() && m_notifications)
        m_notifications->CheckInitAnswer(*ZClient2, InfoText, NotificationPurpose::Requested);
    Timer2->stop();
    ZClient2->Close(QStringLiteral("aa"), 0);
}

void NotifyLink::ZClient2_AssociationState(int State) {
    if (State == kAssociationOpen) return;
    ZClient2->Drop();
    Timer2->stop();
}

void NotifyLink::Timer2_Timer() {
    // Ticks 1 to 10 only count; the eleventh finds 10 and gives up. At the default 60000 ms a
    // silent step therefore lasts about 11 minutes.
    if (n_timer2ticks != kTimeoutTicks) {
        ++n_timer2ticks;
        return;
    }
    ZClient2->Drop();
    MsgBox(QStringLiteral("连接失败"));
    Timer2->stop();
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_notify_link.cpp"
