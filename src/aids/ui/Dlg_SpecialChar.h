#pragma once
// `Dlg_SpecialChar` (特殊字符集输入): the special-character picker.  In
// "register" mode it shows the character sets registered in the settings
// (eight characters to a row under the set's name); in any other mode the
// characters of a Unicode block chosen by category and sub-category (14 to
// a row), with a magnifier over the cell pressed.  A chosen character goes
// into a copy of the caller's text at its caret; 返回 or the close box hand
// the text back, 取消 leaves the caller's text alone.  A cell holds one whole
// character, also beyond U+FFFF.
#include "editor/typed_text.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class Dlg_SpecialChar : public QDialog {
    Q_OBJECT
public:
    // `ranges` "register" or another mode ("all"); the caller's text and
    // caret, and what each character of the text stands for in the
    // caller's record (`stands`, of the text's length; empty: each stands
    // for itself).
    Dlg_SpecialChar(const QString& ranges, const QString& text, int selStart, QWidget* parent = nullptr,
                    const QString& stands = {});

    QString Ranges;
    QString FormType;      // "OK" from the load on; "Cancel" after 取消
    QString ReturnString;  // the text when the dialog closed with "OK"
    int ReturnPos = 0;     // its caret
    // What each character of ReturnString stands for: the caller's where it
    // was not touched, the characters inserted or typed as they look.
    QString ReturnStands;

    QTableWidget* MSG_SC = nullptr;
    QLabel* LblKind = nullptr;
    QComboBox* LstKind = nullptr;
    QLabel* LblSubKind = nullptr;
    QComboBox* LstSubKind = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* TextBox_Source = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command_Insert = nullptr;
    QFrame* Pictext = nullptr;
    QLineEdit* lbltext = nullptr;

    bool IsSetMode() const { return Ranges == QLatin1String("register"); }
    void FillSetGrid();
    void FillBlockGrid(const QString& list);
    void LstKind_Click();
    void LstSubKind_Click();
    void Command_Insert_Click();
    void OKButton_Click();
    void CancelButton_Click();
    // Shows the magnifier over the current cell (block grid only).
    void ShowMagnifier();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void PlaceControls(int gridTop, int gridHeight);
    void TakeResult();
    bool m_filling = false;
    bool m_closing = false;
    TypedText m_typed;  // TextBox_Source's text, each change where it was made
};

// Shows the picker modal: FormType "OK" with the edited text and caret, or
// "Cancel".
struct SpecialCharPick {
    QString FormType;
    QString ReturnString;
    int ReturnPos = 0;
    QString ReturnStands;  // what each character of ReturnString stands for
};
SpecialCharPick RunSpecialCharPicker(QWidget* parent, const QString& ranges, const QString& text, int selStart,
                                     const QString& stands = {});
