#pragma once
// The search window's commands as the user reaches them: its menu bar, its
// two popup menus, its toolbar keys and shortcuts, each mapped to a command
// id, and per mode which menus and items show, which captions they carry and
// which command an item runs.  The window builds its menus and toolbar from
// these tables and connects every way in once, to its dispatcher; nothing
// here touches a widget.
//
// Command ids are the menu item names (`mnuNextBatch`, `mnuoutputdata`);
// commands only a toolbar key reaches have the key's name ("colorexp",
// "select").  Where one item does different work by mode it runs another
// command there: in a local-records window the paging items page the local
// list ("NextLocalPage", ...), in an authority lookup "新建", "确认" and
// "取消" are the lookup's own commands ("newgf", "gfok", "gfcancel").
//
// A command is either the window's own (carried out by the window itself) or
// registered by another subsystem in SearchWindowCommandRegistry().  An
// unregistered command says "<caption>尚不可用。", except the commands of
// parts of the program that do not exist yet (IsWaitingCommand): those do
// nothing, and their items stay as the window has always shown them.
#include "searchwindow/search_window_mode.h"

#include <QList>
#include <QString>
#include <QStringList>

// One menu, item or separator.
struct SearchMenuItem {
    enum class Kind { Menu, Popup, Submenu, Item, Separator };
    Kind kind = Kind::Item;
    QString menu;      // the menu it belongs to ("" for a menu of the menu bar or a popup)
    QString name;      // object name; the item's own command id
    QString caption;   // the caption it is built with
    bool hidden = false;     // hidden when built
    bool disabled = false;   // disabled when built
    bool checkable = false;
    QString shortcut;  // in QKeySequence's portable text ("F1"); "" for none
};

// One toolbar key.
struct SearchToolKey {
    QString key;   // object name
    QString tip;
    QString item;  // the menu item it stands for: it runs that item's command and is enabled with it;
                   // "" for a key that is an item of its own (its name is its command id)
    bool hidden = false;
    bool disabled = false;  // disabled when built (keys that stand for an item follow the item)
};

// The menus, popups, submenus, items and separators in order: a menu, then
// its items (an item of a submenu follows the submenu's entry).
const QList<SearchMenuItem>& SearchWindowMenuItems();
// The toolbar keys in toolbar order.
const QList<SearchToolKey>& SearchWindowToolKeys();

// The item a toolbar key stands for (the key itself when it stands for none);
// "" for an unknown key.
QString ToolKeyItem(const QString& key);

// The command an item (menu item, popup item, or a key that is an item of
// its own) runs in a mode.
QString SearchWindowCommandId(const QString& item, SearchWindowMode mode);

// Every command id the window's items run in any mode.
QStringList SearchWindowCommandIds();

// Whether a command belongs to a part of the program that does not exist yet:
// unregistered, it does nothing and says nothing.
bool IsWaitingCommand(const QString& id);

// Per mode: whether a menu or item shows, which resource string gives its
// caption, and whether the mode enables it.
enum class ModeSwitch { Keep, On, Off };
struct SearchItemInMode {
    ModeSwitch shown = ModeSwitch::Keep;
    int resId = 0;  // 0: the caption stays
    ModeSwitch enabled = ModeSwitch::Keep;
};
// What a mode does to an item (or a key of its own, "colorexp"); every
// setting is Keep for one the mode leaves alone.
SearchItemInMode SearchItemSetting(const QString& item, SearchWindowMode mode);
// The items (and keys of their own) a mode sets anything of.
QStringList SearchItemsSetByModes();
