#include "authority/authority_window_commands.h"

#include "authority/authority_command_registry.h"

namespace {

EditorMenuItem Top(const char* name, const char* caption, int res = 0) {
    EditorMenuItem m;
    m.name = QString::fromUtf8(name);
    m.caption = QString::fromUtf8(caption);
    m.resId = res;
    return m;
}

EditorMenuItem Item(const char* menu, const char* name, const char* caption, int res = 0, bool hidden = false,
                    bool sepBefore = false, bool submenu = false) {
    EditorMenuItem m = Top(name, caption, res);
    m.menu = QString::fromUtf8(menu);
    m.hidden = hidden;
    m.separatorBefore = sepBefore;
    m.submenu = submenu;
    return m;
}

QList<EditorMenuItem> MenuItems() {
    EditorMenuItem insertWord = Item("mnuEditInsert", "mnuEditInsertWord", "字段(&A)", 2017);
    insertWord.shortcut = QStringLiteral("Ctrl+A");
    return {
        Top("mnuFile", "文件(&F)"),
        Item("mnuFile", "mnuOriginEdit", "原编"),
        Item("mnuFile", "mnuFileLoad", "加载"),
        Item("mnuFile", "mnuFileSave", "保存"),
        Item("mnuFile", "mnuFileSaveAs", "另存为"),
        Item("mnuFile", "mnuClose", "关闭(&C)"),
        Item("mnuFile", "mnuSubmit", "提交(&S)", 0, false, true),
        Item("mnuFile", "mnuPrint", "打印", 0, true, true),
        Item("mnuFile", "mnuPreview", "打印预览", 0, true),
        Item("mnuFile", "mnuPrintSetup", "打印设置", 0, true),
        Item("mnuFile", "mnuExit", "退出(&E)", 0, false, true),
        Top("mnuedit", "编辑"),
        Item("mnuedit", "mnuEditCut", "剪切(&T)", 2012),
        Item("mnuedit", "mnuEditCopy", "复制(&C)", 2013),
        Item("mnuedit", "mnuEditPaste", "粘贴(&P)", 2014),
        Item("mnuedit", "mnueditedit", "修改", 0, true),
        Item("mnuedit", "mnuEditDelete", "删除(&D)", 2015),
        Item("mnuedit", "mnuEditInsert", "插入(&I)", 2016, false, false, true),
        insertWord,
        Item("mnuEditInsert", "mnuEditInsertSubword", "子字段(&S)", 2018),
        Item("mnuedit", "mnufullscreen", "全屏编辑", 0, false, true),
        Item("mnuedit", "mnuEditReset", "重置(&R)", 2019, true, true),
        Top("mnumoduleedit", "模板"),
        Item("mnumoduleedit", "mnumoduleload", "打开模板"),
        Item("mnumoduleedit", "mnumodulesave", "存储模板"),
        Item("mnumoduleedit", "mnumodulesaveas", "另存模板"),
        Item("mnumoduleedit", "mnumoduleChg", "切换模板", 0, false, true),
        Item("mnumoduleedit", "mnumoddefault", "设置缺省模板"),
        Top("mnuWindow", "窗口"),
        Top("mnuhelp", "帮助(&H)", 2051),
        Item("mnuhelp", "mnuhelptopic", "帮助主题(&H)", 2052),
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

QList<EditorPopupItem> PopupItems() {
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
    static AuthorityCommands registry;
    return registry;
}
