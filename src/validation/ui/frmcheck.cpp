/*
 * Shows the rule families as check boxes and either stores the boxes or checks the record with
 * them. Both paths share one switch string with a character per box: Form_Load spreads the stored
 * string over the boxes, and SwitchString rebuilds it for SaveRuleSwitches or CheckMarc. The
 * constructor must create the boxes and buttons before Form_Load sets their captions.
 */
#include "validation/ui/frmcheck.h"

#include "editorwindow/editor_window_context.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "validation/rule_checker.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

// The dialog's design size in twips.
constexpr int kDesignWidth = 5400;
constexpr int kDesignHeight = 3555;

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace

frmcheck::frmcheck(EditorWindowContext* window, QWidget* parent)
    : QDialog(parent), m_window(window), m_windowWidget(window ? window->DialogParent() : nullptr) {
    setObjectName(QStringLiteral("frmcheck"));
    setWindowTitle(QStringLiteral("约束检查"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips(120, 60, 3600, 3360));
    const QFont boxFont(QStringLiteral("宋体"), 12);
    // The order here ties box i to rule family i and to character i of the switch string.
    QCheckBox** boxes[] = {&Check1, &Check2, &Check3, &Check4, &Check5};
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(Frame1);
        box->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        box->setFont(boxFont);
        box->setGeometry(Twips(240, 300 + i * 600, 3240, 420));
        *boxes[i] = box;
    }

    QFont buttonFont(QStringLiteral("宋体"));
    buttonFont.setPointSizeF(10.5);
    QPushButton** buttons[] = {&Command1, &Command2, &Command3};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        button->setFont(buttonFont);
        // Qt gives push buttons in a dialog auto-default behaviour, so without this Enter could
        // press one of them.
        button->setAutoDefault(false);
        button->setGeometry(Twips(3900, 360 + i * 720, 1320, 495));
        *buttons[i] = button;
    }
    Command3->setText(QStringLiteral("检查记录"));
    connect(Command1, &QPushButton::clicked, this, [this] { Guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Guard([this] { Command3_Click(); }); });

    Guard([this] { Form_Load(); });
}

void frmcheck::Form_Load() {
    const QList<RuleFamilyInfo>& families = RuleFamilies();
    const QList<QCheckBox*> boxes = Checks();
    // A stored "True" turns a family on for the checker, so it shows ticked
    // here too: the switches read as the checker reads them.
    const QString stored = StoredRuleSwitches();
    for (int i = 0; i < boxes.size(); ++i) {
        boxes[i]->setText(i < families.size() ? families[i].caption : QString());
        // A stored string shorter than the boxes leaves the rest unticked: "10" ticks Check1 only.
        boxes[i]->setChecked(i < stored.size() && stored[i] == u'1');
    }
    Command1->setText(QStringLiteral("确定"));
    Command2->setText(QStringLiteral("取消"));
}

QString frmcheck::SwitchString() const {
    QString s;
    // With only Check1 and Check3 ticked this gives "10100".
    for (const QCheckBox* box : Checks()) s += box->isChecked() ? u'1' : u'0';
    return s;
}

void frmcheck::Command1_Click() {
    // Saving comes before closing, so an exception thrown here leaves the dialog open.
    SaveRuleSwitches(SwitchString());
    accept();
}

void frmcheck::Command2_Click() { reject(); }

void frmcheck::Command3_Click() {
    // The window is the one the dialog was opened for; it cannot close while
    // the modal dialog is open, but a dialog built without one checks nothing.
    if (!m_window || !m_windowWidget) return;
    // Must precede Record() below, so that a cell edit still in progress is ended before the
    // record is checked.
    m_window->FinishCellEdit();
    CheckMarc(m_window->Record(), m_window->MarcType(), 0, SwitchString());
}
