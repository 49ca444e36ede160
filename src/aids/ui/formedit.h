#pragma once
// `formedit` (编辑窗体): the coded-field position editor.  It shows a
// CodedFieldEditor: the whole value (`mskall`, read-only), one box per
// position group with its caption in a scrolling panel, and the value list
// of the current group (`List1`).  Each box is a view of the model: a key
// goes to the model, which decides, and the box and `mskall` show the
// value afterwards.  A click puts the caret on the clicked character (in the
// blanks that end a box, on the first of them), a drag or a double click
// marks several, and typing starts at the first marked one.  A click on a
// list entry writes its code once.  Closing the window by its frame is
// Cancel.
//
// Any window that has a coded value to edit (the bibliographic editor, the
// authority editor) calls RunCodedFieldEditor with the value and gets the
// edited value back.
#include "aids/coded_field_editor.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QFrame;

class formedit : public QDialog {
    Q_OBJECT
public:
    // Loads the request.  Without a lookup the dialog opens the reference
    // database of the program folder (a RuntimeError when it cannot).
    explicit formedit(const CodedFieldRequest& request, QWidget* parent = nullptr, PositionValueLookup lookup = {});
    ~formedit() override;

    static constexpr int kBoxes = 23;

    CodedFieldEditor& model() { return *m_model; }
    // "||||" after Cancel or the close box, the value after OK.
    QString valuestring = QStringLiteral("||||");
    // The value after OK; nullopt otherwise.
    std::optional<QString> result() const;

    QLabel* lblfield = nullptr;
    QLineEdit* mskall = nullptr;
    QFrame* Picture2 = nullptr;
    QWidget* Picedit = nullptr;
    QScrollBar* vs1 = nullptr;
    QList<QLineEdit*> mskcontent;
    QList<QLabel*> lblcap;
    QListWidget* List1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The group whose box has the caret (n_curgroup).
    int CurrentGroup() const { return m_model->currentGroup(); }
    void OKButton_Click();
    void CancelButton_Click();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void ShowList(int g);
    void FocusGroup(int g, int caret);
    void SelectInBox(int g, int k);
    void RefreshBoxes();
    void ScrollTo(int g);
    void List1_Click(int row);
    bool BoxKeyPress(int g, class QKeyEvent* key);
    // The mouse in box g: a press puts the caret on a character, a drag or a
    // double click marks several; the box's own handling never runs.
    bool BoxMouse(int g, class QMouseEvent* mouse);
    // The offset a click at `at` in box g puts the caret on.
    int ClickedOffset(int g, const QPoint& at) const;

    std::unique_ptr<class ReferenceStore> m_store;
    std::unique_ptr<CodedFieldEditor> m_model;
    bool m_selecting = false;
    bool m_returning = false;
    bool m_filling = false;
    int m_pressOffset = -1;     // the box offset the left button went down on, -1 when up
    int m_rowBeforePress = -1;  // List1's current row when the mouse was last pressed on it
};

// Shows `formedit` modal over `parent`; the edited value after OK, nullopt
// after Cancel or the close box.  A reference database that cannot be opened
// is reported (ShowErrorMessage) and answers nullopt.
std::optional<QString> RunCodedFieldEditor(QWidget* parent, const CodedFieldRequest& request);
