#pragma once
// The command table of an editor window kind (the bibliographic editor, the
// authority editor): its menu bar (menu items with captions and the
// resource strings that replace them), the grid's popup menu, its toolbar
// keys, its Ctrl keys, and the commands whose work another subsystem
// registers.  Every way in names a command id; the window holds one function
// per id (its dispatch table), so a menu item, a popup item, a toolbar key
// and a Ctrl key of one command run the same code, and each of them is
// connected once.  Both editor windows are built from their table by the
// same frame code (editorwindow/ui/editor_frame.h).
//
// Command ids are the menu item names (`mnuSubmit`, `pop_addzd`); commands
// that only a toolbar key or popup item reaches have its name.  An empty id
// does nothing.
#include <QChar>
#include <QHash>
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
    QString shortcut;      // the Ctrl key shown beside the caption (it runs through the window's Ctrl keys)
};

struct EditorToolKey {
    QString key;      // button key
    QString tip;      // tool tip
    QString image;    // image key
    QString command;  // command id the key runs; empty: nothing
    bool disabled = false;  // a button to which the window attaches no action
};

struct EditorPopupItem {
    QString name;     // object name
    QString caption;  // the form's caption
    int resId = 0;    // resource string that replaces the caption (0 none)
    QString command;  // command id the item runs; a separator has none
    bool separator = false;
};

// A top menu, and an item of a menu (or submenu), for the tables.
EditorMenuItem TopMenu(const char* name, const char* caption, int resId = 0);
EditorMenuItem MenuEntry(const char* menu, const char* name, const char* caption, int resId = 0, bool hidden = false,
                         bool separatorBefore = false, bool submenu = false);

// A command of another subsystem and the caption its "尚不可用。" names.
struct EditorRegisteredCommand {
    QString id;
    QString caption;
};

struct EditorCommandTable {
    // Menus and their items, in order: a top menu, then its items (an item
    // whose `menu` names a submenu item belongs to that submenu).
    QList<EditorMenuItem> menuItems;
    QList<EditorToolKey> toolbarKeys;
    // The grid's popup menu `pop_modify`, in order.
    QList<EditorPopupItem> popupItems;
    // Every command id whose work another subsystem registers.
    QList<EditorRegisteredCommand> registered;
    // The window's Ctrl keys: the capital letter and the command it runs.
    QHash<QChar, QString> ctrlKeys;

    // The command of a toolbar key; empty for an unknown or empty key.
    QString ToolbarCommand(const QString& key) const;
    // The command of a popup item; empty for an unknown name or a separator.
    QString PopupCommand(const QString& name) const;
    // The caption of a registered command id; empty for any other id.
    QString RegisteredCaption(const QString& id) const;
    // The command of a letter key; empty unless exactly Ctrl is held
    // (`ctrlOnly`) and the letter is one of the window's Ctrl keys.
    QString CtrlKeyCommand(QChar letter, bool ctrlOnly) const;
};
