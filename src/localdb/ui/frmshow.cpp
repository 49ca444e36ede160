// The comparison window: eight columns, the marks, the memo box, help.
#include "localdb/ui/frmshow.h"

#include "config/ui/config_help.h"
#include "platform/error_reporter.h"
#include "platform/twips.h"
#include "records/iso2709_announce.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

// Header texts of the eight columns (the separator column's is two blanks).
const char* const kHeaders[kCompareColumns] = {"说明", "字段", "指示符", "内容", "  ", "字段", "指示符", "内容"};

}  // namespace

frmshow::frmshow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmshow"));
    setWindowTitle(QStringLiteral("记录对比窗体"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed in twips and converted for the screen; the children have no layout and get
    // their places in resizeEvent.
    setFixedSize(TwipsToPixels(11460), TwipsToPixels(6630));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    menuBar = new QMenuBar(this);
    mnuclose = menuBar->addAction(QStringLiteral("关闭"));
    mnuclose->setObjectName(QStringLiteral("mnuclose"));
    mnumemo = menuBar->addAction(QStringLiteral("备注"));
    mnumemo->setObjectName(QStringLiteral("mnumemo"));
    mnuhelp = menuBar->addAction(QStringLiteral("帮助"));
    mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
    connect(mnuclose, &QAction::triggered, this, &frmshow::mnuclose_Click);
    connect(mnumemo, &QAction::triggered, this, &frmshow::mnumemo_Click);
    connect(mnuhelp, &QAction::triggered, this, &frmshow::mnuhelp_Click);

    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumnCount(kCompareColumns);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without selection no highlight can cover the cell colours that carry the marks.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    QStringList headers;
    for (const char* h : kHeaders) headers << QString::fromUtf8(h);
    grid->setHorizontalHeaderLabels(headers);
    grid->setFont(QFont(QStringLiteral("宋体"), 9));
    // Has to follow setHorizontalHeaderLabels, because it reads the text of the header items,
    // which do not exist before that call.
    SetColumnWidths();

    txtmemo = new QPlainTextEdit(this);
    txtmemo->setObjectName(QStringLiteral("txtmemo"));
    txtmemo->setReadOnly(true);
    txtmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont(QStringLiteral("宋体"));
    memoFont.setPointSizeF(10.5);
    txtmemo->setFont(memoFont);
    txtmemo->hide();
}

void frmshow::SetColumnWidths() {
    // The widths of the layout, except that the narrow tag and indicator
    // columns are never narrower than their header or a three-digit tag on
    // this screen's font; the two content columns give up what they take.
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    // Counts the pixels the four narrow columns gain over their layout widths. If each needs 30
    // and has 24, extra ends at 24 and each content column gives up 12.
    int extra = 0;
    for (int c = 0; c < kCompareColumns; ++c) {
        int width = TwipsToPixels(kCompareColumnWidths[c]);
        // Tag and indicator columns of the edited version (1, 2) and of the proof-read version (5,
        // 6).
        if (c == 1 || c == 2 || c == 5 || c == 6) {
            const int needed = std::max(metrics.horizontalAdvance(grid->horizontalHeaderItem(c)->text()),
                                        metrics.horizontalAdvance(QStringLiteral("000"))) + 12;
            extra += std::max(0, needed - width);
            width = std::max(width, needed);
        }
        grid->setColumnWidth(c, width);
    }
    for (int c : {3, 7}) grid->setColumnWidth(c, grid->columnWidth(c) - extra / 2);
}

// Qt delivers the resize event pending from the constructor before the window is first shown, so
// this runs although the size is fixed, and by then the children exist.
void frmshow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), top);
    grid->setGeometry(0, top, width(), height() - top);
    // The memo box lies over the top left part of the grid instead of taking room from it.
    txtmemo->setGeometry(TwipsToPixels(90), top + TwipsToPixels(30), TwipsToPixels(3315), TwipsToPixels(3885));
}

// CompareVersions uses ButtonShadow for differing content, Yellow for differing indicators and Red
// for a field the other version lacks. None yields an invalid colour, so Form_Load skips it and
// leaves the cell's background alone.
QColor frmshow::MarkColour(CompareMark mark) const {
    switch (mark) {
    case CompareMark::ButtonShadow: return palette().color(QPalette::Dark);
    case CompareMark::Yellow: return QColor(255, 255, 0);
    case CompareMark::Red: return QColor(255, 0, 0);
    case CompareMark::None: break;
    }
    return {};
}

// Can run again on the same window: the memo box is hidden, its text replaced, and the grid
// resized and refilled, so nothing of the previous record stays.
bool frmshow::Form_Load() {
    if (!transrecord) {
        ShowErrorMessage(91, {}, QStringLiteral("没有要对比的记录"));
        return false;
    }
    txtmemo->hide();
    const RecordComparison cmp = CompareStoredVersions(*transrecord);
    txtmemo->setPlainText(cmp.message);
    // A version that is not a well-formed record says so; the fields read so
    // far are compared.
    AnnounceIso2709Result(cmp.editedRead);
    AnnounceIso2709Result(cmp.proofRead);

    // The data rows, then the empty row that stays last.
    grid->setRowCount(int(cmp.rows.size()) + 1);
    const QColor fixed = palette().color(QPalette::Button);
    // Runs one step past the data on purpose: with 5 compared rows, r = 5 fills the trailing row
    // with blank items, and the tests on r keep it from reading cmp.rows there.
    for (int r = 0; r <= cmp.rows.size(); ++r) {
        for (int c = 0; c < kCompareColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (r < cmp.rows.size()) {
                const CompareRow& row = cmp.rows.at(r);
                item->setText(row.cells[c]);
                if (row.marks[c] != CompareMark::None) item->setBackground(MarkColour(row.marks[c]));
            }
            // The first column is the grid's fixed column.
            if (c == 0) item->setBackground(fixed);
            // The table takes ownership of the item and deletes the one it replaces, so old texts
            // and marks go with it.
            grid->setItem(r, c, item);
        }
        // Row heights are in twips too: content estimated at 2.5 lines gives 280 * 3 = 840, and
        // the trailing row gets the one-line height of 300.
        grid->setRowHeight(r, TwipsToPixels(r < cmp.rows.size() ? cmp.rows.at(r).height : 300));
    }
    return true;
}

// Opens the window only after a complete load. When Form_Load returns false it has already told
// the user; an exception is reported here instead of reaching the caller.
void frmshow::ShowModal() {
    try {
        if (!Form_Load()) return;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    exec();
}

void frmshow::mnumemo_Click() {
    if (txtmemo->isHidden()) {
        // Raised above its sibling, the grid, which covers the same area.
        txtmemo->raise();
        txtmemo->show();
    } else {
        txtmemo->hide();
    }
}

void frmshow::mnuhelp_Click() { ShowConfigHelp(this); }

void frmshow::mnuclose_Click() { close(); }
