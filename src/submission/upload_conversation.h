#pragma once
// One upload link's conversation with a Z39.50 server: connect, initialise,
// send the record as an extended-services update, take the answer, with a
// watchdog that gives up on a step that waits too long.  Both uploads run on
// it: the bibliographic upload of an editor window (its union and its local
// host link) and the authority upload of an authority window.  What differs
// between them is the conversation's input: the Init request, the watchdog's
// limit, when the Init answer's notification text is looked at, the link
// states they keep, and what an answer or a failure means to them
// (UploadConversationHost).
//
// The steps:
//   Connect()         arms the watchdog and connects;
//   connect answer    disarmed; Connected(), then the host's Init request goes
//                     out and the watchdog is armed again;
//   Init answer       disarmed; refused: Failed(InitRefused); accepted:
//                     InitAccepted(), where the host checks the notification
//                     text (CheckNotifications) and sends (SendUpdate);
//   SendUpdate()      hands the record to the link, arms the watchdog and
//                     sends the update request;
//   update answer     disarmed; UpdateAnswered().
// A step that cannot be sent, and the watchdog giving up, end in Failed().
// The watchdog counts one tick per interval from 0; the tick that finds the
// count at the host's limit gives up: it disarms, drops the link and reports
// TimedOut (with the limit 10 that is the eleventh tick).
#include <QByteArray>
#include <QObject>
#include <QString>

class NotificationService;
class QTimer;
class ZClient;
enum class NotificationPurpose;

// The Init request of a conversation.
struct UploadInitRequest {
    QString user;
    QString password;
    QString announcedCharset;  // the record's charset for a Unicode record, else empty
    bool version3 = true;      // false: protocol version 2
    int purpose = 2;           // ZClient::Init's purpose
};

// The record of an update request.
struct UploadRecord {
    QByteArray bytes;
    QString marcFormat;  // "usmarc" or "cnmarc" name the record syntax; any other leaves the link's
    QString database;
    int action = 1;      // 1 new record, 2 modified record
    QString infoText;    // the link's user information for the request; empty: left as it is
};

// An update answer of the server.
struct UploadAnswer {
    int operationStatus = 0;
    QString resultText;
    int updateStatus = 0;
    QString text2;
    QString text3;

    bool Succeeded() const { return operationStatus == 1 && updateStatus == 1; }
    // The three texts joined by "|" ("||" when the server sent none).
    QString Joined() const;
};

// Why a conversation stopped before an answer came.
enum class UploadFailure {
    NotConnected,  // the connect answer reported an error
    InitNotSent,   // the Init request could not be sent
    InitRefused,   // the server refused the Init (its message comes along)
    NotSent,       // the update request could not be sent
    TimedOut,      // the watchdog gave up (the link has been dropped)
};

// What the upload that runs a conversation decides.
class UploadConversationHost {
public:
    virtual ~UploadConversationHost() = default;
    // The link connected; the Init request goes out next.
    virtual void Connected() {}
    virtual UploadInitRequest InitRequest() = 0;
    // The server accepted the Init; `infoText` is its notification text.
    virtual void InitAccepted(const QString& infoText) = 0;
    virtual void UpdateAnswered(const UploadAnswer& answer) = 0;
    // `serverMessage` is the refusal's text for InitRefused, else empty.
    virtual void Failed(UploadFailure failure, const QString& serverMessage) = 0;
    // The association left the open state.  Ignored unless the host says otherwise.
    virtual void LinkLost() {}
    // Ticks counted before the watchdog gives up.
    virtual int WatchdogLimit() const { return 10; }
};

class UploadConversation : public QObject {
    Q_OBJECT
public:
    // The link and its watchdog belong to the caller and must outlive the
    // conversation.  `notifications` checks the Init answers' notification
    // texts; null: the texts are not looked at.
    UploadConversation(ZClient& link, QTimer& watchdog, UploadConversationHost& host,
                       NotificationService* notifications, QObject* parent = nullptr);
    ~UploadConversation() override;

    ZClient& Link() { return m_link; }
    QTimer& Watchdog() { return m_watchdog; }

    int n_ticks = 0;  // the watchdog's count since it was last armed

    // Arms the watchdog with the count at 0 (a request went out); Disarm
    // stops it.
    void ArmWatchdog();
    void DisarmWatchdog();

    // Arms the watchdog and connects; false (disarmed) when the link could
    // not start connecting.
    bool Connect();

    // Hands the record to the link and sends the update request, the
    // watchdog armed; false (after Failed(NotSent)) when it could not go.
    bool SendUpdate(const UploadRecord& record);

    // Hands a non-empty notification text of the Init answer to the
    // notification service; Busy() holds while its window is open.
    void CheckNotifications(const QString& infoText, NotificationPurpose purpose);

    // Whether a step waits for its answer or the notification window of an
    // Init answer is open.
    bool Busy() const;

private:
    void OnConnectDone(int errorCode);
    void OnInitResponse(const QString& infoText, int accepted, const QString& message);
    void OnUpdateResponse(const UploadAnswer& answer);
    void OnTick();

    ZClient& m_link;
    QTimer& m_watchdog;
    UploadConversationHost& m_host;
    NotificationService* m_notifications;
    bool m_inNotifications = false;
};
