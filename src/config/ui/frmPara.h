#pragma once
// The display-rule editor "显示字段及子字段": adds or changes one display rule
// of the search settings window.  It reads the owner's flag_modify and the
// selected node of its rule tree, changes that tree in place and stores the
// rule (rule, tree_us, tree_cn) on OK.
//
//   owner.flag_modify = true;   // Modify; false for Add
//   frmPara dlg(owner);
//   dlg.exec();
#include <QDialog>

class frmCustom;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmPara : public QDialog {
    Q_OBJECT
public:
    explicit frmPara(frmCustom& owner);

    // Fills the boxes from the selected rule (Modify) or leaves them empty
    // (Add); exec() runs it.
    void Load();
    int exec() override;

    QComboBox* cboRule = nullptr;
    QLineEdit* txtusbyte = nullptr;
    QLineEdit* txtussubbyte = nullptr;
    QLineEdit* txtusbyte2 = nullptr;
    QLineEdit* txtussubbyte2 = nullptr;
    QLineEdit* txtcnbyte = nullptr;
    QLineEdit* txtcnsubbyte = nullptr;
    QLineEdit* txtcnbyte2 = nullptr;
    QLineEdit* txtcnsubbyte2 = nullptr;
    QLabel* lblus2[2] = {};
    QLabel* lblcn2[2] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cboRule_Click();
    void cmdOK_Click();

    frmCustom& m_owner;
};
