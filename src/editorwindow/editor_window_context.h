#pragma once
// What a subsystem may use of a bibliographic editor window: the window's
// context.  Commands that other subsystems add to the editor window (the
// data check, the rule checker, the local save, the user manager, and later
// the submission, the cataloguing aids and the authority lookup) are
// functions over this interface (editor_command_registry.h); they never see
// the window's class or its widgets.
//
// A subsystem that needs state of its own per window (a submission session,
// a pending authority lookup, the notification link) attaches it to the
// window: Attached<T>() (platform/window_attachments.h).
#include "editorwindow/editor_form_state.h"
#include "platform/window_attachments.h"

#include <QString>

class QTimer;
class QWidget;
class RecordGrid;
class UserPrompts;
class ZClient;

// The window's two Z39.50 links and their connection watchdogs: ZClient1
// (upload, login) and ZClient2 (local host or notification service), Timer1
// and Timer2.
struct EditorWindowLinks {
    ZClient* upload = nullptr;
    ZClient* notification = nullptr;
    QTimer* uploadWatchdog = nullptr;
    QTimer* notificationWatchdog = nullptr;
};

class EditorWindowContext : public WindowAttachmentHost<EditorWindowContext> {
public:
    virtual ~EditorWindowContext() = default;

    // ---- The record and the window's state.
    // The three record copies, the form variables and the grid and tree
    // model the window shows.
    virtual EditorFormState& FormState() = 0;
    // The working record: what the grid shows and every edit changes.
    colfield& Record() { return FormState().Mcolfield_allRecord; }
    // The grid and tree model.
    RecordGrid& Grid() { return FormState().grid; }
    // "usmarc", "cnmarc" or "mckmarc".
    const QString& MarcType() { return FormState().Ms_marcstring; }
    // The record's memo in the local database (the window's memo box).
    virtual QString MemoText() const = 0;

    // ---- The pending cell edit.
    // Ends or drops it before a command reads the record.
    virtual void FinishCellEdit() = 0;
    // Commits it: mode -1 the text stored in the cell, 0 the open editor's;
    // showMessages 0 without message boxes.  -1 committed or nothing
    // pending, 0 refused.
    virtual int CommitCellEdit(int mode, int showMessages) = 0;

    // ---- Talking to the user.
    // The parent of the command's dialogs (the window).
    virtual QWidget* DialogParent() = 0;
    // The prompts of the process (message boxes, input and file dialogs).
    virtual UserPrompts& Prompts() = 0;
    // The text of the window's status line.
    virtual void SetStatusText(const QString& text) = 0;
    // The check report panel over the grid's top right corner (the data
    // check's and the submission's findings): fills it from a report text
    // and shows it; HideCheckReport hides it.
    virtual void ShowCheckReport(const QString& report) = 0;
    virtual void HideCheckReport() = 0;

    // ---- The window's controls that other subsystems drive.
    // Gives the keyboard focus to the record grid.
    virtual void FocusGrid() = 0;
    // Shows or hides a menu item, enables or disables a toolbar key, by its
    // name (editor_window_commands.h); nothing when there is none.
    virtual void SetMenuItemVisible(const QString& name, bool visible) = 0;
    virtual void SetToolButtonEnabled(const QString& key, bool enabled) = 0;
    // The link panel of the status bar, beside the status text, and the
    // connection icon at its right (both appear with their first use): the
    // link's state, and a picture of the program folder (a missing or
    // unreadable one leaves the picture shown).
    virtual void SetLinkStatusText(const QString& text) = 0;
    virtual void ShowLinkIcon(const QString& fileName) = 0;
    // The steps after a record was put into the window: its material and
    // language, the caption, the layout.
    virtual void AfterRecordLoaded() = 0;

    // ---- The window's Z39.50 links.
    virtual EditorWindowLinks Links() = 0;
};
