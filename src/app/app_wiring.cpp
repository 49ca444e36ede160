#include "app/app_wiring.h"

#include "app/install_commands.h"
#include "app/window_openers.h"
#include "authority/authority_upload.h"
#include "editorwindow/editor_command_registry.h"
#include "localdb/local_database.h"
#include "platform/error_reporter.h"
#include "search/notification_service.h"
#include "shell/program_end.h"
#include "update/notifications.h"
#include "update/ui/FormNotify.h"
#include "update/ui/frmftp.h"
#include "update/update_window.h"

#include <QCoreApplication>

namespace {

// The program's notification service.  It outlives every window that was
// handed it: it is never destroyed, only unregistered.
NotificationChecker& Notifications() {
    static NotificationChecker checker;
    return checker;
}

// The registered service as a conversation that only knows whether the user
// asked for the list sees it.
void CheckWithRegisteredService(ZClient& client, const QString& infoText, bool asked) {
    if (NotificationService* service = RegisteredNotificationService())
        service->CheckInitAnswer(client, infoText, asked ? NotificationPurpose::Requested : NotificationPurpose::Ordinary);
}

}  // namespace

void InstallAppWindowOpeners() {
    static AppWindowOpeners openers;
    InstallWindowOpeners(&openers);
}

void WireApplication() {
    InstallAppWindowOpeners();
    SetProgramEndHandler([](int code) { QCoreApplication::exit(code); });
    SetLocalDatabaseReopener([] { OpenLocalDatabase(); });
    SetUpdateWindowFactory(&MakeUpdateWindow);

    SetNotifyWindowShower(&ShowNotifyWindow);
    RegisterNotificationService(&Notifications());
    EditorServices().checkNotifications = [](EditorWindowContext&, ZClient& client, const QString& infoText, bool manual) {
        CheckWithRegisteredService(client, infoText, manual);
    };
    AuthorityUploadNotificationCheck() = &CheckWithRegisteredService;

    RegisterWindowCommands();
}

void UnwireApplication() {
    SetProgramEndHandler(nullptr);
    SetLocalDatabaseReopener(nullptr);
    SetUpdateWindowFactory(nullptr);
    SetNotifyWindowShower(nullptr);
    EditorServices().checkNotifications = nullptr;
    AuthorityUploadNotificationCheck() = nullptr;
    RegisterNotificationService(nullptr);
}
