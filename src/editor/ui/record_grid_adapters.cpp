#include "editor/ui/record_grid_adapters.h"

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
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A cell's own font size, or nothing for the view's font.
QVariant CellFont(const GridCell& cell) {
    if (cell.fontSize <= 0) return {};
    QFont f;
    f.setPointSizeF(cell.fontSize);
    return f;
}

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
}

RecordGridTableModel::~RecordGridTableModel() {
    if (m_grid) m_grid->removeObserver(this);
}

int RecordGridTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_grid ? 0 : std::max(0, m_grid->Rows() - 1);
}

int RecordGridTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridCols;
}

QVariant RecordGridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_grid) return {};
    const int row = GridRowOf(index.row());
    if (row < 1 || row >= m_grid->Rows() || index.column() >= kGridCols) return {};
    const GridCell& cell = m_grid->RowAt(row).cells[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case Qt::BackgroundRole:
        return FromBgr(cell.backColor.value_or(m_grid->GridBackColor()));
    case Qt::ForegroundRole:
        return FromBgr(m_grid->GridForeColor());
    case Qt::FontRole:
        return CellFont(cell);
    case Qt::TextAlignmentRole:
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
    default:
        return {};
    }
}

void RecordGridTableModel::gridAboutToReset() { beginResetModel(); }

void RecordGridTableModel::gridReset() {
    endResetModel();
    emit gridWasReset();
}

// A change that reaches the header row moves every table row: the table is
// reset instead.
void RecordGridTableModel::BeginRowChange(int first, int last, bool insert) {
    if (first < 1) beginResetModel();
    else if (insert) beginInsertRows({}, TableRowOf(first), TableRowOf(last));
    else beginRemoveRows({}, TableRowOf(first), TableRowOf(last));
}

void RecordGridTableModel::EndRowChange(int first, bool insert) {
    if (first < 1) {
        endResetModel();
        emit gridWasReset();
    } else if (insert) {
        endInsertRows();
    } else {
        endRemoveRows();
    }
}

void RecordGridTableModel::rowsAboutToBeInserted(int first, int last) { BeginRowChange(first, last, true); }
void RecordGridTableModel::rowsInserted(int first, int) { EndRowChange(first, true); }
void RecordGridTableModel::rowsAboutToBeRemoved(int first, int last) { BeginRowChange(first, last, false); }
void RecordGridTableModel::rowsRemoved(int first, int) { EndRowChange(first, false); }

void RecordGridTableModel::cellsChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    if (firstRow <= 0) emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
    const int first = std::max(1, firstRow);
    if (lastRow < first) return;
    emit dataChanged(index(TableRowOf(first), firstCol), index(TableRowOf(lastRow), lastCol));
}

void RecordGridTableModel::rowHeightChanged(int row) {
    if (row >= 1) emit gridRowHeightChanged(TableRowOf(row));
}

void RecordGridTableModel::columnWidthChanged(int col) { emit gridColumnWidthChanged(col); }

void RecordGridTableModel::cursorChanged() { emit gridCursorChanged(); }

void RecordGridTableModel::editCellRequested(int row, int col) {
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
    return index.isValid() ? static_cast<GridNode*>(index.internalPointer()) : nullptr;
}

QModelIndex RecordTreeModel::indexOf(GridNode* node) const {
    if (!node) return {};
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
        return node->text;
    case Qt::DecorationRole:
        return NodeIcon(node->image);
    case Qt::ToolTipRole:
        return node->Key();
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
    beginInsertRows(indexOf(parent), index, index);
}

void RecordTreeModel::nodeInserted(GridNode*, int) { endInsertRows(); }

void RecordTreeModel::nodeAboutToBeRemoved(GridNode* parent, int index) {
    beginRemoveRows(indexOf(parent), index, index);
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
    endResetModel();
}

void RecordTreeModel::gridDestroyed() {
    beginResetModel();
    m_grid = nullptr;
    endResetModel();
}
