/*
 * Connects the shell, local database, update and notification code to the application through
 * setters, and clears most of those hooks after the run.
 */
#include "app/app_wiring.h"

#include "app/install_commands.h"
#include "app/window_openers.h"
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

}  // namespace

void InstallAppWindowOpeners() {
    // Static, because UnwireApplication leaves this pointer installed and it must stay valid after
    // this function returns.
    static AppWindowOpeners openers;
    InstallWindowOpeners(&openers);
}

void WireApplication() {
    InstallAppWindowOpeners();
    // QCoreApplication::exit only stops a running event loop, so RunMain checks
    // ProgramEndRequested() itself before it enters exec().
    SetProgramEndHandler([](int code) { QCoreApplication::exit(code); });
    SetLocalDatabaseReopener([] { OpenLocalDatabase(); });
    SetUpdateWindowFactory(&MakeUpdateWindow);

    SetNotifyWindowShower(&ShowNotifyWindow);
    RegisterNotificationService(&Notifications());

    RegisterWindowCommands();
}

void UnwireApplication() {
    SetProgramEndHandler(nullptr);
    SetLocalDatabaseReopener(nullptr);
    SetUpdateWindowFactory(nullptr);
    SetNotifyWindowShower(nullptr);
    RegisterNotificationService(nullptr);
    // Restores the registry copies taken at registration, so a later WireApplication registers
    // every command anew.
    UnregisterWindowCommands();
}
