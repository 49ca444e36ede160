#pragma once
// The special-character picker without its window (`Dlg_SpecialChar`): the
// Unicode blocks by category and sub-category, the character sets the user
// registered in the settings, the rows of its two grids, and the insertion
// of a character into the text being edited.  Every cell holds one whole
// character: a character beyond U+FFFF is one cell, never two halves.
#include <QList>
#include <QString>
#include <QStringList>

// ---- Unicode blocks ("all").
// The categories, in list order (LstKind).
QStringList SpecialCharCategories();
// The sub-categories of a category, "全部" first (LstSubKind).
QStringList SpecialCharSubCategories(const QString& category);
// The code-point list of a category and sub-category ("全部": the lists of
// its sub-categories joined in order).  An unknown category is 拉丁语, an
// empty sub-category "全部".
QString SpecialCharRanges(const QString& category, const QString& subCategory);
// The characters of a list of ranges ("32-126,160-172"), in order.
QStringList CharactersOfRanges(const QString& ranges);
// The block grid: `chars` 14 to a row.
QList<QStringList> BlockGridRows(const QStringList& chars, int columns = 14);

// ---- Registered sets ("register").
struct SpecialCharSet {
    QString key;
    QString name;
    QStringList chars;  // whole characters
};
// The sets of the settings section "SpecialChar\Member", in the order the
// store lists them; a set without its section has no characters.
QList<SpecialCharSet> RegisteredSpecialCharSets();
// The characters of a text, one whole character each.
QStringList WholeCharacters(const QString& text);
// The set grid's body rows below its header: nine cells each, column 0 the
// set's name on its first row and "1", "2" ... on the rows after, columns
// 1-8 its characters; a set without characters still takes one row.
QList<QStringList> SetGridRows(const QList<SpecialCharSet>& sets);
// The set grid's header row.
QStringList SetGridHeader();

// ---- Inserting.
struct SpecialCharInsert {
    QString text;
    int caret = 0;
};
// `ch` inserted at `caret` (a selection is not replaced); the caret goes
// behind it.  An empty `ch` changes nothing.
SpecialCharInsert InsertSpecialCharAt(const QString& text, int caret, const QString& ch);
