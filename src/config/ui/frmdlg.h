#pragma once
// The value input dialog of the MARC settings editor: asks for one value,
// free text or one choice of a short list chosen by the label text.
//
//   frmdlg dlg(parent);
//   dlg.lblcaption = "repeat";   // the label; it also picks the input
//   dlg.txttext = "NR";          // the current value
//   dlg.exec();
//   dlg.txttext                  // the answer, or "||||" when cancelled
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmdlg : public QDialog {
    Q_OBJECT
public:
    explicit frmdlg(QWidget* parent = nullptr);

    // Public members: set both before exec(), read txttext after it.
    QString lblcaption;
    QString txttext;

    // Lays the dialog out for lblcaption and txttext (exec() runs it).
    void Load();
    int exec() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void OKButton_Click();
    void CancelButton_Click();
    void placeButtons(int rightEdgeTwips);

    bool m_choiceMode = false;
    int m_limit = 0;
};
