/*
 * Shows ISBN records in a grid with a single edit box that floats over the current cell. IsbnTable
 * holds the rows, the sort order and the pending edit, and the Qt model is a thin view of it. When
 * another cell becomes current, the box's text goes to the table before the box moves there;
 * sorting, deleting and closing hand the text over as well. The table counts data rows from 1 and
 * the view from 0, so calls between them shift the row by 1.
 */
#include "aids/ui/frmTable_ISBN.h"

#include "aids/reference_store.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>

namespace {

// The grid over the table: view row r is data row r + 1, view column c is
// column c; the header row is the view's horizontal header.
class IsbnTableModel : public QAbstractTableModel {
public:
    explicit IsbnTableModel(QObject* parent) : QAbstractTableModel(parent) {}
    // The table is borrowed, not owned, and must live until another one is set. The reset makes
    // the view drop its indexes into the old table and read everything again.
    void SetTable(IsbnTable* table) {
        beginResetModel();
        m_table = table;
        endResetModel();
    }
    // For changes made inside the same table, such as a sort or a delete. The view loses its
    // current cell, so a caller that wants to keep it must set it again.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // Rows() includes the header row: 5 table rows give 4 view rows. A valid parent has no
        // children, as the grid is flat.
        return parent.isValid() || !m_table ? 0 : m_table->Rows() - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kIsbnTableCols; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!m_table || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        return m_table->Text(index.row() + 1, index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return IsbnTable::Headers().value(section);
        if (o == Qt::Horizontal && role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }

private:
    IsbnTable* m_table = nullptr;
};

}  // namespace

frmTable_ISBN::frmTable_ISBN(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmTable_ISBN"));
    setWindowTitle(QStringLiteral("Table_ISBN"));
    // Closing only hides the widget unless its creator asks for deletion, as ShowIsbnTableWindow
    // does.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(TwipsToPixels(6675), TwipsToPixels(5055));

    MSHFlexGrid1 = new QTableView(this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    // The view's own editors stay off because Text1 does the editing.
    MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSHFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSHFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    MSHFlexGrid1->verticalHeader()->hide();
    MSHFlexGrid1->setContextMenuPolicy(Qt::NoContextMenu);
    m_model = new IsbnTableModel(this);
    MSHFlexGrid1->setModel(m_model);
    MSHFlexGrid1->viewport()->installEventFilter(this);

    // As a child of the viewport the box shares the coordinates of visualRect(), so a cell's
    // rectangle can be used for it directly.
    Text1 = new QLineEdit(MSHFlexGrid1->viewport());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFrame(false);
    QPalette orange = Text1->palette();
    orange.setColor(QPalette::Base, QColor(255, 192, 128));
    Text1->setPalette(orange);
    Text1->hide();
    // The box lies over the cell the first click of a double click opened:
    // the second click lands in it, and sorts as on the grid.
    Text1->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    popup = new QMenu(this);
    deleteItem = popup->addAction(QStringLiteral("删除该记录 ?"));
    deleteItem->setObjectName(QStringLiteral("delete"));
    connect(deleteItem, &QAction::triggered, this, [this] { Guard([this] { delete_Click(); }); });

    // Must follow setModel(), which gives the view a new selection model. m_keepingCell lets
    // DoColumnSort set the current cell without opening it for editing.
    connect(MSHFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !m_keepingCell)
                    Guard([&] { BeginIsbnCellEdit(current.row() + 1, current.column()); });
            });
    connect(MSHFlexGrid1, &QTableView::doubleClicked, this, [this] { Guard([this] { DoColumnSort(); }); });
    // The edit box stays over its cell while the grid scrolls.
    for (QScrollBar* bar : {MSHFlexGrid1->verticalScrollBar(), MSHFlexGrid1->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // A pending row of 0 means that no cell is being edited, since data rows start at 1.
            if (m_table && m_table->pendingRow() > 0 && Text1->isVisible())
                Text1->setGeometry(MSHFlexGrid1->visualRect(m_model->index(m_table->pendingRow() - 1, m_table->pendingCol())));
        });
    Guard([this] { Load(); });
}

frmTable_ISBN::~frmTable_ISBN() = default;

void frmTable_ISBN::Load() {
    DatabasePath = ReferenceStore::DefaultPath();
    Text1->hide();
    // The text is cleared too, so that none typed for the previous table is handed to the new one.
    Text1->clear();
    // A reload after a delete keeps the sort.
    const int sortCol = m_table ? m_table->sortColumn() : 0;
    const int sortOrder = m_table ? m_table->sortOrder() : 0;
    // The new table is opened and loaded in a local variable. If either step throws, the window
    // keeps the table it had.
    auto table = std::make_unique<IsbnTable>(ReferenceStore::Open(DatabasePath));
    table->SetSort(sortCol, sortOrder);
    table->Load([this](const QString& s) { ShowStatusLine(StatusBar1, s); });
    // The grid is pointed at the new table before the assignment below destroys the old one; the
    // other way round the model would hold a dangling pointer for a moment.
    static_cast<IsbnTableModel*>(m_model)->SetTable(table.get());
    m_table = std::move(table);
    MSHFlexGrid1->setColumnWidth(0, TwipsToPixels(300));
}

void frmTable_ISBN::Refresh() { static_cast<IsbnTableModel*>(m_model)->Reset(); }

// Gives the table's row number, 0 when no cell is current.
int frmTable_ISBN::CurrentRow() const {
    const QModelIndex i = MSHFlexGrid1->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Without a current cell this is 0, the same as for the first column, so callers test CurrentRow()
// to tell the two apart.
int frmTable_ISBN::CurrentCol() const {
    const QModelIndex i = MSHFlexGrid1->currentIndex();
    return i.isValid() ? i.column() : 0;
}

void frmTable_ISBN::SetCurrentCell(int row, int col) {
    MSHFlexGrid1->setCurrentIndex(m_model->index(row - 1, col));
}

void frmTable_ISBN::PlaceEditBox(int row, int col) {
    const QRect cell = MSHFlexGrid1->visualRect(m_model->index(row - 1, col));
    Text1->setGeometry(cell);
    Text1->setText(m_table->Text(row, col));
    Text1->show();
    Text1->setFocus();
}

// Leaves the cell being edited and opens the given one. The table receives the box's text along
// with the new cell; when it answers false, the box stays hidden.
void frmTable_ISBN::BeginIsbnCellEdit(int row, int col) {
    if (!m_table) return;
    Text1->hide();
    // Read before the call below, which makes the new cell the pending one. The old position is
    // still needed to repaint the cell that was left: pending row 3, column 1 is view index (2,
    // 1).
    const int pendingRow = m_table->pendingRow(), pendingCol = m_table->pendingCol();
    if (!m_table->BeginIsbnCellEdit(row, col, Text1->text())) return;
    if (pendingRow > 0) m_model->dataChanged(m_model->index(pendingRow - 1, pendingCol), m_model->index(pendingRow - 1, pendingCol));
    PlaceEditBox(row, col);
}

void frmTable_ISBN::DoColumnSort() {
    if (!m_table) return;
    // Taken before Refresh(), whose model reset clears the current cell.
    const int row = CurrentRow(), col = CurrentCol();
    m_table->SortByColumn(col, Text1->text());
    // The grid takes the focus from the box first: a focused box that hides
    // would hand it on to the next cell, and open that.
    if (Text1->hasFocus()) MSHFlexGrid1->setFocus(Qt::OtherFocusReason);
    Text1->hide();
    Refresh();
    // The sorted grid keeps its current cell, without opening it.
    if (row > 0) {
        // The place is kept, not the record: if row 4, column 2 was current, view index (3, 2)
        // becomes current again, whichever record the sort put there.
        m_keepingCell = true;
        MSHFlexGrid1->selectionModel()->setCurrentIndex(m_model->index(row - 1, col), QItemSelectionModel::ClearAndSelect);
        m_keepingCell = false;
    }
}

// Answers an empty string unless a data row is current in column 1, and the event filter then
// shows no menu.
QString frmTable_ISBN::PopupCaption() const {
    if (!m_table || CurrentCol() != 1 || CurrentRow() < 1) return {};
    return QStringLiteral("<ISBN=") + m_table->Text(CurrentRow(), 1) + QStringLiteral(">;删除该记录？");
}

// Deletes the current row, handing over the box's text and the prompts. The reset afterwards
// leaves no cell current, so another call does nothing until one is picked.
void frmTable_ISBN::delete_Click() {
    if (!m_table || CurrentRow() < 1) return;
    m_table->DeleteRow(CurrentRow(), Text1->text(), Prompts());
    Text1->hide();
    Refresh();
}

bool frmTable_ISBN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Guard([this] { DoColumnSort(); });
        // Swallowed, or the line edit would go on to select the word under the mouse.
        return true;
    }
    if (watched == MSHFlexGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            const QModelIndex at = MSHFlexGrid1->indexAt(e->position().toPoint());
            // The caption and the delete both use the current cell, so the menu opens only when
            // the button is released over that cell.
            if (at.isValid() && at == MSHFlexGrid1->currentIndex()) {
                const QString caption = PopupCaption();
                if (!caption.isEmpty()) {
                    deleteItem->setText(caption);
                    popup->popup(e->globalPosition().toPoint() + QPoint(TwipsToPixels(40), TwipsToPixels(40)));
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmTable_ISBN::closeEvent(QCloseEvent* event) {
    // The box still holds the text of the open cell here, so it is saved before the box is hidden
    // and the window closes.
    Guard([this] {
        if (m_table) m_table->SavePendingEdit(Text1->text());
    });
    Text1->hide();
    QWidget::closeEvent(event);
}

// Places the children by hand, as there is no layout. The status bar takes its preferred height at
// the bottom and the grid the rest inside a margin of 60 twips; the lower bound of 0 keeps the
// grid's size from going negative in a very small window.
void frmTable_ISBN::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int status = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - status, width(), status);
    MSHFlexGrid1->setGeometry(TwipsToPixels(60), TwipsToPixels(60), std::max(0, width() - TwipsToPixels(60) * 2),
                              std::max(0, height() - status - TwipsToPixels(60) * 2));
}

frmTable_ISBN* ShowIsbnTableWindow(QWidget* parent) {
    auto* w = new frmTable_ISBN(parent);
    // Without this flag a widget with a parent would be drawn inside it rather than as a window of
    // its own.
    w->setWindowFlag(Qt::Window, true);
    // The window deletes itself when closed, so the returned pointer is valid only until then.
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->show();
    return w;
}
