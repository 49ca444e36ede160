/*
 * Presents one SearchRows to Qt views by shifting between listed rows, counted from 1, and table
 * rows, counted from 0. Reads are forwarded on demand, while the observer callbacks turn each
 * before-and-after notice into Qt's matching begin and end calls. The pair of flags set in a
 * before callback is used and cleared in the after callback, so the two must arrive in turn. The
 * rows pointer becomes null once the rows are destroyed, and the read methods then answer empty.
 */
#include "searchwindow/ui/search_rows_adapter.h"

#include <QColor>
#include <QFont>

SearchRowsTableModel::SearchRowsTableModel(SearchRows& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(&rows), m_dark(Qt::darkGray) {
    m_rows->addObserver(this);
}

// After rowsDestroyed the pointer is null and there is nothing left to unregister from.
SearchRowsTableModel::~SearchRowsTableModel() {
    if (m_rows) m_rows->removeObserver(this);
}

int SearchRowsTableModel::ShownRows() const {
    if (!m_rows || m_rows->kind() == RowsKind::None) return 0;
    return std::max(1, m_rows->RowCount());
}

int SearchRowsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ShownRows(); }

int SearchRowsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_rows ? 0 : m_rows->ColumnCount();
}

Qt::ItemFlags SearchRowsTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant SearchRowsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_rows) return {};
    const int row = RowOf(index.row());
    const int column = index.column();
    // Catches the blank row: in an empty list table row 0 maps to listed row 1, which is above a
    // count of 0, so the rows are not asked for it.
    if (row > m_rows->RowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_rows->Text(row, column);
    case Qt::FontRole: {
        // The display cells in the type's own font.
        if (m_rows->kind() != RowsKind::Records || column < 1 || column > m_rows->DisplayColumns()) return {};
        return QFont(m_rows->FontName(row), 9);
    }
    case Qt::BackgroundRole: {
        const RowPaint paint = m_rows->Paint(row, column);
        if (!paint.hasBack) return {};
        if (paint.darkBack) return m_dark;
        // The colour is packed as 0xRRGGBB; 0xFF8000 gives red 255, green 128, blue 0.
        return QColor(int((paint.rgb >> 16) & 0xFF), int((paint.rgb >> 8) & 0xFF), int(paint.rgb & 0xFF));
    }
    case Qt::ForegroundRole:
        return m_rows->Paint(row, column).whiteText ? QVariant(QColor(Qt::white)) : QVariant();
    default:
        return {};
    }
}

QVariant SearchRowsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_rows || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return m_rows->Header(section);
}

// ---- following the rows

void SearchRowsTableModel::rowsAboutToReset() { beginResetModel(); }

void SearchRowsTableModel::rowsReset() {
    endResetModel();
    emit layoutReset();
}

void SearchRowsTableModel::rowsAboutToBeInserted(int first, int last) {
    // The first rows of an empty list take the blank row's place.
    m_blankTurns = m_rows->RowCount() == 0 && ShownRows() == 1;
    // With the blank row showing, inserting listed rows 1 to 3 announces table rows 1 to 2,
    // because row 0 already exists and only changes content. Inserting row 1 alone gives from 1
    // and to 0, so no insertion is announced and rowsInserted just reports row 0 as changed.
    const int from = TableRowOf(first) + (m_blankTurns ? 1 : 0);
    const int to = TableRowOf(last);
    m_inserting = from <= to;
    if (m_inserting) beginInsertRows({}, from, to);
}

void SearchRowsTableModel::rowsInserted(int, int) {
    if (m_inserting) endInsertRows();
    m_inserting = false;
    if (m_blankTurns) emit dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
    m_blankTurns = false;
}

void SearchRowsTableModel::rowsAboutToBeRemoved(int first, int last) {
    // The last rows of a list leave the blank row behind.
    m_blankTurns = first == 1 && last == m_rows->RowCount();
    // Removing all of rows 1 to 3 announces only table rows 1 to 2, since row 0 stays as the blank
    // row.
    const int from = TableRowOf(first) + (m_blankTurns ? 1 : 0);
    const int to = TableRowOf(last);
    // The flag serves removals as well: it tells rowsRemoved whether a begin call was made that
    // needs its end call.
    m_inserting = from <= to;
    if (m_inserting) beginRemoveRows({}, from, to);
}

void SearchRowsTableModel::rowsRemoved(int, int) {
    if (m_inserting) endRemoveRows();
    m_inserting = false;
    if (m_blankTurns) emit dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
    m_blankTurns = false;
}

void SearchRowsTableModel::rowsChanged(int first, int last) {
    if (columnCount() == 0 || first > ShownRows()) return;
    // The end is cut to the rows on show, so that the index built from it is valid.
    emit dataChanged(index(TableRowOf(first), 0), index(TableRowOf(std::min(last, ShownRows())), columnCount() - 1));
}

void SearchRowsTableModel::headerChanged() {
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// No current row is passed on as -1, not as table row 0.
void SearchRowsTableModel::currentChanged(int row) { emit currentRowChanged(row >= 1 ? TableRowOf(row) : -1); }

void SearchRowsTableModel::rowsDestroyed() {
    beginResetModel();
    // Cleared inside the reset, so a view that asks again when the reset ends finds no rows and no
    // columns.
    m_rows = nullptr;
    endResetModel();
}
