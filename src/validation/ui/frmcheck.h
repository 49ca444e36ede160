#pragma once
// The constraint check dialog (约束检查): five check boxes, one per rule
// family of the rule checker, showing the stored switches that the local
// save and the submission use.
//
//   Command1 (确定)     stores the boxes as the switches ("true"/"false") and closes
//   Command2 (取消)     closes; nothing is stored
//   Command3 (检查记录) checks the editor window's record with the boxes as
//                       they are, stores nothing and stays open
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class EditorWindowContext;
class QCheckBox;
class QGroupBox;
class QPushButton;

class frmcheck : public QDialog {
    Q_OBJECT
public:
    // `window` is the editor window whose working record 检查记录 checks.
    explicit frmcheck(EditorWindowContext* window, QWidget* parent = nullptr);

    // Captions and the stored switches into the boxes (the constructor runs it).
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The boxes as a switch string: "1" checked, "0" not, Check1 first.
    QString SwitchString() const;
    QList<QCheckBox*> Checks() const { return {Check1, Check2, Check3, Check4, Check5}; }

    QGroupBox* Frame1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

private:
    EditorWindowContext* m_window = nullptr;
    QPointer<QWidget> m_windowWidget;  // the window as a widget: null once it has gone
};
