#pragma once
// The ISBN table editor window "Table_ISBN": the cataloguers' own ISBN
// prefix rows in a grid (IsbnTable), edited in place through a light-orange
// edit box laid over the cell, sorted by a double-click on a column (on its
// cells, the edit box over one included), and
// deleted from the popup of an ISBN cell.  Modeless; closing it saves a
// pending edit.
#include "aids/isbn_table.h"

#include <QWidget>

#include <memory>

class QAbstractTableModel;
class QAction;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTableView;

class frmTable_ISBN;

// The search window's key "corisbn": a new ISBN table window, modeless,
// deleted when it closes.
frmTable_ISBN* ShowIsbnTableWindow(QWidget* parent = nullptr);

class frmTable_ISBN : public QWidget {
    Q_OBJECT
public:
    explicit frmTable_ISBN(QWidget* parent = nullptr);
    ~frmTable_ISBN() override;

    // The program folder's reference database; set by the load step.
    QString DatabasePath;

    QTableView* MSHFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* popup = nullptr;
    QAction* deleteItem = nullptr;  // `delete`

    // The load step (also after a delete): opens the store and reads the rows.
    void Load();
    IsbnTable* table() const { return m_table.get(); }

    // The grid's current cell changed to (row, col) (grid numbering: data
    // rows from 1): opens it for editing when it may be.
    void BeginIsbnCellEdit(int row, int col);
    // A double-click: sorts by the current column.
    void DoColumnSort();
    // The popup of the current cell, when it is an ISBN cell; its caption.
    QString PopupCaption() const;
    // `delete` Click: deletes the current row's prefix.
    void delete_Click();

    // The grid's current cell in grid numbering.
    int CurrentRow() const;
    int CurrentCol() const;
    void SetCurrentCell(int row, int col);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void PlaceEditBox(int row, int col);

    std::unique_ptr<IsbnTable> m_table;
    QAbstractTableModel* m_model = nullptr;
    bool m_keepingCell = false;  // the current cell is being put back after a sort: it stays closed
};
