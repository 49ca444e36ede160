/*
 * Builds the modal duplicate dialog at fixed positions given in twips and turns the answer into a
 * DuplicateChoice. The constructor creates the controls and fills the grid once, since the rows do
 * not change while the dialog is open. Control then passes through Ask: exec() blocks until a
 * button or the close box ends it, cmdOK_Click stores the choice, and Ask returns it. Cancelling
 * leaves m_choice as it was constructed.
 */
#include "submission/ui/FormRepDlg.h"

#include "platform/twips.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

FormRepDlg::FormRepDlg(const QString& question, const QList<DuplicateDialogRow>& rows, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormRepDlg"));
    setWindowTitle(QStringLiteral("Brelmio"));
    setFont(QFont(QStringLiteral("宋体"), 10, QFont::Normal));
    // The QFont constructor used above takes whole points, so 10.5 needs a second step. It comes
    // before the controls are made because they take the dialog's font and the column widths are
    // measured from it.
    QFont f = font();
    f.setPointSizeF(10.5);
    setFont(f);
    const int width = TwipsToPixels(7590);
    setFixedSize(width, TwipsToPixels(8130));
    const int left = TwipsToPixels(120);
    const int inner = width - 2 * left;

    Label1 = new QLabel(question, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(left, TwipsToPixels(120), inner, TwipsToPixels(600));

    OptRep[0] = new QRadioButton(QStringLiteral("是 （下载并维护相同记录）"), this);
    OptRep[0]->setGeometry(left, TwipsToPixels(780), inner, TwipsToPixels(300));
    // A radio button does not wrap its text: the long answer is a label
    // beside a button without text, and a click on the label picks it.
    OptRep[1] = new QRadioButton(this);
    OptRep[1]->setGeometry(left, TwipsToPixels(1140), TwipsToPixels(300), TwipsToPixels(300));
    auto* opt1Text = new QLabel(
        QStringLiteral("否 （确认不相同，继续提交，记录将进入人工干预库,经过人工处理后会通过Eamil方式通知您处理结果，"
                       "请在下方填写您的Email地址。）"),
        this);
    opt1Text->setObjectName(QStringLiteral("OptRep1Text"));
    opt1Text->setWordWrap(true);
    opt1Text->setBuddy(OptRep[1]);
    opt1Text->setGeometry(left + TwipsToPixels(300), TwipsToPixels(1140), inner - TwipsToPixels(300),
                          TwipsToPixels(700));
    for (int i = 0; i < 2; ++i) OptRep[i]->setObjectName(QStringLiteral("OptRep%1").arg(i));
    // Both buttons have the dialog as parent, so Qt keeps them exclusive. With this one
    // preselected, cmdOK_Click finds one of the two checked.
    OptRep[0]->setChecked(true);

    Label2 = new QLabel(QStringLiteral("EMAIL:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(left, TwipsToPixels(1920), TwipsToPixels(900), TwipsToPixels(330));
    txtEmail = new QLineEdit(this);
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    txtEmail->setGeometry(left + TwipsToPixels(900), TwipsToPixels(1900), inner - TwipsToPixels(900),
                          TwipsToPixels(360));

    Grid1 = new QTableWidget(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    // The height is 8130 - 2400 - 1200 = 4530 twips, so the grid ends at 6930 and leaves 180 twips
    // above the buttons, which start at 7110.
    Grid1->setGeometry(left, TwipsToPixels(2400), inner, TwipsToPixels(8130 - 2400 - 1200));
    Grid1->setColumnCount(3);
    Grid1->horizontalHeader()->hide();
    Grid1->verticalHeader()->hide();
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(true);
    Grid1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The tag and indicator columns are 500 and 400 twips wide, or as wide
    // as the dialog's font needs for "000" and two indicators; the content
    // takes the rest of the grid but for its scroll bar and frame (1200
    // twips in all with the narrow columns); the row heights follow its width.
    const QFontMetrics metrics(Grid1->font());
    const int padding = 2 * Grid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid1) + 8;
    const int tagWidth = qMax(TwipsToPixels(500), metrics.horizontalAdvance(QStringLiteral("000")) + padding);
    const int indicatorWidth = qMax(TwipsToPixels(400), metrics.horizontalAdvance(QStringLiteral("00")) + padding);
    const int scrollBar = Grid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid1);
    // The smaller bound wins. In twips, inner is about 7350, so the first bound is about 6150; the
    // second takes over when the font or the scroll bar needs more room, and keeps the three
    // columns inside the grid without sideways scrolling.
    const int contentWidth = qMin(TwipsToPixels(PixelsToTwips(inner) - 1200),
                                  inner - tagWidth - indicatorWidth - scrollBar - 2 * Grid1->frameWidth());
    // Converted back from the width really used, because the row heights must fit the text as it
    // wraps in this column.
    const int contentTwips = PixelsToTwips(contentWidth);
    Grid1->setColumnWidth(0, tagWidth);
    Grid1->setColumnWidth(1, indicatorWidth);
    Grid1->setColumnWidth(2, contentWidth);
    // The rows must exist before the loop: QTableWidget ignores setItem for a row outside its
    // range.
    Grid1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DuplicateDialogRow& row = rows.at(r);
        Grid1->setItem(r, 0, new QTableWidgetItem(row.tag));
        Grid1->setItem(r, 1, new QTableWidgetItem(row.indicators));
        Grid1->setItem(r, 2, new QTableWidgetItem(row.content));
        // Row 0, the leader, has a fixed height of 300 twips; the others are estimated from the
        // length of their content and the column width.
        Grid1->setRowHeight(r, TwipsToPixels(r == 0 ? 300 : DuplicateRowHeightTwips(int(row.content.size()), contentTwips)));
    }

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    const int buttonTop = TwipsToPixels(8130 - 1020);
    cmdOK->setGeometry(width / 2 - TwipsToPixels(1500), buttonTop, TwipsToPixels(1200), TwipsToPixels(400));
    cmdCancel->setGeometry(width / 2 + TwipsToPixels(300), buttonTop, TwipsToPixels(1200), TwipsToPixels(400));
    connect(cmdOK, &QPushButton::clicked, this, &FormRepDlg::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The choice is stored before accept(), which ends the exec() in Ask. An address typed before
// picking the first answer is dropped; with the second it goes along without surrounding blanks.
void FormRepDlg::cmdOK_Click() {
    if (OptRep[0]->isChecked()) {
        m_choice = {1, QString()};
    } else if (OptRep[1]->isChecked()) {
        m_choice = {0, txtEmail->text().trimmed()};
    }
    accept();
}

// The result of exec() is not needed, since n_repanswer already tells a cancelled dialog from an
// answered one. Choice() refers into dlg, so the return by value copies it before dlg is
// destroyed.
DuplicateChoice FormRepDlg::Ask(QWidget* parent, const QString& question, const QList<DuplicateDialogRow>& rows) {
    FormRepDlg dlg(question, rows, parent);
    dlg.exec();
    return dlg.Choice();
}
