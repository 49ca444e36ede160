#include "editor/ui/record_grid_views.h"

#include "platform/twips.h"
#include "platform/ui/laid_out_text_delegate.h"

#include <QMouseEvent>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

namespace {

// Paints the tree's items as the style does, each drawn once into a pixmap
// and kept.  The style measures, elides, lays out and shapes an item's text
// and draws its icon on every paint; a change of one field moves every row
// below it, so the whole visible tree was drawn that way again for each edit.
// An item's look depends only on what the key below holds, so the pixmap of
// an item whose text, icon, state, size and palette are unchanged is drawn
// again as it is.
class TreeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        constexpr QStyle::State kLookStates = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected |
                                              QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing |
                                              QStyle::State_Children | QStyle::State_Open;
        const ItemKey key{opt.text,
                          opt.icon.cacheKey(),
                          quint64(opt.state & kLookStates),
                          opt.rect.size(),
                          opt.decorationSize,
                          int(opt.features),
                          int(opt.viewItemPosition),
                          opt.font.key(),
                          opt.palette.cacheKey(),
                          qRound(ratio * 100),
                          opt.backgroundBrush.style() == Qt::NoBrush ? QRgb(0) : opt.backgroundBrush.color().rgba(),
                          int(opt.backgroundBrush.style())};
        auto it = m_items.constFind(key);
        if (it == m_items.constEnd()) {
            QPixmap drawn = Draw(opt, ratio);
            const qint64 bytes = qint64(drawn.width()) * drawn.height() * 4;
            // A screenful of items is a few hundred kilobytes; an edit
            // session sees many more, so the pictures are dropped together
            // once they pass the bound.
            if (m_bytes + bytes > kMaxBytes) {
                m_items.clear();
                m_bytes = 0;
            }
            m_bytes += bytes;
            it = m_items.insert(key, std::move(drawn));
        }
        painter->drawPixmap(option.rect.topLeft(), *it);
    }

private:
    struct ItemKey {
        QString text;
        qint64 icon;
        quint64 state;
        QSize size;
        QSize decoration;
        int features;
        int position;
        QString font;
        qint64 palette;
        int ratio;
        QRgb background;
        int backgroundStyle;
        bool operator==(const ItemKey&) const = default;
    };
    friend size_t qHash(const ItemKey& k, size_t seed) {
        return qHashMulti(seed, k.text, k.icon, k.state, k.size.width(), k.size.height(), k.decoration.width(),
                          k.features, k.position, k.palette, k.ratio, k.background);
    }

    // The item drawn by the style over the view's base colour, as the view
    // shows it.
    static QPixmap Draw(QStyleOptionViewItem opt, qreal ratio) {
        QPixmap pixmap(opt.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        pixmap.fill(opt.palette.color(group, QPalette::Base));
        QPainter p(&pixmap);
        opt.rect = QRect(QPoint(0, 0), opt.rect.size());
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, &p, widget);
        return pixmap;
    }

    static constexpr qint64 kMaxBytes = 8 << 20;
    mutable QHash<ItemKey, QPixmap> m_items;
    mutable qint64 m_bytes = 0;
};

// The grid's header: a caption the model marks inset is drawn engraved, a
// light copy one pixel below and to the right of the text.
class InsetCaptionHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!model() || !model()->headerData(logicalIndex, orientation(), RecordGridTableModel::kInsetTextRole).toBool()) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The section without its text, then the text twice.
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        const QString text = opt.text;
        opt.text.clear();
        // The style leaves the painter's clip as it found it only when there
        // was one: the text is drawn on a painter of its own state.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        painter->save();
        painter->setClipRect(rect);
        const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        if (font.canConvert<QFont>()) painter->setFont(qvariant_cast<QFont>(font));
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, this);
        const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
        const int flags = int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine;
        painter->setPen(opt.palette.color(QPalette::Light));
        painter->drawText(textRect.translated(1, 1), flags, text);
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->drawText(textRect, flags, text);
        painter->restore();
    }
};

}  // namespace

RecordGridView::RecordGridView(RecordGrid& grid, QWidget* parent)
    : QTableView(parent), m_adapter(new RecordGridTableModel(grid, this)) {
    setModel(m_adapter);
    // A grid cell is one line of plain text in one of two fonts: its text
    // is kept laid out between paints.  A row made tall for a long text (a
    // note) shows it wrapped over its lines.
    auto* delegate = new LaidOutTextDelegate(this);
    delegate->WrapTallCells(true);
    setItemDelegate(delegate);
    setHorizontalHeader(new InsetCaptionHeader(Qt::Horizontal, this));
    verticalHeader()->hide();
    m_defaultHeight = verticalHeader()->defaultSectionSize();
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The current row is the one selected row, whole, in the highlight
    // colour (the rows' status colours are never mistaken for it).
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Narrow columns (the three-character tag) show what fits, not an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    connect(m_adapter, &RecordGridTableModel::gridRowHeightChanged, this, &RecordGridView::ApplyRowHeight);
    connect(m_adapter, &RecordGridTableModel::gridColumnWidthChanged, this, &RecordGridView::ApplyColumnWidth);
    connect(m_adapter, &RecordGridTableModel::gridWasReset, this, &RecordGridView::ApplyAll);
    connect(m_adapter, &RecordGridTableModel::gridCursorChanged, this, &RecordGridView::ApplyCursor);
    // A header text sets the least width of its column.
    connect(m_adapter, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation, int first, int last) {
        for (int c = std::max(0, first); c <= last && c < kGridCols; ++c) ApplyColumnWidth(c);
    });
    connect(m_adapter, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r) ApplyRowHeight(r);
                // The cursor's row unfolded (the cursor moved onto a folded
                // row, which then opened): it shows as current now.
                if (!this->grid()) return;
                const int cursorRow = m_adapter->TableRowOf(this->grid()->Row());
                if (cursorRow >= first && cursorRow <= last) ApplyCursor();
            });
    // A current row about to go is let go of first.  Left to the view, the
    // current index moves to a neighbouring row and the grid scrolls to it,
    // only for the grid's own cursor to be shown again right after.
    connect(m_adapter, &RecordGridTableModel::tableRowsAboutToBeRemoved, this, [this](int first, int last) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.row() >= first && current.row() <= last) selectionModel()->clearCurrentIndex();
    });
    ApplyAll();
}

void RecordGridView::ApplyRowHeight(int tableRow) {
    if (!grid()) return;
    const RecordGrid& g = *grid();
    const int row = m_adapter->GridRowOf(tableRow);
    if (row < 1 || row >= g.Rows()) return;
    // Folded rows (height 0) are not table rows.
    const int twips = g.RowHeight(row);
    setRowHeight(tableRow, twips < 0 ? m_defaultHeight : std::max(1, TwipsToPixels(twips)));
}

QModelIndex RecordGridView::GridIndex(int gridRow, int col) const {
    return m_adapter->index(m_adapter->TableRowOf(gridRow), col);
}

int RecordGridView::CellPadding() const {
    // The style leaves a margin on either side of an item's text, and each
    // cell gives its last pixel column to the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return 2 * margin + (showGrid() ? 1 : 0);
}

void RecordGridView::ApplyColumnWidth(int column) {
    if (!grid()) return;
    const int twips = grid()->ColWidth(column);
    setColumnHidden(column, twips == 0);
    if (twips <= 0) return;
    // The grid's width is the room for the text, as the widths and the
    // three-character tag column were made for; the cell's padding comes on
    // top.  A column is never narrower than its header text.
    int width = TwipsToPixels(twips) + CellPadding();
    if (!m_adapter->headerData(column, Qt::Horizontal).toString().isEmpty())
        width = std::max(width, horizontalHeader()->sectionSizeHint(column));
    setColumnWidth(column, width);
}

void RecordGridView::ApplyAll() {
    if (!grid()) return;
    // Painting pauses while the sizes change, unless the window already
    // paused it: a view that switched itself off under a paused window would
    // stay off (blank or stale) when the window paints again.
    const bool pause = updatesEnabled();
    if (pause) setUpdatesEnabled(false);
    for (int c = 0; c < kGridCols; ++c) ApplyColumnWidth(c);
    const int rows = m_adapter->rowCount();
    for (int r = 0; r < rows; ++r) ApplyRowHeight(r);
    if (pause) setUpdatesEnabled(true);
}

void RecordGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The padding and the header texts' widths follow the style and font.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        for (int c = 0; c < kGridCols; ++c) ApplyColumnWidth(c);
    }
}

void RecordGridView::ApplyCursor() {
    if (!grid()) return;
    const RecordGrid& g = *grid();
    if (g.Row() < 1 || g.Row() >= g.Rows()) return;
    const int tableRow = m_adapter->TableRowOf(g.Row());
    // The cursor on a folded row shows no row as current.
    if (tableRow < 0) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(m_adapter->index(tableRow, g.Col()));
}

void RecordGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int left = index.isValid() ? columnViewportPosition(index.column()) : -1;
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (left >= 0 && left < viewport()->width()) horizontalScrollBar()->setValue(horizontal);
}

void RecordTreeView::ShowNode(GridNode* node) {
    if (!node) return;
    const QModelIndex index = m_adapter->indexOf(node);
    if (!index.isValid()) return;
    if (currentIndex() != index) {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) expand(p);
        // A shown view scrolls to a new current node at once; here the
        // posted scroll below does it.
        const bool autoScrolls = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(index);
        setAutoScroll(autoScrolls);
    }
    ScrollToCurrentLater();
}

void RecordTreeView::ScrollToCurrentLater() {
    if (m_scrollPending) return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPending = false;
            if (isVisible() && currentIndex().isValid()) scrollTo(currentIndex());
        },
        Qt::QueuedConnection);
}

void RecordTreeView::mousePressEvent(QMouseEvent* event) {
    // The right button asks for the popup of the current node: the node
    // under the pointer is neither made current nor selected, so the menu's
    // commands act on the node the tree shows selected.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void RecordTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void RecordTreeView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    ScrollToCurrentLater();
}

RecordTreeView::RecordTreeView(RecordGrid& grid, QWidget* parent)
    : QTreeView(parent), m_adapter(new RecordTreeModel(grid, this)) {
    setModel(m_adapter);
    setHeaderHidden(true);
    // Every node is one line: the view need not ask each row for its height.
    setUniformRowHeights(true);
    setItemDelegate(new TreeItemDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each line reads its tag or code from the record: a change of the
    // record repaints them.
    connect(m_adapter, &RecordTreeModel::linesRedrawn, viewport(), qOverload<>(&QWidget::update));
    // A current node about to go (itself or with a node above it) is let go
    // of first, as in the grid: the window makes the node it wants current.
    connect(m_adapter, &RecordTreeModel::itemAboutToBeRemoved, this, [this](const QModelIndex& going) {
        for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent())
            if (i == going) {
                selectionModel()->clearCurrentIndex();
                return;
            }
    });
    connect(m_adapter, &RecordTreeModel::nodeShown, this, [this](const QModelIndex& i) {
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
        scrollTo(i);
    });
}
