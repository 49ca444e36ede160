/*
 * Edits the search settings on four tabs: search keys, display fields with their rules, sort
 * fields, and batch size with e-mail address. exec() runs Load(), which resets all controls before
 * filling them from LoadSearchSettings(). The list widgets themselves hold the working state:
 * handlers copy the texts out, let a helper function change the copy and write it back with
 * setListItems(). That function blocks signals, so button states have to be refreshed separately.
 * cmdDefault_Click() gathers the whole form for ApplySearchSettings(), whereas deleting a rule
 * calls DeleteDisplayRule() right away.
 */
#include "config/ui/frmCustom.h"

#include "config/ui/config_help.h"
#include "config/ui/frmPara.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Buttons in a dialog are auto-default unless told otherwise, and a focused one would then take
// the Enter key. Switching this off leaves Enter to cmdDefault.
QPushButton* Button(const QString& name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

frmCustom::frmCustom(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCustom"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    sstabCustom = new QTabWidget(this);
    sstabCustom->setObjectName(QStringLiteral("sstabCustom"));
    layout->addWidget(sstabCustom, 1);

    // Tab 0: the eight search keys.
    auto* tab0 = new QWidget;
    auto* tab0Layout = new QVBoxLayout(tab0);
    fraQuery = new QGroupBox(tab0);
    fraQuery->setObjectName(QStringLiteral("fraQuery"));
    auto* keys = new QGridLayout(fraQuery);
    for (int k = 0; k < kSearchKeyCount; ++k) {
        lblKey[k] = new QLabel(fraQuery);
        cboCustomKey[k] = new QComboBox(fraQuery);
        cboCustomKey[k]->setObjectName(QStringLiteral("cboCustomKey%1").arg(k + 1));
        cboCustomKey[k]->setMinimumWidth(TwipsToPixels(1800));
        // Fills two blocks of four rows, each a label column and a box column: k = 5 lands in row
        // 1, with its label in column 2 and its box in column 3.
        const int row = k % 4;
        const int col = k < 4 ? 0 : 2;
        keys->addWidget(lblKey[k], row, col);
        keys->addWidget(cboCustomKey[k], row, col + 1);
    }
    tab0Layout->addWidget(fraQuery);
    tab0Layout->addStretch(1);
    // The order of the addTab() calls fixes the tab indexes that the kTab constants address, so
    // tabs cannot be reordered here alone. The empty title is filled by setCaptions().
    sstabCustom->addTab(tab0, QString());

    // Tab 1: display fields and their rules.
    auto* tab1 = new QWidget;
    auto* tab1Layout = new QGridLayout(tab1);
    tab1Layout->addWidget(new QLabel(QStringLiteral("显示字段"), tab1), 0, 0);
    tab1Layout->addWidget(new QLabel(QStringLiteral("显示字段配置"), tab1), 0, 2);
    lstCustomDisplay = new QListWidget(tab1);
    lstCustomDisplay->setObjectName(QStringLiteral("lstCustomDisplay"));
    tab1Layout->addWidget(lstCustomDisplay, 1, 0);
    auto* moveBox = new QVBoxLayout;
    cmdup = Button(QStringLiteral("cmdup"), tab1);
    cmdDown = Button(QStringLiteral("cmdDown"), tab1);
    moveBox->addStretch(1);
    moveBox->addWidget(cmdup);
    moveBox->addWidget(cmdDown);
    moveBox->addStretch(1);
    tab1Layout->addLayout(moveBox, 1, 1);
    treCustomRule = new QTreeWidget(tab1);
    treCustomRule->setObjectName(QStringLiteral("treCustomRule"));
    treCustomRule->setHeaderHidden(true);
    treCustomRule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tab1Layout->addWidget(treCustomRule, 1, 2);
    auto* displayButtons = new QHBoxLayout;
    cmdInclude = Button(QStringLiteral("cmdInclude"), tab1);
    cmdExclude = Button(QStringLiteral("cmdExclude"), tab1);
    displayButtons->addWidget(cmdInclude);
    displayButtons->addWidget(cmdExclude);
    tab1Layout->addLayout(displayButtons, 2, 0);
    auto* ruleButtons = new QHBoxLayout;
    cmdAdd = Button(QStringLiteral("cmdAdd"), tab1);
    cmdDelete = Button(QStringLiteral("cmdDelete"), tab1);
    cmdModify = Button(QStringLiteral("cmdModify"), tab1);
    ruleButtons->addWidget(cmdAdd);
    ruleButtons->addWidget(cmdDelete);
    ruleButtons->addWidget(cmdModify);
    tab1Layout->addLayout(ruleButtons, 2, 2);
    tab1Layout->setColumnStretch(0, 2);
    tab1Layout->setColumnStretch(2, 3);
    sstabCustom->addTab(tab1, QString());

    // Tab 2: sort fields.
    auto* tab2 = new QWidget;
    auto* tab2Layout = new QHBoxLayout(tab2);
    auto* frasort = new QGroupBox(QStringLiteral("排序"), tab2);
    frasort->setObjectName(QStringLiteral("frasort"));
    auto* sortLayout = new QGridLayout(frasort);
    sortLayout->addWidget(new QLabel(QStringLiteral("排序字段"), frasort), 0, 0);
    lstOrder = new QListWidget(frasort);
    lstOrder->setObjectName(QStringLiteral("lstOrder"));
    sortLayout->addWidget(lstOrder, 1, 0);
    auto* sortMove = new QVBoxLayout;
    cmdasc = Button(QStringLiteral("cmdasc"), frasort);
    cmdasc->setText(QStringLiteral("上移"));
    cmddec = Button(QStringLiteral("cmddec"), frasort);
    cmddec->setText(QStringLiteral("下移"));
    sortMove->addStretch(1);
    sortMove->addWidget(cmdasc);
    sortMove->addWidget(cmddec);
    sortMove->addStretch(1);
    sortLayout->addLayout(sortMove, 1, 1);
    tab2Layout->addWidget(frasort, 2);
    auto* side = new QVBoxLayout;
    auto* fraase = new QGroupBox(QStringLiteral("升降序"), tab2);
    fraase->setObjectName(QStringLiteral("fraase"));
    auto* aseLayout = new QVBoxLayout(fraase);
    optasc = new QRadioButton(QStringLiteral("升序"), fraase);
    optasc->setObjectName(QStringLiteral("optasc"));
    optdes = new QRadioButton(QStringLiteral("降序"), fraase);
    optdes->setObjectName(QStringLiteral("optdes"));
    optasc->setChecked(true);
    aseLayout->addWidget(optasc);
    aseLayout->addWidget(optdes);
    side->addWidget(fraase);
    chkCap = new QCheckBox(QStringLiteral("是否大小写敏感"), tab2);
    chkCap->setObjectName(QStringLiteral("chkCap"));
    // eventFilter() watches this box for the moment it gets the focus.
    chkCap->installEventFilter(this);
    side->addWidget(chkCap);
    side->addStretch(1);
    tab2Layout->addLayout(side, 1);
    sstabCustom->addTab(tab2, QStringLiteral("排序"));

    // Tab 3: batch size and e-mail address.
    auto* tab3 = new QWidget;
    auto* tab3Layout = new QVBoxLayout(tab3);
    auto* fraBatch = new QGroupBox(QStringLiteral("每次显示的记录最大数"), tab3);
    auto* batchLayout = new QHBoxLayout(fraBatch);
    cbobatch = new QComboBox(fraBatch);
    cbobatch->setObjectName(QStringLiteral("cbobatch"));
    cbobatch->setMinimumWidth(TwipsToPixels(1500));
    batchLayout->addWidget(cbobatch);
    batchLayout->addStretch(1);
    tab3Layout->addWidget(fraBatch);
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(new QLabel(QStringLiteral("Email地址："), tab3));
    txtEmail = new QLineEdit(tab3);
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    emailRow->addWidget(txtEmail, 1);
    tab3Layout->addLayout(emailRow);
    tab3Layout->addStretch(1);
    sstabCustom->addTab(tab3, QStringLiteral("显示设置"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdDefault = Button(QStringLiteral("cmdDefault"), this);
    // The only default button of the dialog, so Enter applies the settings from most controls.
    cmdDefault->setDefault(true);
    cmdCustomCancel = Button(QStringLiteral("cmdCustomCancel"), this);
    cmdcustomHelp = Button(QStringLiteral("cmdcustomHelp"), this);
    bottom->addWidget(cmdDefault);
    bottom->addWidget(cmdCustomCancel);
    bottom->addWidget(cmdcustomHelp);
    layout->addLayout(bottom);

    resize(TwipsToPixels(8400), TwipsToPixels(5400));

    connect(sstabCustom, &QTabWidget::currentChanged, this, [this](int i) { Guard([&] { tabChanged(i); }); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { Guard([&] { cmdDefault_Click(); }); });
    connect(cmdCustomCancel, &QPushButton::clicked, this, [this] { cmdCustomCancel_Click(); });
    connect(cmdcustomHelp, &QPushButton::clicked, this, [this] { ShowConfigHelp(this); });
    connect(cmdInclude, &QPushButton::clicked, this, [this] { cmdInclude_Click(); });
    connect(cmdExclude, &QPushButton::clicked, this, [this] { cmdExclude_Click(); });
    // Both lists share moveItem(); each call passes the list with its own pair of buttons, since
    // that pair is enabled or disabled after the move.
    connect(cmdup, &QPushButton::clicked, this, [this] { moveItem(lstCustomDisplay, cmdup, cmdDown, true); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { moveItem(lstCustomDisplay, cmdup, cmdDown, false); });
    connect(cmdasc, &QPushButton::clicked, this, [this] { moveItem(lstOrder, cmdasc, cmddec, true); });
    connect(cmddec, &QPushButton::clicked, this, [this] { moveItem(lstOrder, cmdasc, cmddec, false); });
    // The row signal covers moves by keyboard and code, while a click on the row that is already
    // current sends only itemClicked. Both are connected so the buttons are refreshed either way.
    connect(lstCustomDisplay, &QListWidget::currentRowChanged, this,
            [this] { listClicked(lstCustomDisplay, cmdup, cmdDown); });
    connect(lstCustomDisplay, &QListWidget::itemClicked, this, [this] { listClicked(lstCustomDisplay, cmdup, cmdDown); });
    connect(lstOrder, &QListWidget::currentRowChanged, this, [this] { listClicked(lstOrder, cmdasc, cmddec); });
    connect(lstOrder, &QListWidget::itemClicked, this, [this] { listClicked(lstOrder, cmdasc, cmddec); });
    // Connected twice for the same reason as the lists: a click on the current node does not send
    // currentItemChanged.
    connect(treCustomRule, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { ruleNodeChanged(node); });
    connect(treCustomRule, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { ruleNodeChanged(node); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { openRuleEditor(false); });
    connect(cmdModify, &QPushButton::clicked, this, [this] { openRuleEditor(true); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { Guard([&] { cmdDelete_Click(); }); });
}

// Loads on each run, so a reused dialog object does not show edits left from an earlier run.
int frmCustom::exec() {
    Load();
    return QDialog::exec();
}

void frmCustom::setCaptions() {
    setWindowTitle(ResString(3073));
    sstabCustom->setTabText(kTabQuery, ResString(3045));
    sstabCustom->setTabText(kTabDisplay, ResString(3052));
    fraQuery->setTitle(ResString(3046));
    // The first four labels come from consecutive resource strings, 3047 to 3050. The others are
    // composed with a number counted from 1, so k = 4 gives "检索关键字5".
    for (int k = 0; k < kSearchKeyCount; ++k)
        lblKey[k]->setText(k < 4 ? ResString(3047 + k) : QStringLiteral("检索关键字%1").arg(k + 1));
    cmdDefault->setText(ResString(3041));
    cmdCustomCancel->setText(ResString(3042));
    cmdcustomHelp->setText(ResString(3043));
    cmdup->setText(ResString(3055));
    cmdDown->setText(ResString(3056));
    cmdInclude->setText(ResString(3057));
    cmdExclude->setText(ResString(3058));
    cmdAdd->setText(ResString(3059));
    cmdDelete->setText(ResString(3060));
    cmdModify->setText(ResString(3061));
}

// Replaces the contents without sending row signals, so listClicked() does not run on a
// half-filled list. A caller that needs the move buttons to match calls it afterwards, as
// moveItem() does. A row outside the new list leaves no current item.
void frmCustom::setListItems(QListWidget* list, const QStringList& items, int current) {
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(items);
    list->setCurrentRow(current);
}

QStringList frmCustom::displayItems() const {
    QStringList out;
    for (int i = 0; i < lstCustomDisplay->count(); ++i) out << lstCustomDisplay->item(i)->text();
    return out;
}

QStringList frmCustom::sortItems() const {
    QStringList out;
    for (int i = 0; i < lstOrder->count(); ++i) out << lstOrder->item(i)->text();
    return out;
}

// Builds one rule as a branch: the name on top, below it the nodes "usmarc" and "cnmarc", each
// with its rule text as a single child. The branch has no owner yet; the caller must put it into a
// tree, which then deletes it. Only the top node stands for the rule, which is why other handlers
// test for a parent.
QTreeWidgetItem* frmCustom::MakeRuleBranch(const QString& name, const QString& us, const QString& cn) {
    auto* top = new QTreeWidgetItem(QStringList{name});
    auto* usNode = new QTreeWidgetItem(top, QStringList{QStringLiteral("usmarc")});
    new QTreeWidgetItem(usNode, QStringList{us});
    auto* cnNode = new QTreeWidgetItem(top, QStringList{QStringLiteral("cnmarc")});
    new QTreeWidgetItem(cnNode, QStringList{cn});
    return top;
}

void frmCustom::Load() {
    // Every opening starts from the design state.
    {
        // Blocked so that tabChanged() does not build a sort list from the items of the previous
        // run, which are cleared only further down.
        const QSignalBlocker block(sstabCustom);
        sstabCustom->setCurrentIndex(kTabBatch);
    }
    // Set by hand, since the blocked signal did not update it.
    m_prevTab = kTabBatch;
    for (QComboBox* c : cboCustomKey) c->clear();
    setListItems(lstCustomDisplay, {});
    setListItems(lstOrder, {});
    {
        // Keeps ruleNodeChanged() from reacting while the old branches are removed.
        const QSignalBlocker block(treCustomRule);
        treCustomRule->clear();
    }
    cbobatch->clear();
    txtEmail->clear();
    // Cancel is in this list because cmdExclude_Click() may have disabled it in an earlier run.
    for (QPushButton* b : {cmdup, cmdDown, cmdasc, cmddec, cmdCustomCancel}) b->setEnabled(true);
    // Stay disabled until a top node of the rule tree is chosen, or until the load below finds no
    // rules.
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdModify}) b->setEnabled(false);
    optasc->setChecked(true);
    chkCap->setChecked(false);
    col_display.clear();
    col_Order.clear();
    nsort = 0;

    Guard([&] {
        setCaptions();
        const SearchSettingsLoad l = LoadSearchSettings();
        // Without query points the captions are set, but every list and box stays empty.
        if (l.stage == SearchSettingsLoad::NoQueryPoints) return;
        for (int k = 0; k < kSearchKeyCount; ++k) {
            cboCustomKey[k]->addItems(l.captions);
            // The extra empty entry lets the user clear a search key again.
            cboCustomKey[k]->addItem(QString());
            // Adding entries to an empty combo box selects the first one, so the selection is
            // removed before the stored key is looked up. Without this, an unset key would show
            // the first caption and be saved with it.
            cboCustomKey[k]->setCurrentIndex(-1);
            // The stored list may be shorter than the number of boxes; the remaining keys count as
            // empty.
            const QString stored = k < l.keys.size() ? l.keys[k] : QString();
            // A stored key that is no longer a query point is left unselected.
            if (!stored.isEmpty())
                cboCustomKey[k]->setCurrentIndex(cboCustomKey[k]->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        setListItems(lstCustomDisplay, l.display);
        if (l.stage == SearchSettingsLoad::NoRules) {
            // With an empty tree there is no node whose choice could enable this button, so the
            // first rule could not be added otherwise. The return also skips the batch sizes and
            // the e-mail address.
            cmdAdd->setEnabled(true);
            return;
        }
        {
            const QSignalBlocker block(treCustomRule);
            for (const DisplayRule& r : l.rules) treCustomRule->addTopLevelItem(MakeRuleBranch(r.name, r.us, r.cn));
            treCustomRule->expandAll();
            // Opens with no rule chosen, in line with the three rule buttons disabled above.
            treCustomRule->setCurrentItem(nullptr);
        }
        // A list with one entry or none has nothing to move.
        if (lstCustomDisplay->count() <= 1) {
            cmdup->setEnabled(false);
            cmdDown->setEnabled(false);
        }
        cbobatch->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50")});
        // A stored size of "20" selects index 1; a value outside the three offered gives -1 and
        // leaves the box unselected.
        cbobatch->setCurrentIndex(cbobatch->findText(l.batch));
        txtEmail->setText(l.email);
    });
}

bool frmCustom::eventFilter(QObject* watched, QEvent* event) {
    // Set on gaining the focus, whether or not the box is then switched. The event is passed on,
    // so the box behaves as usual.
    if (watched == chkCap && event->type() == QEvent::FocusIn) nCap = 1;
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the sort list from the display fields on each tab change except when leaving the sort
// tab. The order arranged there thus survives the step to another tab, but the next change,
// including the one back to the sort tab, builds the list again.
void frmCustom::tabChanged(int index) {
    // The signal delivers only the new index, so the tab being left has to be remembered between
    // calls.
    const int previous = m_prevTab;
    m_prevTab = index;
    if (previous == kTabSort) return;
    setListItems(lstOrder, BuildSortList(displayItems()));
}

void frmCustom::cmdDefault_Click() {
    SearchSettingsForm f;
    f.tab = sstabCustom->currentIndex();
    // An unselected box adds an empty string instead of being skipped, so the position in f.keys
    // still tells which search key is meant.
    for (QComboBox* c : cboCustomKey) f.keys << (c->currentIndex() >= 0 ? c->currentText() : QString());
    f.display = displayItems();
    f.sort = sortItems();
    f.batch = cbobatch->currentIndex() >= 0 ? cbobatch->currentText() : QString();
    f.email = txtEmail->text();
    // A refusal keeps the dialog open with all entries and leaves bCancel as it was.
    if (!ApplySearchSettings(f)) return;
    bCancel = false;
    accept();
}

void frmCustom::cmdCustomCancel_Click() {
    // Set before reject(), so the flag is already right when exec() returns to the caller.
    bCancel = true;
    reject();
}

// Adds the chosen rule to the display fields. The helper is told whether the node is a top one,
// because the format nodes and rule texts below it are not field names.
void frmCustom::cmdInclude_Click() {
    QTreeWidgetItem* node = treCustomRule->currentItem();
    const bool top = node && !node->parent();
    QStringList display = displayItems();
    if (!IncludeDisplayField(node ? node->text(0) : QString(), top, display)) {
        // With no node chosen the focus goes to the tree, where the choice has to be made.
        if (!node) treCustomRule->setFocus();
        return;
    }
    // The current row is read while the arguments are evaluated, before the list is cleared, so
    // the selection stays at the same row.
    setListItems(lstCustomDisplay, display, lstCustomDisplay->currentRow());
    // The sort list takes over the display list as it stands, in the same order; an order arranged
    // before on the sort tab is replaced.
    setListItems(lstOrder, display);
}

void frmCustom::cmdExclude_Click() {
    QStringList display = displayItems();
    if (!ExcludeDisplayField(lstCustomDisplay->currentRow(), display)) return;
    setListItems(lstCustomDisplay, display);
    // Once the last display field is gone, the dialog can no longer be left by this button; Load()
    // enables it again.
    if (display.isEmpty()) cmdCustomCancel->setEnabled(false);
    setListItems(lstOrder, display);
}

// Moves the current entry one place. The helper reorders the copied texts and returns the new row,
// or a negative number when there is nothing to move, in which case the widget is left untouched.
void frmCustom::moveItem(QListWidget* list, QPushButton* up, QPushButton* down, bool upwards) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    const int row = upwards ? MoveListItemUp(items, list->currentRow()) : MoveListItemDown(items, list->currentRow());
    if (row < 0) return;
    setListItems(list, items, row);
    // Called directly because setListItems() blocks the signal that would otherwise update the
    // buttons, for instance when the entry has reached an end of the list.
    listClicked(list, up, down);
}

void frmCustom::listClicked(QListWidget* list, QPushButton* up, QPushButton* down) {
    const MoveButtons b = MoveButtonsFor(list->count(), list->currentRow());
    up->setEnabled(b.up);
    down->setEnabled(b.down);
}

void frmCustom::ruleNodeChanged(QTreeWidgetItem* node) {
    // No current node turns off deleting and modifying only if the tree is empty. cmdAdd keeps its
    // state, so a new rule can still be added after the last one is deleted.
    if (!node) {
        if (treCustomRule->topLevelItemCount() == 0) {
            cmdDelete->setEnabled(false);
            cmdModify->setEnabled(false);
        }
        return;
    }
    // Only top nodes are rules; on a format node or rule text all three buttons are disabled.
    const bool top = !node->parent();
    cmdAdd->setEnabled(top);
    cmdDelete->setEnabled(top);
    cmdModify->setEnabled(top);
}

void frmCustom::openRuleEditor(bool modify) {
    // Set before the editor is created, since the editor receives this dialog by reference and
    // could otherwise meet the flag of the previous call.
    flag_modify = modify;
    frmPara editor(*this);
    editor.exec();
}

void frmCustom::cmdDelete_Click() {
    QTreeWidgetItem* node = treCustomRule->currentItem();
    if (!node || node->parent()) return;
    QStringList display = displayItems();
    // Needs the name from the node, so it runs before the node is deleted. The display list is
    // passed along and written back, so that the list shows whatever the helper left in it.
    DeleteDisplayRule(node->text(0), display);
    setListItems(lstCustomDisplay, display);
    // Deleting an item also takes it out of its tree, together with its format nodes and rule
    // texts.
    delete node;
    if (treCustomRule->topLevelItemCount() == 0) {
        cmdDelete->setEnabled(false);
        cmdModify->setEnabled(false);
    } else {
        // Matches the buttons to the node that is current after the deletion, if there is one.
        ruleNodeChanged(treCustomRule->currentItem());
    }
}
