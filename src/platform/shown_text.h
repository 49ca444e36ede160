#pragma once
// Text from outside the program (a server's answer or diagnostic, a file, a
// record, a setting) as a window shows it: bounded, so that a hostile or
// broken peer cannot hold the program up while a label, a message box or a
// status line lays out millions of characters.  The window helpers of
// platform/ui/plain_text.h show what these give as plain text.
#include <QString>

// What a message box or a multi-line label shows at most: about what a
// box as wide as the screen allows holds without growing past its height.
inline constexpr qsizetype kShownTextChars = 2000;
inline constexpr int kShownTextLines = 40;
// What a status line, a one-line label or a caption shows at most.
inline constexpr qsizetype kShownLineChars = 300;

// `text` when it has at most `maxChars` characters and `maxLines` lines;
// else its beginning up to either limit followed by "…" and, on a line of
// its own, the full length: "（全文共 20000000 字，只显示了前 2000 字）".
// Takes time in proportion to what is kept, not to the length of `text`.
QString BoundedText(const QString& text, qsizetype maxChars = kShownTextChars, int maxLines = kShownTextLines);

// One line of at most `maxChars` characters: line breaks, tabs and other
// control characters become blanks; a longer text is cut and ends with
// "…（共 N 字）".
QString BoundedLine(const QString& text, qsizetype maxChars = kShownLineChars);
