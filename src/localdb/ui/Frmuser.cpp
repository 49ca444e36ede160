// The user manager window and the installer of the user manager into the
// editor window.
#include "localdb/ui/Frmuser.h"

#include "editorwindow/editor_command_registry.h"
#include "localdb/local_users.h"
#include "localdb/record_store.h"
#include "localdb/ui/Frmdata.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>

namespace {

// Lets the local users be edited in a grid and stores them row by row. Form_Load fills the grid;
// the delegate checks each typed value and, when it keeps one, marks the row through a role on its
// hidden id cell. Leaving the row fires currentCellChanged, and StoreRow then writes a marked row
// to the user table and clears the mark. The number kept on the id cell tells a new row (0) from a
// stored one. Code that empties the grid or removes a row blocks the grid's signals first, so that
// no row is stored by the way.
constexpr int kUseridRole = Qt::UserRole;         // column 0: the stored userid (0 for a new row)
constexpr int kChangedRole = Qt::UserRole + 1;    // column 0: the row has changes not stored
// Has the same number as kUseridRole; the two do not clash because they sit on items of different
// columns. An invalid value means that no password was typed.
constexpr int kPasswordRole = Qt::UserRole;       // column 2: a password typed since the row was read

const char* const kHeaders[] = {"用户ID", "用户名", "用户口令 ", "用户权限 ", "备注"};
// In twips, by column index. The id column is hidden and RestoreLayout starts at column 1, so the
// 0 is not used.
constexpr int kWidths[] = {0, 1700, 1700, 1000, 2400};

// Called only inside try blocks here, so a std::exception raised on the way does not escape into
// Qt's event handling.
Database& LocalDb() { return *RequireLocalDatabase(); }

// Checks a changed cell before the grid keeps it; a refused value is not
// written, so the cell keeps its previous value.
class UserCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == kUserPasswordColumn)
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && index.column() == kUserPasswordColumn) {
            // The cell's own text is only bullets; loaded into the editor, they would be taken for
            // the password at the next commit. The editor starts with the password typed earlier
            // instead, or empty when there is none.
            line->setText(index.data(kPasswordRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || m_checking) return;
        const QString value = line->text();
        const QString old = index.column() == kUserPasswordColumn ? index.data(kPasswordRole).toString()
                                                                   : index.data(Qt::DisplayRole).toString();
        // An unchanged value leaves the row unmarked. The password column needs the second test:
        // with nothing typed yet its old value also reads as empty, so an empty entry goes on to
        // the check and, if accepted, counts as a typed password.
        if (value == old && (index.column() != kUserPasswordColumn || index.data(kPasswordRole).isValid())) return;
        QString refusal = CheckUserCell(index.column(), value);
        // The database is asked only about a right that has passed the cell check.
        if (refusal.isEmpty() && index.column() == kUserRightColumn) refusal = LastManagerRefusal(index, value);
        if (!refusal.isEmpty()) {
            // The message box takes the focus from the editor, which would
            // commit again.
            m_checking = true;
            MsgBox(refusal, vbOKOnly);
            m_checking = false;
            return;
        }
        if (index.column() == kUserPasswordColumn) {
            model->setData(index, value, kPasswordRole);
            // One bullet for each character, so "abc" shows three. The typed text itself waits in
            // kPasswordRole until StoreRow has stored the row.
            model->setData(index, QString(value.size(), QChar(0x25CF)), Qt::DisplayRole);
        } else {
            model->setData(index, value, Qt::DisplayRole);
        }
        // The mark goes on the id cell whichever column was changed, because RowChanged looks only
        // there.
        model->setData(index.sibling(index.row(), kUserIdColumn), true, kChangedRole);
    }

private:
    // The refusal of a right below 2 for the stored user who is the last
    // with the right 2 or more; "" otherwise.  A database failure refuses
    // nothing here: storing the row checks again and reports it.
    static QString LastManagerRefusal(const QModelIndex& index, const QString& right) {
        const int userid = index.sibling(index.row(), kUserIdColumn).data(kUseridRole).toInt();
        // A row never stored cannot be the last manager, and a right of 2 or more takes nothing
        // away, so both return without a query. For stored user 5, typing "1" goes on to
        // IsLastManager; typing "2" does not.
        if (userid <= 0 || right.toInt() >= kUserManagerRight) return {};
        try {
            if (LocalUserTable(LocalDb()).IsLastManager(userid))
                return LocalUserTable::Message(UserStoreResult::LastManager);
        } catch (const std::exception&) {
        }
        return {};
    }

    // Mutable because setModelData is const in Qt's interface.
    mutable bool m_checking = false;
};

}  // namespace

// Builds the widgets and their connections but reads no users; the rows come with Form_Load. The
// menu and the toolbar lead to the same handlers, so adding and deleting behave alike from either.
Frmuser::Frmuser(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frmuser"));
    setWindowTitle(QStringLiteral("管理用户窗体"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(7005), TwipsToPixels(6120));

    menuBar = new QMenuBar(this);
    mnfile = menuBar->addMenu(QStringLiteral("编辑"));
    mnfile->setObjectName(QStringLiteral("mnfile"));
    mnadd = mnfile->addAction(QStringLiteral("添加"));
    mnadd->setObjectName(QStringLiteral("mnadd"));
    mndelete = mnfile->addAction(QStringLiteral("删除"));
    mndelete->setObjectName(QStringLiteral("mndelete"));
    mnclose = mnfile->addAction(QStringLiteral("关闭"));
    mnclose->setObjectName(QStringLiteral("mnclose"));
    connect(mnadd, &QAction::triggered, this, &Frmuser::mnadd_Click);
    connect(mndelete, &QAction::triggered, this, &Frmuser::mndelete_Click);
    connect(mnclose, &QAction::triggered, this, &Frmuser::mnclose_Click);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* add = Toolbar1->addAction(QStringLiteral("添加"));
    add->setObjectName(QStringLiteral("add"));
    QAction* del = Toolbar1->addAction(QStringLiteral("删除"));
    del->setObjectName(QStringLiteral("delete"));
    connect(add, &QAction::triggered, this, &Frmuser::mnadd_Click);
    connect(del, &QAction::triggered, this, &Frmuser::mndelete_Click);

    griduser = new QTableWidget(this);
    griduser->setObjectName(QStringLiteral("griduser"));
    griduser->setColumnCount(5);
    // setItemDelegate does not take ownership; the delegate is deleted with the grid because the
    // grid is its parent.
    griduser->setItemDelegate(new UserCellDelegate(griduser));
    griduser->setSelectionBehavior(QAbstractItemView::SelectRows);
    griduser->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    griduser->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in its viewport's coordinates, which the headers shift
    // against the grid's own, so the viewport does the mapping.
    connect(griduser, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnfile->popup(griduser->viewport()->mapToGlobal(at)); });
    // This connection is what stores rows during editing: moving to another row by mouse, by
    // keyboard or through setCurrentCell ends in StoreRow.
    connect(griduser, &QTableWidget::currentCellChanged, this, &Frmuser::OnCurrentCellChanged);

    labuser = new QLabel(this);
    labuser->setObjectName(QStringLiteral("labuser"));
    labuser->setWordWrap(true);
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPointSizeF(9.75);
    labuser->setFont(labelFont);
}

// Stacks the menu bar, the toolbar, the grid and the help label from top to bottom; the grid takes
// the height the others leave. Qt delivers the resize event of a hidden window only when it is
// shown, so the child widgets exist here although the constructor sets the size before creating
// them.
void Frmuser::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), top);
    const int bar = Toolbar1->sizeHint().height();
    Toolbar1->setGeometry(0, top, width(), bar);
    top += bar;
    const int label = TwipsToPixels(600);
    griduser->setGeometry(0, top, width(), height() - top - label);
    labuser->setGeometry(TwipsToPixels(60), height() - label, width() - TwipsToPixels(120), label);
}

// Runs after each load, add or delete, which also undoes column widths the user has dragged. Row
// heights are set one by one so that rows already in the grid get the height too.
void Frmuser::RestoreLayout() {
    QStringList headers;
    for (const char* h : kHeaders) headers << QString::fromUtf8(h);
    griduser->setHorizontalHeaderLabels(headers);
    griduser->setColumnHidden(kUserIdColumn, true);
    for (int c = 1; c < 5; ++c) griduser->setColumnWidth(c, TwipsToPixels(kWidths[c]));
    griduser->verticalHeader()->setDefaultSectionSize(TwipsToPixels(300));
    for (int r = 0; r < griduser->rowCount(); ++r) griduser->setRowHeight(r, TwipsToPixels(300));
}

// Appends one unmarked row; userid 0 makes it a new one. An item is created for each of the five
// cells, and other methods rely on that when they use the id or right item without a null check.
void Frmuser::AddGridRow(int userid, const QString& name, const QString& right, const QString& remark) {
    const QSignalBlocker block(griduser);
    const int r = griduser->rowCount();
    griduser->setRowCount(r + 1);
    auto* id = new QTableWidgetItem(userid > 0 ? QString::number(userid) : QString());
    id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // numbered by the database
    id->setData(kUseridRole, userid);
    id->setData(kChangedRole, false);
    griduser->setItem(r, kUserIdColumn, id);
    griduser->setItem(r, kUserNameColumn, new QTableWidgetItem(name));
    // Left without data: kPasswordRole stays invalid, which StoreRow reads as "password not
    // changed".
    griduser->setItem(r, kUserPasswordColumn, new QTableWidgetItem);
    griduser->setItem(r, kUserRightColumn, new QTableWidgetItem(right));
    griduser->setItem(r, kUserRemarkColumn, new QTableWidgetItem(remark));
}

void Frmuser::Form_Load() {
    {
        // Removing the rows moves the current cell. Unblocked, that would reach
        // OnCurrentCellChanged and try to store a row that is just being dropped.
        const QSignalBlocker block(griduser);
        griduser->clearContents();
        griduser->setRowCount(0);
    }
    try {
        for (const LocalUserEntry& e : LocalUserTable(LocalDb()).Rows())
            AddGridRow(e.userid, e.username, QString::number(e.userright), e.remark);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    // Outside the try block, so an empty grid after a failed read still has its headers.
    RestoreLayout();
    labuser->clear();
}

void Frmuser::ShowModal() {
    Form_Load();
    exec();
}

bool Frmuser::RowChanged(int row) const {
    const QTableWidgetItem* id = griduser->item(row, kUserIdColumn);
    return id && id->data(kChangedRole).toBool();
}

// Collects the row's cells into one change, hands it to the user table and, only if that succeeds,
// brings the row in line with what was stored. After a refusal or an exception the mark and the
// typed password stay, so the next call for this row tries again.
bool Frmuser::StoreRow(int row) {
    if (row < 0 || row >= griduser->rowCount() || !RowChanged(row)) return true;
    auto text = [&](int c) {
        const QTableWidgetItem* item = griduser->item(row, c);
        return item ? item->text() : QString();
    };
    QTableWidgetItem* id = griduser->item(row, kUserIdColumn);
    QTableWidgetItem* password = griduser->item(row, kUserPasswordColumn);
    LocalUserChange change;
    change.entry.userid = id->data(kUseridRole).toInt();
    change.entry.username = text(kUserNameColumn);
    // A new row whose right was never typed takes the table's default, 1.
    change.entry.userright = text(kUserRightColumn).isEmpty() ? 1 : text(kUserRightColumn).toInt();
    change.entry.remark = text(kUserRemarkColumn);
    // Set only when a password was typed. The test is on validity, not on the text, so a typed
    // empty password is passed on as well.
    if (password && password->data(kPasswordRole).isValid()) change.password = password->data(kPasswordRole).toString();
    try {
        const UserStoreResult result = LocalUserTable(LocalDb()).Store(change, hashIterations);
        if (result != UserStoreResult::Stored) {
            MsgBox(LocalUserTable::Message(result), vbOKOnly, ProductTitle());
            return false;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
    const QSignalBlocker block(griduser);
    // The number is taken back from the entry after Store, so the row carries whatever number the
    // entry now holds.
    id->setData(kUseridRole, change.entry.userid);
    id->setText(QString::number(change.entry.userid));
    id->setData(kChangedRole, false);
    if (password) {
        // Back to the state of a freshly read row: no typed password and no bullets, so a later
        // change of another cell does not send the password again.
        password->setData(kPasswordRole, QVariant());
        password->setText(QString());
    }
    // Shows the number that was stored, not the typed text: an empty cell becomes "1" and "02"
    // becomes "2".
    griduser->item(row, kUserRightColumn)->setText(QString::number(change.entry.userright));
    return true;
}

// Moving within a row only changes the help text; a change of row stores the row just left. From
// row 2 to row 3, row 2 is stored; from column 1 to column 3 of row 2, nothing is. A column
// without help keeps the text shown before.
void Frmuser::OnCurrentCellChanged(int row, int column, int previousRow, int previousColumn) {
    Q_UNUSED(previousColumn);
    const QString help = UserColumnHelp(column);
    if (!help.isEmpty()) labuser->setText(help);
    if (previousRow >= 0 && previousRow != row) StoreRow(previousRow);
}

void Frmuser::mnadd_Click() {
    const int last = griduser->rowCount() - 1;
    // One new-row line at a time.
    const bool lastIsNew = last >= 0 && griduser->item(last, kUserIdColumn)->data(kUseridRole).toInt() == 0 &&
                           !RowChanged(last);
    // A new row still untouched at the bottom is used again. An empty grid, a stored last row or a
    // new one with typed values gets another line.
    if (!lastIsNew) AddGridRow(0, {}, {}, {});
    RestoreLayout();
    // If this leaves a changed row, that row is stored now, through OnCurrentCellChanged.
    griduser->setCurrentCell(griduser->rowCount() - 1, kUserNameColumn);
}

void Frmuser::mndelete_Click() {
    const QModelIndexList selected = griduser->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    int row = selected.first().row();
    // The selection model promises no order of rows, so the topmost one is searched for.
    for (const QModelIndex& i : selected) row = std::min(row, i.row());
    const int userid = griduser->item(row, kUserIdColumn)->data(kUseridRole).toInt();
    try {
        // This check and the next come before the question, so the user is not asked to confirm a
        // deletion that would be refused. Rows with userid 0 skip both, having nothing in the
        // database.
        if (userid > 0 && LocalRecordStore(LocalDb()).UserHasRecords(QString::number(userid))) {
            MsgBox(LocalUserTable::Message(UserStoreResult::HasRecords), vbOKOnly, ProductTitle());
            return;
        }
        if (userid > 0 && LocalUserTable(LocalDb()).IsLastManager(userid)) {
            MsgBox(LocalUserTable::Message(UserStoreResult::LastManager), vbOKOnly, ProductTitle());
            return;
        }
        if (MsgBox(QStringLiteral("确定删除此项纪录 "), vbOKCancel | vbInformation) == vbOK) {
            if (userid == 0) {
                // A row never stored leaves the grid only.
                const QSignalBlocker block(griduser);
                // With signals on, the current cell moving off the removed row would call StoreRow
                // with a row number that no longer fits.
                griduser->removeRow(row);
            } else {
                // Delete can still refuse for the same two reasons, so its result is reported too.
                const UserStoreResult result = LocalUserTable(LocalDb()).Delete(userid);
                if (result == UserStoreResult::HasRecords || result == UserStoreResult::LastManager)
                    MsgBox(LocalUserTable::Message(result), vbOKOnly, ProductTitle());
                Form_Load();
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    RestoreLayout();
}

// close() passes through closeEvent, so the menu entry stores the row just as the window's close
// button does.
void Frmuser::mnclose_Click() { close(); }

// An open editor holds text the grid does not have yet. Moving the current cell away makes the
// view commit it, and the row change then stores the row. The current row is then -1, for which
// StoreRow below does nothing; with no editor open, that call does the storing.
void Frmuser::closeEvent(QCloseEvent* event) {
    // The row being changed is stored as the user leaves it.
    if (QWidget* editor = griduser->focusWidget(); editor && editor != griduser)
        griduser->setCurrentCell(-1, -1);
    StoreRow(griduser->currentRow());
    QDialog::closeEvent(event);
}

void ShowUserManager(QWidget* parent) {
    Frmuser window(parent);
    window.ShowModal();
}

void RegisterEditorUserCommands() {
    // Each call builds a new window, so the users are read afresh and nothing unsaved carries over
    // from an earlier opening.
    EditorCommandRegistry().Register(QStringLiteral("mnuusermanage"),
                                     [](EditorWindowContext& w) { ShowUserManager(w.DialogParent()); });
}
