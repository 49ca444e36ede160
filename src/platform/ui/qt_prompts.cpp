#include "platform/ui/qt_prompts.h"

#include "platform/shown_text.h"
#include "platform/ui/plain_text.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {
QWidget* ParentOr(QWidget* p) { return p ? p : QApplication::activeWindow(); }
// A title may carry a server's or a file's text too: one bounded line.
QString TitleOr(const QString& t) { return t.isEmpty() ? ProductTitle() : BoundedLine(t); }
// Qt's own file and colour dialogs, never the desktop's: they look the same on
// every desktop and speak the Chinese of Qt's translations.
constexpr auto kFileDialogOptions = QFileDialog::DontUseNativeDialog;
constexpr auto kColourDialogOptions = QColorDialog::DontUseNativeDialog;

// Runs Qt's file dialog sized for long Chinese paths, with the detail
// columns (size, type, date) as wide as what they show: at Qt's default
// width "457 bytes" was cut to "457…tes".  Gives the chosen file, or an
// empty text on Cancel.
// The name a save dialog opened on a folder offers: "记录", or "记录2",
// "记录3" ... where a file of that name (whatever its ending) is already
// there, so that Enter saves into a new file, and the caller adds the
// chosen type's ending.
QString OfferedFileName(const QString& folder) {
    const QString base = QStringLiteral("记录");
    QStringList taken;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) taken << f.completeBaseName().toLower();
    QString name = base;
    for (int n = 2; taken.contains(name.toLower()); ++n) name = base + QString::number(n);
    return name;
}

QString RunFileDialog(QFileDialog& dialog, const QString& initialPath, QString* chosenFilter) {
    // A starting path that names a file opens its folder with the name filled in.
    const QFileInfo start(initialPath);
    if (!initialPath.isEmpty() && !start.isDir()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    } else if (dialog.acceptMode() == QFileDialog::AcceptSave) {
        // A save dialog on a folder offers a name: accepting it as it opens saves.
        dialog.selectFile(OfferedFileName(dialog.directory().absolutePath()));
    }
    dialog.resize(dialog.size().expandedTo(QSize(760, 460)));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (chosenFilter && !chosenFilter->isEmpty()) dialog.selectNameFilter(*chosenFilter);
    if (dialog.exec() != QDialog::Accepted) return {};
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// A message box that always fits the screen it is on, its buttons in
// sight: a text taller than the screen leaves (its wrapped lines, not its
// line breaks, decide) is shown in a scrolling pane of the height there is.
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The box works out its size here, before it appears.
        QMessageBox::showEvent(event);
        FitScreen();
    }

private:
    void FitScreen() {
        QScreen* s = screen();
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!s || !label || !grid) return;
        grid->activate();  // the label at the place and size the box gives it
        const QRect room = s->availableGeometry();
        // The window manager's frame is not known before the box appears:
        // room for a title bar and the borders is kept.
        const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                          4 * std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth)) + 16;
        const int most = room.height() - frame;
        if (height() <= most || m_pane) {
            KeepOnScreen(room, frame);
            return;
        }
        const int index = grid->indexOf(label);
        if (index < 0) return;
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        const int textWidth = label->width();
        const int textHeight = label->height();
        grid->removeWidget(label);
        m_pane = new QScrollArea(this);
        m_pane->setObjectName(QStringLiteral("qt_msgbox_scroll"));
        m_pane->setFrameShape(QFrame::NoFrame);
        m_pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The box sizes itself again from its layout whenever asked, and
        // then unwraps its own label: the pane shows a label of its own with
        // the same text, and the box's label is hidden.
        auto* lines = new QLabel;
        lines->setTextFormat(Qt::PlainText);
        lines->setText(label->text());
        lines->setWordWrap(true);
        lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lines->setTextInteractionFlags(label->textInteractionFlags());
        lines->setContentsMargins(label->contentsMargins());
        label->hide();
        label->setObjectName(QStringLiteral("qt_msgbox_label_unwrapped"));
        lines->setObjectName(QStringLiteral("qt_msgbox_label"));
        // The pane takes the label's width, the scroll bar in it; the label
        // is as tall as its lines wrapped to the width left.
        m_pane->setWidgetResizable(false);
        const int bar = m_pane->verticalScrollBar()->sizeHint().width();
        const int lineWidth = std::max(bar, textWidth - bar);
        lines->setFixedSize(lineWidth, std::max(lines->fontMetrics().height(), lines->heightForWidth(lineWidth)));
        m_pane->setWidget(lines);
        const int paneHeight = std::max(lines->fontMetrics().height() * 3, textHeight - (height() - most));
        m_pane->setFixedSize(textWidth, paneHeight);
        grid->addWidget(m_pane, row, column, rows, columns);
        // Made while the box is being shown, after its other children were.
        m_pane->show();
        setFixedSize(width(), height() - textHeight + paneHeight);
        KeepOnScreen(room, frame);
    }

    // Puts the box inside the screen's free room, in the middle where it
    // was pushed to an edge.
    void KeepOnScreen(const QRect& room, int frame) {
        QPoint at = pos();
        if (at.y() < room.top() || at.y() + height() + frame > room.bottom())
            at.setY(room.top() + std::max(0, (room.height() - height() - frame) / 2));
        if (at.x() < room.left() || at.x() + width() > room.right())
            at.setX(room.left() + std::max(0, (room.width() - width()) / 2));
        if (at != pos()) move(at);
    }

    QScrollArea* m_pane = nullptr;
};

}  // namespace

MsgResult QtPrompts::MsgBox(const QString& text, int style, const QString& title) {
    FittingMessageBox box(ParentOr(m_parent));
    ShowCaption(&box, TitleOr(title));
    // The text often carries a server's diagnostic or answer: plain and
    // bounded, never a link or markup to act on.
    box.setTextFormat(Qt::PlainText);
    box.setText(BoundedText(text));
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
    QInputDialog dialog(ParentOr(m_parent));
    ShowCaption(&dialog, TitleOr(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(BoundedText(prompt));
    dialog.setTextValue(defaultText);
    if (auto* label = dialog.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtPrompts::OpenFileName(const QString& title, const QString& filter, const QString& initialPath) {
    QFileDialog dialog(ParentOr(m_parent), title, initialPath, filter);
    dialog.setOptions(kFileDialogOptions);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString f = RunFileDialog(dialog, initialPath, nullptr);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> QtPrompts::SaveFileName(const QString& title, const QString& filter, const QString& initialPath,
                                               QString* chosenFilter) {
    // The callers decide about an existing file themselves (a save asks
    // before replacing, an export appends), so the dialog asks nothing.
    QFileDialog dialog(ParentOr(m_parent), title, initialPath, filter);
    dialog.setOptions(kFileDialogOptions | QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString f = RunFileDialog(dialog, initialPath, chosenFilter);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<quint32> QtPrompts::ChooseColour(quint32 initial, const QString& title) {
    QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(start, ParentOr(m_parent), title, kColourDialogOptions);
    if (!c.isValid()) return std::nullopt;
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
