#pragma once
// formtxt: the authority query dialog of an authority lookup window
// ("规范查询条件").  The lookup's query command shows it modally and reads
// its public members afterwards.
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

class formtxt : public QDialog {
    Q_OBJECT
public:
    explicit formtxt(QWidget* parent = nullptr);

    // The term as typed; "||||" when the dialog was cancelled or closed.
    QString trans_txt = QStringLiteral("||||");
    int trans_cap = 0;            // heading type: 0 名称, 1 题名, 2 主题
    QString trans_marctype;       // "usmarc" or "cnmarc"
    int trans_databasetype = 1;   // 1 名称规范库, 2 主题规范库

    QComboBox* Combo1 = nullptr;  // Marc类型
    QComboBox* Combo2 = nullptr;  // 数据库类型
    QComboBox* Combo3 = nullptr;  // heading type
    QLineEdit* Text1 = nullptr;   // the term
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
};
