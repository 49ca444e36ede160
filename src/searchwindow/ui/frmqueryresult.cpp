#include "searchwindow/ui/frmqueryresult.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/laid_out_text_delegate.h"
#include "platform/user_prompts.h"
#include "search/notification_service.h"
#include "search/search_session.h"
#include "searchwindow/authority_lookup.h"
#include "searchwindow/record_view.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/ui/frmExplain.h"
#include "searchwindow/ui/search_rows_adapter.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/window_tables.h"

#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The laid-out texts the grid and the record view each keep per font.
constexpr qsizetype kKeptTexts = 512;

// The record view: its content column is at least as wide as the view, so
// bringing a clicked content cell into sight (the view does it a moment
// after the click) would scroll the caption column out.  The view follows
// the current row up and down only; sideways it stays where the user put it.
class RecordViewTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        const int across = horizontalScrollBar()->value();
        QTableWidget::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }
};

}  // namespace

frmqueryresult::frmqueryresult(QWidget* parent)
    : MdiChildForm(parent),
      m_notifications(RegisteredNotificationService()),
      m_session(std::make_unique<SearchSession>(*this, m_notifications)),
      str_RPN_Query(m_session->str_RPN_Query),
      str_authdb(m_session->str_authdb) {
    setObjectName(QStringLiteral("frmqueryresult"));
    setWindowTitle(QStringLiteral("主窗体"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(7.5);
    font.setBold(true);
    setFont(font);
    setMinimumSize(MinimumWindowSize());

    BuildMenus();
    BuildToolbar();
    BuildCommands();

    TextBox1 = new QLineEdit(this);
    TextBox1->setObjectName(QStringLiteral("TextBox1"));
    TextBox1->setReadOnly(true);
    imgstatus = new QLabel(this);
    imgstatus->setObjectName(QStringLiteral("imgstatus"));
    imgstatus->setFixedSize(20, 20);
    imgstatus->setScaledContents(true);

    // The grid is a view over the window's rows; the rows decide what its
    // clicks and keys do.
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    m_gridModel = new SearchRowsTableModel(m_rows, this);
    m_gridModel->SetDarkColour(palette().color(QPalette::Dark));
    Grid1->setModel(m_gridModel);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionMode(QAbstractItemView::NoSelection);
    Grid1->verticalHeader()->hide();
    Grid1->horizontalHeader()->setSectionsClickable(true);
    Grid1->horizontalHeader()->setHighlightSections(false);
    Grid1->setWordWrap(false);
    // The rows are one line of plain text a cell: their texts are kept laid
    // out between paints, as are the record view's (each view keeps about
    // what a few pages show: every page brings new texts).
    Grid1->setItemDelegate(new LaidOutTextDelegate(Grid1, kKeptTexts));
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 8);
    // The caption row reads like the rows under it: left-aligned, as high
    // as a row, a caption too long for its column cut short with "...".
    Grid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid1->horizontalHeader()->setFixedHeight(Grid1->verticalHeader()->defaultSectionSize());
    Grid1->horizontalHeader()->setTextElideMode(Qt::ElideRight);

    treserver = new QTreeWidget(this);
    treserver->setObjectName(QStringLiteral("treserver"));
    treserver->setHeaderHidden(true);

    ListBox1 = new RecordViewTable(0, 2, this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->horizontalHeader()->setStretchLastSection(true);
    ListBox1->horizontalHeader()->hide();
    ListBox1->verticalHeader()->hide();
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox1->setShowGrid(false);
    ListBox1->setWordWrap(false);
    ListBox1->setItemDelegate(new LaidOutTextDelegate(ListBox1, kKeptTexts));

    Textbox2 = new QLineEdit(this);
    Textbox2->setObjectName(QStringLiteral("Textbox2"));
    Textbox2->setReadOnly(true);
    QFont status(QStringLiteral("宋体"));
    status.setPointSize(9);
    Textbox2->setFont(status);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));

    // The colour legend of a local-records list stands over the grid's rows:
    // it hides what is under it and is tall enough for the three lines the
    // label wraps its text into.
    Frame1 = new QGroupBox(QStringLiteral("颜色说明"), Grid1);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    QFont legend(QStringLiteral("宋体"));
    legend.setPointSizeF(10.5);
    Frame1->setFont(legend);
    Frame1->setAutoFillBackground(true);
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    (new QVBoxLayout(Frame1))->addWidget(Label1);
    Frame1->setGeometry(TwipsToPixels(300), TwipsToPixels(300), TwipsToPixels(5200), TwipsToPixels(1800));
    Frame1->hide();

    ColorShowTimer = new QTimer(this);
    ColorShowTimer->setObjectName(QStringLiteral("ColorShowTimer"));
    ColorShowTimer->setInterval(6000);
    connect(ColorShowTimer, &QTimer::timeout, this, &frmqueryresult::ColorShowTimer_Timer);
    ColorShowTimer->start();

    // The result grid above, the host tree and the record view below; the
    // two splitters stand for the drag bars between them.
    Image1 = new QSplitter(Qt::Horizontal);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->addWidget(treserver);
    Image1->addWidget(ListBox1);
    Image1->setStretchFactor(1, 3);
    Image1->setChildrenCollapsible(false);
    Image2 = new QSplitter(Qt::Vertical);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->addWidget(Grid1);
    Image2->addWidget(Image1);
    Image2->setChildrenCollapsible(false);
    connect(Image1, &QSplitter::splitterMoved, this, [this](int pos, int) {
        flag_splitdrag = 0;
        SizeControls(PixelsToTwips(pos));
    });
    connect(Image2, &QSplitter::splitterMoved, this, [this](int pos, int) {
        flag_splitdrag = 0;
        SizeControl1(PixelsToTwips(pos));
    });

    auto* queryRow = new QHBoxLayout;
    queryRow->setSpacing(2);
    queryRow->addWidget(TextBox1, 1);
    queryRow->addWidget(imgstatus);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(Textbox2, 1);
    statusRow->addWidget(Picture1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(2);
    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(2);
    toolRow->addWidget(Toolbar1, 1);
    toolRow->addWidget(txtjump);
    toolRow->addWidget(cmdjump);
    toolRow->addWidget(txtbatch);
    txtbatch->setMinimumWidth(200);
    layout->addLayout(toolRow);
    layout->addLayout(queryRow);
    layout->addWidget(Image2, 1);
    layout->addLayout(statusRow);
    InstallTreeAndGridEvents();
}

frmqueryresult::~frmqueryresult() {
    // The attachments of other subsystems go first, while the window they
    // belong to still stands.
    m_attachments.Clear();
    m_rows.authority = nullptr;
}

int frmqueryresult::n_dispcols() const { return m_rows.mapping.n_dispcols; }
QStringList frmqueryresult::str_dispcols() const { return m_rows.mapping.str_dispcols; }
int frmqueryresult::n_connections() const { return m_session->ConnectionCount(); }

SearchWindowMode frmqueryresult::mode() const {
    return SearchWindowModeOf(IsAuthorityLookupMode(winstate), flag_localwin == -1);
}

void frmqueryresult::Form_Load() {
    // The load step runs for search window 1 before the local database is
    // open: nothing here may need it.
    str_exportfile.clear();
    // 9200 x 6500 twips at the top left; the resize rule widens it to 12800.
    move(0, 0);
    resize(TwipsToPixels(9200), TwipsToPixels(6500));
    for (const char* item : {"mnuconnect", "mnuQueryBuilder", "mnuSearch"}) SetItemEnabled(QLatin1String(item), false);
    // The online update's schedule check (TimConTime) follows the stored
    // schedule; it belongs to the update subsystem.
    try {
        SearchWindowCommandRegistry().Run(QStringLiteral("LoadUpdateSchedule"), *this);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    SetItemEnabled(QStringLiteral("viewnotify"),
                   !GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    m_rows.Clear();
    flag_sort = 0;
    flag_explain = 0;
    SetupMenusForMode();
    flag_lookuppending = -1;
    m_session->winstate = winstate;

    const bool authority = IsAuthorityLookupMode(winstate);
    const QStringList captions = ReadDisplayCaptions(authority);
    if (captions.isEmpty()) {
        m_session->SetConnectionCount(0);
        MsgBox(ResString(3503), vbOKOnly);
        return;
    }
    m_rows.mapping.SetDisplayColumns(captions, authority);
    m_session->SetConnectionCount(1);
    str_RPN_Query.clear();
    m_session->str_querytext.clear();
    m_session->Sets().RestartNumbering();
    // A local-records window lists its rows here; any other window starts
    // with an empty history.
    m_session->Sets().Clear();
    if (flag_localwin == -1) {
        try {
            SearchWindowCommandRegistry().Run(QStringLiteral("ListLocalRecords"), *this);
        } catch (const std::exception& e) {
            ShowErrorMessage(e, QStringLiteral("error_load"));
        }
    }
    ColorShowTimer->start();
}

void frmqueryresult::Form_Activate() {
    if (MDIMainForm* frame = MainFrame()) frame->activeChild = this;
    mnu920->setChecked(HoldingsSwitchChecked());
}

void frmqueryresult::Form_Unload() {
    EndLookup();
    FreeSearchWindowSlot(Tag().toInt());
    m_session->Sets().Clear();
    flag_pageback = 0;
    ColorShowTimer->stop();
    // The update subsystem's timers and the notification link go with the
    // window's attachments.
    // The connections go with the session when the window is deleted; no
    // association is closed explicitly.
}

void frmqueryresult::ColorShowTimer_Timer() { Frame1->hide(); }
