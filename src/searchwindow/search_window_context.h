#pragma once
// SearchWindowContext: what a search window offers the commands other
// subsystems register for it (transfers, the local-records list and its
// deletes, import, export, the database file, statistics).  A command reaches
// the window only through this interface, never through its widgets:
//
//   SearchWindowCommandRegistry().Register(QStringLiteral("mnuoutputdata"),
//                                          [](SearchWindowContext& w) { ExportLocalDatabase(w); });
//
// Per-window state of a subsystem is an attachment
// (platform/window_attachments.h), made on first use and owned (and
// destroyed) by the window, before its session and rows:
//
//   struct MyState { explicit MyState(SearchWindowContext&) {} int runs = 0; };
//   ++w.Attached<MyState>().runs;
#include "platform/command_registry.h"
#include "platform/user_prompts.h"
#include "platform/window_attachments.h"
#include "searchwindow/search_window_mode.h"

#include <QString>

class NotificationService;
class QWidget;
class SearchRows;
class SearchSession;

class SearchWindowContext : public WindowAttachmentHost<SearchWindowContext> {
public:
    virtual ~SearchWindowContext() = default;

    // ---- what the window holds
    virtual SearchSession& session() = 0;
    virtual SearchRows& rows() = 0;
    virtual SearchWindowMode mode() const = 0;
    // In a local-records window: whether it lists the user's own records
    // (flag_ownrecords -1) or the records to proof-read.
    virtual bool ownRecords() const = 0;
    virtual void SetOwnRecords(bool own) = 0;
    // The export file chosen last in this window (str_exportfile).
    virtual QString& exportFile() = 0;

    // ---- what the window shows
    virtual void SetStatusText(const QString& text) = 0;  // the status line
    virtual void SetBatchText(const QString& text) = 0;   // the batch box: the range of the rows shown
    virtual QString JumpText() = 0;                        // the number typed into the jump box
    // Lays the rows out empty as a record list and empties the record view;
    // `newResult` forgets the held records too.
    virtual void SetupRecordGrid(bool newResult) = 0;
    // Highlights `row`, makes it the current row and shows its record in
    // the record view.
    virtual void ShowRow(int row) = 0;

    // ---- the window's items (menu item and toolbar key names)
    virtual bool ItemEnabled(const QString& item) const = 0;
    virtual void SetItemEnabled(const QString& item, bool enabled) = 0;

    // ---- dialogs: the prompts (message, input and file dialogs) and the
    // parent of a dialog a command opens (the window)
    UserPrompts& Prompts() { return ::Prompts(); }
    virtual QWidget* DialogParent() = 0;

    // ---- the notification service the window hands the conversations it
    // makes (its sessions, the Explain browser, the notification link);
    // null when none is registered
    virtual NotificationService* Notifications() = 0;
};

// The commands other subsystems register for every search window (once, at
// start-up, from src/app/).
CommandRegistry<SearchWindowContext>& SearchWindowCommandRegistry();
