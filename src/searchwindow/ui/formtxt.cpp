/*
 * Collects one authority query in a small modal form and hands it over through public members. The
 * constructor builds the controls, lays them out and wires the two buttons; nothing is copied out
 * of the controls until OK is clicked with a term that is not blank. OK then fills the four trans_
 * members before it closes with accept, while Cancel writes only the marker "||||" into trans_txt
 * and closes with reject.
 */
#include "searchwindow/ui/formtxt.h"

#include "platform/user_prompts.h"
#include "query/query_builder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

formtxt::formtxt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formtxt"));
    setWindowTitle(QStringLiteral("规范查询条件"));
    // A fixed dialog: no minimise or maximise button, not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->addItems({QStringLiteral("名称规范库"), QStringLiteral("主题规范库")});
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // These strings are values as well as captions: the chosen text itself becomes trans_marctype.
    Combo1->addItems({QStringLiteral("usmarc"), QStringLiteral("cnmarc")});
    Combo1->setCurrentIndex(1);
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    // The order is part of the result, since OKButton_Click stores the bare index in trans_cap; a
    // new item belongs at the end.
    Combo3->addItems({QStringLiteral("名称"), QStringLiteral("题名"), QStringLiteral("主题")});
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(220);
    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("数据库类型"), this), 0, 0);
    grid->addWidget(Combo2, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Marc类型"), this), 1, 0);
    grid->addWidget(Combo1, 1, 1);
    grid->addWidget(Combo3, 2, 0);
    grid->addWidget(Text1, 2, 1);
    auto* keys = new QHBoxLayout;
    keys->addStretch(1);
    keys->addWidget(OKButton);
    keys->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(keys);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, &formtxt::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &formtxt::CancelButton_Click);
    // Closing the dialog any other way answers as Cancel: trans_txt stays "||||".
}

void formtxt::OKButton_Click() {
    // The check comes before any assignment, so a refused click leaves the dialog open and the
    // trans_ members as they were.
    if (IsBlankTerm(Text1->text())) {
        MsgBox(QStringLiteral("请输入查询内容"), vbOKOnly);
        return;
    }
    trans_txt = Text1->text();
    trans_cap = Combo3->currentIndex();
    trans_marctype = Combo1->currentText();
    // The combo counts from 0 and the member from 1: the second database has index 1 and is stored
    // as 2.
    trans_databasetype = Combo2->currentIndex() + 1;
    accept();
}

void formtxt::CancelButton_Click() {
    trans_txt = QStringLiteral("||||");
    reject();
}
