#pragma once
// The shared error reporter: turns a numbered run-time error into a message
// for the user.  The numbers the program knows get their fixed text; any
// other number is shown with its number and description, so no failure goes
// unreported.  A cancelled file dialog stays silent (callers treat it as
// cancel).
#include "platform/runtime_error.h"

#include <QString>
#include <functional>

// `extra` names the place of a failure; only a syntax error (3075) shows it,
// after the error's description.
void ShowErrorMessage(int number, const QString& extra = {}, const QString& description = {});
void ShowErrorMessage(const RuntimeError& error, const QString& extra = {});
// Any exception caught by a handler: a RuntimeError is reported by number,
// anything else by its text.
void ShowErrorMessage(const std::exception& error, const QString& extra = {});

// Configuration messages 0 to 5; other codes show nothing.
void ShowConfigError(int code);

// The smaller of two numbers: b when b < a, else a.
constexpr qint32 MinOf(qint32 a, qint32 b) { return b < a ? b : a; }

// The text the reporter shows for `number`, or empty for the numbers it
// passes over silently.  (Used by the reporter and its tests.)
QString ErrorMessageText(int number, const QString& extra = {}, const QString& description = {});

// After "table not found" (3078) the reporter reopens the local temporary
// database, whose tables may have been replaced.  The opener lives with the
// local database; the program installs it at start-up.  Without one, the
// message is shown and nothing is reopened.
void SetLocalDatabaseReopener(std::function<void()> reopen);
