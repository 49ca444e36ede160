/*
 * Runs an upload as a chain of signal handlers: each step sends a request and returns, and the
 * link's answer signal starts the next one. The host supplies the Init request and, once the Init
 * is accepted, calls SendUpdate itself. The running watchdog timer doubles as the mark that an
 * answer is awaited, so every answer handler stops it before calling the host.
 */
#include "submission/upload_conversation.h"

#include "search/notification_service.h"
#include "search/zclient.h"

#include <QTimer>

QString UploadAnswer::Joined() const { return resultText + QLatin1Char('|') + text2 + QLatin1Char('|') + text3; }

UploadConversation::UploadConversation(ZClient& link, QTimer& watchdog, UploadConversationHost& host,
                                       NotificationService* notifications, QObject* parent)
    : QObject(parent), m_link(link), m_watchdog(watchdog), m_host(host), m_notifications(notifications) {
    connect(&m_watchdog, &QTimer::timeout, this, &UploadConversation::OnTick);
    connect(&m_link, &ZClient::ConnectDone, this, [this](int code, const QString&) { OnConnectDone(code); });
    connect(&m_link, &ZClient::InitResponse, this,
            [this](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                   const QString& info, int accepted, int, const QString& message) {
                OnInitResponse(info, accepted, message);
            });
    connect(&m_link, &ZClient::UpdateResponse, this,
            [this](int op, const QString& text1, int status, const QString& text2, int, const QString& text3) {
                OnUpdateResponse(UploadAnswer{op, text1, status, text2, text3});
            });
    connect(&m_link, &ZClient::AssociationState, this, [this](const QString&, int state) {
        // State 7 counts as open; any other state is passed on as LinkLost. The watchdog is left
        // alone here, so a waiting step can still time out afterwards.
        if (state != 7) m_host.LinkLost();
    });
}

UploadConversation::~UploadConversation() = default;

void UploadConversation::ArmWatchdog() {
    // The count restarts with each request; otherwise ticks left from an earlier step would
    // shorten this one's wait.
    n_ticks = 0;
    m_watchdog.start();
}

void UploadConversation::DisarmWatchdog() { m_watchdog.stop(); }

// The flag is needed because the watchdog is already stopped while the notification window is
// open.
bool UploadConversation::Busy() const { return m_watchdog.isActive() || m_inNotifications; }

bool UploadConversation::Connect() {
    // Armed before the call, so an answer that arrives during Connect() finds the watchdog running
    // and can stop it. A false return is not reported through Failed(), unlike in SendUpdate().
    ArmWatchdog();
    if (m_link.Connect()) return true;
    DisarmWatchdog();
    return false;
}

void UploadConversation::OnConnectDone(int errorCode) {
    DisarmWatchdog();
    if (errorCode != 0) {
        m_host.Failed(UploadFailure::NotConnected, QString());
        return;
    }
    m_host.Connected();
    const UploadInitRequest init = m_host.InitRequest();
    if (!m_link.Init(init.user, init.password, init.announcedCharset, init.version3, init.purpose)) {
        m_host.Failed(UploadFailure::InitNotSent, QString());
        return;
    }
    ArmWatchdog();
}

void UploadConversation::OnInitResponse(const QString& infoText, int accepted, const QString& message) {
    // The answer came: the watchdog waits for the next request.
    DisarmWatchdog();
    // Only 0 is a refusal; any other value counts as accepted.
    if (accepted == 0) {
        m_host.Failed(UploadFailure::InitRefused, message);
        return;
    }
    m_host.InitAccepted(infoText);
}

void UploadConversation::CheckNotifications(const QString& infoText, NotificationPurpose purpose) {
    if (infoText.isEmpty() || !m_notifications) return;
    // The list may stay open for as long as the user reads it.
    m_inNotifications = true;
    m_notifications->CheckInitAnswer(m_link, infoText, purpose);
    m_inNotifications = false;
}

bool UploadConversation::SendUpdate(const UploadRecord& record) {
    const int length = static_cast<int>(record.bytes.size());
    m_link.SetRecordLength(length);
    // These are the Z39.50 record syntax identifiers; cnmarc is sent under the UNIMARC one.
    if (record.marcFormat == QLatin1String("usmarc")) m_link.setRecordSyntax(QStringLiteral("1.2.840.10003.5.10"));
    else if (record.marcFormat == QLatin1String("cnmarc")) m_link.setRecordSyntax(QStringLiteral("1.2.840.10003.5.1"));
    // The cast keeps bytes above 127 positive where char is signed: 0xE4 goes over as 228, not
    // -28.
    for (int i = 0; i < length; ++i) m_link.setRecordByte(i, static_cast<unsigned char>(record.bytes.at(i)));
    if (!record.infoText.isEmpty()) m_link.setUserInformation(record.infoText);
    ArmWatchdog();
    if (m_link.Update(record.database, record.action)) return true;
    DisarmWatchdog();
    m_host.Failed(UploadFailure::NotSent, QString());
    return false;
}

void UploadConversation::OnUpdateResponse(const UploadAnswer& answer) {
    DisarmWatchdog();
    m_host.UpdateAnswered(answer);
}

void UploadConversation::OnTick() {
    // The limit is asked for at each tick, so a host can change it during a wait; a limit of 0
    // gives up on the first tick.
    if (n_ticks < m_host.WatchdogLimit()) {
        ++n_ticks;
        return;
    }
    // Disarmed before the host is told, so no second time-out comes while
    // its message is open.
    DisarmWatchdog();
    m_link.Drop();
    m_host.Failed(UploadFailure::TimedOut, QString());
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_upload_conversation.cpp"
