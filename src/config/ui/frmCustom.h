#pragma once
// The search settings window "配置窗体": the eight search keys of the query
// dialog, the display fields and their rules, the sort fields, the batch size
// and the e-mail address.  OK stores what belongs to the tab showing, plus
// the batch size and the e-mail address; display-rule edits are stored at
// once.  The window is meant to live for the whole process: its public
// members keep their values from one opening to the next.
//
//   frmCustom& dlg = ...;       // one object kept by the caller
//   dlg.exec();
//   if (dlg.bCancel) dlg.bCancel = false;   // the caller resets it
#include "config/search_settings.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class frmCustom : public QDialog {
    Q_OBJECT
public:
    explicit frmCustom(QWidget* parent = nullptr);

    // Public members, kept between openings.
    bool bCancel = false;      // True after Cancel, False after OK
    bool flag_modify = false;  // set before the display-rule editor opens
    int nCap = 0;              // 1 once the case box had the focus
    int nsort = 0;
    QStringList col_display;
    QStringList col_Order;

    // Builds the controls afresh from the settings (exec() runs it).
    void Load();
    int exec() override;

    // The lists as shown.
    QStringList displayItems() const;
    QStringList sortItems() const;
    // A rule branch: top node with "usmarc" and "cnmarc" and their values.
    static QTreeWidgetItem* MakeRuleBranch(const QString& name, const QString& us, const QString& cn);

    QTabWidget* sstabCustom = nullptr;
    QGroupBox* fraQuery = nullptr;
    QComboBox* cboCustomKey[kSearchKeyCount] = {};
    QLabel* lblKey[kSearchKeyCount] = {};
    QListWidget* lstCustomDisplay = nullptr;
    QPushButton* cmdup = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdInclude = nullptr;
    QPushButton* cmdExclude = nullptr;
    QTreeWidget* treCustomRule = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdModify = nullptr;
    QListWidget* lstOrder = nullptr;
    QPushButton* cmdasc = nullptr;
    QPushButton* cmddec = nullptr;
    QRadioButton* optasc = nullptr;
    QRadioButton* optdes = nullptr;
    QCheckBox* chkCap = nullptr;
    QComboBox* cbobatch = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdCustomCancel = nullptr;
    QPushButton* cmdcustomHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptions();
    void tabChanged(int index);
    void cmdDefault_Click();
    void cmdCustomCancel_Click();
    void cmdInclude_Click();
    void cmdExclude_Click();
    void moveItem(QListWidget* list, QPushButton* up, QPushButton* down, bool upwards);
    void listClicked(QListWidget* list, QPushButton* up, QPushButton* down);
    void ruleNodeChanged(QTreeWidgetItem* node);
    void openRuleEditor(bool modify);
    void cmdDelete_Click();
    static void setListItems(QListWidget* list, const QStringList& items, int current = -1);

    int m_prevTab = kTabBatch;
};
