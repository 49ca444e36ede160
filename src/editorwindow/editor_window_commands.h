#pragma once
// The editor window's commands as the user reaches them: its menu bar (menu
// items with captions and the resource strings that replace them), its
// toolbar keys and its Ctrl shortcuts.  Every way in names a command id;
// the window holds one function per id (its dispatch table), so a menu item,
// a toolbar key and a shortcut of one command run the same code.
//
// Command ids are the menu item names (`mnuSubmit`, `pop_addzd`); commands
// that only a toolbar key reaches have the key's name ("USubmit",
// "createpyzd", "viewnotify").  An empty id does nothing.
#include <QList>
#include <QString>

struct EditorMenuItem {
    QString menu;     // name of the menu it belongs to; empty for a top menu
    QString name;     // object and command id
    QString caption;  // the form's caption
    int resId = 0;    // resource string that replaces the caption (0 none)
    bool hidden = false;
    bool separatorBefore = false;
    bool submenu = false;  // opens a submenu; runs nothing itself
};

struct EditorToolKey {
    QString key;      // button key
    QString tip;      // tool tip
    QString image;    // image key
    QString command;  // command id the key runs; empty: nothing
    bool disabled = false;  // a button to which the window attaches no action
};

// Menus and their items, in order: a top menu, then its items (an item whose
// `menu` names a submenu item belongs to that submenu).
const QList<EditorMenuItem>& EditorMenuItems();
const QList<EditorToolKey>& EditorToolbarKeys();

// The command of a key pressed with the window's modifiers; empty unless
// exactly Ctrl is held and the letter is one of the window's shortcuts
// (A, D, F, P, S, T, Z).  `ctrlOnly`: no other modifier is held.
QString CtrlKeyCommand(QChar letter, bool ctrlOnly);

// The command of a toolbar key; empty for an unknown or empty key.
QString ToolbarCommand(const QString& key);
