/*
 * Shows the rule tree of one MARC format beside a list that has two modes: the field tags, or the
 * properties of the chosen rule. Load() starts with usmarc, and LoadRuleTree() rebuilds the tree
 * and puts the list back to tags. Choosing a node sets m_chosen and m_kind, which the add, delete
 * and change commands read later to know what they act on. These commands call the rule functions
 * first and touch the widgets only afterwards, so a refused change leaves the view as it was.
 * m_chosen points into the tree and has to be cleared before its node is deleted.
 */
#include "config/ui/Formset.h"

#include "config/ui/config_help.h"
#include "config/ui/frmdlg.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The key role holds what nodeByKey() searches for, such as "u245"; the tag role holds the bare
// field tag or subfield key that goes to the rule functions.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
// Least width of either pane; SizeControls() clamps to the same value that the constructor sets as
// the widgets' minimum.
constexpr int kMinTwips = 1500;

// The result of exec() is not looked at. Callers tell an abandoned input by the text "||||", so an
// empty return value counts as an entered value.
QString AskValue(QWidget* parent, const QString& caption, const QString& text) {
    frmdlg dlg(parent);
    dlg.lblcaption = caption;
    dlg.txttext = text;
    dlg.exec();
    return dlg.txttext;
}

}  // namespace

Formset::Formset(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formset"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBar = new QMenuBar(this);
    QMenu* mnuFile = menuBar->addMenu(QStringLiteral("文件"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnucnmarc = mnuFile->addAction(QStringLiteral("CNMARC"));
    mnuusmarc = mnuFile->addAction(QStringLiteral("USMARC"));
    mnuClose = mnuFile->addAction(QStringLiteral("关闭"));
    QMenu* mnuedit = menuBar->addMenu(QStringLiteral("编辑"));
    mnuedit->setObjectName(QStringLiteral("mnuedit"));
    // Actions created without text get their captions in SetupSettingsWindow(), so they stay blank
    // until Load() has run.
    mnuEditDelete = mnuedit->addAction(QString());
    QMenu* mnuEditInsert = mnuedit->addMenu(QString());
    // SetupSettingsWindow() finds this submenu by its object name to set the title; with another
    // name it would stay untitled.
    mnuEditInsert->setObjectName(QStringLiteral("mnuEditInsert"));
    mnuEditInsertWord = mnuEditInsert->addAction(QString());
    mnuEditInsertSubword = mnuEditInsert->addAction(QString());
    mnuHelp = menuBar->addAction(QStringLiteral("帮助"));
    layout->setMenuBar(menuBar);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbUsmarc = Toolbar1->addAction(QStringLiteral("USMARC"));
    tbCnmarc = Toolbar1->addAction(QStringLiteral("CNMARC"));
    layout->addWidget(Toolbar1);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Image1"));
    splitter->setHandleWidth(TwipsToPixels(75));
    splitter->setChildrenCollapsible(false);
    tvwdb = new QTreeWidget(splitter);
    tvwdb->setObjectName(QStringLiteral("tvwdb"));
    tvwdb->setHeaderHidden(true);
    tvwdb->setColumnCount(1);
    tvwdb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwdb->setContextMenuPolicy(Qt::CustomContextMenu);
    tvwdb->setMinimumWidth(TwipsToPixels(kMinTwips));
    lvw = new QTreeWidget(splitter);
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setColumnCount(2);
    lvw->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("内容")});
    lvw->setRootIsDecorated(false);
    lvw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvw->setMinimumWidth(TwipsToPixels(kMinTwips));
    splitter->addWidget(tvwdb);
    splitter->addWidget(lvw);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    pop_modify = new QMenu(this);
    pop_modify->setObjectName(QStringLiteral("pop_modify"));
    pop_addzd = pop_modify->addAction(QString());
    pop_addsubzd = pop_modify->addAction(QString());
    pop_delete = pop_modify->addAction(QString());

    // Wraps a command so that an exception ends in a message. Exceptions must not leave a slot,
    // since Qt does not support throwing through its signal dispatch.
    auto guarded = [this](auto fn) {
        return [this, fn]() {
            try {
                (this->*fn)();
            } catch (const std::exception& e) {
                ShowErrorMessage(e);
            }
        };
    };
    connect(mnucnmarc, &QAction::triggered, this, [this] { LoadRuleTree(QStringLiteral("cnmarc")); });
    connect(mnuusmarc, &QAction::triggered, this, [this] { LoadRuleTree(QStringLiteral("usmarc")); });
    connect(tbCnmarc, &QAction::triggered, this, [this] { LoadRuleTree(QStringLiteral("cnmarc")); });
    connect(tbUsmarc, &QAction::triggered, this, [this] { LoadRuleTree(QStringLiteral("usmarc")); });
    connect(mnuClose, &QAction::triggered, this, &QDialog::reject);
    connect(mnuHelp, &QAction::triggered, this, [this] { ShowConfigHelp(this); });
    connect(mnuEditDelete, &QAction::triggered, this, guarded(&Formset::DeleteNode));
    connect(pop_delete, &QAction::triggered, this, guarded(&Formset::DeleteNode));
    connect(mnuEditInsertWord, &QAction::triggered, this, guarded(&Formset::AddField));
    connect(pop_addzd, &QAction::triggered, this, guarded(&Formset::AddField));
    connect(mnuEditInsertSubword, &QAction::triggered, this, guarded(&Formset::AddSubfield));
    connect(pop_addsubzd, &QAction::triggered, this, guarded(&Formset::AddSubfield));
    // The current node is the chosen one, however it became current (click,
    // arrow keys, Home/End, typing its first letters).  A click on the node
    // that is already current chooses it again (after the tag list moved the
    // highlight there, or after a click on the root).
    connect(tvwdb, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { tvwdb_NodeClick(current); });
    // Mouse events of an item view arrive at its viewport, so a filter on the tree widget itself
    // would not see the presses.
    tvwdb->viewport()->installEventFilter(this);
    connect(tvwdb, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click that moves the highlight has already run tvwdb_NodeClick() through
        // currentItemChanged. The comparison lets only clicks on the node that was current before
        // the press through, so properties are not read twice.
        if (item == m_currentAtPress) tvwdb_NodeClick(item);
    });
    connect(tvwdb, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Only the root switches between the open and closed folder icon; fields and subfields
        // keep the closed one from addNode().
        if (!item->parent()) item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(tvwdb, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent()) item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    connect(tvwdb, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = preparePopup()) menu->exec(tvwdb->viewport()->mapToGlobal(pos));
    });
    connect(lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvw_ItemClick(item); });
    connect(lvw, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // In tag list mode a row is just a field tag with no value to edit, so a double click does
        // nothing there.
        if (!m_reportView || !item) return;
        try {
            ChangeProperty(lvw->indexOfTopLevelItem(item));
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    });
}

bool Formset::eventFilter(QObject* watched, QEvent* event) {
    // Which node was current before a mouse press could move the highlight:
    // a click on it is a click on the current node.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched == tvwdb->viewport())
        m_currentAtPress = tvwdb->currentItem();
    // The press is only observed, not consumed; the tree still handles it and may move the
    // highlight afterwards.
    return QDialog::eventFilter(watched, event);
}

// Reloads before showing, so a dialog object that is run twice begins with usmarc and no choice
// both times.
int Formset::exec() {
    Load();
    return QDialog::exec();
}

void Formset::Load() {
    m_format = QStringLiteral("usmarc");
    SetupSettingsWindow();
    LoadRuleTree(m_format);
}

void Formset::SetupSettingsWindow() {
    setMinimumSize(TwipsToPixels(6000), TwipsToPixels(4000));
    resize(TwipsToPixels(8000), TwipsToPixels(6000));
    move(0, 0);
    mnuEditDelete->setText(ResString(2015));
    if (auto* insert = findChild<QMenu*>(QStringLiteral("mnuEditInsert"))) insert->setTitle(ResString(2016));
    mnuEditInsertWord->setText(ResString(2017));
    mnuEditInsertSubword->setText(ResString(2018));
    pop_addzd->setText(ResString(2061));
    pop_addsubzd->setText(ResString(2062));
    pop_delete->setText(ResString(2063));
    // Comes after resize(), because the clamping in SizeControls() depends on the window width.
    SizeControls(3000);
}

// Null until LoadRuleTree() has added the single top-level node.
QTreeWidgetItem* Formset::root() const { return tvwdb->topLevelItemCount() ? tvwdb->topLevelItem(0) : nullptr; }

// A null parent makes a top-level node. The tree owns the item, so clear() or deleting a parent
// also ends its life.
QTreeWidgetItem* Formset::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& tag) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwdb);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setData(0, kTagRole, tag);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    return item;
}

// Walks the whole tree from the top and returns the first match, comparing letter case as well.
// The "u" before field tags keeps the key of a field apart from those of subfields, which begin
// with the tag itself.
QTreeWidgetItem* Formset::nodeByKey(const QString& key) const {
    QTreeWidgetItemIterator it(tvwdb);
    for (; *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key) return *it;
    return nullptr;
}

QString Formset::nodeTag(QTreeWidgetItem* node) const { return node ? node->data(0, kTagRole).toString() : QString(); }

// Gives the tag of the field a node belongs to: a subfield under 245 yields "245" from its parent,
// the field 245 yields its own tag. The root yields its placeholder tag, a single space, so
// callers sort out the root beforehand.
QString Formset::fieldTagOf(QTreeWidgetItem* node) const {
    if (!node) return {};
    if (node->parent() && node->parent() != root()) return nodeTag(node->parent());
    return nodeTag(node);
}

// Drops every stored pointer into the tree. It has to run before nodes are deleted, as nothing
// resets these members when an item dies.
void Formset::forgetChoice() {
    m_chosen = nullptr;
    m_kind = RuleNodeKind::None;
    m_currentAtPress = nullptr;
}

// Switches the list to tag mode: one column, no header. Clearing m_reportView makes a click look
// up the tree node and turns off editing by double click.
void Formset::showTagList(const QStringList& tags) {
    lvw->clear();
    lvw->setHeaderHidden(true);
    lvw->setColumnHidden(1, true);
    for (const QString& t : tags) new QTreeWidgetItem(lvw, QStringList{t});
    m_reportView = false;
}

void Formset::LoadRuleTree(const QString& format) {
    m_format = format;
    // Must precede clear(), which deletes the nodes that m_chosen and m_currentAtPress may point
    // to.
    forgetChoice();
    tvwdb->clear();
    // Emptied at once, so the early return below does not leave rows of the former format beside
    // the new root.
    showTagList({});
    QTreeWidgetItem* r = addNode(nullptr, QStringLiteral("root"), ResString(2100), QStringLiteral(" "));
    setWindowTitle(RuleEditorCaption(format));
    const RuleTreeContent content = LoadRuleTreeContent(format);
    if (!content.memberListPresent) {
        MsgBox(QStringLiteral("注册表有误"), vbOKOnly, ProductTitle());
        return;
    }
    QStringList tags;
    for (const RuleTreeField& f : content.fields) {
        QTreeWidgetItem* field = addNode(r, QStringLiteral("u") + f.tag, f.tag, f.tag);
        // The node shows the converted form of the subfield key but keeps the stored key as its
        // tag. AddSubfield() builds its nodes with the same key pattern, field tag plus subfield
        // key.
        for (const QString& key : f.subfieldKeys) addNode(field, f.tag + key, ConvertSubfieldKey(-1, key), key);
        tags << f.tag;
    }
    // Only the tree is sorted; the tag list keeps the order in which the fields were loaded.
    r->sortChildren(0, Qt::AscendingOrder);
    showTagList(tags);
}

// Null arrives when the tree loses its current node. A click on the root changes m_kind but leaves
// m_chosen alone, so AddField() and AddSubfield() still work from the earlier choice, while
// DeleteNode() and ChangeProperty() look at m_kind and change nothing.
void Formset::tvwdb_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    if (!node->parent()) {
        m_kind = RuleNodeKind::Root;
        return;
    }
    m_chosen = node;
    m_kind = node->parent() == root() ? RuleNodeKind::Field : RuleNodeKind::Subfield;
    try {
        ShowRuleProperties(node, m_kind);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Switches the list to property mode and fills it with the rule's rows. An empty key asks for the
// rule of the field itself, a filled one for that of the subfield.
void Formset::ShowRuleProperties(QTreeWidgetItem* node, RuleNodeKind kind) {
    const QString tag = fieldTagOf(node);
    const QString key = kind == RuleNodeKind::Subfield ? nodeTag(node) : QString();
    lvw->clear();
    lvw->setSortingEnabled(false);
    lvw->setHeaderHidden(false);
    lvw->setColumnHidden(1, false);
    for (const RuleProperty& p : ReadRuleProperties(m_format, tag, key))
        new QTreeWidgetItem(lvw, QStringList{p.row, p.value});
    lvw->resizeColumnToContents(0);
    m_reportView = true;
}

void Formset::lvw_ItemClick(QTreeWidgetItem* item) {
    if (m_reportView || !item) return;
    if (QTreeWidgetItem* node = nodeByKey(QStringLiteral("u") + item->text(0))) {
        tvwdb->scrollToItem(node);
        // Moves the highlight without choosing the node. Unblocked, currentItemChanged would run
        // tvwdb_NodeClick() and replace the tag list with properties during the click. A following
        // click on the highlighted node chooses it.
        const QSignalBlocker block(tvwdb);
        tvwdb->setCurrentItem(node);
    }
}

void Formset::ChangeProperty(int row) {
    if (!m_reportView || row < 0 || row >= lvw->topLevelItemCount()) return;
    QTreeWidgetItem* item = lvw->topLevelItem(row);
    const QString rowText = item->text(0);
    // After a click on the root the list may still show the properties of the last rule. Then
    // onRule is false and the dialog opens, but the entered value is dropped.
    const bool onRule = m_chosen && (m_kind == RuleNodeKind::Field || m_kind == RuleNodeKind::Subfield);
    const QString tag = onRule ? fieldTagOf(m_chosen) : QString();
    const QString key = onRule && m_kind == RuleNodeKind::Subfield ? nodeTag(m_chosen) : QString();
    // A property that may not be changed ends here without opening the dialog.
    if (onRule && !CanChangeProperty(m_format, tag, key, rowText)) return;
    const QString value = AskValue(this, rowText, item->text(1));
    if (value == QLatin1String("||||")) return;
    if (!onRule) return;  // after a click on the root nothing is saved
    // Saved before the row is updated, so an exception while saving leaves the old value on
    // screen.
    SaveRuleProperty(m_format, tag, key, rowText, value);
    item->setText(1, value);
}

// Needs some earlier choice in the tree, though the new field goes under the root whichever node
// was chosen. The new node is neither highlighted nor chosen, so m_chosen still names the old one.
void Formset::AddField() {
    if (!m_chosen) return;
    const QString name = AskValue(this, QStringLiteral("新增字段名"), QString());
    if (name == QLatin1String("||||")) return;
    if (AddFieldRule(m_format, name) != AddRuleResult::Added) return;
    addNode(root(), QStringLiteral("u") + name, name, name);
    // addNode() appends at the end, so the fields are sorted again to put the new tag in its
    // place.
    root()->sortChildren(0, Qt::AscendingOrder);
}

void Formset::AddSubfield() {
    if (!m_chosen) return;
    // The chosen node decides, also after a later click on the root.
    const bool chosenIsField = m_chosen->parent() == root();
    // The flag is asked for only when a field is chosen; with a subfield chosen, the new one
    // becomes its sibling.
    if (chosenIsField && GetNoSubfieldFlag(m_format, nodeTag(m_chosen))) {
        MsgBox(ResString(2249), vbOKOnly, ProductTitle());
        return;
    }
    const QString code = AskValue(this, QStringLiteral("新增子字段名"), QString());
    if (code == QLatin1String("||||")) return;
    const QString tag = fieldTagOf(m_chosen);
    QTreeWidgetItem* field = chosenIsField ? m_chosen : m_chosen->parent();
    if (AddSubfieldRule(m_format, tag, code) != AddRuleResult::Added) return;
    // Turns the typed code into the stored form of the key. The node shows the code and carries
    // the key, matching the nodes made by LoadRuleTree().
    const QString key = ConvertSubfieldKey(0, code);
    addNode(field, tag + key, code, key);
    field->setExpanded(true);
}

void Formset::DeleteNode() {
    // m_chosen alone is not enough: after a click on the root it still points to the earlier node,
    // which must not be deleted then.
    if (!m_chosen || (m_kind != RuleNodeKind::Field && m_kind != RuleNodeKind::Subfield)) return;
    DeleteRuleResult result = m_kind == RuleNodeKind::Field
                                  ? DeleteFieldRule(m_format, nodeTag(m_chosen))
                                  : DeleteSubfieldRule(m_format, fieldTagOf(m_chosen), nodeTag(m_chosen));
    if (result != DeleteRuleResult::Deleted) return;
    // The choice is forgotten, so no node stays highlighted: the next command
    // waits for a new choice by click or key.
    QTreeWidgetItem* gone = m_chosen;
    forgetChoice();
    {
        // Deleting the current item makes Qt move the highlight to another node. With signals on,
        // that would choose the neighbour, and a repeated delete command would remove it too.
        const QSignalBlocker block(tvwdb);
        delete gone;
        tvwdb->setCurrentItem(nullptr);
        tvwdb->clearSelection();
    }
}

// Sets the popup up for the kind of the last choice: a field allows a new field, and a new
// subfield unless its flag forbids them; a subfield allows only a further subfield. The root or no
// choice gives no popup.
QMenu* Formset::preparePopup() {
    if (m_kind == RuleNodeKind::Field) {
        pop_addzd->setEnabled(true);
        pop_addsubzd->setEnabled(!(m_chosen && GetNoSubfieldFlag(m_format, nodeTag(m_chosen))));
        return pop_modify;
    }
    if (m_kind == RuleNodeKind::Subfield) {
        pop_addzd->setEnabled(false);
        pop_addsubzd->setEnabled(true);
        return pop_modify;
    }
    return nullptr;
}

// Keeps both panes at kMinTwips or more: in a window 8000 twips wide, 1000 becomes 1500 and 7000
// becomes 6500. The upper bound is applied last and would win in a window under 3000 twips, which
// the minimum width of 6000 rules out once Load() has run.
void Formset::SizeControls(int positionTwips) {
    const int widthTwips = PixelsToTwips(width());
    int x = positionTwips;
    if (x < kMinTwips) x = kMinTwips;
    if (x > widthTwips - kMinTwips) x = widthTwips - kMinTwips;
    // Uses the window width as long as the splitter has no width of its own.
    const int total = splitter->width() > 0 ? splitter->width() : width();
    const int left = TwipsToPixels(x);
    splitter->setSizes({left, std::max(0, total - left - splitter->handleWidth())});
}

// Reports the width of the tree pane. Sizes are kept in whole pixels, so the result can differ
// slightly from the twips given to SizeControls().
int Formset::splitterPosition() const {
    const QList<int> sizes = splitter->sizes();
    return sizes.isEmpty() ? 0 : PixelsToTwips(sizes.first());
}
