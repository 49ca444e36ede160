/*
 * Builds the five-tab window for query points, hosts with their databases, upload hosts, upload
 * settings and the proxy, and passes user actions to functions and model objects that do the
 * storing. exec() runs Load() first, which refills the lists from the settings; the upload hosts
 * tab is filled when the user switches to it. The two upload tabs keep their state in m_upload and
 * m_targets: a handler changes the model, then a render method copies the model back to the
 * controls. Changes are stored by the add, delete and save buttons inside the tabs, so closing the
 * window stores nothing.
 */
#include "config/ui/frmDbhost.h"

#include "config/host_records.h"
#include "config/query_points.h"
#include "config/search_settings.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a button that Enter cannot press by accident: push buttons in a QDialog are auto-default
// unless told otherwise, so Enter in an edit field would click one of them.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The width is given in twips, 1440 to the inch, so 2400 twips come to 160 pixels at 96 dpi.
QComboBox* PickList(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(TwipsToPixels(2400));
    return c;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Shows `items` in a list and selects `shown` ("" selects nothing); raises no Click.
void Fill(QComboBox* box, const QStringList& items, const QString& shown) {
    // Handlers stay silent while the list is emptied and refilled, as the box passes through
    // states that are nobody's choice.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // findText returns -1 for a text that is not in the list, so such a value leaves the box blank
    // instead of selecting a near match; "GBK" does not find "gbk".
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Sets a button from the model without emitting toggled. Without the blocker the toggled handlers
// of the upload settings would write the value back to the model and start another rendering.
void SetChecked(QAbstractButton* b, bool checked) {
    const QSignalBlocker block(b);
    b->setChecked(checked);
}

// The selected entry of an editable list: only while its text is shown.
int SelectedEntry(const QComboBox* box) {
    // Typing in an editable box can leave currentIndex on the entry chosen before. If entry 2 is
    // "abc" and the user goes on to type "abcd", the index is still 2 but the texts differ, so the
    // result is -1.
    const int i = box->currentIndex();
    return i >= 0 && box->itemText(i) == box->currentText() ? i : -1;
}

}  // namespace

// Builds all tabs once; the values come later from Load(). The tabs have to be added in the order
// of the tab constants, because TabHosts and TabUploadHosts are used as tab indexes.
frmDbhost::frmDbhost(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDbhost"));
    setWindowTitle(QStringLiteral("主机和数据库配置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(buildQueryPointTab(), QStringLiteral(" 检索点"));
    SSTab1->addTab(buildHostTab(), QStringLiteral("主机和数据库"));
    SSTab1->addTab(buildUploadHostTab(), QStringLiteral("上载主机"));
    SSTab1->addTab(buildUploadSettingsTab(), QStringLiteral("上载设置"));
    SSTab1->addTab(buildProxyTab(), QStringLiteral("代理服务器"));
    // Done before currentChanged is connected, so choosing the first tab to show does not run the
    // tab handler.
    SSTab1->setCurrentIndex(TabHosts);
    layout->addWidget(SSTab1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdOK = Button(QStringLiteral("关闭"), "cmdOK", this);
    bottom->addWidget(cmdOK);
    layout->addLayout(bottom);
    resize(TwipsToPixels(9000), TwipsToPixels(6600));

    // The close button ends the dialog through reject(), the same path as Escape, since there is
    // nothing left for it to confirm.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::reject);
    // Entering the upload hosts tab from another one rebuilds its state through
    // enterUploadHosts(), so it takes in hosts and databases changed on the other tabs. m_prevTab
    // is updated first, so the record is right even if that call fails.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_prevTab;
        m_prevTab = index;
        if (index == TabUploadHosts && previous != TabUploadHosts) enterUploadHosts();
    });
}

int frmDbhost::exec() {
    // Runs at each opening, before the window shows, because the same dialog object can be opened
    // more than once.
    Load();
    return QDialog::exec();
}

// --- building the tabs ----------------------------------------------------------

QWidget* frmDbhost::buildQueryPointTab() {
    // The page has no parent yet; addTab() in the constructor takes it over. The same holds for
    // the other tab builders.
    auto* tab = new QWidget;
    auto* outer = new QVBoxLayout(tab);
    auto* frame = new QGroupBox(QStringLiteral("维护检索点"), tab);
    auto* g = new QGridLayout(frame);
    txtquerynum = Edit("txtquerynum", frame);
    // Limits typing to the digits 0 to 9; the pattern also matches an empty field, so the user can
    // clear it.
    txtquerynum->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    txtqueryname = Edit("txtqueryname", frame);
    cboqueryall = PickList("cboqueryall", frame);
    g->addWidget(new QLabel(QStringLiteral("属性值"), frame), 0, 0);
    g->addWidget(txtquerynum, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("检索点名称"), frame), 1, 0);
    g->addWidget(txtqueryname, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("所有检索点"), frame), 2, 0);
    g->addWidget(cboqueryall, 2, 1);
    auto* buttons = new QHBoxLayout;
    cmdqueryAdd = Button(QStringLiteral("添加检索点"), "cmdqueryAdd", frame);
    cmdqueryDel = Button(QStringLiteral("删除检索点"), "cmdqueryDel", frame);
    buttons->addStretch(1);
    buttons->addWidget(cmdqueryAdd);
    buttons->addWidget(cmdqueryDel);
    g->addLayout(buttons, 3, 0, 1, 2);
    outer->addWidget(frame);
    outer->addStretch(1);

    // activated comes only from a choice made by the user, also when the same entry is picked
    // again. Filling the list or setting its index from code does not run the handler.
    connect(cboqueryall, &QComboBox::activated, this, [this] { Guard([&] { cboqueryall_Click(); }); });
    connect(cmdqueryAdd, &QPushButton::clicked, this, [this] { Guard([&] { cmdqueryAdd_Click(); }); });
    connect(cmdqueryDel, &QPushButton::clicked, this, [this] { Guard([&] { cmdqueryDel_Click(); }); });
    return tab;
}

QWidget* frmDbhost::buildHostTab() {
    auto* tab = new QWidget;
    auto* outer = new QHBoxLayout(tab);
    auto* frame = new QGroupBox(QStringLiteral("主机和数据库"), tab);
    frame->setObjectName(QStringLiteral("fradbhost"));
    auto* g = new QGridLayout(frame);
    // The host box serves both as a list and as the name field for a new host. NoInsert keeps
    // Enter from adding typed text to the list; an entry appears only after SaveHost reports that
    // the host was added.
    cbohostname = PickList("cbohostname", frame);
    cbohostname->setEditable(true);
    cbohostname->setInsertPolicy(QComboBox::NoInsert);
    txtdescription = Edit("txtdescription", frame);
    txtport = Edit("txtport", frame);
    // Five digits are enough for the highest port, 65535, but 99999 can be typed as well. A port
    // that SaveHost refuses comes back as BadPort.
    txtport->setMaxLength(5);
    txtport->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    txturl = Edit("txturl", frame);
    cbolanguage = PickList("cbolanguage", frame);
    cbodb = PickList("cbodb", frame);
    cbodb->setEditable(true);
    cbodb->setInsertPolicy(QComboBox::NoInsert);
    txtusername = Edit("txtusername", frame);
    // Lets eventFilter() see when the user name field loses the focus.
    txtusername->installEventFilter(this);
    Checkuser = new QCheckBox(QStringLiteral("匿名"), frame);
    Checkuser->setObjectName(QStringLiteral("Checkuser"));
    txtpasswd = Edit("txtpasswd", frame);
    txtpasswd->setEchoMode(QLineEdit::Password);
    CheckPasswd = new QCheckBox(QStringLiteral("记住密码"), frame);
    CheckPasswd->setObjectName(QStringLiteral("CheckPasswd"));

    int row = 0;
    // Places a label, a field and an optional check box in one grid row and moves on. `row` is
    // captured by reference, so the radio button rows added below continue from the same count.
    auto addRow = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(label, frame), row, 0);
        g->addWidget(w, row, 1);
        if (extra) g->addWidget(extra, row, 2);
        ++row;
    };
    addRow(QStringLiteral("主机名称"), cbohostname);
    addRow(QStringLiteral("描述"), txtdescription);
    addRow(QStringLiteral("端口"), txtport);
    addRow(QStringLiteral("主机URL"), txturl);
    addRow(QStringLiteral("主机使用编码"), cbolanguage);
    addRow(QStringLiteral("数据库"), cbodb);
    addRow(QStringLiteral("用户名"), txtusername, Checkuser);
    addRow(QStringLiteral("口令"), txtpasswd, CheckPasswd);

    auto* multi = new QHBoxLayout;
    // Radio buttons with the same parent exclude each other by default. All four sit in one frame,
    // so each pair needs its own group; otherwise choosing a protocol version would clear the
    // multi-database answer.
    auto* multiGroup = new QButtonGroup(frame);
    Opt_multidb[0] = new QRadioButton(QStringLiteral("是"), frame);
    Opt_multidb[1] = new QRadioButton(QStringLiteral("否"), frame);
    auto* version = new QHBoxLayout;
    auto* versionGroup = new QButtonGroup(frame);
    Option3[0] = new QRadioButton(QStringLiteral("2版"), frame);
    Option3[1] = new QRadioButton(QStringLiteral("3版"), frame);
    for (int i = 0; i < 2; ++i) {
        Opt_multidb[i]->setObjectName(QStringLiteral("Opt_multidb%1").arg(i));
        Option3[i]->setObjectName(QStringLiteral("Option3_%1").arg(i));
        multiGroup->addButton(Opt_multidb[i], i);
        versionGroup->addButton(Option3[i], i);
        multi->addWidget(Opt_multidb[i]);
        version->addWidget(Option3[i]);
    }
    multi->addStretch(1);
    version->addStretch(1);
    // Starting values: no multi-database search, version 2. resetHostFields() goes back to the
    // same two.
    Opt_multidb[1]->setChecked(true);
    Option3[0]->setChecked(true);
    g->addWidget(new QLabel(QStringLiteral("是否支持多库查询："), frame), row, 0);
    g->addLayout(multi, row++, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("支持z39.50协议的版本:"), frame), row, 0);
    g->addLayout(version, row++, 1, 1, 2);
    outer->addWidget(frame, 1);

    auto* buttons = new QVBoxLayout;
    cmdhostadd = Button(QStringLiteral("添加/修改主机"), "cmdhostadd", tab);
    cmdhostDel = Button(QStringLiteral("删除主机"), "cmdhostDel", tab);
    cmddbadd = Button(QStringLiteral("添加数据库"), "cmddbadd", tab);
    cmddbDel = Button(QStringLiteral("删除数据库"), "cmddbDel", tab);
    buttons->addSpacing(16);
    for (QPushButton* b : {cmdhostadd, cmdhostDel, cmddbadd, cmddbDel}) buttons->addWidget(b);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    connect(cbohostname, &QComboBox::activated, this, [this] { Guard([&] { cbohostname_Click(); }); });
    // toggled also fires when code changes the box, unlike activated. Showing a host therefore
    // enables or disables the login fields through Checkuser_Click() with no extra call.
    connect(Checkuser, &QCheckBox::toggled, this, [this] { Checkuser_Click(); });
    connect(CheckPasswd, &QCheckBox::toggled, this, [this] { CheckPasswd_Click(); });
    connect(cmdhostadd, &QPushButton::clicked, this, [this] { Guard([&] { cmdhostadd_Click(); }); });
    connect(cmdhostDel, &QPushButton::clicked, this, [this] { Guard([&] { cmdhostDel_Click(); }); });
    connect(cmddbadd, &QPushButton::clicked, this, [this] { Guard([&] { cmddbadd_Click(); }); });
    connect(cmddbDel, &QPushButton::clicked, this, [this] { Guard([&] { cmddbDel_Click(); }); });
    return tab;
}

// Builds the upload page or the local page, which have the same layout. `upload` picks the object
// names and the host label, and the controls are stored in `c`, which must be filled before
// connectUploadSide() uses it.
QWidget* frmDbhost::buildUploadSideTab(UploadSideControls& c, bool upload) {
    auto* tab = new QWidget;
    auto* g = new QGridLayout(tab);
    c.host = PickList(upload ? "cbodefault" : "Cbolocale", tab);
    c.cn = PickList(upload ? "cbocn_def" : "cbocn_loc", tab);
    c.us = PickList(upload ? "cbous_def" : "cbous_loc", tab);
    c.ru = PickList(upload ? "cboru_def" : "cboru_loc", tab);
    c.jp = PickList(upload ? "cbojp_def" : "cbojp_loc", tab);
    c.jpHost = PickList(upload ? "cbodefaultJP" : "CbolocaleJP", tab);
    c.addJp = new QToolButton(tab);
    c.addJp->setObjectName(upload ? QStringLiteral("cmdAddJP") : QStringLiteral("cmdAddlocJP"));
    c.addJp->setText(QStringLiteral("+"));
    c.addJp->setToolTip(QStringLiteral("增加日文主机名"));
    c.delJp = new QToolButton(tab);
    c.delJp->setObjectName(upload ? QStringLiteral("cmdDelJP") : QStringLiteral("cmdDellocJP"));
    c.delJp->setText(QStringLiteral("×"));
    c.delJp->setToolTip(QStringLiteral("删除日文主机名"));
    c.jpHostLabel = new QLabel(QStringLiteral("日文主机名"), tab);
    g->addWidget(new QLabel(upload ? QStringLiteral("上载主机名") : QStringLiteral("本地主机名"), tab), 0, 0);
    g->addWidget(c.host, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("中文数据库"), tab), 1, 0);
    g->addWidget(c.cn, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("西文数据库"), tab), 2, 0);
    g->addWidget(c.us, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("俄文数据库"), tab), 3, 0);
    g->addWidget(c.ru, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("日文数据库"), tab), 4, 0);
    g->addWidget(c.jp, 4, 1);
    g->addWidget(c.addJp, 4, 2);
    g->addWidget(c.jpHostLabel, 5, 0);
    g->addWidget(c.jpHost, 5, 1);
    g->addWidget(c.delJp, 5, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(6, 1);
    // The row for a separate Japanese host starts hidden; renderUploadSide() shows it when the
    // model says so. The list type is spelled out because the three pointers have different
    // classes.
    for (QWidget* w : std::initializer_list<QWidget*>{c.jpHostLabel, c.jpHost, c.delJp}) w->hide();
    return tab;
}

QWidget* frmDbhost::buildUploadHostTab() {
    auto* tab = new QWidget;
    auto* outer = new QVBoxLayout(tab);
    SSTab2 = new QTabWidget(tab);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    SSTab2->addTab(buildUploadSideTab(def, true), QStringLiteral("上载主机"));
    SSTab2->addTab(buildUploadSideTab(loc, false), QStringLiteral("本地主机"));
    outer->addWidget(SSTab2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Cmdsave = Button(QStringLiteral("确认"), "Cmdsave", tab);
    bottom->addWidget(Cmdsave);
    outer->addLayout(bottom);
    // The handlers keep references to def and loc. Both are members of the dialog, so they last as
    // long as the connections do.
    connectUploadSide(def, UploadSide::Upload);
    connectUploadSide(loc, UploadSide::Local);
    connect(Cmdsave, &QPushButton::clicked, this, [this] { Guard([&] { Cmdsave_Click(); }); });
    return tab;
}

void frmDbhost::connectUploadSide(UploadSideControls& c, UploadSide side) {
    // A host choice can change the database lists and the Japanese row, so the model works out the
    // result and the whole side is drawn again. If chooseHost() throws, the drawing is skipped.
    // The Japanese host box and the two tool buttons work the same way.
    connect(c.host, &QComboBox::activated, this, [this, &c, side] {
        Guard([&] {
            m_upload.chooseHost(side, c.host->currentText());
            renderUploadSide(side);
        });
    });
    connect(c.jpHost, &QComboBox::activated, this, [this, &c, side] {
        Guard([&] {
            m_upload.chooseJpHost(side, c.jpHost->currentText());
            renderUploadSide(side);
        });
    });
    // A database choice affects no other control, so the text just goes into the model and nothing
    // is redrawn. Cmdsave_Click() relies on this, since it does not read the boxes.
    connect(c.cn, &QComboBox::activated, this, [this, &c, side] { m_upload.side(side).cn = c.cn->currentText(); });
    connect(c.us, &QComboBox::activated, this, [this, &c, side] { m_upload.side(side).us = c.us->currentText(); });
    connect(c.ru, &QComboBox::activated, this, [this, &c, side] { m_upload.side(side).ru = c.ru->currentText(); });
    connect(c.jp, &QComboBox::activated, this, [this, &c, side] { m_upload.side(side).jp = c.jp->currentText(); });
    connect(c.addJp, &QToolButton::clicked, this, [this, side] {
        Guard([&] {
            m_upload.addJpRow(side);
            renderUploadSide(side);
        });
    });
    connect(c.delJp, &QToolButton::clicked, this, [this, side] {
        Guard([&] {
            m_upload.removeJpRow(side);
            renderUploadSide(side);
        });
    });
}

QWidget* frmDbhost::buildUploadSettingsTab() {
    auto* tab = new QWidget;
    auto* outer = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    auto* frame = new QGroupBox(QStringLiteral("上载设置"), tab);
    auto* targets = new QVBoxLayout(frame);
    Check1 = new QCheckBox(frame);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(frame);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check3 = new QCheckBox(frame);
    Check3->setObjectName(QStringLiteral("Check3"));
    // Check3 stays in the model and is rendered like the others, but the user never sees it.
    Check3->hide();
    targets->addWidget(Check1);
    targets->addWidget(Check2);
    targets->addWidget(Check3);
    auto* group = new QButtonGroup(frame);
    // The index i is also the value of m_targets.option. The captions of these buttons and of the
    // three boxes above are set in Load().
    for (int i = 0; i < 3; ++i) {
        Option1[i] = new QRadioButton(frame);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        group->addButton(Option1[i], i);
        targets->addWidget(Option1[i]);
    }
    // The user cannot pick this option, but rendering can still show it as checked when the model
    // holds 1, because setChecked() works on a disabled button.
    Option1[1]->setEnabled(false);
    row->addWidget(frame, 3);
    auto* charsets = new QGroupBox(QStringLiteral("缺省编码"), tab);
    auto* cs = new QVBoxLayout(charsets);
    Check_Default = new QCheckBox(QStringLiteral("GBK"), charsets);
    Check_Default->setObjectName(QStringLiteral("Check_Default"));
    Check_Unicode = new QCheckBox(QStringLiteral("Unicode(UCS-2)"), charsets);
    Check_Unicode->setObjectName(QStringLiteral("Check_Unicode"));
    Check_utf = new QCheckBox(QStringLiteral("Unicode(UTF-8)"), charsets);
    Check_utf->setObjectName(QStringLiteral("Check_utf"));
    cs->addWidget(Check_Default);
    cs->addWidget(Check_Unicode);
    cs->addWidget(Check_utf);
    cs->addStretch(1);
    row->addWidget(charsets, 2);
    outer->addLayout(row);
    auto* save = new QHBoxLayout;
    save->addStretch(1);
    Command2 = Button(QStringLiteral("确认"), "Command2", tab);
    save->addWidget(Command2);
    outer->addLayout(save);
    auto* loan = new QHBoxLayout;
    loan->addWidget(new QLabel(QStringLiteral("馆际互借方式："), tab));
    cboloadtype = PickList("cboloadtype", tab);
    cboloadtype->setEditable(true);
    cboloadtype->setInsertPolicy(QComboBox::NoInsert);
    loan->addWidget(cboloadtype, 1);
    cmdloadsave = Button(QStringLiteral("保存"), "cmdloadsave", tab);
    loan->addWidget(cmdloadsave);
    outer->addLayout(loan);
    outer->addStretch(1);

    // Wraps a model setter into a toggled handler: first the setter runs, then every box is
    // redrawn from m_targets. If a setter also changes other values, or does not accept the new
    // one, the screen follows the model and not the click.
    auto rerender = [this](auto change) {
        return [this, change](bool checked) {
            change(checked);
            renderUploadTargets();
        };
    };
    connect(Check1, &QCheckBox::toggled, this, rerender([this](bool b) { m_targets.setCheck1(b); }));
    connect(Check2, &QCheckBox::toggled, this, rerender([this](bool b) { m_targets.setCheck2(b); }));
    connect(Check3, &QCheckBox::toggled, this, rerender([this](bool b) { m_targets.setCheck3(b); }));
    for (int i = 0; i < 3; ++i)
        connect(Option1[i], &QRadioButton::toggled, this, rerender([this, i](bool b) {
                    // Choosing a radio button makes the group uncheck the previous one, which
                    // emits toggled as well. Its `false` must be ignored, so only the newly
                    // checked button sets the option.
                    if (b) m_targets.setOption(i);
                }));
    connect(Check_Default, &QCheckBox::toggled, this,
            rerender([this](bool b) { m_targets.setCharset(UploadTargetBoxes::Gbk, b); }));
    connect(Check_Unicode, &QCheckBox::toggled, this,
            rerender([this](bool b) { m_targets.setCharset(UploadTargetBoxes::Ucs2, b); }));
    connect(Check_utf, &QCheckBox::toggled, this,
            rerender([this](bool b) { m_targets.setCharset(UploadTargetBoxes::Utf8, b); }));
    connect(Command2, &QPushButton::clicked, this, [this] { Guard([&] { Command2_Click(); }); });
    connect(cmdloadsave, &QPushButton::clicked, this, [this] { Guard([&] { cmdloadsave_Click(); }); });
    return tab;
}

QWidget* frmDbhost::buildProxyTab() {
    auto* tab = new QWidget;
    auto* outer = new QVBoxLayout(tab);
    auto* frame = new QGroupBox(QStringLiteral("代理服务器"), tab);
    auto* g = new QGridLayout(frame);
    chkproxy = new QCheckBox(QStringLiteral("通过代理服务器访问Internet"), frame);
    chkproxy->setObjectName(QStringLiteral("chkproxy"));
    txtproxyip = Edit("txtproxyip", frame);
    txtproxyport = Edit("txtproxyport", frame);
    txtproxyport->setMaxLength(5);
    txtproxyun = Edit("txtproxyun", frame);
    txtproxyps = Edit("txtproxyps", frame);
    txtproxyps->setEchoMode(QLineEdit::Password);
    g->addWidget(chkproxy, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("地址"), frame), 1, 0);
    g->addWidget(txtproxyip, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("端口"), frame), 2, 0);
    g->addWidget(txtproxyport, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("用户名"), frame), 3, 0);
    g->addWidget(txtproxyun, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("密码"), frame), 4, 0);
    g->addWidget(txtproxyps, 4, 1);
    cmdproxyok = Button(QStringLiteral("确定"), "cmdproxyok", frame);
    auto* save = new QHBoxLayout;
    save->addStretch(1);
    save->addWidget(cmdproxyok);
    g->addLayout(save, 5, 0, 1, 2);
    outer->addWidget(frame);
    outer->addStretch(1);
    // Called directly because no toggled signal has been sent yet: the box starts unchecked and
    // the four fields start enabled, which would not match.
    chkproxy_Click();
    connect(chkproxy, &QCheckBox::toggled, this, [this] { chkproxy_Click(); });
    connect(cmdproxyok, &QPushButton::clicked, this, [this] { Guard([&] { cmdproxyok_Click(); }); });
    return tab;
}

// --- loading ----------------------------------------------------------------------

void frmDbhost::Load() {
    // One try block covers all the steps. An exception stops the loading where it happens, so the
    // later tabs keep what they had; after the message exec() still opens the window.
    try {
        // 1. the query points
        {
            const QSignalBlocker block(cboqueryall);
            cboqueryall->clear();
            if (SettingKeyExists(kAppMain, QStringLiteral("Query_Points"))) cboqueryall->addItems(QueryPointCaptions());
            cboqueryall->setCurrentIndex(-1);
        }
        // 2. the host list; no host is shown
        if (SettingKeyExists(kAppMain, QStringLiteral("Hosts\\HostListing"))) {
            // The blocker lasts to the end of this scope, covering the refill and the reset of
            // both the index and the edit text.
            const QSignalBlocker block(cbohostname);
            cbohostname->clear();
            cbohostname->addItems(ListedHosts());
            cbohostname->setCurrentIndex(-1);
            cbohostname->setEditText(QString());
        }
        // 3. the host charsets
        {
            const QSignalBlocker block(cbolanguage);
            cbolanguage->clear();
            // The order matters: resetHostFields() selects entry 0 as the starting charset. Until
            // a host is chosen nothing is selected, and saving a host then passes an empty
            // charset.
            cbolanguage->addItems({ResString(3540), ResString(3541), ResString(3542)});
            cbolanguage->setCurrentIndex(-1);
        }
        // 4. the default charset and the upload targets
        Check1->setText(QStringLiteral("上载主机"));
        Check2->setText(QStringLiteral("本地主机"));
        Check3->setText(QStringLiteral("本地临时库"));
        Option1[0]->setText(QStringLiteral("上载后存储到客户端临时库"));
        Option1[1]->setText(QStringLiteral("上载后再上载到本地主机"));
        Option1[2]->setText(QStringLiteral("上载后不存储"));
        // Starts from a fresh object, so choices left unsaved at the last opening do not survive
        // beneath the loaded values.
        m_targets = UploadTargetBoxes{};
        m_targets.load();
        renderUploadTargets();
        // 5. the proxy
        const ProxySettings proxy = LoadProxySettings();
        chkproxy->setChecked(proxy.enabled);
        // setChecked() emits toggled only when the value changes, so the direct call makes sure
        // the fields match the box in either case.
        chkproxy_Click();
        txtproxyip->setText(proxy.server);
        txtproxyport->setText(proxy.port);
        txtproxyun->setText(proxy.user);
        txtproxyps->setText(proxy.password);
        // 6. the loan type
        {
            const QSignalBlocker block(cboloadtype);
            cboloadtype->clear();
            const QStringList entries = LoanTypeEntries();
            // Each entry carries its own position as data, and cmdloadsave_Click() stores that
            // number. Picking the third entry stores 2, and the next loading selects index 2
            // again.
            for (int i = 0; i < entries.size(); ++i) cboloadtype->addItem(entries[i], i);
            cboloadtype->setCurrentIndex(-1);
            cboloadtype->setEditText(QString());
            const int n = LoadLoanType();
            // A negative number means no selection, and the box stays blank as set just above. A
            // number past the last entry also selects nothing.
            if (n >= 0) cboloadtype->setCurrentIndex(n);
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

bool frmDbhost::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the user name empty quietly unticks the remember-password box, as there is no login
    // to remember. Unticking does not raise the message of CheckPasswd_Click(), which appears only
    // for a tick.
    if (watched == txtusername && event->type() == QEvent::FocusOut && txtusername->text().isEmpty())
        CheckPasswd->setChecked(false);
    // The event is passed on in every case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// --- query points ---------------------------------------------------------------

void frmDbhost::cboqueryall_Click() {
    const QString name = cboqueryall->currentText();
    // An empty result means no number was found for the name; the two edit fields then keep their
    // text.
    const QString number = QueryPointNumberOf(name);
    if (number.isEmpty()) return;
    txtquerynum->setText(number);
    txtqueryname->setText(name);
}

void frmDbhost::cmdqueryAdd_Click() {
    const QString name = txtqueryname->text();
    // The list grows only when AddQueryPoint() reports success, so a refused entry stays in the
    // fields for correction and does not appear in the list.
    if (AddQueryPoint(txtquerynum->text(), name)) cboqueryall->addItem(name);
}

void frmDbhost::cmdqueryDel_Click() {
    const QString name = txtqueryname->text();
    // The name comes from the edit field, not from the list selection. A count of 0 means nothing
    // was deleted, so list and fields stay.
    if (DeleteQueryPoint(name) == 0) return;
    // Goes from the end because removing an entry shifts those after it. With A, B, B and the name
    // B, entries 2 and 1 go; counting upwards would skip the second B.
    for (int i = cboqueryall->count() - 1; i >= 0; --i)
        if (cboqueryall->itemText(i) == name) cboqueryall->removeItem(i);
    txtquerynum->clear();
    txtqueryname->clear();
}

// --- hosts and databases ----------------------------------------------------------

QStringList frmDbhost::databaseItems() const {
    // Collects the list entries only; text typed into the edit line but not added is not among
    // them.
    QStringList out;
    for (int i = 0; i < cbodb->count(); ++i) out << cbodb->itemText(i);
    return out;
}

void frmDbhost::setDatabaseItems(const QStringList& items) {
    const QSignalBlocker block(cbodb);
    // Emptying the list and setting the index to -1 both clear the edit line, so the text is taken
    // first and put back at the end. Callers that want it blank must clear it themselves.
    const QString text = cbodb->currentText();
    cbodb->clear();
    cbodb->addItems(items);
    cbodb->setCurrentIndex(-1);
    cbodb->setEditText(text);
}

void frmDbhost::cbohostname_Click() {
    const QString host = cbohostname->currentText();
    if (host.isEmpty()) return;
    // Shows the stored record of the chosen host, replacing unsaved edits in the form. The order
    // of the assignments below matters for the login fields.
    const HostView v = ShowHostRecord(host);
    txtdescription->setText(v.description);
    txtport->setText(v.port);
    txturl->setText(v.url);
    // A charset that is not in the list gives -1 and leaves the box blank.
    cbolanguage->setCurrentIndex(cbolanguage->findText(v.language, Qt::MatchExactly | Qt::MatchCaseSensitive));
    Checkuser->setChecked(v.anonymous);
    // Must come before the remember box is set. CheckPasswd_Click() runs on that change and
    // refuses a tick while the user name is empty, so the other order would lose the stored tick
    // and raise a message.
    txtusername->setText(v.username);
    txtpasswd->setText(v.password);
    CheckPasswd->setChecked(v.remember);
    // Index 0 means yes and 1 means no; in the line below 0 is version 2 and 1 is version 3.
    // Checking one button clears its partner through the group.
    Opt_multidb[v.multiDB ? 0 : 1]->setChecked(true);
    Option3[v.version2 ? 0 : 1]->setChecked(true);
    setDatabaseItems(v.databases);
    // setDatabaseItems() keeps the edit text, which here would be a database name of the host
    // shown before.
    cbodb->setEditText(QString());
}

void frmDbhost::Checkuser_Click() {
    // Anonymous login greys out the three login controls but does not clear them, so unticking
    // brings the old text back. cmdhostadd_Click() still reads the greyed fields.
    const bool on = !Checkuser->isChecked();
    txtusername->setEnabled(on);
    txtpasswd->setEnabled(on);
    CheckPasswd->setEnabled(on);
}

void frmDbhost::CheckPasswd_Click() {
    if (CheckPasswd->isChecked() && txtusername->text().isEmpty()) {
        // This runs the same handler again, but the box is now unticked, so the inner call ends at
        // the test. Unticking first also means the box is already right while the message is open.
        CheckPasswd->setChecked(false);
        MsgBox(QStringLiteral("对不起，请输入用户名和口令!"), vbOKOnly, ProductTitle());
    }
}

void frmDbhost::cmdhostadd_Click() {
    // Gathers the form into one record for SaveHost(), which can change that record. The outcome
    // decides what the controls show next.
    HostForm f;
    f.name = cbohostname->currentText();
    f.description = txtdescription->text();
    f.port = txtport->text();
    f.url = txturl->text();
    f.language = cbolanguage->currentIndex() >= 0 ? cbolanguage->currentText() : QString();
    f.databaseText = cbodb->currentText();
    f.databaseList = databaseItems();
    f.anonymous = Checkuser->isChecked();
    f.username = txtusername->text();
    f.password = txtpasswd->text();
    f.remember = CheckPasswd->isChecked();
    f.multiDB = Opt_multidb[0]->isChecked();
    f.version2 = Option3[0]->isChecked();
    // A copy for comparison, as SaveHost() may change the database list in `f`. The box is
    // refilled only when the list differs, whatever the outcome is.
    const QStringList listBefore = f.databaseList;
    const SaveHostResult r = SaveHost(f);
    if (f.databaseList != listBefore) {
        setDatabaseItems(f.databaseList);
        // Replaces the text that setDatabaseItems() has just put back with the one SaveHost() left
        // in the record.
        cbodb->setEditText(f.databaseText);
    }
    switch (r.outcome) {
    case SaveHostOutcome::BadPort: txtport->setFocus(); break;
    case SaveHostOutcome::BadName: cbohostname->setFocus(); break;
    case SaveHostOutcome::Added:
        // The new host goes to the end of the list and is selected. setCurrentIndex() does not
        // emit activated, so cbohostname_Click() is called directly to show the record as it was
        // stored.
        cbohostname->addItem(r.host);
        cbohostname->setCurrentIndex(cbohostname->count() - 1);
        cbohostname_Click();
        break;
    case SaveHostOutcome::Modified: {
        const QSignalBlocker block(cbohostname);
        // The host is already listed, so its entry is just selected again; the form keeps what the
        // user typed.
        cbohostname->setCurrentIndex(cbohostname->findText(r.host, Qt::MatchExactly | Qt::MatchCaseSensitive));
        break;
    }
    default: break;
    }
}

void frmDbhost::resetHostFields() {
    txtdescription->clear();
    txtport->clear();
    txturl->clear();
    // Selects the first charset, whereas Load() leaves this box without a selection.
    cbolanguage->setCurrentIndex(0);
    setDatabaseItems({});
    cbodb->setEditText(QString());
    txtusername->clear();
    txtpasswd->clear();
    Checkuser->setChecked(false);
    CheckPasswd->setChecked(false);
    Opt_multidb[1]->setChecked(true);
    Option3[0]->setChecked(true);
}

void frmDbhost::cmdhostDel_Click() {
    const QString removed = DeleteHost(cbohostname->currentText());
    // An empty name means that no host was deleted; the form and the list then stay untouched.
    if (removed.isEmpty()) return;
    {
        const QSignalBlocker block(cbohostname);
        // Compares without regard to case, so "LIB" also removes "lib". It goes from the end so
        // that removals do not shift entries still to be checked.
        for (int i = cbohostname->count() - 1; i >= 0; --i)
            if (cbohostname->itemText(i).compare(removed, Qt::CaseInsensitive) == 0) cbohostname->removeItem(i);
        cbohostname->setCurrentIndex(-1);
        cbohostname->setEditText(QString());
    }
    resetHostFields();
}

void frmDbhost::cmddbadd_Click() {
    // AddHostDatabase() works on a copy of the entries. On success just the typed name is added to
    // the box; on failure the box is unchanged.
    QStringList list = databaseItems();
    const QString text = cbodb->currentText();
    if (AddHostDatabase(cbohostname->currentText(), text, list)) cbodb->addItem(text);
}

void frmDbhost::cmddbDel_Click() {
    QStringList list = databaseItems();
    // Tells a chosen entry from typed text, where the value is -1. It has to be read before
    // setDatabaseItems(), which resets the index to -1.
    const int selected = SelectedEntry(cbodb);
    if (!DeleteHostDatabase(cbohostname->currentText(), cbodb->currentText(), list, selected)) return;
    setDatabaseItems(list);
    // After a chosen entry is deleted, the edit line would still show its name, so it is cleared.
    // Text typed by hand is kept.
    if (selected >= 0) cbodb->setEditText(QString());
}

// --- upload and local hosts -----------------------------------------------------

void frmDbhost::enterUploadHosts() {
    // The model is refreshed first and both sides are drawn after it. The drawing is outside the
    // guarded call, so it does not depend on enter() finishing, provided that Guard returns.
    Guard([&] { m_upload.enter(); });
    renderUploadSide(UploadSide::Upload);
    renderUploadSide(UploadSide::Local);
}

// Copies one side of the model to its controls and never the other way. Fill() and the blockers in
// it keep this from looking like a user's choice.
void frmDbhost::renderUploadSide(UploadSide side) {
    UploadSideControls& c = side == UploadSide::Upload ? def : loc;
    const UploadSideView& v = m_upload.side(side);
    Fill(c.host, v.hostItems, v.host);
    Fill(c.cn, v.cnItems, v.cn);
    Fill(c.us, v.usItems, v.us);
    Fill(c.ru, v.ruItems, v.ru);
    Fill(c.jp, v.jpItems, v.jp);
    Fill(c.jpHost, v.jpHostItems, v.jpHost);
    // Label, box and delete button form one row and share one flag; whether another row may be
    // added is a separate flag.
    c.jpHostLabel->setVisible(v.jpRowVisible);
    c.jpHost->setVisible(v.jpRowVisible);
    c.delJp->setVisible(v.jpRowVisible);
    c.addJp->setEnabled(v.addJpEnabled);
}

// The model already holds every choice, as the handlers stored each one when it was made.
void frmDbhost::Cmdsave_Click() { m_upload.save(); }

// --- upload settings, loan type, proxy ----------------------------------------------

void frmDbhost::renderUploadTargets() {
    SetChecked(Check1, m_targets.check1);
    SetChecked(Check2, m_targets.check2);
    SetChecked(Check3, m_targets.check3);
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(Option1[i]);
        // Only the matching button is set. The checked button of an exclusive group cannot be
        // unchecked directly, so the group clears the old one; a value outside 0 to 2 leaves the
        // buttons as they are.
        if (m_targets.option == i) Option1[i]->setChecked(true);
    }
    SetChecked(Check_Default, m_targets.charset[UploadTargetBoxes::Gbk]);
    SetChecked(Check_Unicode, m_targets.charset[UploadTargetBoxes::Ucs2]);
    SetChecked(Check_utf, m_targets.charset[UploadTargetBoxes::Utf8]);
}

void frmDbhost::Command2_Click() { m_targets.save(); }

void frmDbhost::cmdloadsave_Click() {
    // Only a listed entry can be saved. Typed text that is not the selected entry gives -1, and
    // the click then does nothing.
    const int i = SelectedEntry(cboloadtype);
    if (i < 0) return;
    SaveLoanType(cboloadtype->itemData(i).toInt());
}

void frmDbhost::chkproxy_Click() {
    // Without a proxy the fields are greyed out but keep their text, which cmdproxyok_Click()
    // still passes on.
    const bool on = chkproxy->isChecked();
    for (QLineEdit* e : {txtproxyip, txtproxyport, txtproxyun, txtproxyps}) e->setEnabled(on);
}

void frmDbhost::cmdproxyok_Click() {
    ProxySettings p;
    p.enabled = chkproxy->isChecked();
    p.server = txtproxyip->text();
    p.port = txtproxyport->text();
    p.user = txtproxyun->text();
    p.password = txtproxyps->text();
    // On refusal the focus goes to the port field, with all entered values left in place for
    // another try.
    if (!SaveProxySettings(p)) txtproxyport->setFocus();
}
