#pragma once
// The editor window's commands as the user reaches them: its menu bar (menu
// items with captions and the resource strings that replace them), the
// grid's popup menu, its toolbar keys and its Ctrl shortcuts.  Every way in
// names a command id; the window holds one function per id (its dispatch
// table), so a menu item, a popup item, a toolbar key and a shortcut of one
// command run the same code, and each of them is connected once.
//
// Command ids are the menu item names (`mnuSubmit`, `pop_addzd`); commands
// that only a toolbar key or popup item reaches have its name ("USubmit",
// "createpyzd", "viewnotify", "pop_edit").  An empty id does nothing.
//
// The commands whose work belongs to another subsystem are listed in
// EditorRegisteredCommands(): that subsystem registers them under their id
// (editor_command_registry.h); while none is registered the command says
// "<caption>尚不可用。".
#include "editor/editor_command_table.h"

#include <QList>
#include <QString>

// The bibliographic editor window's command table.
const EditorCommandTable& BibliographicEditorCommands();

// Menus and their items, in order: a top menu, then its items (an item whose
// `menu` names a submenu item belongs to that submenu).
const QList<EditorMenuItem>& EditorMenuItems();
const QList<EditorToolKey>& EditorToolbarKeys();
// The grid's popup menu `pop_modify`, in order.
const QList<EditorPopupItem>& EditorPopupItems();
// Every command id whose work another subsystem registers.
const QList<EditorRegisteredCommand>& EditorRegisteredCommands();
// The caption of a registered command id; empty for any other id.
QString RegisteredCommandCaption(const QString& id);

// The command of a key pressed with the window's modifiers; empty unless
// exactly Ctrl is held and the letter is one of the window's shortcuts
// (A, D, F, L, P, S, T, Z).  `ctrlOnly`: no other modifier is held.
QString CtrlKeyCommand(QChar letter, bool ctrlOnly);

// The command of a toolbar key; empty for an unknown or empty key.
QString ToolbarCommand(const QString& key);
// The command of a popup item; empty for an unknown name or a separator.
QString PopupCommand(const QString& name);
