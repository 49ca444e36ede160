#pragma once
// How other subsystems extend the bibliographic editor window: one command
// registry and one services object for the editor window kind, each one per
// process, filled once at start-up by the application (src/app/).
//
// Commands.  The window reaches every menu item, popup item, toolbar key and
// shortcut through a command id (editor_window_commands.h).  The commands
// whose work belongs to another subsystem (EditorRegisteredCommands(): the
// data check, the local save, submitting, the cataloguing aids ...) run the
// function registered under their id, over the window's context:
//
//   EditorCommandRegistry().Register(QStringLiteral("mnuCheckData"),
//                                    [](EditorWindowContext& w) { RunDataCheckCommand(w); });
//
// A command nobody registered says "<caption>尚不可用。" (the caption of
// EditorRegisteredCommands()) and nothing else happens: no question is
// asked, nothing changes.
//
// Services.  What the window runs that is no user command (the follow-ups
// of a committed value, the special-character picker, the set-up of the
// window's links) is a member of EditorServices().  An empty member is
// silent: the follow-up does not happen; a command that needs it says its
// caption is not available.
#include "editorwindow/editor_window_context.h"
#include "platform/command_registry.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class ZClient;
struct GridNode;

// The registry of the editor window kind.
using EditorCommands = CommandRegistry<EditorWindowContext>;
EditorCommands& EditorCommandRegistry();

// The choice made in the special-character picker.
struct SpecialCharChoice {
    QString FormType;      // "OK" or "Cancel"
    QString ReturnString;  // the source text with the chosen characters inserted
    int ReturnPos = 0;     // caret position after the insertion
    QString ReturnStands;  // what each character of ReturnString stands for
};

struct EditorWindowServices {
    // ---- Follow-ups of a committed value (silent while empty).
    // The dependent fields of a committed value (row, specialflag "gc", "A").
    std::function<void(EditorWindowContext&, int row, const QString& specialflag)> createDependentFields;
    // The pinyin subfield of (tag, code) ("P"); flag is the commit's mode.
    std::function<void(EditorWindowContext&, const QString& tag, const QString& code, int flag)> addPinyinSubfield;
    // Brings the heading of an authority lookup into the field under lookup.
    std::function<void(EditorWindowContext&)> modifyNode;

    // ---- Aids the window's own commands use.
    // The special-character picker (`Dlg_SpecialChar`): ranges "all" or
    // "register", the source text, its caret and what each of its
    // characters stands for (the edit form); nothing when no picker
    // could be shown.  Empty: the special-character commands stay hidden.
    std::function<std::optional<SpecialCharChoice>(QWidget* parent, const QString& ranges, const QString& text,
                                                    int selStart, const QString& stands)>
        pickSpecialChar;
    // Pinyin subfields of one field node (生成拼音子字段); false on failure.
    std::function<bool(EditorWindowContext&, GridNode* field)> createFieldPinyin;

    // ---- The window's Z39.50 links (submission and notifications).
    // Whether one of the window's links holds an upload (the closing
    // question then says so).
    std::function<bool(EditorWindowContext&)> uploadInProgress;
    // Connects the handlers of the window's links and watchdogs (connect,
    // Init, present and update answers, time-outs); run once for each new
    // window.
    std::function<void(EditorWindowContext&)> connectLinks;
};

// The services of the editor window kind.
EditorWindowServices& EditorServices();
