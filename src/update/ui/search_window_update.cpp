/*
 * Adds the update features to the search window's command registry by name. The schedule and
 * notification commands use the SearchWindowUpdate attached to the window they are given, so
 * windows keep separate timers and links; the other two need no attachment.
 */
#include "update/ui/search_window_update.h"

#include "update/program_launch.h"
#include "update/ui/frmConTimePut.h"

SearchWindowUpdate::SearchWindowUpdate(SearchWindowContext& window) : link(window.Notifications()) {}

void RegisterSearchWindowUpdateCommands() {
    CommandRegistry<SearchWindowContext>& r = SearchWindowCommandRegistry();
    r.Register(QStringLiteral("LoadUpdateSchedule"),
               [](SearchWindowContext& w) { w.Attached<SearchWindowUpdate>().TimConTime.EnableFromSettings(); });
    r.Register(QStringLiteral("mnuOnlineUpdate"), [](SearchWindowContext&) { StartOnlineUpdater(); });
    r.Register(QStringLiteral("mnuConTimePut"), [](SearchWindowContext& w) { ShowScheduleDialog(w.DialogParent()); });
    r.Register(QStringLiteral("viewnotify"), [](SearchWindowContext& w) { w.Attached<SearchWindowUpdate>().link.Start(); });
}
