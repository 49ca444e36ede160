#pragma once
// The problem report dialog ("问题报告"): the cataloguer writes or edits the
// text of a report on a union record.  It edits AppState().str_problemtext:
// the text box opens with it, the caret at its end; 确认 stores the box's
// text without leading and trailing blanks and line breaks; 取消 and the
// close box leave it as it was.  The box is a Unicode text box: every
// character the cataloguer types is kept.
#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;

class frmReport : public QDialog {
    Q_OBJECT
public:
    explicit frmReport(QWidget* parent = nullptr);

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Shows the dialog modal over `parent` on str_problemtext; the confirmed
    // text, or nullopt when the cataloguer cancelled.  str_problemtext holds
    // the result either way.
    static std::optional<QString> Edit(QWidget* parent);

private:
    void cmdOK_Click();
};
