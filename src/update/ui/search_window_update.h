#pragma once
// What the online update adds to every search window, registered in the
// window's command registry (never through its widgets):
//
// - "LoadUpdateSchedule", run by the window's load step: the window's
//   schedule timer TimConTime runs exactly when the stored schedule is on;
// - "mnuOnlineUpdate" (在线升级): starts the updater;
// - "mnuConTimePut" (设置定时升级): the schedule dialog;
// - "viewnotify" (查看通知): the window's notification link.
//
// The timer and the link are the window's own (an attachment), made on
// first use and gone with the window.
#include "searchwindow/search_window_context.h"
#include "update/notify_link.h"
#include "update/update_schedule.h"

struct SearchWindowUpdate {
    // The link checks with the window's notification service.
    explicit SearchWindowUpdate(SearchWindowContext& window);
    ScheduleTimer TimConTime;
    NotifyLink link;
};

void RegisterSearchWindowUpdateCommands();
