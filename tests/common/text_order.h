#pragma once
// Whether words of the program read the right way round where a window lays
// out a text that holds pieces from outside (a host, a database, a file
// name with direction controls or right-to-left letters).
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

// Whether the characters of `word` (found in `text`) are laid out left to
// right, one after the other, when `text` is one left-to-right paragraph in
// `font`: an override reaching them would lay them out right to left.
inline bool ReadsLeftToRight(const QString& text, const QString& word, const QFont& font) {
    const qsizetype at = text.indexOf(word);
    if (at < 0) return false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    for (qsizetype k = 1; k < word.size(); ++k)
        if (!(line.cursorToX(int(at + k - 1)) < line.cursorToX(int(at + k)))) return false;
    return true;
}
