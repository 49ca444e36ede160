#pragma once
// Typing into the authority editor: the in-grid editors of full-screen
// editing (the text editor txt1 on its panel Pictext, the code list Combo1,
// both laid over the current cell of fg3) and the editing strip of the tree
// layout (tag box maskedbox1, indicator or code box maskedbox2, code list
// Combo2, content box rtx1).
//
// The key handling, the changed markers, the questions on leaving and the
// commits are AuthorityEditor operations (defined in authority_cell_edit.cpp)
// working on the key codes of editor/key_codes.h, so they are tested on
// codes alone; the window only forwards its widgets' events and does what
// the editing logic asks of it through its EditorView (the strip and the
// editors over the grid, editor/editor_view.h).
#include <QString>
#include <QStringList>

// Characters a line of a grid column when the cell editor sizes its row:
// the column width in twips / 190, at least 1 (a narrow column counts one).
int CellCharsPerLine(int colWidthTwips);
// The height of a row being edited: 300 twips for at most one line, 3000
// for more than ten, else 280 x (whole lines + 1).  The lines are the larger
// of content characters / content characters a line and caption characters
// / caption characters a line, as real numbers.
int CellEditRowHeight(int contentChars, int captionChars, int contentColWidth, int captionColWidth);

// Field content with one spacing of its subfield delimiters: a blank before
// each bar (except at the start), the bar, its one-character code, one blank,
// then the data with its blanks at both ends removed.  A text shorter than
// two characters gives the empty text; a text without a bar comes back
// unchanged.  Each search for the next bar starts two characters after the
// bar just handled, counted in the text before it was rebuilt.  Only the
// space is a blank; `tag` does not change the result.
QString NormalizeDelimiters(const QString& text, const QString& tag);

// The strip's content box height in twips for a content of `chars`
// characters: 405 a line of 65 characters, one line up to 65 characters,
// (whole part of chars / 65 + 1) lines above.
int ContentBoxHeight(int chars);

// Keys that change nothing in a text box (control, navigation, Insert, Help
// and function keys): codes below 8, 9 to 31, 33 to 45, 47 and 112 to 128.
bool IsInertKey(int keyCode);
