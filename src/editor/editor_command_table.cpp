/*
 * Builds menu entries and answers lookups in the command table: lists are scanned in order, the
 * first exact, case-sensitive match wins, and a miss gives an empty string.
 */
#include "editor/editor_command_table.h"

EditorMenuItem TopMenu(const char* name, const char* caption, int resId) {
    EditorMenuItem m;
    m.name = QString::fromUtf8(name);
    m.caption = QString::fromUtf8(caption);
    m.resId = resId;
    return m;
}

EditorMenuItem MenuEntry(const char* menu, const char* name, const char* caption, int resId, bool hidden,
                         bool separatorBefore, bool submenu) {
    // Neither builder sets the shortcut, so it stays empty here.
    EditorMenuItem m = TopMenu(name, caption, resId);
    m.menu = QString::fromUtf8(menu);
    m.hidden = hidden;
    m.separatorBefore = separatorBefore;
    m.submenu = submenu;
    return m;
}

QString EditorCommandTable::ToolbarCommand(const QString& key) const {
    // Without this test an empty key would match an entry whose own key is empty.
    if (key.isEmpty()) return {};
    for (const EditorToolKey& k : toolbarKeys)
        if (k.key == key) return k.command;
    return {};
}

QString EditorCommandTable::PopupCommand(const QString& name) const {
    for (const EditorPopupItem& p : popupItems)
        if (p.name == name) return p.command;
    return {};
}

QString EditorCommandTable::RegisteredCaption(const QString& id) const {
    for (const EditorRegisteredCommand& c : registered)
        if (c.id == id) return c.caption;
    return {};
}

QString EditorCommandTable::CtrlKeyCommand(QChar letter, bool ctrlOnly) const {
    if (!ctrlOnly) return {};
    // Both 's' and 'S' look up 'S'; an entry stored under a lower-case letter would not be found.
    return ctrlKeys.value(letter.toUpper());
}
