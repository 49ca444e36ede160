#pragma once
// Paints the cells of a table view as the style does, but keeps each cell
// text laid out between paints.  The style lays out and shapes every visible
// cell's text afresh on every paint, and once more to elide it (a few
// microseconds a cell, most of a repaint of a full grid); a cell that is one
// line of plain text on a plain background is kept as a QStaticText in its
// font and drawn from its glyphs, over the background or the selection
// colour, elided as the view elides (a text wider than its cell is shortened
// with "…" unless the view's elide mode is Qt::ElideNone).  The cell with
// the focus frame and cells with anything more (several lines, control
// characters, an icon) are left to the style.  With WrapTallCells a text
// too wide for a cell with room for more lines is wrapped there by the style,
// at the view's right edge; a one-line cell keeps one line.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <vector>

class LaidOutTextDelegate : public QStyledItemDelegate {
public:
    // `maxTexts`: the laid-out texts kept per font; once past it they are
    // dropped together (a view whose texts change on every page keeps about
    // a page's worth).
    explicit LaidOutTextDelegate(QObject* parent = nullptr, qsizetype maxTexts = 4096)
        : QStyledItemDelegate(parent), m_maxTexts(maxTexts) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void WrapTallCells(bool on) { m_wrapTall = on; }

private:
    // The laid-out texts of each font the view uses, and the elided form of
    // the texts too wide for their cell (by text and room).
    struct FontTexts {
        QFont font;
        QHash<QString, QStaticText> texts;
        QHash<QString, QString> elided;
    };

    FontTexts& TextsOf(const QFont& font) const;
    const QStaticText& LaidOut(FontTexts& entry, const QString& text) const;
    const QString& Elided(FontTexts& entry, const QString& text, Qt::TextElideMode mode, int room) const;

    qsizetype m_maxTexts;
    bool m_wrapTall = false;
    mutable std::vector<FontTexts> m_fonts;
};
