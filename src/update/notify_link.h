#pragma once
// The notification link of a search window (查看通知): its own Z39.50
// connection ZClient2 to the notification server the settings remember,
// initialised with the purpose of a notification check; the answer's
// notification text goes to the notification service as a Requested check,
// so the notification window always opens; then the association is closed.
//
// Timer2 guards each step (connect, initialise): the counter starts at 0
// when a request goes out; each tick below 10 adds one; the tick that finds
// 10 drops the link and shows "连接失败".  The answer stops the timer before
// the notification window opens, so the time the user spends reading the
// list is never taken for a silent server.  A change of the association to
// any state but 7 (open) drops the link.
#include <QObject>
#include <QString>

class NotificationService;
class QTimer;
class ZClient;

class NotifyLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimerMs = 60000;
    static constexpr int kTimeoutTicks = 10;

    // `notifications` checks the answers (null: the texts are not looked at).
    explicit NotifyLink(NotificationService* notifications, QObject* parent = nullptr);
    ~NotifyLink() override;

    // Interval of Timer2 for links made afterwards; 0 restores the default.
    static void SetTimerInterval(int ms);

    ZClient* ZClient2 = nullptr;
    QTimer* Timer2 = nullptr;
    int n_timer2ticks = 0;

    // The "viewnotify" key: connects to the remembered notification server
    // with the remembered account.  A click while a link is open connects
    // again and restarts the count.
    void Start();

    void ZClient2_ConnectDone(int ErrorCode);
    void ZClient2_InitResponse(const QString& InfoText, int Accepted, const QString& Message);
    void ZClient2_AssociationState(int State);
    void Timer2_Timer();

private:
    NotificationService* m_notifications = nullptr;
};
