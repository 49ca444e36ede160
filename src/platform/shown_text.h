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

// Direction controls (the embeddings and overrides U+202A-202E, the
// isolates U+2066-2069) act up to their closer or the end of the paragraph.
// Both functions above close every one still open at the end of each line
// and before their own note, drop closers that close nothing, and keep the
// nesting far below what the layout takes; so what they give holds no
// control that reaches a line it did not start on.

// `text` as a piece of a longer text: its direction controls balanced (as
// above, closed at its end) and the whole wrapped as an isolate (U+2068 ...
// U+2069), so that neither its controls nor the direction of its letters
// reach the words around it.  For text from outside put into a message of
// the program's own.  Text with no right-to-left letter and no direction
// control is given back as it is.
QString IsolatedText(const QString& text);

// One line of at most `maxChars` characters: line breaks, tabs and other
// control characters become blanks; a longer text is cut and ends with
// "…（共 N 字）".
QString BoundedLine(const QString& text, qsizetype maxChars = kShownLineChars);
