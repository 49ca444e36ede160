#pragma once
// The duplicate dialog: the union catalogue reported that a submitted record
// already stands there.  It shows the server's record (one row per field
// that holds data, the leader first) and asks whether to download it and
// maintain it, or to submit the own record anyway for manual handling, with
// an e-mail address for the answer.
#include "submission/duplicate_answer.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class FormRepDlg : public QDialog {
    Q_OBJECT
public:
    // `question`: the text of Label1 (DuplicateQuestion); `rows`: the
    // server's record (DuplicateDialogRows).
    FormRepDlg(const QString& question, const QList<DuplicateDialogRow>& rows, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QRadioButton* OptRep[2] = {nullptr, nullptr};
    QLabel* Label2 = nullptr;
    QLineEdit* txtEmail = nullptr;
    QTableWidget* Grid1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The choice; n_repanswer stays -1 unless 确定 was pressed.
    const DuplicateChoice& Choice() const { return m_choice; }

    // Shows the dialog modal and answers the choice.
    static DuplicateChoice Ask(QWidget* parent, const QString& question, const QList<DuplicateDialogRow>& rows);

private:
    void cmdOK_Click();

    DuplicateChoice m_choice;
};
