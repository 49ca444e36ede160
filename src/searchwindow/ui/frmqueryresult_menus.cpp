// The search window's menu bar and toolbar, their set-up for the window's
// mode, the toolbar dispatcher and the small commands of the window itself.
//
// Commands carried out by parts of the program that are not built yet (the
// local database, transfers, printing, the result-set history, paging, the
// union-catalogue requests, online update) have their items and buttons in
// place but disabled.
#include "config/ui/config_help.h"
#include "config/ui/frmCustom.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "searchwindow/record_view.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace {

struct ToolbarButton {
    const char* key;
    const char* tip;
    QStyle::StandardPixmap icon;
};

// The buttons of Toolbar1 in their order, with their tips.
const ToolbarButton kButtons[] = {
    {"new", "新建会话", QStyle::SP_FileIcon},
    {"defaulthost", "缺省主机", QStyle::SP_ComputerIcon},
    {"dbhost", "选择主机和数据库 ", QStyle::SP_DriveNetIcon},
    {"connect", "重新连接", QStyle::SP_BrowserReload},
    {"query", "建立查询", QStyle::SP_FileDialogContentsView},
    {"search", "重新查询", QStyle::SP_FileDialogDetailedView},
    {"login", "登录远程服务器", QStyle::SP_DialogYesButton},
    {"newgf", "新建规范记录", QStyle::SP_FileDialogNewFolder},
    {"gfok", "确认", QStyle::SP_DialogOkButton},
    {"gfcancel", "取消", QStyle::SP_DialogCancelButton},
    {"setting", "查询设置", QStyle::SP_FileDialogListView},
    {"colorexp", "颜色说明", QStyle::SP_MessageBoxInformation},
    {"butup", "上一页", QStyle::SP_ArrowUp},
    {"butdown", "下一页", QStyle::SP_ArrowDown},
    {"refresh", " 刷新", QStyle::SP_BrowserReload},
    {"backscan", "返回到浏览结果", QStyle::SP_ArrowBack},
    {"origin", "原编", QStyle::SP_FileDialogStart},
    {"edit", "查看临时库记录", QStyle::SP_DirOpenIcon},
    {"check", "校对临时库记录", QStyle::SP_DialogApplyButton},
    {"select", "全选", QStyle::SP_DialogYesToAllButton},
    {"corisbn", "维护ISBN信息", QStyle::SP_FileDialogInfoView},
    {"print", "打印记录", QStyle::SP_DialogSaveButton},
    {"viewnotify", "查看通知", QStyle::SP_MessageBoxWarning},
    {"MergeRecord", "合并记录请求", QStyle::SP_ArrowRight},
    {"DelRecord", "删除记录请求", QStyle::SP_TrashIcon},
};

// Buttons whose commands belong to parts of the program not built yet.
const char* const kWaitingButtons[] = {"butup", "edit", "check",
                                       "corisbn", "print", "MergeRecord", "DelRecord"};

// The colour legend of a local-records list.
const char* const kLegendOwn =
    "白色     可以编辑兰色     正在编辑绿色     编辑完成红色     正在校对黄色     校对完成黑色     重新编辑";
const char* const kLegendProofread = "白色     可以校对兰色     正在校对绿色     校对完成";

QAction* Item(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction* Line(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

QMenu* Sub(QWidget* owner, const char* name, const QString& caption) {
    auto* m = new QMenu(caption, owner);
    m->setObjectName(QLatin1String(name));
    return m;
}

}  // namespace

QList<QMenu*> frmqueryresult::OwnMenus() const {
    if (!mnuSession) return {};
    return {mnuSession, mnuQuery, mnuFile, mnuedit, mnuOption, mnustat, mnuWindow, mnuhelp};
}

QStringList frmqueryresult::ToolbarKeys() {
    QStringList keys;
    for (const ToolbarButton& b : kButtons) keys << QLatin1String(b.key);
    return keys;
}

QAction* frmqueryresult::Button(const QString& key) const { return m_buttons.value(key); }

void frmqueryresult::BuildMenus() {
    mnuSession = Sub(this, "mnuSession", QStringLiteral("3001session"));
    mnuNew = Item(mnuSession, "mnuNew", QStringLiteral("3002new"));
    mnuhost = Sub(this, "mnuhost", QStringLiteral("连接主机"));
    mnuSession->addMenu(mnuhost);
    mnuselecthost = Item(mnuhost, "mnuselecthost", QStringLiteral("选择主机和数据库"));
    mnucondefault = Item(mnuhost, "mnucondefault", QStringLiteral("连接缺省主机"));
    mnuconlocale = Item(mnuhost, "mnuconlocale", QStringLiteral("连接本地主机"));
    mnuClose = Item(mnuSession, "mnuClose", QStringLiteral("3003close"));
    mnuCloseAll = Item(mnuSession, "mnuCloseAll", QStringLiteral("3004closea"));
    mnuCloseAll->setVisible(false);
    mnuCloseAll->setEnabled(false);
    mnuLine1 = Line(mnuSession, "mnuLine1");
    mnuDisconnect = Item(mnuSession, "mnuDisconnect", QStringLiteral("3005cutcon"));
    mnuDisconnect->setEnabled(false);
    mnuconnect = Item(mnuSession, "mnuconnect", QStringLiteral("3006con"));
    mnuconnect->setEnabled(false);
    mnuReconnect = Item(mnuSession, "mnuReconnect", QStringLiteral("3007recon"));
    mnuReconnect->setVisible(false);
    mnuReconnect->setEnabled(false);
    mnuline2 = Line(mnuSession, "mnuline2");
    mnuPrintSetup = Item(mnuSession, "mnuPrintSetup", QStringLiteral("3008psetup"));
    mnuPrintSetup->setVisible(false);
    mnuPrint = Item(mnuSession, "mnuPrint", QStringLiteral("3009print"));
    mnuPreview = Sub(this, "mnuPreview", QStringLiteral("3010preview"));
    mnuPreview->addAction(QString());
    mnuPreview->addAction(QString());
    mnuSession->addMenu(mnuPreview);
    mnuPreview->menuAction()->setVisible(false);
    mnuPreview->menuAction()->setEnabled(false);
    mnuLine3 = Line(mnuSession, "mnuLine3");
    mnuExit = Item(mnuSession, "mnuExit", QStringLiteral("3011exit"));

    mnuQuery = Sub(this, "mnuQuery", QStringLiteral("3012query"));
    mnuQueryBuilder = Item(mnuQuery, "mnuQueryBuilder", QString());
    mnuQueryBuilder->setEnabled(false);
    mnuLine4 = Line(mnuQuery, "mnuLine4");
    mnuStop = Item(mnuQuery, "mnuStop", QString());
    mnuSearchAll = Item(mnuQuery, "mnuSearchAll", QString());
    for (QAction* a : {mnuLine4, mnuStop, mnuSearchAll}) a->setVisible(false);
    mnuSearch = Item(mnuQuery, "mnuSearch", QString());
    mnuSearch->setEnabled(false);
    mnuLine5 = Line(mnuQuery, "mnuLine5");
    mnuupbatch = Item(mnuQuery, "mnuupbatch", QStringLiteral("取上一批数据"));
    mnuNextBatch = Item(mnuQuery, "mnuNextBatch", QStringLiteral("3017next"));
    mnuJump = Item(mnuQuery, "mnuJump", QStringLiteral("跳转至"));
    mnuLine6 = Line(mnuQuery, "mnuLine6");
    mnuhistory = Item(mnuQuery, "mnuhistory", QStringLiteral("结果集"));
    mnufee = Item(mnuQuery, "mnufee", QStringLiteral("计费查询"));
    mnufee->setVisible(false);

    mnuFile = Sub(this, "mnuFile", QStringLiteral("3019bm"));
    mnusavetodb = Item(mnuFile, "mnusavetodb", QStringLiteral("存入临时库"));
    mnuAllExport = Sub(this, "mnuAllExport", QStringLiteral("3018export"));
    mnuFile->addMenu(mnuAllExport);
    mnuoutputdata = Item(mnuAllExport, "mnuoutputdata", QStringLiteral("导出临时库记录"));
    mnuExport = Item(mnuAllExport, "mnuExport", QStringLiteral("选择性导出记录"));
    mnuimportfile = Item(mnuFile, "mnuimportfile", QStringLiteral("数据导入"));
    mnuEditOrigin = Item(mnuFile, "mnuEditOrigin", QStringLiteral("原编(缺省模板)"));
    mnuFileLoad = Item(mnuFile, "mnuFileLoad", QStringLiteral("编目(缺省模板)"));
    mnuFileLoad->setVisible(false);
    mnueditrecord = Item(mnuFile, "mnueditrecord", QStringLiteral("查看临时库记录"));
    mnuCheckData = Item(mnuFile, "mnuCheckData", QStringLiteral("校对临时库记录"));
    mnudeletedata = Item(mnuFile, "mnudeletedata", QStringLiteral("删除记录"));
    mnudeletedata->setVisible(false);
    mnushow = Item(mnuFile, "mnushow", QStringLiteral("对比记录"));
    mnurefresh = Item(mnuFile, "mnurefresh", QStringLiteral("刷新记录"));
    mnuline22 = Line(mnuFile, "mnuline22");
    mnufinddata = Item(mnuFile, "mnufinddata", QStringLiteral("查找临时库记录"));
    mnufinddata->setVisible(false);
    mnucleardata = Item(mnuFile, "mnucleardata", QStringLiteral("清空临时库记录"));

    mnuedit = Sub(this, "mnuedit", QString());
    mnuCopyFull = Item(mnuedit, "mnuCopyFull", QString());
    mnuCopyList = Item(mnuedit, "mnuCopyList", QString());
    mnuSelectAll = Item(mnuedit, "mnuSelectAll", QString());
    mnuSelectEntire = Item(mnuedit, "mnuSelectEntire", QString());
    mnuLine8 = Line(mnuedit, "mnuLine8");
    mnuEditItem = Item(mnuedit, "mnuEditItem", QString());
    mnuedit->menuAction()->setVisible(false);

    mnuOption = Sub(this, "mnuOption", QStringLiteral("3028option"));
    mnulogremote = Item(mnuOption, "mnulogremote", QStringLiteral("登录远程服务器"));
    mnulogremote->setVisible(false);
    mnuloglocale = Item(mnuOption, "mnuloglocale", QStringLiteral("登录客户端临时库"));
    mnuLine11 = Line(mnuOption, "mnuLine11");
    mnuLine11->setVisible(false);
    mnuSettingHost = Item(mnuOption, "mnuSettingHost", QStringLiteral("3032host"));
    mnuSettingQuery = Item(mnuOption, "mnuSettingQuery", QStringLiteral("3034setquery"));
    mnuselectdb = Item(mnuOption, "mnuselectdb", QStringLiteral("设置客户端临时库路径"));
    mnusort = Item(mnuOption, "mnusort", QStringLiteral("排序开关"));
    mnusort->setCheckable(true);
    mnusort->setVisible(false);
    mnusort->setEnabled(false);
    mnu920 = Item(mnuOption, "mnu920", QStringLiteral("馆藏开关"));
    mnu920->setCheckable(true);
    mnuexplain = Item(mnuOption, "mnuexplain", QStringLiteral("字段说明开关"));
    mnuexplain->setCheckable(true);
    mnuSpace = Line(mnuOption, "mnuSpace");
    mnuOnlineUpdate = Item(mnuOption, "mnuOnlineUpdate", QStringLiteral("8106"));
    mnutimespace = Line(mnuOption, "mnutimespace");
    mnuConTimePut = Item(mnuOption, "mnuConTimePut", QStringLiteral("8107"));

    mnustat = Sub(this, "mnustat", QStringLiteral("操作日志"));
    mnu_upsum = Item(mnustat, "mnu_upsum", QStringLiteral("上载合计"));
    mnu_upsum->setVisible(false);
    mnu_downsum = Item(mnustat, "mnu_downsum", QStringLiteral("下载合计"));

    mnuWindow = Sub(this, "mnuWindow", QStringLiteral("3035window"));
    mnuCascade = Item(mnuWindow, "mnuCascade", QStringLiteral("层叠(&C)"));
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : mnuWindow->actions())
            if (a != mnuCascade) mnuWindow->removeAction(a);
        if (MDIMainForm* frame = MainFrame()) {
            auto* list = new QMenu(this);
            frame->FillWindowList(list);
            mnuWindow->addSeparator();
            for (QAction* a : list->actions()) mnuWindow->addAction(a);
        }
    });

    mnuhelp = Sub(this, "mnuhelp", QStringLiteral("3036help"));
    mnuhelpcon = Item(mnuhelp, "mnuhelpcon", QStringLiteral("帮助主题(&T)"));
    mnuhelpcon->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    mnuabout = Item(mnuhelp, "mnuabout", QStringLiteral("关于Brelmio(&A)"));
    mnuabout->setShortcut(QKeySequence(Qt::Key_F1));

    // Items whose commands belong to parts of the program not built yet.
    for (QAction* a : {mnuPrint, mnuupbatch, mnusavetodb, mnuoutputdata, mnuExport,
                       mnuimportfile, mnueditrecord, mnuCheckData, mnudeletedata, mnushow,
                       mnucleardata, mnuselectdb, mnuOnlineUpdate, mnuConTimePut, mnu_upsum, mnu_downsum})
        a->setEnabled(false);
    mnuNextBatch->setEnabled(false);

    connect(mnuNew, &QAction::triggered, this, &frmqueryresult::mnuNew_Click);
    connect(mnuClose, &QAction::triggered, this, &frmqueryresult::mnuClose_Click);
    connect(mnuCloseAll, &QAction::triggered, this, &frmqueryresult::mnuCloseAll_Click);
    connect(mnuEditOrigin, &QAction::triggered, this, &frmqueryresult::mnuEditOrigin_Click);
    connect(mnuFileLoad, &QAction::triggered, this, &frmqueryresult::mnuFileLoad_Click);
    connect(mnuSettingQuery, &QAction::triggered, this, &frmqueryresult::mnuSettingQuery_Click);
    connect(mnuhelpcon, &QAction::triggered, this, &frmqueryresult::mnuhelpcon_Click);
    connect(mnuabout, &QAction::triggered, this, &frmqueryresult::mnuabout_Click);
    connect(mnuCascade, &QAction::triggered, this, &frmqueryresult::mnuCascade_Click);
    connect(mnusort, &QAction::triggered, this, &frmqueryresult::mnusort_Click);
    connect(mnuexplain, &QAction::triggered, this, &frmqueryresult::mnuexplain_Click);
    connect(mnu920, &QAction::triggered, this, &frmqueryresult::mnu920_Click);
    connect(mnucondefault, &QAction::triggered, this, [this] { m_session->mnucondefault_Click(); });
    connect(mnuselecthost, &QAction::triggered, this, [this] { m_session->mnuselecthost_Click(); });
    connect(mnuconlocale, &QAction::triggered, this, [this] { m_session->mnuconlocale_Click(); });
    connect(mnuconnect, &QAction::triggered, this, [this] { m_session->mnuconnect_Click(); });
    connect(mnuDisconnect, &QAction::triggered, this, [this] { m_session->mnuDisconnect_Click(); });
    connect(mnuExit, &QAction::triggered, this, [this] { m_session->mnuExit_Click(); });
    connect(mnuQueryBuilder, &QAction::triggered, this, [this] { m_session->mnuQueryBuilder_Click(); });
    connect(mnuSearch, &QAction::triggered, this, [this] { m_session->mnuSearch_Click(); });
    connect(mnuSettingHost, &QAction::triggered, this, [] {
        if (MDIMainForm* frame = MainFrame()) frame->mnuSettingHost->trigger();
    });
    connect(mnulogremote, &QAction::triggered, this, [] { frmLogin::Instance().ShowModal(LoginMode::Remote); });
    connect(mnuloglocale, &QAction::triggered, this, [] { frmLogin::Instance().ShowModal(LoginMode::LocalEditing); });
}

void frmqueryresult::BuildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(20, 20));
    Toolbar1->setMovable(false);
    for (const ToolbarButton& b : kButtons) {
        const QString key = QLatin1String(b.key);
        QAction* a = Toolbar1->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.tip));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        a->setData(key);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_buttons.insert(key, a);
        m_buttonOrder << key;
    }
    for (const char* key : kWaitingButtons) m_buttons.value(QLatin1String(key))->setEnabled(false);
    m_buttons.value(QStringLiteral("butdown"))->setEnabled(false);
    // The lookup's own buttons show only in an authority lookup window.
    for (const char* key : {"newgf", "gfok", "gfcancel"}) m_buttons.value(QLatin1String(key))->setVisible(false);

    // The record number to jump to, its button and the batch range sit at
    // the toolbar's right end (the constructor places them).
    txtjump = new QLineEdit(QStringLiteral("1"), this);
    txtjump->setObjectName(QStringLiteral("txtjump"));
    txtjump->setAlignment(Qt::AlignCenter);
    txtjump->setFont(QFont(QStringLiteral("Arial"), 9));
    txtjump->setFixedWidth(50);
    txtjump->setEnabled(false);
    cmdjump = new QPushButton(QStringLiteral("Go"), this);
    cmdjump->setObjectName(QStringLiteral("cmdjump"));
    cmdjump->setFixedWidth(32);
    cmdjump->setEnabled(false);
    txtbatch = new QLineEdit(this);
    txtbatch->setObjectName(QStringLiteral("txtbatch"));
    txtbatch->setEnabled(false);
    txtbatch->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtbatch->setFont(QFont(QStringLiteral("宋体"), 9));
}

void frmqueryresult::SetupMenusForMode() {
    try {
        if (IsAuthorityLookupMode(winstate) || winstate.startsWith(QLatin1String("gf_default"))) {
            SetupMenusAuthority();
        } else {
            SetupMenusRemoteAndLocal();
        }
        SetupMenusCommonTail();
    } catch (const std::exception& e) {
        ShowErrorMessage(e, QStringLiteral("error_init"));
    }
}

void frmqueryresult::SetupMenusAuthority() {
    mnuSession->setTitle(ResString(3021));
    mnuNew->setText(ResString(3601));
    mnuClose->setText(ResString(3602));
    mnuCloseAll->setText(ResString(3603));
    mnuCloseAll->setVisible(true);
    mnuCloseAll->setEnabled(true);
    mnuExit->setText(ResString(3011));
    mnuQueryBuilder->setText(ResString(3037));
    mnuQuery->setTitle(ResString(3012));
    mnuSearch->setText(ResString(3014));
    mnuNextBatch->setText(ResString(3017));
    mnuPrint->setText(ResString(3009));
    mnuWindow->setTitle(ResString(3035));
    mnuhelp->setTitle(ResString(3036));
    for (QAction* a : {mnuselecthost, mnuStop, mnuLine6, mnuhistory, mnuExport, mnufee, mnuLine1, mnuDisconnect,
                       mnuconnect, mnuReconnect, mnuline2, mnuPrintSetup, mnuPreview->menuAction(), mnuLine3,
                       mnuFile->menuAction(), mnuOption->menuAction()})
        a->setVisible(false);
    for (QAction* a : {mnuLine5, mnuClose, mnuPrint, mnuQuery->menuAction()}) a->setVisible(true);
}

void frmqueryresult::SetupMenusRemoteAndLocal() {
    mnuSession->setTitle(ResString(3001));
    mnuNew->setText(ResString(3002));
    mnuClose->setText(ResString(3003));
    mnuDisconnect->setText(ResString(3004));
    mnuconnect->setText(ResString(3006));
    mnuPrintSetup->setText(ResString(3008));
    mnuPrint->setText(ResString(3009));
    mnuPreview->setTitle(ResString(3010));
    mnuExit->setText(ResString(3011));
    mnuQuery->setTitle(ResString(3012));
    mnuQueryBuilder->setText(ResString(3037));
    mnuSearch->setText(ResString(3014));
    mnuNextBatch->setText(ResString(3017));
    mnuFile->setTitle(ResString(3019));
    mnuAllExport->setTitle(ResString(3018));
    mnuFileLoad->setText(ResString(3020));
    mnuedit->setTitle(ResString(3021));
    mnuCopyFull->setText(ResString(3022));
    mnuCopyList->setText(ResString(3023));
    mnuSelectAll->setText(ResString(3024));
    mnuSelectEntire->setText(ResString(3025));
    mnuEditItem->setText(ResString(3026));
    mnuEditOrigin->setText(ResString(3027));
    mnuOption->setTitle(ResString(3028));
    mnuSettingHost->setText(ResString(3032));
    mnuSettingQuery->setText(ResString(3034));
    mnuWindow->setTitle(ResString(3035));
    mnuhelp->setTitle(ResString(3036));
    // The separators (3040 "-") are drawn as lines.

    if (flag_localwin == -1) {
        for (QAction* a : {mnuLine1, mnuDisconnect, mnuconnect, mnuline2, mnuPrintSetup, mnuPreview->menuAction(),
                           mnuLine3, mnuQuery->menuAction()})
            a->setVisible(false);
        for (QAction* a : {mnuPrint, mnuFile->menuAction(), mnuOption->menuAction(), mnuClose, mnudeletedata, mnushow})
            a->setVisible(true);
        Button(QStringLiteral("colorexp"))->setEnabled(true);
    } else {
        for (QAction* a : {mnuLine1, mnuDisconnect, mnuconnect, mnuline2, mnuPrint, mnuLine3, mnuFile->menuAction(),
                           mnuOption->menuAction(), mnuQuery->menuAction(), mnuselecthost, mnuLine5, mnuLine6,
                           mnuhistory, mnuExport})
            a->setVisible(true);
        for (QAction* a : {mnuPrintSetup, mnuPreview->menuAction(), mnudeletedata, mnushow, mnufee})
            a->setVisible(false);
        SetStatusImage(QStringLiteral("ravozo.ico"));
        Button(QStringLiteral("colorexp"))->setEnabled(false);
    }
}

void frmqueryresult::SetupMenusCommonTail() {
    mnuOnlineUpdate->setText(ResString(8106));
    mnuConTimePut->setText(ResString(8107));
}

void frmqueryresult::Toolbar1_ButtonClick(const QString& key) {
    QAction* button = Button(key);
    if (!button || !button->isEnabled()) return;
    if (key == QLatin1String("new")) return mnuNew_Click();
    if (key == QLatin1String("defaulthost")) return mnucondefault->trigger();
    if (key == QLatin1String("dbhost")) return mnuselecthost->trigger();
    if (key == QLatin1String("connect")) return m_session->mnuconnect_Click();
    if (key == QLatin1String("query")) return m_session->mnuQueryBuilder_Click();
    if (key == QLatin1String("search")) return m_session->mnuSearch_Click();
    if (key == QLatin1String("login")) return mnulogremote->trigger();
    if (key == QLatin1String("setting")) return mnuSettingQuery_Click();
    if (key == QLatin1String("origin")) return mnuEditOrigin_Click();
    if (key == QLatin1String("colorexp")) {
        if (flag_localwin != -1) return;
        Frame1->setVisible(!Frame1->isVisible());
        Label1->setText(QString::fromUtf8(flag_ownrecords == -1 ? kLegendOwn : kLegendProofread));
        Frame1->raise();
        // The next tick of ColorShowTimer hides it again.
        ColorShowTimer->start();
        return;
    }
    if (key == QLatin1String("select")) {
        const int n = n_dispcols();
        const bool scanList = m_session->flag_scanmode != 0 && m_session->flag_scanrecords == 0;
        if (Grid1->columnCount() < n + 3 || scanList) return;
        const int marker = Grid1->columnCount() - 1;
        const bool mark = button->toolTip() == kSelectAllTooltip;
        for (int row = 1; row < Grid1->rowCount(); ++row) {
            QTableWidgetItem* item = Grid1->item(row, marker);
            if (!item) Grid1->setItem(row, marker, item = new QTableWidgetItem);
            item->setText(mark ? QStringLiteral("*") : QString());
        }
        button->setToolTip(mark ? QStringLiteral("取消选择") : QStringLiteral("全选"));
        return;
    }
    if (key == QLatin1String("butdown")) return mnuNextBatch->trigger();
    if (key == QLatin1String("butup")) return mnuupbatch->trigger();
    if (key == QLatin1String("refresh")) return mnurefresh->trigger();
    if (key == QLatin1String("backscan")) return m_session->backscan_Click();
    // "viewnotify" opens the
    // notification link once notifications are built; the lookup keys
    // serve the authority lookup.
}

void frmqueryresult::mnuNew_Click() {
    if (IsAuthorityLookupMode(winstate)) return;  // a new authority record: the lookup's own command
    OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowMode{false, true});
}

void frmqueryresult::mnuClose_Click() {
    if (IsAuthorityLookupMode(winstate)) return;  // "确认": accepting the heading is the lookup's own command
    if (MsgBox(ResString(3504), vbOKCancel, ResString(3505)) == vbOK) UnloadSelf();
}

void frmqueryresult::mnuCloseAll_Click() {
    // Only an authority lookup window shows it ("取消"); the lookup handles it.
}

void frmqueryresult::mnuEditOrigin_Click() {
    try {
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
    if (dlg.col_display.isEmpty()) return;
    // The new columns show from the next search or list on.
    m_results.mapping.SetDisplayColumns(dlg.col_display, IsAuthorityLookupMode(winstate));
    n_sortcap = dlg.nCap;
    n_sortorder = dlg.nsort;
    col_sortfield.clear();
    for (auto it = dlg.col_Order.crbegin(); it != dlg.col_Order.crend(); ++it) col_sortfield << *it;
}

void frmqueryresult::mnuhelpcon_Click() { ShowConfigHelp(this, QStringLiteral("BM.chm")); }

void frmqueryresult::mnuabout_Click() {
    frmAbout box(this);
    box.exec();
}

void frmqueryresult::mnuCascade_Click() {
    if (MDIMainForm* frame = MainFrame()) frame->mdiArea()->cascadeSubWindows();
}

void frmqueryresult::mnusort_Click() {
    flag_sort = flag_sort == 0 ? -1 : 0;
    mnusort->setChecked(flag_sort != 0);
    MsgBox(flag_sort != 0 ? QStringLiteral("排序打开") : QStringLiteral("排序关闭"));
}

void frmqueryresult::mnuexplain_Click() {
    const QString message = ToggleFieldExplanation(flag_explain);
    mnuexplain->setChecked(flag_explain != 0);
    MsgBox(message);
}

void frmqueryresult::mnu920_Click() { mnu920->setChecked(ToggleHoldingsSwitch()); }
