/*
 * Supplies the fixed tables from which an authority editor window gets its menu bar, toolbar,
 * popup menu and Ctrl keys, and the registry of commands added to that window from elsewhere.
 * Nothing here runs a command: entries carry command ids as strings, and Formgf hands the table to
 * its EditorFrame base when it is constructed. For registered commands Formgf asks the registry by
 * id, so an id must be spelled alike in both places.
 */
#include "authority/authority_window_commands.h"

#include "authority/authority_command_registry.h"

namespace {

// The first argument of MenuEntry is the parent's id, so "mnuEditInsertWord" under "mnuEditInsert"
// makes a submenu inside "mnuedit". Formgf looks up several of these ids by name, such as
// "mnuSubmit", "mnufullscreen" and "mnuWindow"; a rename has to be made there too.
QList<EditorMenuItem> MenuItems() {
    // Built ahead of the list because its shortcut is set on the finished entry.
    EditorMenuItem insertWord = MenuEntry("mnuEditInsert", "mnuEditInsertWord", "字段(&A)", 2017);
    insertWord.shortcut = QStringLiteral("Ctrl+A");
    return {
        TopMenu("mnuFile", "文件(&F)"),
        MenuEntry("mnuFile", "mnuOriginEdit", "原编"),
        MenuEntry("mnuFile", "mnuFileLoad", "加载"),
        MenuEntry("mnuFile", "mnuFileSave", "保存"),
        MenuEntry("mnuFile", "mnuFileSaveAs", "另存为"),
        MenuEntry("mnuFile", "mnuClose", "关闭(&C)"),
        MenuEntry("mnuFile", "mnuSubmit", "提交(&S)", 0, false, true),
        MenuEntry("mnuFile", "mnuPrint", "打印", 0, true, true),
        MenuEntry("mnuFile", "mnuPreview", "打印预览", 0, true),
        MenuEntry("mnuFile", "mnuPrintSetup", "打印设置", 0, true),
        MenuEntry("mnuFile", "mnuExit", "退出(&E)", 0, false, true),
        TopMenu("mnuedit", "编辑"),
        MenuEntry("mnuedit", "mnuEditCut", "剪切(&T)", 2012),
        MenuEntry("mnuedit", "mnuEditCopy", "复制(&C)", 2013),
        MenuEntry("mnuedit", "mnuEditPaste", "粘贴(&P)", 2014),
        MenuEntry("mnuedit", "mnueditedit", "修改", 0, true),
        MenuEntry("mnuedit", "mnuEditDelete", "删除(&D)", 2015),
        MenuEntry("mnuedit", "mnuEditInsert", "插入(&I)", 2016, false, false, true),
        insertWord,
        MenuEntry("mnuEditInsert", "mnuEditInsertSubword", "子字段(&S)", 2018),
        MenuEntry("mnuedit", "mnufullscreen", "全屏编辑", 0, false, true),
        MenuEntry("mnuedit", "mnuEditReset", "重置(&R)", 2019, true, true),
        TopMenu("mnumoduleedit", "模板"),
        MenuEntry("mnumoduleedit", "mnumoduleload", "打开模板"),
        MenuEntry("mnumoduleedit", "mnumodulesave", "存储模板"),
        MenuEntry("mnumoduleedit", "mnumodulesaveas", "另存模板"),
        MenuEntry("mnumoduleedit", "mnumoduleChg", "切换模板", 0, false, true),
        MenuEntry("mnumoduleedit", "mnumoddefault", "设置缺省模板"),
        TopMenu("mnuWindow", "窗口"),
        TopMenu("mnuhelp", "帮助(&H)", 2051),
        MenuEntry("mnuhelp", "mnuhelptopic", "帮助主题(&H)", 2052),
    };
}

QList<EditorToolKey> ToolbarKeys() {
    // "edit" and "output" run nothing.
    return {
        {"edit", "", "edit", ""},
        {"load", "载入文件", "load", "mnuFileLoad"},
        {"output", "上载文件", "output", ""},
        {"save", "存储文件", "save", "mnuFileSave"},
        {"reset", "重置", "reset", "mnuEditReset"},
    };
}

// Cut, copy and paste name the menu bar's command ids, so "pop_cut" leads to "mnuEditCut"; the
// add, delete and edit items use their own ids.
QList<EditorPopupItem> PopupItems() {
    // The captions are Chinese literals, hence fromUtf8. The last member is false for each item
    // made here, which is why "pop_line" is written out in full.
    auto item = [](const char* name, const char* caption, int res, const char* command) {
        return EditorPopupItem{QString::fromUtf8(name), QString::fromUtf8(caption), res, QString::fromUtf8(command), false};
    };
    return {
        item("pop_addzd", "增加字段(&A)", 2061, "pop_addzd"),
        item("pop_addsubzd", "增加子字段(&S)", 2062, "pop_addsubzd"),
        item("pop_delete", "删除(&D)", 2063, "pop_delete"),
        item("pop_edit", "编辑(&E)", 0, "pop_edit"),
        EditorPopupItem{QStringLiteral("pop_line"), QString(), 0, QString(), true},
        item("pop_cut", "剪切(&T)", 2065, "mnuEditCut"),
        item("pop_copy", "复制(&C)", 2066, "mnuEditCopy"),
        item("pop_paste", "粘贴(&P)", 2067, "mnuEditPaste"),
    };
}

}  // namespace

const EditorCommandTable& AuthorityEditorCommands() {
    // Built on the first call and constant afterwards, so the returned reference stays valid for
    // later windows.
    static const EditorCommandTable table = [] {
        EditorCommandTable t;
        t.menuItems = MenuItems();
        t.toolbarKeys = ToolbarKeys();
        t.popupItems = PopupItems();
        // The coded-data editor (aids).
        t.registered = {{QStringLiteral("mnueditedit"), QStringLiteral("修改")}};
        t.ctrlKeys = {{QLatin1Char('D'), QStringLiteral("pop_delete")},
                      {QLatin1Char('A'), QStringLiteral("pop_addzd")},
                      {QLatin1Char('S'), QStringLiteral("pop_addsubzd")},
                      {QLatin1Char('M'), QStringLiteral("mnuSubmit")}};
        return t;
    }();
    return table;
}

AuthorityCommands& AuthorityCommandRegistry() {
    // One modifiable object for the process: a command registered through this reference is found
    // by every later lookup.
    static AuthorityCommands registry;
    return registry;
}
