#pragma once
// The search window's controls as a test reaches them: by their object
// names (the window keeps them to itself), and the grid's cells through the
// window's rows.  Row 0 of a cell is the grid's header.
#include "searchwindow/search_rows.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace swtest {

template <class T>
T* Control(const frmqueryresult& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    Q_ASSERT(c);
    return c;
}

inline QTableView* Grid(const frmqueryresult& w) { return Control<QTableView>(w, "Grid1"); }
inline QTableWidget* RecordView(const frmqueryresult& w) { return Control<QTableWidget>(w, "ListBox1"); }
inline QLineEdit* StatusLine(const frmqueryresult& w) { return Control<QLineEdit>(w, "Textbox2"); }
inline QLineEdit* BatchBox(const frmqueryresult& w) { return Control<QLineEdit>(w, "txtbatch"); }
inline QLineEdit* JumpBox(const frmqueryresult& w) { return Control<QLineEdit>(w, "txtjump"); }
inline QPushButton* JumpButton(const frmqueryresult& w) { return Control<QPushButton>(w, "cmdjump"); }
inline QLineEdit* QueryBox(const frmqueryresult& w) { return Control<QLineEdit>(w, "TextBox1"); }
inline QTreeWidget* HostTree(const frmqueryresult& w) { return Control<QTreeWidget>(w, "treserver"); }
inline QGroupBox* Legend(const frmqueryresult& w) { return Control<QGroupBox>(w, "Frame1"); }
inline QLabel* LegendText(const frmqueryresult& w) { return Control<QLabel>(w, "Label1"); }
inline QTimer* LegendTimer(const frmqueryresult& w) { return Control<QTimer>(w, "ColorShowTimer"); }
inline QSplitter* Splitter(const frmqueryresult& w, const char* name) { return Control<QSplitter>(w, name); }

// The text of a cell of the rows (row 0: the header).
inline QString CellText(frmqueryresult& w, int row, int column) {
    return row == 0 ? w.rows().Header(column) : w.rows().Text(row, column);
}

// The colour behind a cell as the grid paints it (the base colour where the
// cell has none of its own).
inline QColor CellBack(const frmqueryresult& w, int row, int column) {
    const QVariant back = Grid(w)->model()->index(row - 1, column).data(Qt::BackgroundRole);
    return back.isValid() ? back.value<QColor>() : Grid(w)->palette().base().color();
}

// The font of a cell as the grid draws it.
inline QFont CellFont(const frmqueryresult& w, int row, int column) {
    const QVariant font = Grid(w)->model()->index(row - 1, column).data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>() : Grid(w)->font();
}

// The button of a toolbar key ("butdown", "search" ...) as it shows on the
// toolbar; null when the toolbar has no such key.
inline QWidget* ToolButton(const frmqueryresult& w, const char* key) {
    QToolBar* bar = Control<QToolBar>(w, "Toolbar1");
    for (QAction* a : bar->actions())
        if (a->objectName() == QLatin1String(key)) return bar->widgetForAction(a);
    return nullptr;
}

// The centre of a cell on the screen of the grid's viewport (row 0: the
// header section), scrolled into view.
inline QPoint CellCentre(const frmqueryresult& w, int row, int column) {
    QTableView* grid = Grid(w);
    if (row == 0) {
        QHeaderView* header = grid->horizontalHeader();
        return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
    }
    const QModelIndex index = grid->model()->index(row - 1, column);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

// Clicks a cell the way the user does: the window comes to the front first
// (the mouse reaches what is on top); row 0 clicks the header.
inline void ClickCell(const frmqueryresult& w, int row, int column, Qt::MouseButton button = Qt::LeftButton,
                      bool twice = false) {
    // (A window of its own is clicked at once: nothing else runs first.)
    for (QWidget* p = Grid(w); p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            sub->raise();
            QApplication::processEvents();
        }
    const QPoint at = CellCentre(w, row, column);
    QWidget* target = row == 0 ? Grid(w)->horizontalHeader()->viewport() : Grid(w)->viewport();
    if (twice)
        QTest::mouseDClick(target, button, {}, at);
    else
        QTest::mouseClick(target, button, {}, at);
}

}  // namespace swtest
