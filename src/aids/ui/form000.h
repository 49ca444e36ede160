#pragma once
// `form000` (头标定长字段编辑): the leader editor.  It shows a LeaderEditor:
// the whole value (`txtContent`), one box per position (`Text1`), the option
// that picks the position (`Option1`) and that position's codes with one
// tick at most (`List1`).  Closing the window by its frame is Cancel.
#include "aids/leader_editor.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class form000 : public QDialog {
    Q_OBJECT
public:
    form000(const QString& value, const QString& marc, QWidget* parent = nullptr);

    LeaderEditor& model() { return m_model; }
    // "||||" after Cancel or the close box, the value after OK.
    QString valuestring = QStringLiteral("||||");
    std::optional<QString> result() const;

    QLineEdit* txtContent = nullptr;
    QList<QLineEdit*> Text1;
    QList<QRadioButton*> Option1;
    QListWidget* List1 = nullptr;
    QPushButton* cmdsubmit = nullptr;
    QPushButton* cmdcancel = nullptr;

    void Option1_Click(int k);
    void List1_ItemCheck(QListWidgetItem* item);
    void cmdsubmit_Click();
    void cmdcancel_Click();
    void reject() override;

private:
    void ShowValue();
    LeaderEditor m_model;
    int m_position = 0;
    bool m_filling = false;
};

// Shows `form000` modal; the value after OK, nullopt after Cancel or the close box.
std::optional<QString> RunLeaderEditor(QWidget* parent, const QString& value, const QString& marc);
