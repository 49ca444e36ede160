#include "searchwindow/ui/frmqueryresult.h"

#include "platform/process_state.h"
#include "platform/twips.h"
#include "shell/window_tables.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

frmqueryresult::frmqueryresult(QWidget* parent) : MdiChildForm(parent) {
    setObjectName(QStringLiteral("frmqueryresult"));
    setWindowTitle(QStringLiteral("主窗体"));

    TextBox1 = new QLineEdit(this);
    TextBox1->setObjectName(QStringLiteral("TextBox1"));
    TextBox1->setReadOnly(true);

    Grid1 = new QTableWidget(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    treserver = new QTreeWidget(this);
    treserver->setObjectName(QStringLiteral("treserver"));
    treserver->setHeaderHidden(true);

    ListBox1 = new QTableWidget(0, 2, this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->horizontalHeader()->setStretchLastSection(true);
    ListBox1->horizontalHeader()->hide();
    ListBox1->verticalHeader()->hide();
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Textbox2 = new QLineEdit(this);
    Textbox2->setObjectName(QStringLiteral("Textbox2"));
    Textbox2->setReadOnly(true);

    // The result grid above, the host tree and the record view below.
    auto* lower = new QSplitter(Qt::Horizontal);
    lower->addWidget(treserver);
    lower->addWidget(ListBox1);
    lower->setStretchFactor(1, 3);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(Grid1);
    split->addWidget(lower);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(TextBox1);
    layout->addWidget(split, 1);
    layout->addWidget(Textbox2);

    testnodes = &treservernodes;
}

frmqueryresult::~frmqueryresult() = default;

void frmqueryresult::Form_Load() {
    // The load step runs for search window 1 before the local database is
    // open: nothing here may need it.
    str_exportfile.clear();
    // 12800 x 6500 twips.
    resize(TwipsToPixels(12800), TwipsToPixels(6500));
    ProcessState& s = AppState();
    if (s.flag_localmode == -1) {
        flag_localwin = -1;
        s.flag_localmode = 0;
    } else {
        flag_localwin = 0;
    }
    if (s.flag_localedit == -1) {
        flag_ownrecords = -1;
        s.flag_localedit = 0;
    } else {
        flag_ownrecords = 0;
    }
    n_connections = 1;
    str_RPN_Query.clear();
}

void frmqueryresult::Form_Activate() { AppState().frameTag = Tag(); }

void frmqueryresult::Form_Unload() { FreeSearchWindowSlot(Tag().toInt()); }

void frmqueryresult::default_process(const QString& marctype) {
    if (!IsAuthorityLookupMode(winstate)) return;
    // The authority lookup (authority host and database from the settings,
    // connection, tag groups) is set up by the lookup mode of the window.
    Q_UNUSED(marctype);
}
