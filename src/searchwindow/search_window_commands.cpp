/*
 * Describes the menus, toolbar keys and commands of a search window as constant tables and answers
 * lookups on them; nothing here creates a widget or runs a command. A pressed tool key goes
 * through ToolKeyItem to an item name, and SearchWindowCommandId turns an item name and the
 * window's mode into the id of the command to run. The look of an item starts from the flags in
 * the menu list, over which SearchItemSetting gives the changes for one mode. Item names tie the
 * tables together as plain strings, so a renamed item must be changed in each table that mentions
 * it. The lists and lookup sets are built on first use and are not changed afterwards.
 */
#include "searchwindow/search_window_commands.h"

#include <QHash>
#include <QSet>

namespace {

using Kind = SearchMenuItem::Kind;

// A top menu has an empty parent name; its own name is what its entries give as their `menu`. It
// can start hidden but takes no disabled flag.
SearchMenuItem Top(const char* name, const char* caption, bool hidden = false) {
    // The values are matched to the fields of SearchMenuItem by position. Three flags stand side
    // by side (hidden, disabled, checkable), so swapping two of them still compiles and only shows
    // as a wrong menu state.
    return {Kind::Menu, QString(), QString::fromUtf8(name), QString::fromUtf8(caption), hidden, false, false, {}};
}

// Like a top menu, a popup has no parent, but it also has no caption. Only the kind tells it from
// a bar menu.
SearchMenuItem Popup(const char* name) { return {Kind::Popup, QString(), QString::fromUtf8(name), {}, false, false, false, {}}; }

// A submenu is both an entry of `menu` and a parent: mnuhost is listed under mnuSession, and
// mnuselecthost then names mnuhost as its menu.
SearchMenuItem Sub(const char* menu, const char* name, const char* caption, bool hidden = false, bool disabled = false) {
    return {Kind::Submenu, QString::fromUtf8(menu), QString::fromUtf8(name), QString::fromUtf8(caption), hidden,
            disabled, false, {}};
}

// An entry that runs a command. SearchWindowCommandIds collects entries of this kind only, so
// anything built by Top, Popup, Sub or Line gets no command id.
SearchMenuItem Item(const char* menu, const char* name, const char* caption, bool hidden = false,
                    bool disabled = false) {
    return {Kind::Item, QString::fromUtf8(menu), QString::fromUtf8(name), QString::fromUtf8(caption), hidden, disabled,
            false, {}};
}

// Stays Kind::Item with only the checkable flag added, so a check entry gets a command id like any
// other item.
SearchMenuItem Check(const char* menu, const char* name, const char* caption, bool hidden = false,
                     bool disabled = false) {
    SearchMenuItem i = Item(menu, name, caption, hidden, disabled);
    i.checkable = true;
    return i;
}

// The shortcut is held as text such as "Shift+F1" and read as Latin-1, so it must stay plain
// ASCII, unlike the captions, which are UTF-8. A keyed item starts visible and enabled.
SearchMenuItem Keyed(const char* menu, const char* name, const char* caption, const char* shortcut) {
    SearchMenuItem i = Item(menu, name, caption);
    i.shortcut = QString::fromLatin1(shortcut);
    return i;
}

// Separators carry names because the mode table switches them too: mnuLine1 is shown in a remote
// window and hidden in the other two modes.
SearchMenuItem Line(const char* menu, const char* name, bool hidden = false) {
    return {Kind::Separator, QString::fromUtf8(menu), QString::fromUtf8(name), {}, hidden, false, false, {}};
}

// ---- per mode

constexpr ModeSwitch K = ModeSwitch::Keep;
constexpr ModeSwitch On = ModeSwitch::On;
constexpr ModeSwitch Off = ModeSwitch::Off;

// One row of the mode table: an item and what each mode (Remote,
// LocalRecords, AuthorityLookup, in that order) does to it.  A further mode
// is one more column.
struct ModeRow {
    // The key of the row, matched exactly, including case. It must be unique: in ModeRows a second
    // row of the same name would replace the first, while SearchItemsSetByModes would list the
    // name twice.
    const char* item;
    // Indexed by ModeIndex, as are the two arrays below, so the columns must follow the order that
    // function gives the modes.
    ModeSwitch shown[kSearchWindowModes];
    // The caption number for each mode; 0 where the table has none. One item can differ by mode:
    // mnuNew has 3002 in the first two modes and 3601 in an authority lookup.
    int resId[kSearchWindowModes];
    // Separate from `shown`, because an item may need both. mnuCloseAll starts hidden and disabled
    // in the menu list, so its authority lookup column has On in both places.
    ModeSwitch enabled[kSearchWindowModes];
};

// When kSearchWindowModes grows, each row needs a further value in all three groups. A group left
// short still compiles, and its last entry silently becomes zero. Rows may name menus, submenus,
// separators and popup entries as well as items, and colorexp is a tool key with no menu entry at
// all.
const ModeRow kModeRows[] = {
    // item               shown (R, L, A)   caption (R, L, A)       enabled (R, L, A)
    {"mnuSession",        {K, K, K},        {3001, 3001, 3021},     {K, K, K}},
    {"mnuNew",            {K, K, K},        {3002, 3002, 3601},     {K, K, K}},
    {"mnuselecthost",     {On, K, Off},     {0, 0, 0},              {K, K, K}},
    {"mnuClose",          {K, On, On},      {3003, 3003, 3602},     {K, K, K}},
    {"mnuCloseAll",       {K, K, On},       {0, 0, 3603},           {K, K, On}},
    {"mnuLine1",          {On, Off, Off},   {0, 0, 0},              {K, K, K}},
    {"mnuDisconnect",     {On, Off, Off},   {3004, 3004, 0},        {K, K, K}},
    {"mnuconnect",        {On, Off, Off},   {3006, 3006, 0},        {K, K, K}},
    {"mnuReconnect",      {K, K, Off},      {0, 0, 0},              {K, K, K}},
    {"mnuline2",          {On, Off, Off},   {0, 0, 0},              {K, K, K}},
    {"mnuPrintSetup",     {Off, Off, Off},  {3008, 3008, 0},        {K, K, K}},
    {"mnuPrint",          {On, On, On},     {3009, 3009, 3009},     {K, On, K}},
    {"mnuPreview",        {Off, Off, Off},  {3010, 3010, 0},        {K, K, K}},
    {"mnuLine3",          {On, Off, Off},   {0, 0, 0},              {K, K, K}},
    {"mnuExit",           {K, K, K},        {3011, 3011, 3011},     {K, K, K}},
    {"mnuQuery",          {On, Off, On},    {3012, 3012, 3012},     {K, K, K}},
    {"mnuQueryBuilder",   {K, K, K},        {3037, 3037, 3037},     {K, K, K}},
    {"mnuStop",           {K, K, Off},      {0, 0, 0},              {K, K, K}},
    {"mnuSearch",         {K, K, K},        {3014, 3014, 3014},     {K, K, K}},
    {"mnuLine5",          {On, K, On},      {0, 0, 0},              {K, K, K}},
    {"mnuupbatch",        {K, K, K},        {0, 0, 0},              {K, On, K}},
    {"mnuNextBatch",      {K, K, K},        {3017, 3017, 3017},     {K, On, K}},
    {"mnuJump",           {K, K, K},        {0, 0, 0},              {K, On, K}},
    {"mnuLine6",          {On, K, Off},     {0, 0, 0},              {K, K, K}},
    {"mnuhistory",        {On, K, Off},     {0, 0, 0},              {K, K, K}},
    {"mnufee",            {Off, K, Off},    {0, 0, 0},              {K, K, K}},
    {"mnuFile",           {On, On, Off},    {3019, 3019, 0},        {K, K, K}},
    {"mnusavetodb",       {K, K, K},        {0, 0, 0},              {K, On, K}},
    {"mnuAllExport",      {K, K, K},        {3018, 3018, 0},        {K, K, K}},
    {"mnuExport",         {On, K, Off},     {0, 0, 0},              {K, On, K}},
    {"mnuFileLoad",       {K, K, K},        {3020, 3020, 0},        {K, K, K}},
    {"mnuEditOrigin",     {K, K, K},        {3027, 3027, 0},        {K, K, K}},
    {"mnudeletedata",     {Off, On, K},     {0, 0, 0},              {K, K, K}},
    {"mnushow",           {Off, On, K},     {0, 0, 0},              {K, K, K}},
    {"mnurefresh",        {K, K, K},        {0, 0, 0},              {K, On, K}},
    {"mnuedit",           {K, K, K},        {3021, 3021, 0},        {K, K, K}},
    {"mnuCopyFull",       {K, K, K},        {3022, 3022, 0},        {K, K, K}},
    {"mnuCopyList",       {K, K, K},        {3023, 3023, 0},        {K, K, K}},
    {"mnuSelectAll",      {K, K, K},        {3024, 3024, 0},        {K, K, K}},
    {"mnuSelectEntire",   {K, K, K},        {3025, 3025, 0},        {K, K, K}},
    {"mnuEditItem",       {K, K, K},        {3026, 3026, 0},        {K, K, K}},
    {"mnuOption",         {On, On, Off},    {3028, 3028, 0},        {K, K, K}},
    {"mnuSettingHost",    {K, K, K},        {3032, 3032, 0},        {K, K, K}},
    {"mnuSettingQuery",   {K, K, K},        {3034, 3034, 0},        {K, K, K}},
    {"mnuOnlineUpdate",   {K, K, K},        {8106, 8106, 8106},     {K, K, K}},
    {"mnuConTimePut",     {K, K, K},        {8107, 8107, 8107},     {K, K, K}},
    {"mnuWindow",         {K, K, K},        {3035, 3035, 3035},     {K, K, K}},
    {"mnuhelp",           {K, K, K},        {3036, 3036, 3036},     {K, K, K}},
    // The grid's popup, which a local page opens: 删除 and 查看 are a local page's.
    {"popdelete",         {Off, On, Off},   {0, 0, 0},              {K, K, K}},
    {"popshow",           {Off, On, Off},   {0, 0, 0},              {K, K, K}},
    // Keys of their own.
    {"colorexp",          {K, K, K},        {0, 0, 0},              {Off, On, K}},
};

// Items that run another command in a mode than their own.
struct ModeCommand {
    // An item and mode pair should stand here once only, since the lookup stops at the first
    // match. Modes without an entry run the command named like the item.
    const char* item;
    SearchWindowMode mode;
    // The final command id; it is not looked up again. That is why popdownload names
    // ExportLocalRows directly for local records instead of going through mnuExport.
    const char* command;
};

// An item listed for all three modes never runs under its own name: mnuCloseAll is gfcancel
// everywhere, and popdownload is mnuExport or ExportLocalRows. popshow has no entry for local
// records, so there it remains its own command.
const ModeCommand kModeCommands[] = {
    // A local-records window pages, saves, exports and prints its own rows.
    {"mnuNextBatch", SearchWindowMode::LocalRecords, "NextLocalPage"},
    {"mnuupbatch", SearchWindowMode::LocalRecords, "PreviousLocalPage"},
    {"mnuJump", SearchWindowMode::LocalRecords, "JumpToLocalRecord"},
    {"mnurefresh", SearchWindowMode::LocalRecords, "RefreshLocalPage"},
    {"mnusavetodb", SearchWindowMode::LocalRecords, "SaveLocalRows"},
    {"mnuExport", SearchWindowMode::LocalRecords, "ExportLocalRows"},
    {"popdownload", SearchWindowMode::LocalRecords, "ExportLocalRows"},
    {"mnuPrint", SearchWindowMode::LocalRecords, "PrintLocalRows"},
    // The grid's 下载 of a remote list is the export of its marked rows.
    {"popdownload", SearchWindowMode::Remote, "mnuExport"},
    {"popdownload", SearchWindowMode::AuthorityLookup, "mnuExport"},
    // An authority lookup's 新建, 确认 and 取消 are the lookup's own commands.
    {"mnuNew", SearchWindowMode::AuthorityLookup, "newgf"},
    {"mnuClose", SearchWindowMode::AuthorityLookup, "gfok"},
    {"mnuCloseAll", SearchWindowMode::AuthorityLookup, "gfcancel"},
    {"mnuCloseAll", SearchWindowMode::Remote, "gfcancel"},
    {"mnuCloseAll", SearchWindowMode::LocalRecords, "gfcancel"},
    // 查看 of the popup compares the row it was opened over (a local page's
    // own command); elsewhere it stands for 对比记录.
    {"popshow", SearchWindowMode::Remote, "mnushow"},
    {"popshow", SearchWindowMode::AuthorityLookup, "mnushow"},
};

// Items the window has always kept hidden without a command.
const char* const kWaiting[] = {
    "mnuReconnect", "mnuPrintSetup",   "mnuStop",
    "mnuSearchAll", "mnufee",       "mnufinddata", "mnuCopyFull",  "mnuCopyList",     "mnuSelectAll",
    "mnuSelectEntire", "mnuEditItem",
};

// Index of kModeRows by item name. The stored pointers stay valid because the table has static
// storage; they would dangle if the rows were ever built in a local container.
const QHash<QString, const ModeRow*>& ModeRows() {
    static const QHash<QString, const ModeRow*> rows = [] {
        QHash<QString, const ModeRow*> h;
        for (const ModeRow& r : kModeRows) h.insert(QString::fromLatin1(r.item), &r);
        return h;
    }();
    return rows;
}

}  // namespace

// The entries in menu order, each parent standing before the entries that name it, so a reader can
// build the menus in one pass. The flags are the starting state before any mode is applied:
// mnuNextBatch starts disabled, and the local records column of kModeRows enables it. The
// reference stays valid for the rest of the program.
const QList<SearchMenuItem>& SearchWindowMenuItems() {
    static const QList<SearchMenuItem> items = {
        Top("mnuSession", "3001session"),
        Item("mnuSession", "mnuNew", "3002new"),
        Sub("mnuSession", "mnuhost", "连接主机"),
        Item("mnuhost", "mnuselecthost", "选择主机和数据库"),
        Item("mnuhost", "mnucondefault", "连接缺省主机"),
        Item("mnuhost", "mnuconlocale", "连接本地主机"),
        Item("mnuSession", "mnuClose", "3003close"),
        Item("mnuSession", "mnuCloseAll", "3004closea", true, true),
        Line("mnuSession", "mnuLine1"),
        Item("mnuSession", "mnuDisconnect", "3005cutcon", false, true),
        Item("mnuSession", "mnuconnect", "3006con", false, true),
        Item("mnuSession", "mnuReconnect", "3007recon", true, true),
        Line("mnuSession", "mnuline2"),
        Item("mnuSession", "mnuPrintSetup", "3008psetup", true),
        Item("mnuSession", "mnuPrint", "3009print"),
        Sub("mnuSession", "mnuPreview", "3010preview", true, true),
        Line("mnuSession", "mnuLine3"),
        Item("mnuSession", "mnuExit", "3011exit"),

        Top("mnuQuery", "3012query"),
        Item("mnuQuery", "mnuQueryBuilder", "", false, true),
        Line("mnuQuery", "mnuLine4", true),
        Item("mnuQuery", "mnuStop", "", true),
        Item("mnuQuery", "mnuSearchAll", "", true),
        Item("mnuQuery", "mnuSearch", "", false, true),
        Line("mnuQuery", "mnuLine5"),
        Item("mnuQuery", "mnuupbatch", "取上一批数据", false, true),
        Item("mnuQuery", "mnuNextBatch", "3017next", false, true),
        Item("mnuQuery", "mnuJump", "跳转至"),
        Line("mnuQuery", "mnuLine6"),
        Item("mnuQuery", "mnuhistory", "结果集"),
        Item("mnuQuery", "mnufee", "计费查询", true),

        Top("mnuFile", "3019bm"),
        Item("mnuFile", "mnusavetodb", "存入临时库"),
        Sub("mnuFile", "mnuAllExport", "3018export"),
        Item("mnuAllExport", "mnuoutputdata", "导出临时库记录"),
        Item("mnuAllExport", "mnuExport", "选择性导出记录"),
        Item("mnuFile", "mnuimportfile", "数据导入"),
        Item("mnuFile", "mnuEditOrigin", "原编(缺省模板)"),
        Item("mnuFile", "mnuFileLoad", "编目(缺省模板)", true),
        Item("mnuFile", "mnueditrecord", "查看临时库记录"),
        Item("mnuFile", "mnuCheckData", "校对临时库记录"),
        Item("mnuFile", "mnudeletedata", "删除记录", true),
        Item("mnuFile", "mnushow", "对比记录"),
        Item("mnuFile", "mnurefresh", "刷新记录"),
        Line("mnuFile", "mnuline22"),
        Item("mnuFile", "mnufinddata", "查找临时库记录", true),
        Item("mnuFile", "mnucleardata", "清空临时库记录"),

        Top("mnuedit", "", true),
        Item("mnuedit", "mnuCopyFull", ""),
        Item("mnuedit", "mnuCopyList", ""),
        Item("mnuedit", "mnuSelectAll", ""),
        Item("mnuedit", "mnuSelectEntire", ""),
        Line("mnuedit", "mnuLine8"),
        Item("mnuedit", "mnuEditItem", ""),

        Top("mnuOption", "3028option"),
        Item("mnuOption", "mnulogremote", "登录远程服务器", true),
        Item("mnuOption", "mnuloglocale", "登录客户端临时库"),
        Line("mnuOption", "mnuLine11", true),
        Item("mnuOption", "mnuSettingHost", "3032host"),
        Item("mnuOption", "mnuSettingQuery", "3034setquery"),
        Item("mnuOption", "mnuselectdb", "设置客户端临时库路径"),
        Check("mnuOption", "mnusort", "排序开关", true, true),
        Check("mnuOption", "mnu920", "馆藏开关"),
        Check("mnuOption", "mnuexplain", "字段说明开关"),
        Line("mnuOption", "mnuSpace"),
        Item("mnuOption", "mnuOnlineUpdate", "8106"),
        Line("mnuOption", "mnutimespace"),
        Item("mnuOption", "mnuConTimePut", "8107"),

        Top("mnustat", "操作日志"),
        Item("mnustat", "mnu_upsum", "上载合计", true),
        Item("mnustat", "mnu_downsum", "下载合计"),

        Top("mnuWindow", "3035window"),
        Item("mnuWindow", "mnuCascade", "层叠(&C)"),

        Top("mnuhelp", "3036help"),
        Keyed("mnuhelp", "mnuhelpcon", "帮助主题(&T)", "Shift+F1"),
        Keyed("mnuhelp", "mnuabout", "关于Brelmio(&A)", "F1"),

        // The host tree's popup (never shown: its item runs from the right
        // button) and the grid's popup.
        Popup("mnupop1"),
        Item("mnupop1", "pophostprop", "属性"),
        Popup("mnupop"),
        Item("mnupop", "popdelete", "删除", true),
        Item("mnupop", "popshow", "查看", true),
        Item("mnupop", "popdownload", "下载"),
    };
    return items;
}

// The toolbar keys in order. The third value is the menu item a key stands for; where it is empty,
// the key is an item of its own and its name also serves as the item name.
const QList<SearchToolKey>& SearchWindowToolKeys() {
    static const QList<SearchToolKey> keys = {
        {"new", "新建会话", "mnuNew"},
        {"defaulthost", "缺省主机", "mnucondefault"},
        {"dbhost", "选择主机和数据库 ", "mnuselecthost"},
        {"connect", "重新连接", "mnuconnect"},
        {"query", "建立查询", "mnuQueryBuilder"},
        {"search", "重新查询", "mnuSearch"},
        {"login", "登录远程服务器", "mnulogremote"},
        {"newgf", "新建规范记录", "", true},
        {"gfok", "确认", "", true},
        {"gfcancel", "取消", "", true},
        {"setting", "查询设置", "mnuSettingQuery"},
        {"colorexp", "颜色说明", ""},
        {"butup", "上一页", "mnuupbatch"},
        {"butdown", "下一页", "mnuNextBatch"},
        {"refresh", " 刷新", "mnurefresh"},
        {"backscan", "返回到浏览结果", ""},
        {"origin", "原编", "mnuEditOrigin"},
        {"edit", "查看临时库记录", "mnueditrecord"},
        {"check", "校对临时库记录", "mnuCheckData"},
        {"select", "全选", ""},
        {"corisbn", "维护ISBN信息", ""},
        {"print", "打印记录", "mnuPrint"},
        {"viewnotify", "查看通知", ""},
        {"MergeRecord", "合并记录请求", ""},
        {"DelRecord", "删除记录请求", ""},
    };
    return keys;
}

// "new" gives "mnuNew", while "select", which has no menu item, gives "select". An unknown key
// gives an empty string. The result is still an item name, so it has to pass through
// SearchWindowCommandId before it names a command.
QString ToolKeyItem(const QString& key) {
    for (const SearchToolKey& k : SearchWindowToolKeys())
        if (k.key == key) return k.item.isEmpty() ? k.key : k.item;
    return {};
}

QString SearchWindowCommandId(const QString& item, SearchWindowMode mode) {
    // Both parts must match, and the text comparison is case-sensitive, which matters with names
    // as unevenly written as mnuupbatch and mnuNextBatch.
    for (const ModeCommand& c : kModeCommands)
        if (c.mode == mode && item == QLatin1String(c.item)) return QString::fromLatin1(c.command);
    // No check that the item exists: an unknown or empty name comes back unchanged, so a caller
    // cannot tell a misspelt item from one that simply has no entry for the mode.
    return item;
}

// Each command id that a menu item or a tool key of its own can lead to in some mode, without
// repeats and in order of first appearance. Waiting commands such as mnuStop are included;
// IsWaitingCommand tells them apart.
QStringList SearchWindowCommandIds() {
    QStringList items;
    for (const SearchMenuItem& i : SearchWindowMenuItems())
        if (i.kind == Kind::Item) items << i.name;
    // Keys that stand for a menu item are skipped, as that item is already in the list from the
    // loop above.
    for (const SearchToolKey& k : SearchWindowToolKeys())
        if (k.item.isEmpty()) items << k.key;
    QStringList ids;
    for (const QString& item : items)
        for (SearchWindowMode mode : kAllSearchWindowModes) {
            const QString id = SearchWindowCommandId(item, mode);
            // Several items can lead to one id: the tool key gfok and mnuClose in an authority
            // lookup both give "gfok", which is kept once. The name mnuCloseAll itself is not in
            // the result, because each mode turns it into gfcancel.
            if (!ids.contains(id)) ids << id;
        }
    return ids;
}

// Expects a command id, not an item name. For the names in kWaiting the two are the same, since
// none of them has an entry in kModeCommands; adding one there would break that match.
bool IsWaitingCommand(const QString& id) {
    static const QSet<QString> waiting = [] {
        QSet<QString> s;
        for (const char* w : kWaiting) s.insert(QString::fromLatin1(w));
        return s;
    }();
    return waiting.contains(id);
}

SearchItemInMode SearchItemSetting(const QString& item, SearchWindowMode mode) {
    // A name not in the table yields a null pointer here, because QHash::value returns a
    // default-constructed value for a missing key.
    const ModeRow* row = ModeRows().value(item);
    if (!row) return {};
    const int m = ModeIndex(mode);
    // For mnuClose in an authority lookup this takes the third column of each group: On, 3602,
    // Keep.
    return {row->shown[m], row->resId[m], row->enabled[m]};
}

// Walks the array and not the ModeRows hash, whose iteration order is arbitrary, so the names come
// in table order. The list includes colorexp, so whoever applies the settings must look among the
// tool keys as well as the menu entries.
QStringList SearchItemsSetByModes() {
    QStringList items;
    for (const ModeRow& r : kModeRows) items << QString::fromLatin1(r.item);
    return items;
}
