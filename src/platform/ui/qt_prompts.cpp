#include "platform/ui/qt_prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QWidget* ParentOr(QWidget* p) { return p ? p : QApplication::activeWindow(); }
QString TitleOr(const QString& t) { return t.isEmpty() ? ProductTitle() : t; }
// Qt's own file and colour dialogs, never the desktop's: they look the same on
// every desktop and speak the Chinese of Qt's translations.
constexpr auto kFileDialogOptions = QFileDialog::DontUseNativeDialog;
constexpr auto kColourDialogOptions = QColorDialog::DontUseNativeDialog;
}  // namespace

MsgResult QtPrompts::MsgBox(const QString& text, int style, const QString& title) {
    QMessageBox box(ParentOr(m_parent));
    box.setWindowTitle(TitleOr(title));
    box.setText(text);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B {
        MsgResult result;
        const char* caption;
        QMessageBox::ButtonRole role;
    };
    QList<B> buttons;
    switch (style & 7) {
    case vbOKCancel: buttons = {{vbOK, "确定", QMessageBox::AcceptRole}, {vbCancel, "取消", QMessageBox::RejectRole}}; break;
    case vbAbortRetryIgnore:
        buttons = {{vbAbort, "中止(&A)", QMessageBox::RejectRole}, {vbRetry, "重试(&R)", QMessageBox::AcceptRole},
                   {vbIgnore, "忽略(&I)", QMessageBox::AcceptRole}};
        break;
    case vbYesNoCancel:
        buttons = {{vbYes, "是(&Y)", QMessageBox::YesRole}, {vbNo, "否(&N)", QMessageBox::NoRole},
                   {vbCancel, "取消", QMessageBox::RejectRole}};
        break;
    case vbYesNo: buttons = {{vbYes, "是(&Y)", QMessageBox::YesRole}, {vbNo, "否(&N)", QMessageBox::NoRole}}; break;
    case vbRetryCancel: buttons = {{vbRetry, "重试(&R)", QMessageBox::AcceptRole}, {vbCancel, "取消", QMessageBox::RejectRole}}; break;
    default: buttons = {{vbOK, "确定", QMessageBox::AcceptRole}}; break;
    }
    QList<QAbstractButton*> made;
    for (const B& b : buttons) made << box.addButton(QString::fromUtf8(b.caption), b.role);
    int def = (style & 768) >> 8;
    if (def < made.size()) box.setDefaultButton(qobject_cast<QPushButton*>(made[def]));
    // The close box answers Cancel where there is one, else the only/last button.
    box.setEscapeButton(made.last());
    box.exec();
    for (int i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return buttons[i].result;
    return buttons.last().result;
}

std::optional<QString> QtPrompts::InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    bool ok = false;
    QString text = QInputDialog::getText(ParentOr(m_parent), TitleOr(title), prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtPrompts::OpenFileName(const QString& title, const QString& filter, const QString& initialPath) {
    QString f = QFileDialog::getOpenFileName(ParentOr(m_parent), title, initialPath, filter, nullptr,
                                             kFileDialogOptions);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> QtPrompts::SaveFileName(const QString& title, const QString& filter, const QString& initialPath,
                                               QString* chosenFilter) {
    // The callers decide about an existing file themselves (a save asks
    // before replacing, an export appends), so the dialog asks nothing.
    QString f = QFileDialog::getSaveFileName(ParentOr(m_parent), title, initialPath, filter, chosenFilter,
                                             kFileDialogOptions | QFileDialog::DontConfirmOverwrite);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<quint32> QtPrompts::ChooseColour(quint32 initial, const QString& title) {
    QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(start, ParentOr(m_parent), title, kColourDialogOptions);
    if (!c.isValid()) return std::nullopt;
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
