#pragma once
// Answers the program's save dialog (Qt's own QFileDialog, shown through
// QtPrompts) as a person does: the file type is chosen in the dialog's type
// list with the arrow keys, the folder opened, the name put into the name
// field and the Save button clicked.  (QFileDialog::selectFile leaves the
// name field as it is once the dialog has the keyboard focus in it, and keys
// typed there open the completer's list, which takes the click: the name is
// put in as the field's text.)
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "ui_input.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

struct FileDialogSeen {
    QString title;
    QStringList types;   // the type list as shown
    QString typeChosen;  // the type shown when Save was clicked
    int shown = 0;       // dialogs answered
};

// Answers the next save dialog that opens, choosing `type` (the text of an entry of its type list) and
// typing `path`'s name into `path`'s folder.  `seen`, when given, receives
// what the dialogs showed.
inline QTimer* AnswerSaveDialog(const QString& path, const QString& type, FileDialogSeen* seen = nullptr) {
    return AnswerModal<QFileDialog>(
        [=](QFileDialog& dlg) {
            auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(types && name && buttons && buttons->button(QDialogButtonBox::Save));
            QStringList shownTypes;
            for (int i = 0; i < types->count(); ++i) shownTypes << types->itemText(i);
            const int wanted = int(shownTypes.indexOf(type));
            ASSERT_GE(wanted, 0) << "no type " << type.toStdString() << " in " << shownTypes.join("|").toStdString();
            types->setFocus();
            while (types->currentIndex() < wanted) PressKey(types, Qt::Key_Down);
            while (types->currentIndex() > wanted) PressKey(types, Qt::Key_Up);
            dlg.setDirectory(QFileInfo(path).absolutePath());
            name->setText(QFileInfo(path).fileName());
            if (seen) {
                seen->title = dlg.windowTitle();
                seen->types = shownTypes;
                seen->typeChosen = dlg.selectedNameFilter();
                ++seen->shown;
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        },
        IfLeftOpen::AnswerAgain);
}

// While it lives, the program's save dialogs are Qt's own, shown (answered
// with AnswerSaveDialog); every other prompt goes to `rest`, a script that
// records the message boxes.
class ShownSaveDialogs : public UserPrompts {
public:
    explicit ShownSaveDialogs(UserPrompts& rest) : m_rest(rest) { m_previous = SetPrompts(this); }
    ~ShownSaveDialogs() override { SetPrompts(m_previous); }
    ShownSaveDialogs(const ShownSaveDialogs&) = delete;
    ShownSaveDialogs& operator=(const ShownSaveDialogs&) = delete;

    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) override {
        return m_rest.MsgBox(text, style, title);
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {}) override {
        return m_rest.InputBox(prompt, title, defaultText);
    }
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initialPath = {}) override {
        return m_rest.OpenFileName(title, filter, initialPath);
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString& initialPath = {},
                                        QString* chosenFilter = nullptr) override {
        return m_qt.SaveFileName(title, filter, initialPath, chosenFilter);
    }
    std::optional<quint32> ChooseColour(quint32 initial, const QString& title = {}) override {
        return m_rest.ChooseColour(initial, title);
    }

private:
    UserPrompts& m_rest;
    UserPrompts* m_previous = nullptr;
    QtPrompts m_qt;
};
