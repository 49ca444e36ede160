#include "update/ui/search_window_update.h"

#include "update/notifications.h"
#include "update/program_launch.h"
#include "update/ui/frmConTimePut.h"

SearchWindowUpdate::SearchWindowUpdate(SearchWindowContext&) {}

void RegisterSearchWindowUpdateCommands() {
    CommandRegistry<SearchWindowContext>& r = SearchWindowCommandRegistry();
    r.Register(QStringLiteral("LoadUpdateSchedule"),
               [](SearchWindowContext& w) { w.Attached<SearchWindowUpdate>().TimConTime.EnableFromSettings(); });
    r.Register(QStringLiteral("mnuOnlineUpdate"), [](SearchWindowContext&) { StartOnlineUpdater(); });
    r.Register(QStringLiteral("mnuConTimePut"), [](SearchWindowContext& w) { ShowScheduleDialog(w.dialogParent()); });
    r.Register(QStringLiteral("viewnotify"), [](SearchWindowContext& w) { w.Attached<SearchWindowUpdate>().link.Start(); });
}

void CheckSearchNotification(ZClient& client, const QString& infoText, int) {
    // The search connections' and the Explain browser's answers are ordinary
    // ones: the window opens only by the rules of an automatic check.
    CheckNotifications(client, infoText, false);
}
