#pragma once
// The user manager "管理用户窗体": the local users in an editable grid.
// Each changed cell is checked before it is kept (a refused value gets its
// old value back); a changed row is stored, in one transaction, when the
// user leaves it (or closes the window).  The password column never shows a
// stored digest: it is empty, a typed password shows as bullets until the
// row is stored, and is stored only as its digest.  A user still named as
// editor or proof-reader of a kept record cannot be deleted.  The last user
// with the right 2 or more keeps it: a lower right typed for that user is
// refused (the cell keeps its value), and the user cannot be deleted.
#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTableWidget;
class QToolBar;

class Frmuser : public QDialog {
    Q_OBJECT
public:
    explicit Frmuser(QWidget* parent = nullptr);

    // Reads the users into the grid and lays it out (the load step); a
    // failure goes to ShowErrorMessage and leaves the grid empty.
    void Form_Load();
    void ShowModal();

    // 添加: a new empty row at the bottom, made current.
    void mnadd_Click();
    // 删除: the first selected user, unless still named in a record.
    void mndelete_Click();
    // 关闭: stores the row being changed, then closes.
    void mnclose_Click();

    // Stores a changed row; true when it was stored or had nothing to
    // store, false when it was refused (it stays unsaved in the grid).
    bool StoreRow(int row);
    // Whether a row has changes not stored yet.
    bool RowChanged(int row) const;
    // Hides the id column and sets the widths and the row height again.
    void RestoreLayout();

    // Iterations of the digests written (tests make them cheap).
    int hashIterations = 0;

    QMenuBar* menuBar = nullptr;
    QMenu* mnfile = nullptr;
    QAction* mnadd = nullptr;
    QAction* mndelete = nullptr;
    QAction* mnclose = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QTableWidget* griduser = nullptr;
    QLabel* labuser = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCurrentCellChanged(int row, int column, int previousRow, int previousColumn);
    void AddGridRow(int userid, const QString& name, const QString& right, const QString& remark);
};

// Opens the user manager modally.
void ShowUserManager(QWidget* parent);

// Registers the user manager as the editor window's "用户管理"
// (`mnuusermanage`; the window checks the user's right first).  Start-up
// calls it once; tests call it directly.
void RegisterEditorUserCommands();
