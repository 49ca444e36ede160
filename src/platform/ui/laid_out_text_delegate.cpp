/*
 * Draws table cells from text layouts kept between paints, and hands the cells it can't draw as
 * one plain line to Qt's style. paint reads the cell's roles, picks one of the two ways, fills the
 * background, then goes through TextsOf to the caches of the cell's font, where LaidOut and Elided
 * add what is missing. The caches change during const paint calls and are emptied whole at their
 * limits, so a reference into them is good only for the cell being painted.
 */
#include "platform/ui/laid_out_text_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <array>

namespace {

constexpr size_t kMaxFonts = 8;

// Tabs and line breaks lie below 0x20, so a text with one fails here; an empty text passes.
bool Plain(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
    return true;
}

}  // namespace

void LaidOutTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The order matters: the code below reads these by index, from 0 for the text to 5 for the
    // icon.
    std::array<QModelRoleData, 6> roles{QModelRoleData(Qt::DisplayRole),       QModelRoleData(Qt::FontRole),
                                        QModelRoleData(Qt::BackgroundRole),    QModelRoleData(Qt::ForegroundRole),
                                        QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::DecorationRole)};
    index.multiData(roles);
    const QString text = roles[0].data().toString();
    // A cell with room for more than one line shows a text too wide for it
    // wrapped over its lines, at the view's right edge when the cell runs
    // past it, so that every line shows whole.
    QFont font = option.font;
    // resolve takes what the model's font leaves unset from the view's font, so a model font that
    // sets only bold keeps the view's family and size.
    if (roles[1].data().isValid()) font = qvariant_cast<QFont>(roles[1].data()).resolve(option.font);
    // Tall: two whole lines fit inside the cell's vertical text margins; a
    // row of the usual height (room for one line and a little) is not, or
    // the top of a wrapped second line would show cut off at its edge.
    const QStyle* cellStyle = option.widget ? option.widget->style() : QApplication::style();
    const int verticalMargin = cellStyle->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, option.widget) + 1;
    // With a line spacing of 16 and a margin of 2, a cell is tall from 2 * 16 + 2 * 2 = 36 pixels.
    const bool tall = m_wrapTall && option.rect.height() >= 2 * QFontMetrics(font).lineSpacing() + 2 * verticalMargin;
    QRect wrapRect = option.rect;
    // QRect's right edge is inclusive: in a viewport 300 wide, a cell whose right edge is 450 is
    // cut to 299.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && tall)
        wrapRect.setRight(std::min(wrapRect.right(), view->viewport()->width() - 1));
    const bool wrap = tall && QFontMetrics(font).horizontalAdvance(text) > wrapRect.width();
    if ((option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) || roles[5].data().isValid() ||
        !Plain(text) || wrap) {
        QStyleOptionViewItem opt = option;
        if (wrap) {
            opt.rect = wrapRect;
            opt.features |= QStyleOptionViewItem::WrapText;
        }
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // Inactive replaces only Normal, so a disabled cell keeps its disabled colours in an inactive
    // window.
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else if (roles[2].data().canConvert<QBrush>()) {
        const QBrush back = qvariant_cast<QBrush>(roles[2].data());
        if (back.style() != Qt::NoBrush) painter->fillRect(option.rect, back);
    }
    // Returns only after the fill, so an empty cell still shows its background or selection.
    if (text.isEmpty()) return;

    QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected && roles[3].data().canConvert<QBrush>()) pen = qvariant_cast<QBrush>(roles[3].data()).color();
    Qt::Alignment alignment = option.displayAlignment;
    if (roles[4].data().isValid()) alignment = Qt::Alignment(roles[4].data().toInt());

    // The style's text rectangle: the cell less its text margins.
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);

    FontTexts& entry = TextsOf(font);
    const QStaticText* laidOut = &LaidOut(entry, text);
    // The second LaidOut call may empty the table the first pointer leads into, so that pointer is
    // replaced and not read again.
    if (option.textElideMode != Qt::ElideNone && laidOut->size().width() > textRect.width())
        laidOut = &LaidOut(entry, Elided(entry, text, option.textElideMode, textRect.width()));
    const QRect placed = QStyle::alignedRect(option.direction, alignment, laidOut->size().toSize(), textRect);
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setFont(font);
    painter->setPen(pen);
    painter->drawStaticText(placed.topLeft(), *laidOut);
    painter->restore();
}

// A ninth font drops the other eight with their texts. The reference holds until a later call adds
// or clears entries, so paint asks once per cell.
LaidOutTextDelegate::FontTexts& LaidOutTextDelegate::TextsOf(const QFont& font) const {
    for (FontTexts& f : m_fonts)
        if (f.font == font) return f;
    if (m_fonts.size() >= kMaxFonts) m_fonts.clear();
    m_fonts.push_back(FontTexts{font, {}, {}});
    return m_fonts.back();
}

// The text may be a reference into entry.elided, which stays untouched here, so emptying
// entry.texts can't take it away.
const QStaticText& LaidOutTextDelegate::LaidOut(FontTexts& entry, const QString& text) const {
    auto it = entry.texts.constFind(text);
    if (it != entry.texts.constEnd()) return *it;
    if (entry.texts.size() >= m_maxTexts) entry.texts.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), entry.font);
    return *entry.texts.insert(text, laidOut);
}

// The key puts room and mode before the text: "abc" shortened at the right to 80 pixels is kept
// under "80 1 abc". A new column width therefore makes a new entry.
const QString& LaidOutTextDelegate::Elided(FontTexts& entry, const QString& text, Qt::TextElideMode mode,
                                           int room) const {
    const QString key = QString::number(room) + QLatin1Char(' ') + QString::number(int(mode)) + QLatin1Char(' ') + text;
    auto it = entry.elided.constFind(key);
    if (it != entry.elided.constEnd()) return *it;
    if (entry.elided.size() >= m_maxTexts) entry.elided.clear();
    return *entry.elided.insert(key, QFontMetrics(entry.font).elidedText(text, mode, room));
}
