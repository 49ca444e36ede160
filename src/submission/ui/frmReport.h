#pragma once
// The problem report dialog ("问题报告"): the cataloguer writes or edits the
// text of a report on a union record.  It edits the text it is given
// (str_problemtext): the text box opens with it, the caret at its end; 确认
// gives back the box's text without leading and trailing blanks and line
// breaks; 取消 and the close box give nothing back, so the caller keeps its
// text.  The box is a Unicode text box: every character the cataloguer types
// is kept.
#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;

class frmReport : public QDialog {
    Q_OBJECT
public:
    explicit frmReport(const QString& str_problemtext, QWidget* parent = nullptr);

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The confirmed text (empty until 确认).
    QString Text() const { return m_confirmed; }

    // Shows the dialog modal over `parent` on `str_problemtext`; the
    // confirmed text, or nullopt when the cataloguer cancelled.
    static std::optional<QString> Edit(QWidget* parent, const QString& str_problemtext);

private:
    void cmdOK_Click();

    QString m_confirmed;
};
