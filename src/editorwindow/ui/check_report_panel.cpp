/*
 * Builds the check report list and its hide button inside the window's picJian on first use, then
 * refills the same list for each report. The accessors and ShowCheckReport all go through
 * BuildPanel, so no caller has to build the panel first. The widgets are found again by object
 * name, and no pointer to them is kept here.
 */
#include "editorwindow/ui/check_report_panel.h"

#include "editorwindow/data_check.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/error_reporter.h"
#include "platform/twips.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <array>

namespace {

// Column widths of the list in points: the row number (hidden), the kind,
// the text, and an empty last column.
constexpr std::array<int, 4> kColumnPoints{0, 50, 1500, 10};

// Reckons at 96 pixels to the inch and multiplies before dividing, so only the last step rounds
// down: 50 points give 4800 / 72 = 66 pixels, 1500 give 2000.
int PointsToPixels(int points) { return points * 96 / 72; }

QFont SongFont(int points, bool bold) {
    QFont font;
    // "宋体" where it is installed; the Chinese fonts of the system otherwise.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void BuildPanel(Formbm& w) {
    QWidget* panel = w.picJian;
    // The list's presence marks the panel as built; its object name must stay the same here and in
    // CheckReportList, or each call would add another list and button.
    if (panel->findChild<QTreeWidget*>(QStringLiteral("Listjian"))) return;
    panel->setAutoFillBackground(true);

    auto* list = new QTreeWidget(panel);
    list->setObjectName(QStringLiteral("Listjian"));
    list->setGeometry(0, 0, TwipsToPixels(5295), TwipsToPixels(1935));
    list->setColumnCount(4);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setIndentation(0);
    list->setFrameShape(QFrame::Box);
    list->setFrameShadow(QFrame::Plain);
    list->setLineWidth(1);
    list->setFont(SongFont(9, false));
    // Without stretching, the last column keeps its 13 pixels; the minimum of 0 lets columns go
    // narrower than the style's own limit.
    list->header()->setStretchLastSection(false);
    list->header()->setMinimumSectionSize(0);

    auto* button = new QPushButton(QStringLiteral("隱 藏"), panel);
    button->setObjectName(QStringLiteral("Command1"));
    button->setGeometry(TwipsToPixels(1920), TwipsToPixels(2040), TwipsToPixels(1215), TwipsToPixels(375));
    button->setFont(SongFont(9, true));
    // The panel is the connection's context, so the connection ends with it; the captured window
    // must live as long as the panel.
    QObject::connect(button, &QPushButton::clicked, panel, [&w] { Command1_Click(w); });
}

}  // namespace

QTreeWidget* CheckReportList(Formbm& w) {
    BuildPanel(w);
    return w.picJian->findChild<QTreeWidget*>(QStringLiteral("Listjian"));
}

QPushButton* CheckReportHideButton(Formbm& w) {
    BuildPanel(w);
    return w.picJian->findChild<QPushButton*>(QStringLiteral("Command1"));
}

void ShowCheckReport(Formbm& w, const QString& report) {
    try {
        QTreeWidget* list = CheckReportList(w);
        list->clear();
        list->setColumnCount(4);
        const QList<CheckReportRow> rows = CheckReportRows(report);
        QList<QTreeWidgetItem*> items;
        items.reserve(rows.size());
        for (const CheckReportRow& r : rows)
            items << new QTreeWidgetItem(QStringList{r.row, r.kind, r.text, QString()});
        // The items have no parent until this call, which gives them to the list; the next clear()
        // deletes them.
        list->addTopLevelItems(items);
        for (int col = 0; col < 4; ++col) list->setColumnWidth(col, PointsToPixels(kColumnPoints[col]));
        list->setColumnHidden(0, true);
        w.picJian->show();
        w.picJian->raise();
        list->setFocus();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Command1_Click(Formbm& w) { w.picJian->hide(); }
