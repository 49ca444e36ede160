/*
 * Lets the user tick hosts and databases in a three-level tree whose ticks are kept in m_model;
 * the boxes only mirror them. Load() adds hosts and databases in the model's order, so a node's
 * child index is also its index in the model. A changed box goes through trehost1_NodeCheck() to
 * the model, and syncChecks() then redraws every box from there. OK has the model write the chosen
 * entries to testnodes and sets flag3, while reject() clears it.
 */
#include "config/ui/frmconnect.h"

#include "config/ui/config_help.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QFont SizedFont(const QFont& base, double points) {
    QFont f = base;
    f.setPointSizeF(points);
    return f;
}

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace

// The opener may be empty; that is tested when the button is pressed, not here.
frmconnect::frmconnect(QWidget* parent, ExplainOpener explainOpener)
    : QDialog(parent), m_explainOpener(std::move(explainOpener)) {
    setObjectName(QStringLiteral("frmconnect"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // Positions and sizes are in twips, 1/1440 inch, so 6840 is 4.75 inches. The tree ends at 240
    // + 4560 = 4800, which leaves 240 before the buttons at 5040.
    setFixedSize(TwipsToPixels(6840), TwipsToPixels(4230));

    lbltitle = new QLabel(this);
    lbltitle->setObjectName(QStringLiteral("lbltitle"));
    lbltitle->setFont(SizedFont(font(), 12));
    lbltitle->setGeometry(Twips(240, 120, 4200, 360));
    trehost1 = new QTreeWidget(this);
    trehost1->setObjectName(QStringLiteral("trehost1"));
    trehost1->setHeaderHidden(true);
    trehost1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trehost1->setGeometry(Twips(240, 540, 4560, 3480));

    const QFont buttonFont = SizedFont(font(), 10.5);
    // Buttons are 420 high and placed 540 apart, which leaves gaps of 120. Auto-default is off so
    // that Enter in the tree presses none of them.
    auto button = [&](const char* name, int top) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(buttonFont);
        b->setAutoDefault(false);
        b->setGeometry(Twips(5040, top, 1560, 420));
        return b;
    };
    cmdOK = button("cmdOK", 540);
    cmdCancel = button("cmdCancel", 1080);
    cmdDefault = button("cmdDefault", 1620);
    cmdexplain = button("cmdexplain", 2160);
    cmdHelp = button("cmdHelp", 2700);
    cmdDefault->setText(QStringLiteral("设为缺省值"));
    cmdexplain->setText(QStringLiteral("主机信息"));

    // itemChanged fires for any change to an item, also one made by code, so Load() and
    // syncChecks() block the tree's signals while they write.
    connect(trehost1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { trehost1_NodeCheck(node); });
    // 主机信息 follows the current node, whether a click or a key made it current.
    connect(trehost1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { trehost1_NodeClick(node); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { Guard([&] { cmdOK_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmconnect::reject);
    connect(cmdDefault, &QPushButton::clicked, this, [this] { Guard([&] { m_model.saveDefaultSelection(); }); });
    connect(cmdexplain, &QPushButton::clicked, this, [this] { cmdexplain_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { ShowConfigHelp(this); });
}

int frmconnect::exec() {
    Load();
    return QDialog::exec();
}

// A dialog run a second time may still hold true from an earlier OK, so the flag is cleared on
// each cancel.
void frmconnect::reject() {
    flag3 = false;
    QDialog::reject();
}

void frmconnect::Load() {
    setWindowTitle(ResString(3074));
    lbltitle->setText(ResString(3044));
    cmdOK->setText(ResString(3041));
    cmdCancel->setText(ResString(3042));
    cmdHelp->setText(ResString(3043));
    // The blocker below also silences currentItemChanged when the tree is cleared, so the button
    // is switched off by hand.
    cmdexplain->setEnabled(false);
    const QSignalBlocker block(trehost1);
    trehost1->clear();
    Guard([&] {
        // If the model loads nothing, the tree stays empty and the dialog still opens.
        if (!m_model.load()) return;
        auto* root = new QTreeWidgetItem(trehost1, QStringList{HostChooserModel::RootText()});
        for (const HostChooserModel::Host& h : m_model.hosts()) {
            auto* host = new QTreeWidgetItem(root, QStringList{h.name});
            host->setData(0, Qt::UserRole, h.charset);
            for (const HostChooserModel::Database& d : h.databases) {
                auto* db = new QTreeWidgetItem(host, QStringList{d.name});
                db->setData(0, Qt::UserRole, h.charset);
            }
        }
        trehost1->expandAll();
        // Qt draws a check box only on an item that has a check state, so this call also makes the
        // boxes appear.
        syncChecks();
    });
}

// Sets every box from the model; marks set this way raise no check event.
void frmconnect::syncChecks() {
    // Without the blocker each setCheckState() would raise itemChanged, run trehost1_NodeCheck()
    // and come back here. Nesting inside the blocker in Load() works, because the inner one
    // restores the blocked state it found.
    const QSignalBlocker block(trehost1);
    QTreeWidgetItem* root = trehost1->topLevelItemCount() ? trehost1->topLevelItem(0) : nullptr;
    if (!root) return;
    auto state = [](bool b) { return b ? Qt::Checked : Qt::Unchecked; };
    root->setCheckState(0, state(m_model.rootChecked()));
    for (int h = 0; h < root->childCount() && h < m_model.hosts().size(); ++h) {
        const HostChooserModel::Host& host = m_model.hosts()[h];
        QTreeWidgetItem* hostItem = root->child(h);
        hostItem->setCheckState(0, state(host.checked));
        for (int d = 0; d < hostItem->childCount() && d < host.databases.size(); ++d)
            hostItem->child(d)->setCheckState(0, state(host.databases[d].checked));
    }
}

// The depth tells the kind of node: no parent is the root, no grandparent a host, otherwise a
// database. The second database of the first host becomes checkDatabase(0, 1, checked). One tick
// may change others in the model, so all boxes are redrawn.
void frmconnect::trehost1_NodeCheck(QTreeWidgetItem* node) {
    if (!node) return;
    const bool checked = node->checkState(0) == Qt::Checked;
    QTreeWidgetItem* parent = node->parent();
    if (!parent) {
        m_model.checkRoot(checked);
    } else if (!parent->parent()) {
        m_model.checkHost(parent->indexOfChild(node), checked);
    } else {
        m_model.checkDatabase(parent->parent()->indexOfChild(parent), parent->indexOfChild(node), checked);
    }
    syncChecks();
}

void frmconnect::trehost1_NodeClick(QTreeWidgetItem* node) {
    if (!node) {
        cmdexplain->setEnabled(false);
        return;
    }
    // Only a node directly below the root is a host. The parent is tested first because the root
    // has none.
    const bool isHost = node->parent() && !node->parent()->parent();
    cmdexplain->setEnabled(isHost && m_model.explainEnabledFor(1, node->parent()->indexOfChild(node)));
}

void frmconnect::cmdOK_Click() {
    // A caller may have set the pointer to null; the dialog's own tree then takes the result.
    if (!testnodes) testnodes = &nodes;
    // When the model writes nothing, the dialog stays open and flag3 keeps its value.
    if (!m_model.writeChosen(*testnodes)) return;
    flag3 = true;
    accept();
}

void frmconnect::cmdexplain_Click() {
    QTreeWidgetItem* node = trehost1->currentItem();
    const QString host = node ? node->text(0) : QString();
    // Calling an empty std::function throws, so this case is answered with a message first.
    if (!m_explainOpener) {
        MsgBox(QStringLiteral("主机信息（Explain）浏览尚不可用。"), vbOKOnly, ProductTitle());
        return;
    }
    m_explainOpener(this, host);
}
