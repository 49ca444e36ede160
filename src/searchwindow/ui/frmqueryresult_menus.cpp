// The search window's menu bar, popups and toolbar, built from the command
// tables; their set-up for the window's mode; the dispatcher every way in
// goes through; and the small commands of the window itself.
#include "config/ui/config_help.h"
#include "config/ui/frmCustom.h"
#include "platform/command_registry.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "searchwindow/record_view.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/search_window_commands.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace {

// Whether the menu table builds the item disabled.
bool ItemBuiltDisabled(const QString& item) {
    // A linear search by item name; the first row that matches decides. A name that is in no row
    // reads as not disabled, so a caller can't tell an unknown item from an enabled one.
    for (const SearchMenuItem& i : SearchWindowMenuItems())
        if (i.name == item) return i.disabled;
    return false;
}

// The image of each toolbar key.
QStyle::StandardPixmap KeyIcon(const QString& key) {
    // Built at the first call and shared by all search windows. The "print" key is not listed
    // because BuildToolbar takes PrinterIcon for it.
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {"new", QStyle::SP_FileIcon},
        {"defaulthost", QStyle::SP_ComputerIcon},
        {"dbhost", QStyle::SP_DriveNetIcon},
        {"connect", QStyle::SP_BrowserReload},
        {"query", QStyle::SP_FileDialogContentsView},
        {"search", QStyle::SP_FileDialogDetailedView},
        {"login", QStyle::SP_DialogYesButton},
        {"newgf", QStyle::SP_FileDialogNewFolder},
        {"gfok", QStyle::SP_DialogOkButton},
        {"gfcancel", QStyle::SP_DialogCancelButton},
        {"setting", QStyle::SP_FileDialogListView},
        {"colorexp", QStyle::SP_MessageBoxInformation},
        {"butup", QStyle::SP_ArrowUp},
        {"butdown", QStyle::SP_ArrowDown},
        {"refresh", QStyle::SP_BrowserReload},
        {"backscan", QStyle::SP_ArrowBack},
        {"origin", QStyle::SP_FileDialogStart},
        {"edit", QStyle::SP_DirOpenIcon},
        {"check", QStyle::SP_DialogApplyButton},
        {"select", QStyle::SP_DialogYesToAllButton},
        {"corisbn", QStyle::SP_FileDialogInfoView},
        {"viewnotify", QStyle::SP_MessageBoxWarning},
        {"MergeRecord", QStyle::SP_ArrowRight},
        {"DelRecord", QStyle::SP_TrashIcon},
    };
    // A key with no entry gets the plain file icon, so a new row in the key table still shows a
    // picture before it has one of its own here.
    return icons.value(key, QStyle::SP_FileIcon);
}

// The print key's image: the style has no printer, so the theme's one, or
// else a printer drawn here (a sheet coming out of the printer's body).
QIcon PrinterIcon() {
    // The desktop theme comes first. Where it has no print icon, fromTheme gives a null icon and
    // the drawing below takes over.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull()) return themed;
    QIcon icon;
    // One pixmap for each size, so the icon need not be scaled from a single one.
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is laid out on a 16 x 16 grid, and u is the pixels per grid unit. At size
        // 32, u is 2, so the first sheet, 8 x 5 units at (4, 1.5), covers 16 x 10 pixels from (8,
        // 3).
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(60, 60, 60), u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 1.5 * u, 8 * u, 5 * u));  // the sheet going in
        p.setBrush(QColor(150, 160, 175));
        // The painting order gives the depth. The first sheet reaches down to 6.5 units and the
        // body, starting at 6, covers its lower edge; the printed sheet is drawn after the body
        // and lies over it from 10 to 12 units.
        p.drawRoundedRect(QRectF(1.5 * u, 6 * u, 13 * u, 6 * u), u, u);  // the body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 4.5 * u));  // the printed sheet
        p.setPen(QPen(QColor(120, 120, 120), u * 0.8));
        p.drawLine(QPointF(5.5 * u, 12 * u), QPointF(10.5 * u, 12 * u));
        // The painter must let go of the pixmap before the icon takes it over.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The colour legend of a local-records list.
const char* const kLegendOwn =
    "白色     可以编辑兰色     正在编辑绿色     编辑完成红色     正在校对黄色     校对完成黑色     重新编辑";
const char* const kLegendProofread = "白色     可以校对兰色     正在校对绿色     校对完成";

}  // namespace

// The list is empty until BuildMenus has set mnuSession, so it can be asked for at any time. The
// popups mnupop and mnupop1 are left out, and so are mnuhost, mnuPreview and mnuAllExport.
QList<QMenu*> frmqueryresult::OwnMenus() const {
    if (!mnuSession) return {};
    return {mnuSession, mnuQuery, mnuFile, mnuedit, mnuOption, mnustat, mnuWindow, mnuhelp};
}

QStringList frmqueryresult::ToolbarKeys() {
    QStringList keys;
    for (const SearchToolKey& k : SearchWindowToolKeys()) keys << k.key;
    return keys;
}

// Null for a key that is not on the toolbar. SetupAuthorityToolbar tests for that; select_Click
// and ReleaseDefaultHostButton use the result directly and so rely on their keys being in the key
// table.
QAction* frmqueryresult::Button(const QString& key) const { return m_buttons.value(key); }
// Holds the items, the separators and the menu actions of menus and submenus, by their table
// names. Popups are not in it, and their names give null.
QAction* frmqueryresult::Action(const QString& name) const { return m_actions.value(name); }

// Works in two passes: the table rows become menus and actions, then the member pointers are
// filled by name. It must run before BuildToolbar, which reads m_actions to set its keys and adds
// those keys to m_itemWays.
void frmqueryresult::BuildMenus() {
    using Kind = SearchMenuItem::Kind;
    QHash<QString, QMenu*> menus;
    for (const SearchMenuItem& item : SearchWindowMenuItems()) {
        // A submenu, item or separator uses this pointer unchecked, so the row of its menu must
        // stand earlier in the table. For a top menu or a popup it is not used.
        QMenu* parentMenu = menus.value(item.menu);
        QAction* a = nullptr;
        switch (item.kind) {
        case Kind::Menu:
        case Kind::Popup:
        case Kind::Submenu: {
            auto* m = new QMenu(item.caption, this);
            m->setObjectName(item.name);
            menus.insert(item.name, m);
            // This continues the table loop, not the switch. A popup therefore skips the hidden
            // and disabled marks and never enters m_actions; it is reached only through the local
            // menus map.
            if (item.kind == Kind::Popup) continue;
            // Only a submenu is hung into its parent here. A top menu stays loose and is handed
            // out by OwnMenus.
            if (item.kind == Kind::Submenu) parentMenu->addMenu(m);
            // The menu's own action stands for it from here on, so a whole menu can be hidden,
            // disabled or renamed by name just as an item can.
            a = m->menuAction();
            break;
        }
        case Kind::Item: {
            a = parentMenu->addAction(item.caption);
            a->setObjectName(item.name);
            a->setCheckable(item.checkable);
            if (!item.shortcut.isEmpty()) a->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
            const QString name = item.name;
            // The name is captured as a copy, as the loop's item reference is gone when the action
            // fires.
            connect(a, &QAction::triggered, this, [this, name] { RunItem(name); });
            // The menu action is the first way into its item and the toolbar key is appended
            // later. ItemEnabled reads the first entry, so this order matters.
            m_itemWays[item.name] << a;
            break;
        }
        case Kind::Separator:
            a = parentMenu->addSeparator();
            a->setObjectName(item.name);
            break;
        }
        if (item.hidden) a->setVisible(false);
        if (item.disabled) a->setEnabled(false);
        m_actions.insert(item.name, a);
    }

    // A finds actions and M finds menus, both by table name. A name missing from the table leaves
    // its member null without any message, so renaming a row means renaming it here too.
    auto A = [this](const char* name) { return m_actions.value(QLatin1String(name)); };
    auto M = [&menus](const char* name) { return menus.value(QLatin1String(name)); };
    mnuSession = M("mnuSession");
    mnuNew = A("mnuNew");
    mnuhost = M("mnuhost");
    mnuselecthost = A("mnuselecthost");
    mnucondefault = A("mnucondefault");
    mnuconlocale = A("mnuconlocale");
    mnuClose = A("mnuClose");
    mnuCloseAll = A("mnuCloseAll");
    mnuLine1 = A("mnuLine1");
    mnuDisconnect = A("mnuDisconnect");
    mnuconnect = A("mnuconnect");
    mnuReconnect = A("mnuReconnect");
    mnuline2 = A("mnuline2");
    mnuPrintSetup = A("mnuPrintSetup");
    mnuPrint = A("mnuPrint");
    mnuPreview = M("mnuPreview");
    mnuLine3 = A("mnuLine3");
    mnuExit = A("mnuExit");
    mnuQuery = M("mnuQuery");
    mnuQueryBuilder = A("mnuQueryBuilder");
    mnuLine4 = A("mnuLine4");
    mnuStop = A("mnuStop");
    mnuSearchAll = A("mnuSearchAll");
    mnuSearch = A("mnuSearch");
    mnuLine5 = A("mnuLine5");
    mnuupbatch = A("mnuupbatch");
    mnuNextBatch = A("mnuNextBatch");
    mnuJump = A("mnuJump");
    mnuLine6 = A("mnuLine6");
    mnuhistory = A("mnuhistory");
    mnufee = A("mnufee");
    mnuFile = M("mnuFile");
    mnusavetodb = A("mnusavetodb");
    mnuAllExport = M("mnuAllExport");
    mnuoutputdata = A("mnuoutputdata");
    mnuExport = A("mnuExport");
    mnuimportfile = A("mnuimportfile");
    mnuEditOrigin = A("mnuEditOrigin");
    mnuFileLoad = A("mnuFileLoad");
    mnueditrecord = A("mnueditrecord");
    mnuCheckData = A("mnuCheckData");
    mnudeletedata = A("mnudeletedata");
    mnushow = A("mnushow");
    mnurefresh = A("mnurefresh");
    mnuline22 = A("mnuline22");
    mnufinddata = A("mnufinddata");
    mnucleardata = A("mnucleardata");
    mnuedit = M("mnuedit");
    mnuCopyFull = A("mnuCopyFull");
    mnuCopyList = A("mnuCopyList");
    mnuSelectAll = A("mnuSelectAll");
    mnuSelectEntire = A("mnuSelectEntire");
    mnuLine8 = A("mnuLine8");
    mnuEditItem = A("mnuEditItem");
    mnuOption = M("mnuOption");
    mnulogremote = A("mnulogremote");
    mnuloglocale = A("mnuloglocale");
    mnuLine11 = A("mnuLine11");
    mnuSettingHost = A("mnuSettingHost");
    mnuSettingQuery = A("mnuSettingQuery");
    mnuselectdb = A("mnuselectdb");
    mnusort = A("mnusort");
    mnu920 = A("mnu920");
    mnuexplain = A("mnuexplain");
    mnuSpace = A("mnuSpace");
    mnuOnlineUpdate = A("mnuOnlineUpdate");
    mnutimespace = A("mnutimespace");
    mnuConTimePut = A("mnuConTimePut");
    mnustat = M("mnustat");
    mnu_upsum = A("mnu_upsum");
    mnu_downsum = A("mnu_downsum");
    mnuWindow = M("mnuWindow");
    mnuCascade = A("mnuCascade");
    mnuhelp = M("mnuhelp");
    mnuhelpcon = A("mnuhelpcon");
    mnuabout = A("mnuabout");
    mnupop1 = M("mnupop1");
    pophostprop = A("pophostprop");
    mnupop = M("mnupop");
    popdelete = A("popdelete");
    popshow = A("popshow");
    popdownload = A("popdownload");

    // The window list follows the arrangement item.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] {
        // The menu is refilled at each opening, so the windows listed last time go first;
        // otherwise the list would grow with every opening. The loop runs over a copy of the
        // action list, which makes removing inside it possible.
        for (QAction* a : mnuWindow->actions())
            if (a != mnuCascade) mnuWindow->removeAction(a);
        if (MDIMainForm* frame = MainFrame()) {
            auto* list = new QMenu(this);
            frame->FillWindowList(list);
            mnuWindow->addSeparator();
            for (QAction* a : list->actions()) mnuWindow->addAction(a);
        }
    });
}

// Runs after BuildMenus, because each key takes its starting state from the menu item it stands
// for. It also creates the jump box, its button and the batch box, which belong to the window and
// are not toolbar actions.
void frmqueryresult::BuildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(20, 20));
    Toolbar1->setMovable(false);
    for (const SearchToolKey& k : SearchWindowToolKeys()) {
        const QString key = k.key;
        const QIcon image = key == QLatin1String("print") ? PrinterIcon() : style()->standardIcon(KeyIcon(key));
        QAction* a = Toolbar1->addAction(image, k.tip);
        a->setObjectName(key);
        a->setToolTip(k.tip);
        a->setData(key);
        if (k.hidden) a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_buttons.insert(key, a);
        // A key and its menu item often have different names; m_buttons goes by the key,
        // m_itemWays by the item. Filing the key under the item lets one SetItemEnabled call
        // switch both.
        const QString item = ToolKeyItem(key);
        m_itemWays[item] << a;
        // A key that stands for a menu item starts as the item does.  A
        // hidden item (登录远程服务器) reads as disabled, but its key shows
        // and works: the key takes the item's enabled state as built.
        const QAction* menuItem = m_actions.value(item);
        // Three cases: a visible menu item gives its present state, a hidden one gives the table's
        // disabled mark, and a key without a menu item uses its own mark. An item that is hidden
        // but not marked disabled thus gets an enabled key.
        a->setEnabled(menuItem ? (menuItem->isVisible() ? menuItem->isEnabled() : !ItemBuiltDisabled(item))
                               : !k.disabled);
    }

    // The record number to jump to, its button and the batch range sit at
    // the toolbar's right end (the constructor places them).  The box's
    // Enter and the button are ways into the jump command.
    txtjump = new QLineEdit(QStringLiteral("1"), this);
    txtjump->setObjectName(QStringLiteral("txtjump"));
    txtjump->setAlignment(Qt::AlignCenter);
    txtjump->setFont(QFont(QStringLiteral("Arial"), 9));
    txtjump->setFixedWidth(50);
    cmdjump = new QPushButton(QStringLiteral("Go"), this);
    cmdjump->setObjectName(QStringLiteral("cmdjump"));
    cmdjump->setFixedWidth(32);
    connect(cmdjump, &QPushButton::clicked, this, [this] { RunItem(QStringLiteral("mnuJump")); });
    connect(txtjump, &QLineEdit::returnPressed, this, [this] {
        // The state is checked here because Enter does not pass through the button, which when
        // disabled gives no click.
        if (ItemEnabled(QStringLiteral("mnuJump"))) RunItem(QStringLiteral("mnuJump"));
    });
    txtbatch = new QLineEdit(this);
    txtbatch->setObjectName(QStringLiteral("txtbatch"));
    // Shows the batch range only; SetBatchText fills it, and the user can't type in it.
    txtbatch->setEnabled(false);
    txtbatch->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtbatch->setFont(QFont(QStringLiteral("宋体"), 9));
}

// Fills the table that RunCommand looks in first, keyed by command id. The ids not entered here go
// on to the search window command registry. An id entered in both places runs from this table
// only.
void frmqueryresult::BuildCommands() {
    // The wrapper keeps the window and not the session, so m_session is looked up when the command
    // runs. It must be set by then, but need not be when this table is built.
    auto on = [this](void (SearchSession::*command)()) { return [this, command] { (m_session.get()->*command)(); }; };
    auto own = [this](void (frmqueryresult::*command)()) { return [this, command] { (this->*command)(); }; };
    // Session.
    commands[QStringLiteral("mnuNew")] = own(&frmqueryresult::mnuNew_Click);
    commands[QStringLiteral("mnuselecthost")] = on(&SearchSession::mnuselecthost_Click);
    commands[QStringLiteral("mnucondefault")] = on(&SearchSession::mnucondefault_Click);
    commands[QStringLiteral("mnuconlocale")] = on(&SearchSession::mnuconlocale_Click);
    commands[QStringLiteral("mnuClose")] = own(&frmqueryresult::mnuClose_Click);
    commands[QStringLiteral("mnuDisconnect")] = on(&SearchSession::mnuDisconnect_Click);
    commands[QStringLiteral("mnuconnect")] = on(&SearchSession::mnuconnect_Click);
    commands[QStringLiteral("mnuExit")] = on(&SearchSession::mnuExit_Click);
    // Query and the batches of a remote list.
    commands[QStringLiteral("mnuQueryBuilder")] = on(&SearchSession::mnuQueryBuilder_Click);
    commands[QStringLiteral("mnuSearch")] = on(&SearchSession::mnuSearch_Click);
    commands[QStringLiteral("mnuupbatch")] = on(&SearchSession::mnuupbatch_Click);
    commands[QStringLiteral("mnuNextBatch")] = on(&SearchSession::mnuNextBatch_Click);
    commands[QStringLiteral("mnuJump")] = on(&SearchSession::mnuJump_Click);
    commands[QStringLiteral("mnurefresh")] = on(&SearchSession::mnurefresh_Click);
    commands[QStringLiteral("backscan")] = on(&SearchSession::backscan_Click);
    commands[QStringLiteral("mnuhistory")] = own(&frmqueryresult::mnuhistory_Click);
    // Cataloguing.
    commands[QStringLiteral("mnuEditOrigin")] = own(&frmqueryresult::mnuEditOrigin_Click);
    commands[QStringLiteral("mnuFileLoad")] = own(&frmqueryresult::mnuFileLoad_Click);
    // Options.
    // The caller sets the answer back to the empty text after reading it.
    commands[QStringLiteral("mnulogremote")] = [] {
        frmLogin::Instance().ShowModal(LoginMode::Remote);
        frmLogin::Instance().okflag.clear();
    };
    commands[QStringLiteral("mnuloglocale")] = [] {
        frmLogin::Instance().ShowModal(LoginMode::LocalEditing);
        frmLogin::Instance().okflag.clear();
    };
    commands[QStringLiteral("mnuSettingHost")] = [] {
        // Fires the main window's own menu action, so the command behaves as it does when chosen
        // there. Without a main window nothing happens.
        if (MDIMainForm* frame = MainFrame()) frame->mnuSettingHost->trigger();
    };
    commands[QStringLiteral("mnuSettingQuery")] = own(&frmqueryresult::mnuSettingQuery_Click);
    commands[QStringLiteral("mnusort")] = own(&frmqueryresult::mnusort_Click);
    commands[QStringLiteral("mnu920")] = own(&frmqueryresult::mnu920_Click);
    commands[QStringLiteral("mnuexplain")] = own(&frmqueryresult::mnuexplain_Click);
    // Window and help.
    commands[QStringLiteral("mnuCascade")] = own(&frmqueryresult::mnuCascade_Click);
    commands[QStringLiteral("mnuhelpcon")] = own(&frmqueryresult::mnuhelpcon_Click);
    commands[QStringLiteral("mnuabout")] = own(&frmqueryresult::mnuabout_Click);
    // The tree's popup and the keys of their own.
    commands[QStringLiteral("pophostprop")] = own(&frmqueryresult::pophostprop_Click);
    commands[QStringLiteral("colorexp")] = own(&frmqueryresult::colorexp_Click);
    commands[QStringLiteral("select")] = own(&frmqueryresult::select_Click);
    // The authority lookup's own ends.
    commands[QStringLiteral("newgf")] = own(&frmqueryresult::StartNewAuthorityRecord);
    commands[QStringLiteral("gfok")] = own(&frmqueryresult::AcceptAuthorityHeading);
    commands[QStringLiteral("gfcancel")] = own(&frmqueryresult::GiveUpLookup);
}

// ---- dispatch

void frmqueryresult::RunItem(const QString& item) {
    // The caption serves only the message for a command that can't be run. It is the menu text or,
    // for a name known only as a toolbar key such as "colorexp", the key's tip; with neither it
    // stays empty.
    QString caption;
    if (const QAction* a = m_actions.value(item))
        caption = a->text();
    else if (const QAction* key = m_buttons.value(item))
        caption = key->toolTip();
    // The window's mode takes part in choosing the id, so one item can lead to different commands
    // in different modes. An empty id makes RunCommand return silently.
    RunCommand(SearchWindowCommandId(item, mode()), caption);
}

// Tries the window's own table, then the registry, and last tells the user the command is not
// available. Standard exceptions from a command are shown here and go no further, so they don't
// travel up through Qt's signal call.
void frmqueryresult::RunCommand(const QString& id, const QString& caption) {
    if (id.isEmpty()) return;
    try {
        const auto it = commands.constFind(id);
        // An entry that holds no callable counts as missing, and the registry gets its turn.
        if (it != commands.constEnd() && *it) {
            (*it)();
            return;
        }
        // A true answer means the registry has dealt with the command. For a waiting command it
        // has not run, the next line keeps quiet instead of showing the message.
        if (SearchWindowCommandRegistry().Run(id, *this)) return;
        if (!IsWaitingCommand(id)) SayNotAvailable(caption);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// The key's own state decides here, not ItemEnabled: the key of a hidden menu item may be enabled
// while the item reads as disabled. An unknown key does nothing.
void frmqueryresult::Toolbar1_ButtonClick(const QString& key) {
    const QAction* button = Button(key);
    if (!button || !button->isEnabled()) return;
    RunItem(ToolKeyItem(key));
}

// Answers from the first way in, which is the menu action wherever the item has one. An item
// without any way in reads as disabled.
bool frmqueryresult::ItemEnabled(const QString& item) const {
    const QList<QAction*> ways = m_itemWays.value(item);
    return !ways.isEmpty() && ways.first()->isEnabled();
}

// Keeps the menu item and its toolbar key in step, so state changes should come through here and
// not through a single action. An unknown name changes nothing.
void frmqueryresult::SetItemEnabled(const QString& item, bool enabled) {
    for (QAction* a : m_itemWays.value(item)) a->setEnabled(enabled);
    // The jump box and its button are widgets and not in m_itemWays, so they are switched by hand.
    // BuildToolbar must have created them before the jump item is set.
    if (item == QLatin1String("mnuJump")) {
        txtjump->setEnabled(enabled);
        cmdjump->setEnabled(enabled);
    }
}

// ---- modes

void frmqueryresult::SetupMenusForMode() {
    // Can run again when the mode changes, as SetRemoteMode does after clearing flag_localwin.
    // Each item gets only what its setting names: a text number of 0 and ModeSwitch::Keep leave
    // the present value alone, including one set by an earlier mode.
    try {
        const SearchWindowMode m = mode();
        for (const QString& item : SearchItemsSetByModes()) {
            const SearchItemInMode s = SearchItemSetting(item, m);
            // Text and visibility go to the menu action only. A name that exists just as a toolbar
            // key has no such action and can only be enabled or disabled here.
            if (QAction* a = m_actions.value(item)) {
                if (s.resId != 0) a->setText(ResString(s.resId));
                if (s.shown != ModeSwitch::Keep) a->setVisible(s.shown == ModeSwitch::On);
            }
            // Goes through SetItemEnabled so that the toolbar key, and for the jump item its box
            // and button, follow the menu.
            if (s.enabled != ModeSwitch::Keep) SetItemEnabled(item, s.enabled == ModeSwitch::On);
        }
        // If the program folder lacks this icon, SetStatusImage shows the style's warning sign,
        // since only "dnet.ico" gets the network drive.
        if (m == SearchWindowMode::Remote) SetStatusImage(QStringLiteral("ravozo.ico"));
    } catch (const std::exception& e) {
        ShowErrorMessage(e, QStringLiteral("error_init"));
    }
}

// ---- the window's own commands

void frmqueryresult::colorexp_Click() {
    // The legend explains the colours of local records, so it does nothing unless flag_localwin is
    // -1.
    if (flag_localwin != -1) return;
    // A second press before the timer's tick hides the legend again.
    Frame1->setVisible(!Frame1->isVisible());
    Label1->setText(QString::fromUtf8(flag_ownrecords == -1 ? kLegendOwn : kLegendProofread));
    Frame1->raise();
    // The next tick of ColorShowTimer hides it again; the timer keeps its
    // own rhythm (it runs from the window's load).
    if (!ColorShowTimer->isActive()) ColorShowTimer->start();
}

void frmqueryresult::select_Click() {
    // With scan mode on and flag_scanrecords at 0 the grid lists browsed terms, which can't be
    // marked as records. ApplyColumnWidths makes the same test.
    const bool scanList = m_session->flag_scanmode != 0 && m_session->flag_scanrecords == 0;
    if (m_rows.kind() != RowsKind::Records || scanList) return;
    QAction* button = Button(QStringLiteral("select"));
    // The button's tip is the only memory of what the next press does: the select-all tip means
    // mark, any other means unmark. SetupRecordGrid puts the select-all tip back for each new
    // list.
    const bool mark = button->toolTip() == kSelectAllTooltip;
    m_rows.MarkAll(mark);
    // The text set after unmarking has to equal kSelectAllTooltip, which the test above compares
    // with. If the two differed, the next press would unmark again and not mark.
    button->setToolTip(mark ? QStringLiteral("取消选择") : QStringLiteral("全选"));
}

void frmqueryresult::mnuNew_Click() {
    if (IsAuthorityLookupMode(winstate)) return;  // a new authority record: the lookup's own command
    OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowRequest{false, true});
}

void frmqueryresult::mnuClose_Click() {
    // Only this command asks first. CloseWindow and the ends of an authority lookup call
    // UnloadSelf without a question.
    if (MsgBox(ResString(3504), vbOKCancel, ResString(3505)) == vbOK) UnloadSelf();
}

void frmqueryresult::mnuEditOrigin_Click() {
    try {
        // Differs from mnuFileLoad_Click only in the second argument of Starting, which is left at
        // its default there.
        OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate, true));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void frmqueryresult::mnuFileLoad_Click() {
    try {
        OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void frmqueryresult::mnuSettingQuery_Click() {
    frmCustom dlg(this);
    dlg.exec();
    if (dlg.bCancel) {
        dlg.bCancel = false;
        return;
    }
    // An answer without display columns is dropped as a whole; the sort settings chosen in the
    // same dialog are not taken over either.
    if (dlg.col_display.isEmpty()) return;
    // The new columns show from the next search or list on.
    m_rows.mapping.SetDisplayColumns(dlg.col_display, IsAuthorityLookupMode(winstate));
    n_sortcap = dlg.nCap;
    n_sortorder = dlg.nsort;
    // Emptied first, so the fields of an earlier answer don't stay. The dialog's order is then
    // stored backwards: A, B, C becomes C, B, A.
    col_sortfield.clear();
    for (auto it = dlg.col_Order.crbegin(); it != dlg.col_Order.crend(); ++it) col_sortfield << *it;
}

void frmqueryresult::mnuhelpcon_Click() { ShowConfigHelp(this); }

void frmqueryresult::mnuabout_Click() {
    frmAbout box(this);
    box.exec();
}

void frmqueryresult::mnuCascade_Click() {
    if (MDIMainForm* frame = MainFrame()) frame->CascadeChildWindows();
}

void frmqueryresult::mnusort_Click() {
    // The flag is either 0 or -1, so testing it against 1 would fail.
    flag_sort = flag_sort == 0 ? -1 : 0;
    // The check mark is set from the flag, not flipped, so the two agree even when Qt has already
    // changed the mark on the click.
    mnusort->setChecked(flag_sort != 0);
    MsgBox(flag_sort != 0 ? QStringLiteral("排序打开") : QStringLiteral("排序关闭"));
}

void frmqueryresult::mnuexplain_Click() {
    // The toggle must come before the check mark, which shows the flag as the call leaves it.
    // Nothing is redrawn here; marcshow passes flag_explain on when it next builds a record view.
    const QString message = ToggleFieldExplanation(flag_explain);
    mnuexplain->setChecked(flag_explain != 0);
    MsgBox(message);
}

// The check mark takes the state that the toggle returns; this method keeps no flag of its own in
// the window.
void frmqueryresult::mnu920_Click() { mnu920->setChecked(ToggleHoldingsSwitch()); }
