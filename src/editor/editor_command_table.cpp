#include "editor/editor_command_table.h"

QString EditorCommandTable::ToolbarCommand(const QString& key) const {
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
    return ctrlKeys.value(letter.toUpper());
}
