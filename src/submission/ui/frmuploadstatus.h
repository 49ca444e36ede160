#pragma once
// "上载状态设置": asks whether a record is new or modified, its editing status
// in the local temporary database and the character set to encode it in.
// One shared instance; its public members keep their values for the whole
// run and are rewritten each time it closes, also after Cancel.  Each
// showing starts from the design selection ("新增记录", "编辑完成", "GBK")
// before the charset preset applies.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class frmuploadstatus : public QDialog {
    Q_OBJECT
public:
    static frmuploadstatus& Instance();
    static void ResetInstance();

    // In, set before showing.  -1: preselect the charset from the setting
    // defaultlan; 0, 1 or 2: preselect that charset, which "修改记录" then
    // fixes (a modified record keeps the charset it was stored in).
    int specialflag = 0;
    // In: "server" hides the local-database options.
    QString dbtype;

    // Out.
    bool okflag = false;
    int opbeditstatusflag = 0;    // 0 "新增记录", 1 "修改记录"
    int opbfinishstatusflag = 0;  // 0 "未编辑完成", 1 "编辑完成", 2 "需重新编辑"
    int opblanguageflag = 0;      // 0 GBK, 1 UCS-2, 2 UTF-8

    // Shows the dialog modally; the results are in the members afterwards.
    void ShowModal();

    void OKButton_Click();
    void cancelbutton_Click();
    void opbeditstatus_Click(int index);

    // Controls, named as the dialog's.
    QWidget* picdb = nullptr;  // the local-database options
    QLabel* Label1_0 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* opbeditstatus[2] = {};
    QGroupBox* Frame3 = nullptr;
    QRadioButton* opbfinishstatus[3] = {};
    QWidget* picserver = nullptr;  // charset and buttons
    QLabel* Label1_1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* opblanguage[3] = {};
    QPushButton* OKButton = nullptr;
    QPushButton* cancelbutton = nullptr;

    // The close box and Escape: the results are written, okflag stays false.
    void reject() override;

private:
    explicit frmuploadstatus(QWidget* parent = nullptr);
    void Form_Load();
    // Writes the three result members from the option buttons.
    void Form_Unload();
    void Close(bool ok);
    bool m_closing = false;
};
