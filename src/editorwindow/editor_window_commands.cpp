/*
 * Holds the one command table behind the editor window's menu bar, toolbar, grid popup and Ctrl
 * shortcuts. Four builder functions return the lists, BibliographicEditorCommands puts them
 * together on its first call, and the accessors and lookups at the end all read that same table.
 * The lists are tied to each other only by the text of their command ids. An id misspelled in one
 * list still compiles, so a rename has to be carried through every list that uses it.
 */
#include "editorwindow/editor_window_commands.h"

namespace {

// The first argument of MenuEntry names the parent, the second the item itself. A parent stands
// before its children throughout, and submenus work the same way: mnusaveas1 hangs under
// mnusaveastemp, which itself hangs under mnuFile. The last flag is true on exactly the entries
// that other entries name as their parent (mnusaveastemp, mnuEditInsert, mnulogin), so set it when
// an item gets its first child.
QList<EditorMenuItem> MenuItems() {
    return {
        TopMenu("mnuFile", "文件(&F)", 2001),
        MenuEntry("mnuFile", "mnunewquery", "新建查询", 2002),
        MenuEntry("mnuFile", "mnudefault", "原编(缺省模板)"),
        MenuEntry("mnuFile", "mnuFileLoad", "打开记录", 2004),
        MenuEntry("mnuFile", "mnusaveastemp", "保存记录", 0, false, true, true),
        MenuEntry("mnusaveastemp", "mnusaveas1", "2709格式"),
        MenuEntry("mnusaveastemp", "mnusaveas2", "文本格式"),
        MenuEntry("mnuFile", "mnuexport", "导出记录"),
        MenuEntry("mnuFile", "mnuClose", "关闭(&C)", 2007),
        MenuEntry("mnuFile", "mnusavetodb", "存入客户端临时库", 0, false, true),
        MenuEntry("mnuFile", "mnu_replace", "覆盖记录"),
        MenuEntry("mnuFile", "mnuSubmit", "提交(&S)", 2008),
        MenuEntry("mnuFile", "mnuPrint", "打印", 0, false, true),
        MenuEntry("mnuFile", "mnulastfile1", "", 0, true, true),
        MenuEntry("mnuFile", "mnuExit", "退出(&E)", 2009, false, true),
        TopMenu("mnuedit", "编辑(&E)", 2011),
        MenuEntry("mnuedit", "mnurestore", "恢复原记录"),
        MenuEntry("mnuedit", "mnuInsertS", "插入符号"),
        MenuEntry("mnuedit", "mnuCheckData", "数据检测"),
        MenuEntry("mnuedit", "mnucheckmarc", "约束检查"),
        MenuEntry("mnuedit", "mnuEditCut", "剪切", 2012, false, true),
        MenuEntry("mnuedit", "mnuEditCopy", "拷贝", 2013),
        MenuEntry("mnuedit", "mnuEditPaste", "粘贴", 2014),
        MenuEntry("mnuedit", "mnueditedit", "修改"),
        MenuEntry("mnuedit", "mnuEditDelete", "删除", 2015),
        MenuEntry("mnuedit", "mnuEditInsert", "插入", 2016, false, false, true),
        MenuEntry("mnuEditInsert", "mnuEditInsertWord", "字段", 2017),
        MenuEntry("mnuEditInsert", "mnuEditInsertSubword", "子字段", 2018),
        MenuEntry("mnuedit", "mnuEditReset", "重置", 2019, true),
        MenuEntry("mnuedit", "mnufullscreen", "全屏编辑", 0, true),
        TopMenu("mnumoduleedit", "模板(&M)", 2021),
        MenuEntry("mnumoduleedit", "mnuselect", "选择模板"),
        MenuEntry("mnumoduleedit", "mnutemplatesave", "保存模板"),
        MenuEntry("mnumoduleedit", "mnusaveastemplate", "另存模板"),
        MenuEntry("mnumoduleedit", "mnumoduleChg", "切换模板", 2025),
        MenuEntry("mnumoduleedit", "mnumoddefault", "设置缺省模板", 2026),
        TopMenu("mnuOption", "选项(&O)", 2031),
        MenuEntry("mnuOption", "mnulogin", "登录(&L)", 2036, false, false, true),
        MenuEntry("mnulogin", "mnulogremote", "登录远程服务器"),
        MenuEntry("mnulogin", "mnuloglocale", "登录客户端临时库"),
        MenuEntry("mnuOption", "mnupy", "生成所有拼音"),
        MenuEntry("mnuOption", "mnumemo", "备注"),
        MenuEntry("mnuOption", "mnuusermanage", "用户管理"),
        TopMenu("mnuset", "设置(&S)", 0),
        MenuEntry("mnuset", "mnusetlibcode", "设置馆代码", 0, true),
        MenuEntry("mnuset", "mnuOptionSetting", "Marc设置(&S)", 2034),
        MenuEntry("mnuset", "mnudbset", "主机数据库"),
        MenuEntry("mnuset", "mnucolor", "颜色设置(&Z)"),
        MenuEntry("mnuset", "mnusavecolwidth", "保存窗体大小设置"),
        MenuEntry("mnuset", "mnudbpath", "客户端临时库路径设置", 0, true),
        MenuEntry("mnuset", "mnuspansubfields", "展开子字段开关"),
        TopMenu("mnuWindow", "窗口(&W)", 2041),
        MenuEntry("mnuWindow", "mnuCascade", "层叠(&C)", 2042),
        MenuEntry("mnuWindow", "mnutile", "平铺(&T)", 0, true),
        MenuEntry("mnuWindow", "mnuarrange", "排列图标(&A)", 2043, true),
        TopMenu("mnuhelp", "帮助(&H)", 2051),
        MenuEntry("mnuhelp", "mnuhelptopic", "帮助主题", 2052),
        MenuEntry("mnuhelp", "mnuabout", "关于Brelmio"),
    };
}

// The last string of an entry is the command id, which need not match the key: "save" runs
// mnusaveas1, the id of the 2709 menu item and of Ctrl+S, so all three run the same code. "reset",
// "corisbn" and "checkdata" have an empty id and therefore run nothing; they are also the entries
// that end in true.
QList<EditorToolKey> ToolbarKeys() {
    return {
        {"load", "打开记录", "open", "load"},
        {"savetodb", "存入客户端临时库", "localedb", "savetodb"},
        {"submit", "提交", "submit", "mnuSubmit"},
        {"USubmit", "更新记录", "submit", "USubmit"},
        {"save", "保存", "filesave", "mnusaveas1"},
        {"reset", "重置", "", "", true},
        {"login", "登录", "login", "mnulogremote"},
        {"cut", "剪切字段或子字段", "cut", "mnuEditCut"},
        {"copy", "复制字段或子字段", "copy", "mnuEditCopy"},
        {"paste", "粘贴字段或子字段", "paste", "mnuEditPaste"},
        {"addzd", "增加字段", "addzd", "pop_addzd"},
        {"addsubzd", "增加子字段", "addsubzd", "pop_addsubzd"},
        {"delete", "删除", "delete", "pop_delete"},
        {"addgc", "添加馆藏字段", "addgc", "addgc"},
        {"createpyzd", "生成拼音子字段", "createpyzd", "createpyzd"},
        {"createallpy", "生成所有拼音", "createallpy", "mnupy"},
        {"special", "特殊字符输入", "special", "special"},
        {"specialall", "插入符号", "corisbn", "mnuInsertS"},
        {"chgmodule", "切换模板", "chgmodule", "mnumoduleChg"},
        {"setmoduledef", "设置缺省模板", "setmoduledef", "mnumoddefault"},
        {"replace", "覆盖记录", "replace", "mnu_replace"},
        {"createrelative", "全部自动生成关联字段", "createrelative", "createrelative"},
        {"corisbn", "修改出版社信息", "corisbn", "", true},
        {"checkdata", "数据检测", "checkdata", "", true},
        {"viewnotify", "查看通知", "notify", "viewnotify"},
        {"ReportRecord", "问题报告", "ReportRecord", "ReportRecord"},
        {"DelRecord", "删除记录请求", "DelRecord", "DelRecord"},
    };
}

// An item's name and its command are separate. Cut, copy and paste carry the menu's ids, so
// pop_cut runs mnuEditCut, while items such as pop_addzd use their own name as the id.
QList<EditorPopupItem> PopupItems() {
    // The captions are Chinese literals decoded with fromUtf8, so this source has to stay UTF-8;
    // in another encoding the captions would come out garbled.
    auto item = [](const char* name, const char* caption, int res, const char* command) {
        return EditorPopupItem{QString::fromUtf8(name), QString::fromUtf8(caption), res, QString::fromUtf8(command), false};
    };
    // A separator has a name but no caption and no command, and the final true marks it. That is
    // why looking up its command gives an empty id.
    auto line = [](const char* name) { return EditorPopupItem{QString::fromUtf8(name), QString(), 0, QString(), true}; };
    return {
        item("pop_addzd", "增加字段(&A)", 2061, "pop_addzd"),
        item("pop_addsubzd", "增加子字段(&S)", 2062, "pop_addsubzd"),
        item("pop_delete", "删除(&D)", 2063, "pop_delete"),
        item("pop_edit", "编辑(&E)", 2064, "pop_edit"),
        item("pop_controlledvol", "受控词表(&V)", 0, "pop_controlledvol"),
        item("pop_ReportRecord", "著录问题(&R)", 0, "pop_ReportRecord"),
        item("pop_HelpMarc", "MARC21官方网站", 0, "pop_HelpMarc"),
        item("pop_RDAtoolkit", "RDA TOOLkit", 0, "pop_RDAtoolkit"),
        line("pop_line"),
        item("pop_cut", "剪切(&T)", 2065, "mnuEditCut"),
        item("pop_copy", "复制(&C)", 2066, "mnuEditCopy"),
        item("pop_paste", "粘贴(&P)", 2067, "mnuEditPaste"),
        line("pop_line24"),
        // The item only shows the caption; choosing it runs nothing.
        item("pop_restore", "恢复原记录", 0, ""),
    };
}

// These captions are kept apart from the menu's because they are put into the "尚不可用" message: here
// it is "提交", without the "(&S)" accelerator of the menu item. ResubmitAsUpdate and
// AuthorityLookup appear in no menu, toolbar or popup list; Ctrl+F and Ctrl+L are their ways in
// from this table.
QList<EditorRegisteredCommand> RegisteredCommands() {
    auto c = [](const char* id, const char* caption) {
        return EditorRegisteredCommand{QString::fromUtf8(id), QString::fromUtf8(caption)};
    };
    return {
        // Record validation.
        c("mnuCheckData", "数据检测"),
        c("mnucheckmarc", "约束检查"),
        // The local temporary database and its users.
        c("savetodb", "存入客户端临时库"),
        c("mnuusermanage", "用户管理"),
        // Submission to the union catalogue.
        c("mnuSubmit", "提交"),
        c("ResubmitAsUpdate", "更新提交"),
        c("mnu_replace", "覆盖记录"),
        c("ReportRecord", "问题报告"),
        c("pop_ReportRecord", "著录问题"),
        c("DelRecord", "删除记录请求"),
        c("mnulogremote", "登录远程服务器"),
        c("viewnotify", "查看通知"),
        // Cataloguing aids.
        c("mnueditedit", "修改"),
        c("mnupy", "生成所有拼音"),
        c("addgc", "添加馆藏字段"),
        c("createrelative", "全部自动生成关联字段"),
        c("mnusetlibcode", "设置馆代码"),
        c("AuthorityLookup", "规范查询"),
        c("pop_controlledvol", "受控词表"),
        c("pop_HelpMarc", "MARC帮助"),
        c("pop_RDAtoolkit", "RDA工具"),
    };
}

}  // namespace

// The function-local static is built once, on the first call, and lives until the program ends.
// References into it therefore stay valid, and code that runs during static initialisation can
// call this without depending on the order of source files.
const EditorCommandTable& BibliographicEditorCommands() {
    static const EditorCommandTable table = [] {
        EditorCommandTable t;
        t.menuItems = MenuItems();
        t.toolbarKeys = ToolbarKeys();
        t.popupItems = PopupItems();
        t.registered = RegisteredCommands();
        // The letters are stored in upper case. Two differ from common habit: Ctrl+Z adds a
        // subfield and does not undo, and Ctrl+A adds a field and does not select all. X, C and V
        // are absent, so cut, copy and paste get no command from this table.
        t.ctrlKeys = {{QLatin1Char('A'), QStringLiteral("pop_addzd")},       {QLatin1Char('D'), QStringLiteral("pop_delete")},
                      {QLatin1Char('F'), QStringLiteral("ResubmitAsUpdate")}, {QLatin1Char('L'), QStringLiteral("AuthorityLookup")},
                      {QLatin1Char('P'), QStringLiteral("mnupy")},           {QLatin1Char('S'), QStringLiteral("mnusaveas1")},
                      {QLatin1Char('T'), QStringLiteral("mnuSubmit")},       {QLatin1Char('Z'), QStringLiteral("pop_addsubzd")}};
        return t;
    }();
    return table;
}

// These four return references to the shared table's own lists, not copies, so every caller sees
// the same items in the same order.
const QList<EditorMenuItem>& EditorMenuItems() { return BibliographicEditorCommands().menuItems; }
const QList<EditorToolKey>& EditorToolbarKeys() { return BibliographicEditorCommands().toolbarKeys; }
const QList<EditorPopupItem>& EditorPopupItems() { return BibliographicEditorCommands().popupItems; }
const QList<EditorRegisteredCommand>& EditorRegisteredCommands() { return BibliographicEditorCommands().registered; }

QString RegisteredCommandCaption(const QString& id) { return BibliographicEditorCommands().RegisteredCaption(id); }

// The caller works out `ctrlOnly` from the modifiers; with Shift held as well it must pass false,
// and the result is then empty even for a listed letter.
QString CtrlKeyCommand(QChar letter, bool ctrlOnly) { return BibliographicEditorCommands().CtrlKeyCommand(letter, ctrlOnly); }

// "save" gives "mnusaveas1". An empty result does not tell an unknown key from a known one without
// a command, such as "reset".
QString ToolbarCommand(const QString& key) { return BibliographicEditorCommands().ToolbarCommand(key); }

// "pop_copy" gives "mnuEditCopy"; "pop_restore" gives an empty id just as a separator does, so the
// caller must accept an empty result for an item the user can see.
QString PopupCommand(const QString& name) { return BibliographicEditorCommands().PopupCommand(name); }
