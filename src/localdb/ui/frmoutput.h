#pragma once
// The export dialog ("导出对话框"): which local records to export (a day or
// a period, own or every user's, MARC type, record type, or everything), the
// character set of the file, and whether to delete the rows afterwards.  On
// 确定 it tests the choice against the local database (the export's own
// select) and closes with `okflag` true, or asks "没找到记录，是否要停止导出
// 操作？" when nothing matches.
//
//   frmoutput dlg(parent);
//   dlg.exec();
//   if (dlg.okflag) ... dlg.Trans_filter, dlg.DelFlag, dlg.Trans_lan
//
// A user whose right is below 2 exports only own records and never the
// proof-read versions or "无条件导出所有记录".
#include "localdb/record_export.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class frmoutput : public QDialog {
    Q_OBJECT
public:
    explicit frmoutput(QWidget* parent = nullptr);

    // Read after the dialog closes.
    bool okflag = false;            // a choice with rows was made
    LocalExportFilter Trans_filter;  // the rows to export (and to delete)
    bool DelFlag = false;           // "导出后删除"
    QString Trans_lan;              // the text of cbolanguage

    // The day "当天" stands for (today unless a test sets it before exec).
    QDate today = QDate::currentDate();

    // Sets the controls for the logged-in user's rights (exec() runs it).
    void Load();
    int exec() override;

    QGroupBox* frmdate = nullptr;
    QRadioButton* optdate[2] = {nullptr, nullptr};
    QWidget* picdate = nullptr;
    QLineEdit* mskstart = nullptr;
    QLineEdit* mskend = nullptr;
    QGroupBox* frmout = nullptr;
    QRadioButton* optuser[2] = {nullptr, nullptr};
    QComboBox* cbomarctype = nullptr;
    QComboBox* cbolanguage = nullptr;
    QComboBox* cboouttype = nullptr;
    QCheckBox* chkall = nullptr;
    QCheckBox* chkdel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void optdate_Click(int index);
    void OKButton_Click();
    void CancelButton_Click();
    LocalExportFilter ChosenFilter() const;
};
