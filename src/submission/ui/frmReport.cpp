/*
 * Edits a report text in a modal box, converting line breaks on the way in and out. The
 * constructor shows the text with LF breaks, cmdOK_Click stores the CR LF form in m_confirmed, and
 * Edit returns it only when the dialog was accepted.
 */
#include "submission/ui/frmReport.h"

#include "platform/twips.h"
#include "records/field_lookup.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

frmReport::frmReport(const QString& str_problemtext, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("问题报告"));
    setFixedSize(TwipsToPixels(7785), TwipsToPixels(3615));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsToPixels(120), TwipsToPixels(120), TwipsToPixels(7575), TwipsToPixels(2655));
    const QFont buttonFont(QStringLiteral("宋体"), 12);
    cmdOK = new QPushButton(QStringLiteral("确认"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    const int buttonTop = TwipsToPixels(120 + 2655 + 90);
    const int buttonWidth = TwipsToPixels(1215);
    const int buttonHeight = TwipsToPixels(435);
    cmdOK->setGeometry(TwipsToPixels(7785 / 2 - 1215 - 240), buttonTop, buttonWidth, buttonHeight);
    cmdCancel->setGeometry(TwipsToPixels(7785 / 2 + 240), buttonTop, buttonWidth, buttonHeight);
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setFont(buttonFont);
        // Without this, QDialog could make one of the buttons its default and let Enter press it.
        b->setAutoDefault(false);
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmReport::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Lines are kept with CR LF; the box keeps them as its own line breaks.
    QString text = str_problemtext;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(text);
    Text1->moveCursor(QTextCursor::End);
    Text1->setFocus();
}

void frmReport::cmdOK_Click() {
    // The breaks become CR LF before the trim, so the trim sees whole pairs: "a\nb\n" becomes
    // "a\r\nb\r\n" and then "a\r\nb".
    QString text = Text1->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m_confirmed = TrimSpacesAndLineBreaks(text);
    accept();
}

std::optional<QString> frmReport::Edit(QWidget* parent, const QString& str_problemtext) {
    frmReport dlg(str_problemtext, parent);
    // A confirmed but empty text comes back as an empty string, not nullopt, so the caller can
    // tell clearing the report from cancelling.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.Text();
}
