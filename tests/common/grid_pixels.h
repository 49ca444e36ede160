// Reading text lines off a picture of a grid cell.
#pragma once

#include <QImage>
#include <QRect>

// Rows of the picture `image` (of the cell `cell`) that hold text: a run of
// rows with dark pixels is one line.
inline int InkedLines(const QImage& image, const QRect& cell) {
    int lines = 0;
    bool inLine = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        bool ink = false;
        for (int x = cell.left(); x <= cell.right() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 96;
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// The lowest row of the picture `image` within `cell` that holds dark
// pixels, or -1 when none does.
inline int LowestInkedRow(const QImage& image, const QRect& cell) {
    for (int y = cell.bottom(); y >= cell.top(); --y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96) return y;
    return -1;
}
