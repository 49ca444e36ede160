/*
 * Asks for one value, typed or picked from a list, and returns it in txttext. The caption in
 * lblcaption and the current value in txttext have to be set before exec(), because Load() uses
 * the caption to choose between the two inputs and to find the text limit, and then fits the
 * window. OK replaces txttext with the answer; the Cancel button replaces it with a marker.
 */
#include "config/ui/frmdlg.h"

#include "config/rule_editor.h"
#include "platform/error_reporter.h"
#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The starting size in twips. placeButtons() later replaces the width but keeps the height.
constexpr int kDesignWidth = 5085;
constexpr int kDesignHeight = 1680;

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

QFont SizedFont(const QFont& base, double points) {
    QFont f = base;
    f.setPointSizeF(points);
    return f;
}
}  // namespace

frmdlg::frmdlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmdlg"));
    setWindowTitle(QStringLiteral("Dialog Caption"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // The text box and the list occupy nearly the same spot, so only one may be visible; the list
    // starts hidden.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SizedFont(font(), 12));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(SizedFont(font(), 12));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFont(SizedFont(font(), 12));
    Combo1->hide();
    OKButton = new QPushButton(QStringLiteral("确认"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK also answers Enter in the text box. Cancel is not auto-default, so
    // it does not take over that role when it has the focus.
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setFont(SizedFont(font(), 10.5));
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    CancelButton->setFont(SizedFont(font(), 10.5));

    Label1->setGeometry(Twips(300, 210, 1785, 405));
    Text1->setGeometry(Twips(300, 780, 2835, 405));
    Combo1->setGeometry(Twips(300, 810, 1785, 360));
    OKButton->setGeometry(Twips(3780, 300, 915, 375));
    CancelButton->setGeometry(Twips(3780, 870, 915, 375));
    setFixedSize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));

    connect(OKButton, &QPushButton::clicked, this, &frmdlg::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmdlg::CancelButton_Click);
}

int frmdlg::exec() {
    Load();
    return QDialog::exec();
}

// Puts both buttons 300 twips right of the input and leaves a margin of 200. For the list the
// right edge is 300 + 1785 = 2085, so the buttons start at 2385 and the window is 2385 + 915 + 200
// = 3500 wide.
void frmdlg::placeButtons(int rightEdgeTwips) {
    const int left = rightEdgeTwips + 300;
    OKButton->setGeometry(Twips(left, 300, 915, 375));
    CancelButton->setGeometry(Twips(left, 870, 915, 375));
    setFixedSize(TwipsToPixels(left + 915 + 200), TwipsToPixels(kDesignHeight));
}

void frmdlg::Load() {
    try {
        ShowPlainText(Label1, lblcaption);
        // The caption is the key: an empty list means the value is typed freely. OKButton_Click()
        // relies on the mode remembered here.
        const QStringList items = ValueChoiceItems(lblcaption);
        m_choiceMode = !items.isEmpty();
        if (m_choiceMode) {
            Text1->hide();
            Combo1->show();
            Combo1->clear();
            Combo1->addItems(items);
            // Filling the list selects its first item, so the selection is removed; otherwise OK
            // could return a value nobody picked.
            Combo1->setCurrentIndex(-1);
            if (!txttext.isEmpty()) {
                const int i = Combo1->findText(txttext, Qt::MatchExactly | Qt::MatchCaseSensitive);
                // A current value that is not offered leaves the design layout.
                if (i < 0) return;
                Combo1->setCurrentIndex(i);
            }
            placeButtons(300 + 1785);
            return;
        }
        m_limit = ValueTextLimit(lblcaption);
        // Without a limit the box gets 32767, the usual maximum of a QLineEdit. The limit is set
        // before the text, so a longer current value is cut to fit.
        Text1->setMaxLength(m_limit > 0 ? m_limit : 32767);
        // The width follows the current value, and the buttons and the window edge then follow the
        // width.
        const int width = ValueTextBoxWidth(txttext);
        Text1->setGeometry(Twips(300, 780, width, 405));
        placeButtons(300 + width);
        Combo1->hide();
        Text1->show();
        Text1->setText(txttext);
        Text1->setFocus();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void frmdlg::OKButton_Click() {
    if (!m_choiceMode) {
        // A limit of two characters brings an extra check of the text as a subfield name. A
        // rejected name keeps the dialog open and txttext unchanged.
        if (m_limit == 2 && !IsValidNewSubfieldName(Text1->text())) {
            MsgBox(QStringLiteral("子字段名输入有误"), vbOKOnly, ProductTitle());
            return;
        }
        txttext = Text1->text();
    } else {
        // With nothing selected the answer is an empty string, and the dialog still closes as
        // accepted.
        txttext = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    }
    accept();
}

void frmdlg::CancelButton_Click() {
    // The marker overwrites the value passed in, so a caller must test for it before using txttext
    // and keep its own copy of the old value if it needs one.
    txttext = QStringLiteral("||||");
    reject();
}
