#pragma once
// The notification check of a Z39.50 Init answer: one service for every
// conversation that initialises a link (the search sessions and the Explain
// browser, the bibliographic and the authority upload, the notification
// link).  The application registers the one implementation (update/) once at
// start-up; the windows hand it to the conversations they make.  Before it
// is registered (and in tests that register none) the texts are not looked at.
#include <QString>

class ZClient;

// Why the link was initialised.
enum class NotificationPurpose {
    Ordinary,   // a conversation of its own: the list shows only when the rules say so
    Requested,  // a link that asked for the notification list: the list always shows
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    // The notification text of `client`'s Init answer.  The client's host,
    // port and account name the server that sent it.  Returns after a window
    // it showed has closed.
    virtual void CheckInitAnswer(ZClient& client, const QString& infoText, NotificationPurpose purpose) = 0;
};

// The process's service; null while none is registered.
NotificationService* RegisteredNotificationService();
// Registers the service (src/app, once at start-up; tests may register
// their own and null again).  The caller keeps it alive while registered.
void RegisterNotificationService(NotificationService* service);
