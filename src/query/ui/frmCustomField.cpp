/*
 * Builds one query operand in a dialog: a value, up to five attributes, and the access point held
 * by the query window. The constructor lays out the controls and fills the attribute lists from
 * the settings, with the attributes hidden until the more button is pressed. OK checks the value
 * and leaves the display text in tmpNodeText and the term form in tmpNodeTag before accepting;
 * cancel empties both and rejects. The two strings therefore belong together and count only after
 * an accepted dialog.
 */
#include "query/ui/frmCustomField.h"

#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "query/query_builder.h"
#include "query/query_strings.h"
#include "query/ui/frmQuery.h"
#include "query/ui/query_value_cell.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

QComboBox* MakeAttributeList(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);  // pick a name or type any text
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Fills a list with the value names of an attribute section; false when the
// section has none.
bool FillAttributeList(QComboBox* box, const QString& section) {
    const QList<SettingPair> values = GetAllSettings(kAppMain, section);
    for (const SettingPair& p : values) box->addItem(p.first);
    // The first item added to an empty list becomes current by itself; resetting the index and the
    // text means that an untouched list reads as an empty string.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return !values.isEmpty();
}

}  // namespace

frmCustomField::frmCustomField(frmQuery* query, QWidget* parent) : QDialog(parent), m_query(query) {
    setWindowTitle(ResString(14030));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblQueryValue = new QLabel(ResString(14031), this);
    lblQueryValue->setGeometry(12, 8, 300, 20);
    cboValue = new QueryValueCell(QueryValueCell::Mode::AttributeValue, this);
    cboValue->setObjectName(QStringLiteral("cboValue"));
    cboValue->setGeometry(12, 30, 415, 24);

    cmdFieldOK = new QPushButton(ResString(14037), this);
    cmdFieldCancel = new QPushButton(ResString(14038), this);
    cmdFieldHelp = new QPushButton(ResString(14039), this);
    cmdmore = new QPushButton(ResString(14040), this);
    QPushButton* buttons[] = {cmdFieldOK, cmdFieldCancel, cmdFieldHelp, cmdmore};
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setGeometry(12 + i * 105, 64, 98, 26);
        // Push buttons in a dialog take Enter when focused unless this is off; with it off, Enter
        // goes to the default button, OK.
        buttons[i]->setAutoDefault(false);
    }
    cmdFieldOK->setDefault(true);

    struct Attr {
        // References to the member pointers, so the loop below fills the members themselves.
        QLabel*& label;
        QComboBox*& box;
        int caption;
        int x, y;
    } attrs[] = {
        {lblRelation, cboRelation, 14032, 12, 104},     {lblTrunction, cboTrunction, 14033, 222, 104},
        {lblStructure, cboStructure, 14034, 12, 136},   {lblposition, cboPosition, 14035, 222, 136},
        {lblCompleteness, cboCompleteness, 14036, 12, 168},
    };
    for (Attr& a : attrs) {
        a.label = new QLabel(ResString(a.caption), this);
        a.label->setGeometry(a.x, a.y + 3, 50, 20);
        a.box = MakeAttributeList(this);
        a.box->setGeometry(a.x + 52, a.y, 150, 24);
    }

    connect(cmdFieldOK, &QPushButton::clicked, this, &frmCustomField::cmdFieldOK_Click);
    connect(cmdFieldCancel, &QPushButton::clicked, this, &frmCustomField::cmdFieldCancel_Click);
    connect(cmdmore, &QPushButton::clicked, this, &frmCustomField::cmdmore_Click);
    connect(cboValue, &QueryValueCell::enterPressed, this, &frmCustomField::cmdFieldOK_Click);
    // cmdFieldHelp has no action.

    // Load.
    tmpNodeText.clear();
    tmpNodeTag.clear();
    // Only these two lists report an empty section; the other three stay empty without a message,
    // and text can still be typed in them.
    if (!FillAttributeList(cboRelation, QStringLiteral("relation"))) MsgBox(kMsgRegistryEmpty);
    if (!FillAttributeList(cboTrunction, QStringLiteral("trunction"))) MsgBox(kMsgRegistryEmpty);
    FillAttributeList(cboStructure, QStringLiteral("structure"));
    FillAttributeList(cboPosition, QStringLiteral("position"));
    FillAttributeList(cboCompleteness, QStringLiteral("completeness"));
    // Lists that stay hidden are still read by OK and give empty attribute values.
    setAttributesVisible(false);
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips) - 30);
    cboValue->setFocus();
}

void frmCustomField::setAttributesVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblRelation, cboRelation, lblTrunction, cboTrunction,
                                                      lblStructure, cboStructure, lblposition, cboPosition,
                                                      lblCompleteness, cboCompleteness})
        w->setVisible(visible);
}

void frmCustomField::cmdmore_Click() {
    // One way only: the button hides itself and nothing here shrinks the dialog again.
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kMoreHeightTwips) - 30);
    setAttributesVisible(true);
    cmdmore->hide();
}

void frmCustomField::cmdFieldOK_Click() {
    try {
        const QString value = cboValue->text();
        if (value.isEmpty()) {
            MsgBox(QStringLiteral("请添加检索值"));
            return;
        }
        // A value of nothing but blanks is no term: the query it went into
        // would send blanks.  Refused as the basic query refuses it.
        if (IsBlankTerm(value)) {
            MsgBox(QStringLiteral("请选择查询条件"));
            return;
        }
        // Without a query window the access point is empty. With 题名, the symbol = and the value 中国
        // the text reads 题名 = 中国.
        QString accessPoint = m_query ? m_query->str_addition : QString();
        const QString text = accessPoint + QLatin1Char(' ') + RelationSymbol(cboRelation->currentText()) +
                             QLatin1Char(' ') + value;
        const std::optional<QString> tag =
            Createtag(value, accessPoint, cboRelation->currentText(), cboPosition->currentText(),
                      cboStructure->currentText(), cboTrunction->currentText(), cboCompleteness->currentText());
        if (!tag) return;  // no access points configured: the term cannot be built
        // Set only once the tag exists, so a failed build leaves the dialog open and never pairs a
        // new text with an old tag.
        tmpNodeText = text;
        tmpNodeTag = *tag;
        accept();
    } catch (const std::exception& e) {
        // Shown here because an exception must not escape from a slot into Qt's event loop.
        ShowErrorMessage(e);
    }
}

// Clears a result left by an earlier OK on the same object.
void frmCustomField::cmdFieldCancel_Click() {
    tmpNodeText.clear();
    tmpNodeTag.clear();
    reject();
}
