#pragma once
// The MARC settings editor: the fields and subfields of the USMARC or CNMARC
// rule tree beside the properties of the chosen rule.  Fields and subfields
// can be added (with default rules), locally defined ones deleted, and single
// properties changed through the value input dialog.  Every change is written
// at once; the window returns nothing.
//
//   Formset dlg(parent);
//   dlg.exec();
#include "config/rule_editor.h"

#include <QDialog>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class Formset : public QDialog {
    Q_OBJECT
public:
    explicit Formset(QWidget* parent = nullptr);

    // Loads the window afresh, showing USMARC (exec() runs it).
    void Load();
    int exec() override;

    // Shows a format ("usmarc" or "cnmarc"): the commands and toolbar buttons.
    void LoadRuleTree(const QString& format);
    QString format() const { return m_format; }

    // Lays out tree, splitter and list for a splitter position in twips.
    void SizeControls(int positionTwips);
    // The splitter position in twips.
    int splitterPosition() const;

    // The tree node of a key ("root", "u245", "245|a"), or nullptr.
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    // Whether the list shows the properties of a rule (else the tag list).
    bool reportView() const { return m_reportView; }

    // The commands, as the menus and the popup run them.
    void AddField();
    void AddSubfield();
    void DeleteNode();
    void ChangeProperty(int row);
    // The popup of the tree, built for the last click (nullptr: no popup).
    QMenu* preparePopup();

    QToolBar* Toolbar1 = nullptr;
    QAction* tbUsmarc = nullptr;
    QAction* tbCnmarc = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* mnucnmarc = nullptr;
    QAction* mnuusmarc = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuEditDelete = nullptr;
    QAction* mnuEditInsertWord = nullptr;
    QAction* mnuEditInsertSubword = nullptr;
    QAction* mnuHelp = nullptr;
    QMenu* pop_modify = nullptr;
    QAction* pop_addzd = nullptr;
    QAction* pop_addsubzd = nullptr;
    QAction* pop_delete = nullptr;
    QSplitter* splitter = nullptr;
    QTreeWidget* tvwdb = nullptr;
    QTreeWidget* lvw = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupSettingsWindow();
    void ShowRuleProperties(QTreeWidgetItem* node, RuleNodeKind kind);
    void showTagList(const QStringList& tags);
    void tvwdb_NodeClick(QTreeWidgetItem* node);
    void lvw_ItemClick(QTreeWidgetItem* item);
    void forgetChoice();
    QString nodeTag(QTreeWidgetItem* node) const;
    QString fieldTagOf(QTreeWidgetItem* node) const;
    QTreeWidgetItem* root() const;
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& tag);

    QString m_format = QStringLiteral("usmarc");
    QTreeWidgetItem* m_chosen = nullptr;
    QTreeWidgetItem* m_currentAtPress = nullptr;  // the tree's current node when the mouse went down
    RuleNodeKind m_kind = RuleNodeKind::None;
    bool m_reportView = false;
};
