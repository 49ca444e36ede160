/*
 * Edits one display rule for the owner's rule tree: exec() runs Load(), which fills the boxes from
 * the selected rule when the owner's flag_modify is set, and then shows the window. While it is
 * open, the name picked in cboRule decides whether the second row of boxes is visible. OK collects
 * the boxes into a form, validates it, composes one value text per format, changes the tree and
 * finally stores the rule. Both Load() and cmdOK_Click() read flag_modify and the tree's current
 * item, so neither may change while the dialog is open.
 */
#include "config/ui/frmPara.h"

#include "config/search_settings.h"
#include "config/ui/frmCustom.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The value node below the "usmarc" (0) or "cnmarc" (1) child of a rule node.
QTreeWidgetItem* ValueNode(QTreeWidgetItem* rule, int format) {
    // The count test also covers a rule with too few children: with one child, format 1 gives 1 <=
    // 1 and returns null. Callers read null as an empty value, or skip the write.
    if (!rule || rule->childCount() <= format) return nullptr;
    QTreeWidgetItem* child = rule->child(format);
    return child->childCount() ? child->child(0) : nullptr;
}

}  // namespace

// The owner is kept by reference and is also the Qt parent, so it must outlive the dialog. Every
// widget has to exist before the connections and the closing cboRule_Click() call, which touches
// the second-row boxes and labels.
frmPara::frmPara(frmCustom& owner) : QDialog(&owner), m_owner(owner) {
    setObjectName(QStringLiteral("frmPara"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* fraRule = new QGroupBox(this);
    fraRule->setObjectName(QStringLiteral("fraRule"));
    auto* ruleRow = new QHBoxLayout(fraRule);
    auto* lblRule = new QLabel(fraRule);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    cboRule = new QComboBox(fraRule);
    cboRule->setObjectName(QStringLiteral("cboRule"));
    cboRule->setMinimumWidth(180);
    ruleRow->addWidget(lblRule);
    ruleRow->addWidget(cboRule, 1);
    layout->addWidget(fraRule);

    // The pattern also matches an empty box, and with the length limit of 3 a field box takes zero
    // to three typed digits. Whether that is enough is left to ValidateDisplayRule() on OK.
    auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // Builds one format's frame and hands the widgets back through references to the member
    // pointers. The prefix makes the object names: "us" gives "fraus", "txtusbyte" and
    // "txtusbyte2". The caption labels get the same names in both frames.
    auto makePair = [&](const QString& prefix, QGroupBox*& frame, QLineEdit*& f1, QLineEdit*& s1, QLineEdit*& f2,
                        QLineEdit*& s2, QLabel** second) {
        frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("fra") + prefix);
        auto* g = new QGridLayout(frame);
        auto* lf = new QLabel(frame);
        lf->setObjectName(QStringLiteral("lblbyte"));
        auto* ls = new QLabel(frame);
        ls->setObjectName(QStringLiteral("lblsubbyte"));
        f1 = new QLineEdit(frame);
        s1 = new QLineEdit(frame);
        second[0] = new QLabel(QStringLiteral("字段号2"), frame);
        second[1] = new QLabel(QStringLiteral("子字段2"), frame);
        f2 = new QLineEdit(frame);
        s2 = new QLineEdit(frame);
        f1->setObjectName(QStringLiteral("txt%1byte").arg(prefix));
        s1->setObjectName(QStringLiteral("txt%1subbyte").arg(prefix));
        f2->setObjectName(QStringLiteral("txt%1byte2").arg(prefix));
        s2->setObjectName(QStringLiteral("txt%1subbyte2").arg(prefix));
        for (QLineEdit* f : {f1, f2}) {
            f->setMaxLength(3);
            f->setValidator(digits);
            f->setMaximumWidth(60);
        }
        // eventFilter() tells the boxes apart by comparing pointers with the members, so a box
        // added here needs a place in those comparisons too.
        for (QLineEdit* e : {f1, s1, f2, s2}) e->installEventFilter(this);
        g->addWidget(lf, 0, 0);
        g->addWidget(f1, 0, 1);
        g->addWidget(ls, 0, 2);
        g->addWidget(s1, 0, 3);
        g->addWidget(second[0], 1, 0);
        g->addWidget(f2, 1, 1);
        g->addWidget(second[1], 1, 2);
        g->addWidget(s2, 1, 3);
        layout->addWidget(frame);
    };
    QGroupBox* fraus = nullptr;
    QGroupBox* fracn = nullptr;
    makePair(QStringLiteral("us"), fraus, txtusbyte, txtussubbyte, txtusbyte2, txtussubbyte2, lblus2);
    makePair(QStringLiteral("cn"), fracn, txtcnbyte, txtcnsubbyte, txtcnbyte2, txtcnsubbyte2, lblcn2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Buttons in a QDialog are auto-default unless told otherwise. With it off on both, Enter in a
    // subfield box does not press OK or Cancel.
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Captions from the resource strings.
    setWindowTitle(ResString(3072));
    fraRule->setTitle(ResString(3069));
    lblRule->setText(ResString(3139));
    fraus->setTitle(ResString(3070));
    fracn->setTitle(ResString(3071));
    // The label names repeat in the two frames, so each lookup starts from its own frame and not
    // from the dialog.
    for (QGroupBox* frame : {fraus, fracn}) {
        frame->findChild<QLabel*>(QStringLiteral("lblbyte"))->setText(ResString(3140));
        frame->findChild<QLabel*>(QStringLiteral("lblsubbyte"))->setText(ResString(3241));
    }
    cmdOK->setText(ResString(3041));
    cmdCancel->setText(ResString(3042));

    connect(cboRule, &QComboBox::currentIndexChanged, this, [this] { cboRule_Click(); });
    // Qt does not support exceptions leaving a slot, so they are caught here and shown. Since
    // accept() is the last step of cmdOK_Click(), the dialog then stays open.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        try {
            cmdOK_Click();
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The combo is still empty and has raised no signal, so the second row is hidden by this
    // direct call.
    cboRule_Click();
}

// An early return from Load() does not stop the dialog: with no query points the user sees the
// message first and then a window with an empty rule list.
int frmPara::exec() {
    Load();
    return QDialog::exec();
}

void frmPara::Load() {
    try {
        const QList<SettingPair> points = QueryPointList();
        if (points.isEmpty()) {
            MsgBox(ResString(3561), vbOKOnly, ProductTitle());
            return;
        }
        {
            // Adding the first item to an empty combo makes it current and would raise
            // cboRule_Click(). The signals are blocked until the index is back at -1, and the
            // handler is then called once by hand.
            const QSignalBlocker block(cboRule);
            cboRule->clear();
            for (const auto& p : points) cboRule->addItem(p.second);
            cboRule->setCurrentIndex(-1);
        }
        cboRule_Click();
        if (!m_owner.flag_modify) return;
        QTreeWidgetItem* rule = m_owner.treCustomRule->currentItem();
        if (!rule) return;
        const int index = cboRule->findText(rule->text(0), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A rule whose name is no longer a query point opens with empty boxes.
        if (index < 0) return;
        // This change is not blocked, and the index moves away from -1, so cboRule_Click() runs
        // and shows the second row for a pair rule before the boxes are filled.
        cboRule->setCurrentIndex(index);
        QTreeWidgetItem* us = ValueNode(rule, 0);
        QTreeWidgetItem* cn = ValueNode(rule, 1);
        DisplayRuleForm f;
        ParseDisplayRule(rule->text(0), us ? us->text(0) : QString(), cn ? cn->text(0) : QString(), f);
        // setText() bypasses the digit validator, but the length limit still cuts a field number
        // to three characters.
        txtusbyte->setText(f.usField);
        txtussubbyte->setText(f.usSub);
        txtusbyte2->setText(f.usField2);
        txtussubbyte2->setText(f.usSub2);
        txtcnbyte->setText(f.cnField);
        txtcnsubbyte->setText(f.cnSub);
        txtcnbyte2->setText(f.cnField2);
        txtcnsubbyte2->setText(f.cnSub2);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// No selection counts as a rule without a second row. Hiding the boxes does not clear them;
// cmdOK_Click() copies their text into the form in either case.
void frmPara::cboRule_Click() {
    const bool pair = cboRule->currentIndex() >= 0 && IsPairRule(cboRule->currentText());
    for (QWidget* w : std::initializer_list<QWidget*>{txtusbyte2, txtussubbyte2, txtcnbyte2, txtcnsubbyte2, lblus2[0],
                                                      lblus2[1], lblcn2[0], lblcn2[1]}) {
        w->setVisible(pair);
        w->setEnabled(pair);
    }
}

// Returning true swallows the key, so neither the box nor the dialog sees it. Anything not handled
// here must go on to the base class, or typing would stop working.
bool frmPara::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool fieldBox = watched == txtusbyte || watched == txtusbyte2 || watched == txtcnbyte ||
                              watched == txtcnbyte2;
        const bool subBox = watched == txtussubbyte || watched == txtussubbyte2 || watched == txtcnsubbyte ||
                            watched == txtcnsubbyte2;
        // Key_Return is the main key and Key_Enter the one on the keypad; both move on to the next
        // control.
        if (fieldBox && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            focusNextChild();
            return true;
        }
        if (subBox && key->key() == Qt::Key_Space) {
            MsgBox(QStringLiteral("不要有空格"), vbOKOnly, ProductTitle());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmPara::cmdOK_Click() {
    DisplayRuleForm f;
    // Without a selection the name stays empty, and the validation below has to judge it.
    f.name = cboRule->currentIndex() >= 0 ? cboRule->currentText() : QString();
    f.usField = txtusbyte->text();
    f.usSub = txtussubbyte->text();
    f.usField2 = txtusbyte2->text();
    f.usSub2 = txtussubbyte2->text();
    f.cnField = txtcnbyte->text();
    f.cnSub = txtcnsubbyte->text();
    f.cnField2 = txtcnbyte2->text();
    f.cnSub2 = txtcnsubbyte2->text();
    // An empty result means the form is valid. The check comes before any change, so a rejected
    // form leaves the tree and the stored rule as they were.
    const QString problem = ValidateDisplayRule(f);
    if (!problem.isEmpty()) {
        MsgBox(problem, vbOKOnly, ProductTitle());
        return;
    }
    const QString us = ComposeUsValue(f);
    const QString cn = ComposeCnValue(f);
    QTreeWidget* tree = m_owner.treCustomRule;
    QTreeWidgetItem* selected = tree->currentItem();
    // Modify overwrites the texts in place, so the rule keeps its position and its nodes. A value
    // node that does not exist is skipped, not created.
    if (m_owner.flag_modify) {
        if (!selected) return;
        selected->setText(0, f.name);
        if (QTreeWidgetItem* node = ValueNode(selected, 0)) node->setText(0, us);
        if (QTreeWidgetItem* node = ValueNode(selected, 1)) node->setText(0, cn);
    } else if (tree->topLevelItemCount() == 0) {
        tree->addTopLevelItem(frmCustom::MakeRuleBranch(f.name, us, cn));
        tree->expandAll();
    } else {
        if (!selected) {
            MsgBox(ResString(3523), vbOKOnly, ProductTitle());
            return;
        }
        QTreeWidgetItem* branch = frmCustom::MakeRuleBranch(f.name, us, cn);
        // The new branch becomes the next sibling of the selected node: with the selection at
        // index 2 it goes in at 3. A top-level item has no parent() and needs the tree's own
        // insert call. The tree owns the branch from then on.
        if (QTreeWidgetItem* parent = selected->parent()) parent->insertChild(parent->indexOfChild(selected) + 1, branch);
        else tree->insertTopLevelItem(tree->indexOfTopLevelItem(selected) + 1, branch);
        // setExpanded() has no effect on an item outside a tree, so it has to follow the
        // insertion.
        branch->setExpanded(true);
        for (int i = 0; i < branch->childCount(); ++i) branch->child(i)->setExpanded(true);
    }
    // Each early return above comes before this call, so a rule is stored only after the tree has
    // taken it.
    StoreDisplayRule(f.name, us, cn);
    accept();
}
