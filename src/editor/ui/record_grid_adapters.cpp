/*
 * Shows one RecordGrid to Qt's views twice, as a flat table and as a tree, by observing the grid
 * and turning its paired notices into Qt's begin and end calls. The table translates between grid
 * rows and table rows through m_shown, the ascending list of unfolded grid rows, which has to
 * follow each row change inside the matching begin/end pair. The tree keeps no list: its indexes
 * carry the GridNode pointer itself. When the grid goes away both models drop their pointer within
 * a reset and answer as empty from then on.
 */
#include "editor/ui/record_grid_adapters.h"

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>

namespace {

// 0x00BBGGRR, as the colour settings hold it.
QColor FromBgr(quint32 c) {
    // The lowest byte is red: 0x000000FF gives QColor(255, 0, 0). The top byte is ignored.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A cell's own font size, or nothing for the view's font.
QVariant CellFont(const GridCell& cell) {
    // A bold cell with no size of its own still gets a font, one that sets the weight alone.
    if (cell.fontSize <= 0 && !cell.bold) return {};
    // Only what the cell sets: the view's own font gives the rest.
    QFont f;
    if (cell.fontSize > 0) f.setPointSizeF(cell.fontSize);
    if (cell.bold) f.setBold(true);
    return f;
}

// A key not named here, the empty one included, gets the closed folder.
QIcon LoadNodeIcon(QStyle* style, const QString& image) {
    if (image == QLatin1String("open")) return style->standardIcon(QStyle::SP_DirOpenIcon);
    if (image == QLatin1String("add")) return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    if (image == QLatin1String("update")) return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (image == QLatin1String("lt")) return style->standardIcon(QStyle::SP_FileLinkIcon);
    return style->standardIcon(QStyle::SP_DirClosedIcon);
}

// The icon of a node's image key.  The view asks for it on every paint, so
// each key's icon is loaded once and kept (for as long as the application
// keeps its style).
QIcon NodeIcon(const QString& image) {
    QStyle* style = QApplication::style();
    if (!style) return {};
    // A QPointer turns null when its style is destroyed, so a new style created at the same
    // address is not taken for the old one and its icons are loaded afresh.
    static QPointer<QStyle> cachedStyle;
    static QHash<QString, QIcon> icons;
    if (cachedStyle != style) {
        icons.clear();
        cachedStyle = style;
    }
    auto it = icons.constFind(image);
    if (it == icons.constEnd()) it = icons.insert(image, LoadNodeIcon(style, image));
    return *it;
}

}  // namespace

// ---------------------------------------------------------------------------
// The grid as a table

RecordGridTableModel::RecordGridTableModel(RecordGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), m_grid(&grid) {
    m_grid->addObserver(this);
    RebuildShownRows();
}

RecordGridTableModel::~RecordGridTableModel() {
    // After gridDestroyed the pointer is null and there is nothing to leave.
    if (m_grid) m_grid->removeObserver(this);
}

// Row 0 is left out as the header. A grid of 5 rows with row 3 folded gives {1, 2, 4}. The
// ascending order is what the binary searches below depend on.
void RecordGridTableModel::RebuildShownRows() {
    m_shown.clear();
    if (!m_grid) return;
    // With no rows at all, Rows() - 1 is -1, which as a size_t would ask for an enormous
    // reservation.
    m_shown.reserve(static_cast<size_t>(std::max(0, m_grid->Rows() - 1)));
    for (int r = 1; r < m_grid->Rows(); ++r)
        if (Shown(r)) m_shown.push_back(r);
}

// Gives m_shown.size() when no shown row follows. In {1, 2, 4}, row 3 gives 2 and row 5 gives 3.
int RecordGridTableModel::FirstShownAtOrAfter(int gridRow) const {
    return static_cast<int>(std::lower_bound(m_shown.begin(), m_shown.end(), gridRow) - m_shown.begin());
}

void RecordGridTableModel::ShiftShownRows(int from, int delta) {
    for (auto it = m_shown.begin() + FirstShownAtOrAfter(from); it != m_shown.end(); ++it) *it += delta;
}

int RecordGridTableModel::GridRowOf(int tableRow) const {
    return tableRow >= 0 && tableRow < static_cast<int>(m_shown.size()) ? m_shown[static_cast<size_t>(tableRow)] : -1;
}

// For a folded row the search lands on the next shown one, hence the comparison: in {1, 2, 4}, row
// 3 finds the entry 4 and gives -1.
int RecordGridTableModel::TableRowOf(int gridRow) const {
    const int i = FirstShownAtOrAfter(gridRow);
    return i < static_cast<int>(m_shown.size()) && m_shown[static_cast<size_t>(i)] == gridRow ? i : -1;
}

int RecordGridTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_grid ? 0 : static_cast<int>(m_shown.size());
}

int RecordGridTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridCols;
}

QVariant RecordGridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_grid) return {};
    const int row = GridRowOf(index.row());
    // The list can lag behind the grid while a change is under way, so the row is checked against
    // the grid again before RowAt.
    if (row < 1 || row >= m_grid->Rows() || index.column() >= kGridCols) return {};
    const GridCell& cell = m_grid->RowAt(row).cells[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // What the record holds, or the text of an edit under way.
        return m_grid->TextMatrix(row, index.column());
    case Qt::BackgroundRole:
        return FromBgr(cell.backColor.value_or(m_grid->GridBackColor()));
    case Qt::ForegroundRole:
        return FromBgr(m_grid->GridForeColor());
    case Qt::FontRole:
        return CellFont(cell);
    case Qt::TextAlignmentRole:
        // Alignment 1 alone is passed on; for other values the view uses its default.
        if (m_grid->ColAlignment(index.column()) == 1) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant RecordGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_grid || orientation != Qt::Horizontal || section < 0 || section >= kGridCols || m_grid->Rows() < 1) return {};
    const GridCell& cell = m_grid->RowAt(0).cells[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::FontRole:
        return CellFont(cell);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case kInsetTextRole:
        return cell.insetText;
    default:
        return {};
    }
}

void RecordGridTableModel::gridAboutToReset() { beginResetModel(); }

void RecordGridTableModel::gridReset() {
    // The list is rebuilt before the reset ends, because views ask for the row count as soon as it
    // does.
    RebuildShownRows();
    endResetModel();
    emit gridWasReset();
}

// A change that reaches the header row moves every table row: the table is
// reset instead.
void RecordGridTableModel::rowsAboutToBeInserted(int first, int) {
    // An ordinary insertion is not announced yet: how many table rows it brings depends on which
    // new rows are folded, known once they are in the grid.
    m_resetting = first < 1;
    if (m_resetting) beginResetModel();
}

// The new grid rows are in place: the rows after them move down, and those
// of the new rows that are not folded become table rows, one run of them.
void RecordGridTableModel::rowsInserted(int first, int last) {
    if (m_resetting) {
        m_resetting = false;
        gridReset();
        return;
    }
    // Done even when every new row is folded, since the rows after them have new numbers.
    // Inserting grid rows 3 and 4 into {1, 2, 4} first gives {1, 2, 6}; if only row 4 is shown, it
    // goes in at table row 2, making {1, 2, 4, 6}.
    ShiftShownRows(first, last - first + 1);
    std::vector<int> added;
    for (int r = first; r <= last; ++r)
        if (Shown(r)) added.push_back(r);
    if (added.empty()) return;
    const int at = FirstShownAtOrAfter(first);
    beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
    m_shown.insert(m_shown.begin() + at, added.begin(), added.end());
    endInsertRows();
}

void RecordGridTableModel::rowsAboutToBeRemoved(int first, int last) {
    m_resetting = first < 1;
    if (m_resetting) {
        beginResetModel();
        return;
    }
    // The range is found while m_shown still has the old numbers, and kept for rowsRemoved.
    // Removing grid rows 2 to 4 from {1, 2, 4, 6} gives [1, 3), that is table rows 1 and 2. An
    // empty range, all rows folded, is not announced to Qt.
    m_removingFirst = FirstShownAtOrAfter(first);
    m_removingLast = FirstShownAtOrAfter(last + 1);
    if (m_removingLast > m_removingFirst) BeginRemoveTableRows(m_removingFirst, m_removingLast - 1);
}

void RecordGridTableModel::BeginRemoveTableRows(int first, int last) {
    emit tableRowsAboutToBeRemoved(first, last);
    beginRemoveRows({}, first, last);
}

void RecordGridTableModel::rowsRemoved(int first, int last) {
    if (m_resetting) {
        m_resetting = false;
        gridReset();
        return;
    }
    // Remembered before the range is cleared, so that endRemoveRows is called exactly when the
    // removal was begun.
    const bool removing = m_removingLast > m_removingFirst;
    // Erasing before shifting keeps the list ascending: {1, 2, 4, 6} without grid rows 2 to 4
    // becomes {1, 6}, then {1, 3}.
    m_shown.erase(m_shown.begin() + m_removingFirst, m_shown.begin() + m_removingLast);
    ShiftShownRows(last + 1, -(last - first + 1));
    m_removingFirst = m_removingLast = 0;
    if (removing) endRemoveRows();
}

void RecordGridTableModel::recordRedrawn() {
    // An empty table has no last row to name in the signal.
    if (m_shown.empty()) return;
    emit dataChanged(index(0, 2), index(static_cast<int>(m_shown.size()) - 1, 5), {Qt::DisplayRole, Qt::EditRole});
}

void RecordGridTableModel::cellsChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    if (firstRow <= 0) emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
    const int first = FirstShownAtOrAfter(std::max(1, firstRow));
    // The last shown row at or before lastRow. In {1, 2, 4}, grid rows 2 to 3 give table row 1
    // alone, while row 3 by itself gives last below first and no signal.
    const int last = FirstShownAtOrAfter(lastRow + 1) - 1;
    if (last < first) return;
    emit dataChanged(index(first, firstCol), index(last, lastCol));
}

// A row folded leaves the table; a row unfolded comes back to it.
void RecordGridTableModel::rowHeightChanged(int row) {
    if (row < 1 || !m_grid || row >= m_grid->Rows()) return;
    // Whether the row was shown is read from m_shown, whether it is now from its height. Other
    // grid rows keep their numbers, so one entry goes in or out and nothing shifts. A folded row
    // that stays folded is not reported.
    const int tableRow = TableRowOf(row);
    if (tableRow >= 0 && !Shown(row)) {
        BeginRemoveTableRows(tableRow, tableRow);
        m_shown.erase(m_shown.begin() + tableRow);
        endRemoveRows();
    } else if (tableRow < 0 && Shown(row)) {
        const int at = FirstShownAtOrAfter(row);
        beginInsertRows({}, at, at);
        m_shown.insert(m_shown.begin() + at, row);
        endInsertRows();
    } else if (tableRow >= 0) {
        emit gridRowHeightChanged(tableRow);
    }
}

void RecordGridTableModel::columnWidthChanged(int col) { emit gridColumnWidthChanged(col); }

void RecordGridTableModel::cursorChanged() { emit gridCursorChanged(); }

void RecordGridTableModel::editCellRequested(int row, int col) {
    // A folded row is sent as -1 rather than dropped: RecordGridControl ignores the arguments and
    // opens the cell at the grid's cursor, unfolding its row first.
    if (row >= 1) emit gridEditCellRequested(TableRowOf(row), col);
}

// ---------------------------------------------------------------------------
// The tree

RecordTreeModel::RecordTreeModel(RecordGrid& grid, QObject* parent) : QAbstractItemModel(parent), m_grid(&grid) {
    m_grid->addObserver(this);
}

RecordTreeModel::~RecordTreeModel() {
    if (m_grid) m_grid->removeObserver(this);
}

GridNode* RecordTreeModel::nodeOf(const QModelIndex& index) {
    // The pointer is the grid's own node, so an index must not be used after its node is gone.
    return index.isValid() ? static_cast<GridNode*>(index.internalPointer()) : nullptr;
}

QModelIndex RecordTreeModel::indexOf(GridNode* node) const {
    if (!node) return {};
    // The root has no parent and is the single top-level item, at row 0.
    const int row = node->parent ? node->IndexInParent() : 0;
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!m_grid) return {};
    if (!parent.isValid()) return (row == 0 && m_grid->Root()) ? createIndex(0, 0, m_grid->Root()) : QModelIndex();
    GridNode* p = nodeOf(parent);
    if (!p || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, 0, p->children[static_cast<size_t>(row)]);
}

QModelIndex RecordTreeModel::parent(const QModelIndex& child) const {
    GridNode* node = nodeOf(child);
    // The root's parent is null, which indexOf turns into the invalid index that Qt reads as the
    // top level.
    return node ? indexOf(node->parent) : QModelIndex();
}

int RecordTreeModel::rowCount(const QModelIndex& parent) const {
    if (!m_grid) return 0;
    if (!parent.isValid()) return m_grid->Root() ? 1 : 0;
    if (parent.column() != 0) return 0;
    GridNode* p = nodeOf(parent);
    return p ? static_cast<int>(p->children.size()) : 0;
}

int RecordTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant RecordTreeModel::data(const QModelIndex& index, int role) const {
    GridNode* node = nodeOf(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole:
        // The tag or code the record holds.
        return m_grid ? m_grid->NodeLine(node) : node->text;
    case Qt::DecorationRole:
        return NodeIcon(node->image);
    default:
        return {};
    }
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex& index) const {
    // Node texts are never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RecordTreeModel::gridAboutToReset() { beginResetModel(); }

void RecordTreeModel::gridReset() { endResetModel(); }

void RecordTreeModel::nodeAboutToBeInserted(GridNode* parent, int index) {
    // A null parent gives the invalid index, so a root put in is announced at the top level.
    beginInsertRows(indexOf(parent), index, index);
}

void RecordTreeModel::nodeInserted(GridNode*, int) { endInsertRows(); }

void RecordTreeModel::nodeAboutToBeRemoved(GridNode* parent, int index) {
    const QModelIndex parentIndex = indexOf(parent);
    // The index is made and sent while the node is still among its parent's children. The
    // parameter hides the method of the same name, hence this->.
    emit itemAboutToBeRemoved(this->index(index, 0, parentIndex));
    beginRemoveRows(parentIndex, index, index);
}

void RecordTreeModel::nodeRemoved(GridNode*, int) { endRemoveRows(); }

void RecordTreeModel::nodeChanged(GridNode* node) {
    const QModelIndex i = indexOf(node);
    if (i.isValid()) emit dataChanged(i, i);
}

void RecordTreeModel::nodeMadeVisible(GridNode* node) {
    const QModelIndex i = indexOf(node);
    if (i.isValid()) emit nodeShown(i);
}

void RecordGridTableModel::gridDestroyed() {
    beginResetModel();
    m_grid = nullptr;
    // rowCount, GridRowOf and TableRowOf go by this list, so it is emptied along with the pointer.
    m_shown.clear();
    endResetModel();
}

void RecordTreeModel::gridDestroyed() {
    // The reset makes views discard their indexes, whose node pointers belong to the grid that is
    // going.
    beginResetModel();
    m_grid = nullptr;
    endResetModel();
}
