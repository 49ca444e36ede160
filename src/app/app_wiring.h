#pragma once
// The start-up wiring: the one place where the application hands the
// subsystems what they reach through an installer.
//
// - the window openers (InstallWindowOpeners);
// - the end of the program (SetProgramEndHandler): the event loop stops;
// - the reopening of the local database after "table not found"
//   (SetLocalDatabaseReopener);
// - the update window of start-up (SetUpdateWindowFactory);
// - the notification window (SetNotifyWindowShower) and the notification
//   service (RegisterNotificationService), which the search windows, the
//   submission and the authority upload hand their conversations;
// - every subsystem's window commands (RegisterWindowCommands).
//
// Start-up calls WireApplication once, before the frame loads; after the
// run UnwireApplication takes back what must not outlive it.

// Installs all of the above.  A second call installs the same again.
void WireApplication();

// Takes back the program-end handler, the local database's reopener, the
// update and notification windows, the notification service (which stays
// alive for the windows that hold it) and the registered window commands
// (UnregisterWindowCommands).  The window openers stay.
void UnwireApplication();
