// The transfer statistics window.
#include "localdb/ui/Frmdata.h"

#include "localdb/transfer_statistics.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/twips.h"

#include <QHeaderView>
#include <QTableWidget>

// Shows the grouped counts of the transfer log in a read-only grid. ShowTransferStatistics builds
// the window, puts the kind into statisticstr and calls ShowModal, which fills the grid through
// Form_Load and then runs the dialog. The kind must be set before that, because Form_Load picks
// the query by it. A failed read is reported first, and the window then opens with an empty grid.
Frmdata::Frmdata(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frmdata"));
    setWindowTitle(QStringLiteral("日志统计窗体"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(TwipsToPixels(6975), TwipsToPixels(6150));
    griduser = new QTableWidget(this);
    griduser->setObjectName(QStringLiteral("griduser"));
    griduser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griduser->verticalHeader()->setDefaultSectionSize(TwipsToPixels(300));
}

void Frmdata::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The grid keeps its last geometry while the window is minimized.
    if (isMinimized()) return;
    griduser->setGeometry(0, 0, std::max(0, width() - TwipsToPixels(30)), std::max(0, height() - TwipsToPixels(450)));
}

void Frmdata::Form_Load() {
    griduser->clear();
    griduser->setRowCount(0);
    griduser->setColumnCount(0);
    try {
        const TransferStatistics stats = ReadTransferStatistics(*RequireLocalDatabase(), statisticstr);
        // The columns must exist first: setHorizontalHeaderLabels labels only columns the grid
        // already has.
        griduser->setColumnCount(int(stats.headers.size()));
        griduser->setHorizontalHeaderLabels(stats.headers);
        griduser->setRowCount(int(stats.rows.size()));
        for (int r = 0; r < stats.rows.size(); ++r)
            for (int c = 0; c < stats.rows.at(r).size(); ++c) {
                auto* item = new QTableWidgetItem(stats.rows.at(r).at(c));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // The grid owns the item from here on.
                griduser->setItem(r, c, item);
            }
        // Server names are long: the columns take the width of their text.
        griduser->resizeColumnsToContents();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Frmdata::ShowModal() {
    Form_Load();
    exec();
}

void ShowTransferStatistics(QWidget* parent, const QString& statisticstr) {
    Frmdata window(parent);
    window.statisticstr = statisticstr;
    window.ShowModal();
}
