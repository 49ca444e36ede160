#pragma once
// The ISBN table editor's data (`frmTable_ISBN`): the cataloguers' own ISBN
// prefix rows (edit = 1) with the province and code of their place, edited
// in place, sorted by a column, and deleted together with a place of the
// cataloguers' that no prefix row of theirs uses any more.  The window shows
// this model and lays its edit box over the cell it opens.
//
// Rows are numbered as the grid numbers them: row 0 is the header row, the
// data rows are 1 to Rows() - 1.  Columns: 0 empty, 1 "ISBN号" (isbn, never
// edited), 2 "出版地名称" (cbd), 3 "出版社名称" (cbs), 4 "出版地简称" (PUB_N),
// 5 "WWW地址" (WEB_AD), 6 "出版地省份" (province), 7 "出版地代码" (cbdcode).
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ReferenceStore;
class UserPrompts;

constexpr int kIsbnTableCols = 8;

class IsbnTable {
public:
    static const QStringList& Headers();

    // Reads the store's rows (Load).
    explicit IsbnTable(std::unique_ptr<ReferenceStore> store);
    ~IsbnTable();

    // The load step: every cataloguer's prefix row in stored order, columns 6
    // and 7 from the first Table_cbd row of its place (any edit value); no
    // edit pending.  `status` receives the progress texts.
    void Load(const std::function<void(const QString&)>& status = {});

    int Rows() const { return static_cast<int>(m_rows.size()) + 1; }
    QString Text(int row, int col) const;
    // The furthest data row whose text was asked for since the load (0:
    // none): a grid that reads only the rows in sight stays near the top.
    int furthestRowRead() const { return m_furthestRowRead; }
    void SetText(int row, int col, const QString& text);

    // The pending edit cell; -1, -1 when none.
    int pendingRow() const { return m_pendingRow; }
    int pendingCol() const { return m_pendingCol; }

    // Opens cell (row, col) for editing: column 1 never opens; columns 6 and
    // 7 only when the row's place has a row of the cataloguers'.  When it
    // opens, a pending edit is first saved with `editText` (the edit box's
    // text, which also goes into its cell), and the cell becomes the pending
    // one.  True when it opened (the window then shows its edit box over it).
    bool BeginIsbnCellEdit(int row, int col, const QString& editText);
    // Writes `value` of cell (row, col) into the store by the column's
    // header; an empty value is stored as one blank.  Prefix columns change
    // only the cataloguers' rows of that prefix; province and code change
    // only the cataloguers' row of the place, are not written for a place
    // delivered with the program, and add a cataloguer's place row when the
    // place has none.
    void SaveIsbnCellEdit(int row, int col, const QString& value);
    // Saves a pending edit with `editText` into its cell and the store and
    // ends it (before a sort, a delete and the window's closing).
    void SavePendingEdit(const QString& editText);

    // A double-click on column `col`: the same column again alternates the
    // order (1 ascending, 2 descending), another starts ascending; a pending
    // edit is saved first (`editText`); then DoColumnSort.
    void SortByColumn(int col, const QString& editText);
    // Sorts the data rows by the sort column and order: cells that hold
    // numbers compare as numbers, before the others, which compare as text.
    void DoColumnSort();
    // Sets the sort column and order without sorting (the next Load sorts).
    void SetSort(int col, int order) {
        m_sortCol = col;
        m_sortOrder = order;
    }
    int sortColumn() const { return m_sortCol; }
    int sortOrder() const { return m_sortOrder; }

    // Deletes the prefix of data row `row` (the cataloguers' rows of it),
    // then, when its place is a cataloguer's place no prefix row of theirs
    // uses any more, asks "已无ISBN与出版地" place "关联，是否将其删除?" (OK,
    // Cancel) and deletes that place on OK; a pending edit is saved first
    // (`editText`); then loads again, keeping the sort.
    void DeleteRow(int row, const QString& editText, UserPrompts& prompts);

private:
    using Row = std::array<QString, kIsbnTableCols>;
    void Sort();

    std::unique_ptr<ReferenceStore> m_store;
    std::vector<Row> m_rows;
    int m_pendingRow = -1;
    int m_pendingCol = -1;
    int m_sortCol = 0;
    int m_sortOrder = 0;
    mutable int m_furthestRowRead = 0;
};
