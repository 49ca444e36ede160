/*
 * Lists result sets in a three-column grid and lets the user strike them off one at a time. All
 * the data lives in m_history: the constructor loads it, ShowRows copies its rows into the grid,
 * and a deletion goes to m_history first and is then redrawn. The caller reads the struck names
 * through deleteset once the dialog has closed.
 */
#include "searchwindow/ui/frmhistory.h"

#include "config/ui/config_help.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

frmhistory::frmhistory(const QStringList& resultset, const QList<QPair<QString, QString>>& texts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmhistory"));
    setWindowTitle(QStringLiteral("结果集窗体"));
    setModal(true);
    resize(TwipsToPixels(6195), TwipsToPixels(3300));

    mshgrid1 = new QTableWidget(0, 3, this);
    mshgrid1->setObjectName(QStringLiteral("mshgrid1"));
    mshgrid1->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("结果集"), QStringLiteral("查询条件")});
    mshgrid1->verticalHeader()->hide();
    mshgrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshgrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshgrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    mshgrid1->horizontalHeader()->setStretchLastSection(true);

    cmddelete = new QPushButton(QStringLiteral("删除"), this);
    cmddelete->setObjectName(QStringLiteral("cmddelete"));
    cmdok = new QPushButton(QStringLiteral("确定"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdhelp = new QPushButton(QStringLiteral("帮助"), this);
    cmdhelp->setObjectName(QStringLiteral("cmdhelp"));
    connect(cmddelete, &QPushButton::clicked, this, &frmhistory::cmddelete_Click);
    connect(cmdok, &QPushButton::clicked, this, &frmhistory::cmdok_Click);
    connect(cmdhelp, &QPushButton::clicked, this, &frmhistory::cmdhelp_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmddelete);
    buttons->addWidget(cmdok);
    buttons->addWidget(cmdhelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mshgrid1, 1);
    layout->addLayout(buttons);

    // The rows must be loaded before ShowRows, which takes both the row count and the texts from
    // m_history.
    m_history.Load(resultset, texts);
    ShowRows();
    // Columns of one ninth, two ninths and the rest of the grid's width.
    const int width = TwipsToPixels(6195) - 24;
    // If 6195 twips come to 413 pixels, width is 389 and the first two columns get 43 and 86; the
    // stretched last section takes what remains.
    mshgrid1->setColumnWidth(0, width / 9);
    mshgrid1->setColumnWidth(1, width * 2 / 9);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Rebuilds every cell from m_history; setItem hands each new item to the table, which deletes the
// one it replaces. The current row is noted first because shrinking the table can remove it: with
// row 2 current and two rows left, the selection moves to row 1. On the first call no row is
// current and none is selected.
void frmhistory::ShowRows() {
    const int current = mshgrid1->currentRow();
    mshgrid1->setRowCount(int(m_history.rows.size()));
    for (int r = 0; r < m_history.rows.size(); ++r) {
        const HistoryRow& row = m_history.rows.at(r);
        // Same order as the header labels, one entry for each of the three columns.
        const QString cells[] = {row.number, row.name, row.query};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            mshgrid1->setItem(r, c, item);
        }
    }
    if (current >= 0) mshgrid1->setCurrentCell(qMin(current, mshgrid1->rowCount() - 1), 0);
}

// Acts on the current row: the third grid row has index 2 and is passed as 3, and with no current
// row 0 is passed. The grid is redrawn only when Delete reports success.
void frmhistory::cmddelete_Click() {
    // Grid rows count from 1 after the header.
    if (m_history.Delete(mshgrid1->currentRow() + 1)) ShowRows();
}

void frmhistory::cmdhelp_Click() { ShowConfigHelp(this); }

void frmhistory::cmdok_Click() { accept(); }
