/*
 * Puts a TemplateChooser on screen as a modal dialog and hands the user's picks back to it by list
 * index. Choose() loads the chooser, then Refresh() copies its captions, lists and flags into the
 * widgets, so the chooser alone holds the state. Closing goes through the chooser's Ok() or
 * Cancel() before the dialog ends, so the results are in place when exec() returns.
 */
#include "editorwindow/ui/Formselmodule.h"

#include "platform/ui/plain_text.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The blocker keeps the box from announcing the passing states of clear() and addItems(), whose
// first item becomes current until the chooser's own index is set. A current of -1 leaves nothing
// selected.
void Fill(QComboBox* box, QLabel* label, const TemplateChooser::List& list) {
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(list.items);
    box->setCurrentIndex(list.current);
    box->setEnabled(list.enabled);
    box->setVisible(list.visible);
    if (label) label->setVisible(list.visible);
}

}  // namespace

// A null chooser falls back to the shared one, so m_chooser is never null. The dialog does not own
// it: a chooser passed in must outlive the dialog.
Formselmodule::Formselmodule(QWidget* parent, TemplateChooser* chooser)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_chooser(chooser ? chooser : &SharedTemplateChooser()) {
    setObjectName(QStringLiteral("Formselmodule"));
    setWindowTitle(QStringLiteral("选择模板窗体"));
    setModal(true);

    auto* frame = new QGroupBox(this);
    auto* column = new QVBoxLayout(frame);
    const QFont listFont(QStringLiteral("宋体"), 12);
    // The label and box come in as references to the member pointers, so each call fills the
    // members themselves. The order of the calls is the order from top to bottom: 3, 1, 2, 4.
    auto addList = [&](QLabel*& label, QComboBox*& box, const char* labelName, const char* boxName) {
        label = new QLabel(frame);
        label->setObjectName(QLatin1String(labelName));
        box = new QComboBox(frame);
        box->setObjectName(QLatin1String(boxName));
        box->setEditable(false);
        box->setFont(listFont);
        box->setMinimumWidth(220);
        column->addWidget(label);
        column->addWidget(box);
    };
    addList(Label3, Combo3, "Label3", "Combo3");
    addList(Label1, Combo1, "Label1", "Combo1");
    addList(Label2, Combo2, "Label2", "Combo2");
    addList(Label4, Combo4, "Label4", "Combo4");

    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // activated comes only from a user's pick, not from setCurrentIndex(), so the Refresh() here
    // cannot set off another selection.
    connect(Combo3, &QComboBox::activated, this, [this](int i) {
        m_chooser->SelectLanguage(i);
        Refresh();
    });
    connect(Combo1, &QComboBox::activated, this, [this](int i) {
        m_chooser->SelectMaterial(i);
        Refresh();
    });
    connect(Combo2, &QComboBox::activated, this, [this](int i) { m_chooser->SelectSubtype(i); });
    connect(Combo4, &QComboBox::activated, this, [this](int i) { m_chooser->SelectCharset(i); });
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_chooser->Ok();
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, &Formselmodule::reject);
}

void Formselmodule::Refresh() {
    const TemplateChooser& m = *m_chooser;
    ShowPlainLine(Label1, m.materialCaption);
    ShowPlainLine(Label2, m.subtypeCaption);
    ShowPlainLine(Label3, m.languageCaption);
    ShowPlainLine(Label4, m.charsetCaption);
    Fill(Combo3, Label3, m.languages);
    Fill(Combo1, Label1, m.materials);
    Fill(Combo2, Label2, m.subtypes);
    Fill(Combo4, Label4, m.charsets);
    Command2->setVisible(m.cancelVisible);
}

bool Formselmodule::Choose() {
    m_chooser->Load();
    Refresh();
    // Sized after Refresh(), because hidden lists take no room. Then centred: on a 1920x1040 area
    // at 0,0 a 300x200 dialog goes to 959-149, 519-99, that is 810,420.
    adjustSize();
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

void Formselmodule::closeEvent(QCloseEvent* event) {
    // QDialog turns the close box into reject(), which gives the cancel values.
    QDialog::closeEvent(event);
}

// Command2, the Esc key and the close box all end here, so the chooser takes its cancel values
// whichever way the user leaves.
void Formselmodule::reject() {
    m_chooser->Cancel();
    QDialog::reject();
}

bool ShowTemplateChooser(QWidget* parent, const QString& mode) {
    TemplateChooser& chooser = SharedTemplateChooser();
    chooser.operateflag = mode;
    Formselmodule dialog(parent, &chooser);
    return dialog.Choose();
}
