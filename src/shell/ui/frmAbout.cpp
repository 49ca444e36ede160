/*
 * Builds the About box in its constructor and scrolls the credits by moving a tall label inside a
 * smaller fixed panel, which clips it. The timer starts at construction, and each timeout asks
 * AboutScrollTick for the next position, with m_ticks as the count. The dialog is the parent of
 * its widgets and its timer, so they end together.
 */
#include "shell/ui/frmAbout.h"

#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "shell/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Each entry becomes a blue heading paragraph and a black text paragraph. The lines are inserted
// as HTML, so a <br> in them breaks the line, and a literal & or < would have to be escaped.
QString CreditsHtml() {
    struct Entry {
        const char* heading;
        const char* lines;
    };
    const Entry entries[] = {
        {"产品", "Brelmio 联合目录编目客户端"},
        {"功能", "Z39.50 检索<br>MARC 记录编辑与校验<br>联合目录提交"},
        {"记录格式", "CNMARC<br>MARC 21"},
        {"字符集", "GBK<br>UCS-2<br>UTF-8<br>MARC-8"},
        {"使用的软件", "Qt<br>YAZ<br>SQLite<br>libcurl"},
        {"开发", "Brelmio 开发组"},
    };
    QString html;
    for (const Entry& e : entries) {
        // Both texts go into one arg() call, which replaces %1 and %2 in a single pass; with two
        // chained calls a "%2" inside a heading would be replaced as well.
        html += QStringLiteral("<p><font color=\"#0000ff\">%1</font></p><p><font color=\"#000000\">%2</font></p><br>")
                    .arg(QString::fromUtf8(e.heading), QString::fromUtf8(e.lines));
    }
    return html;
}
}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + ProductTitle());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // Without an application icon the style's computer icon stands in, so the picture is not left
    // blank.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    picIcon->setPixmap(icon.pixmap(32, 32));
    lblTitle = new QLabel(ProductTitle(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = new QLabel(AboutVersionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDescription = new QLabel(QStringLiteral("联合目录编目客户端。\n检索、下载、编辑、校验并提交 MARC 书目与规范记录。"), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDisclaimer = new QLabel(QStringLiteral("警告：本程序受著作权法和国际条约保护。未经授权复制或分发本程序或其任何部分，"
                                              "将承担法律责任。"),
                               this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);

    // The credits: a rich-text label taller than its window, moved up inside it.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Wider than designed: the credits are Chinese text in a larger font.
    Picture1->setFixedSize(TwipsToPixels(2400), TwipsToPixels(2055));
    rtx = new QLabel(Picture1);
    rtx->setObjectName(QStringLiteral("rtx"));
    rtx->setTextFormat(Qt::RichText);
    rtx->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rtx->setWordWrap(true);
    rtx->setText(CreditsHtml());
    rtx->setFixedWidth(Picture1->width());
    // The height can be asked for only after the text, the word wrap and the width are set. It is
    // at least 3495 twips, against 2055 for the panel, and grows when the wrapped text needs more,
    // so the last credits are not cut off.
    rtx->setFixedHeight(qMax(TwipsToPixels(3495), rtx->heightForWidth(Picture1->width())));
    rtx->move(0, 0);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(8);
    text->addWidget(lblDescription);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    top->addWidget(Picture1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblDisclaimer, 1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(cmdOK);
    buttonColumn->addWidget(cmdSysInfo);
    buttons->addLayout(buttonColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its contents ask for; the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
    Timer1->start();
}

// When AboutScrollTick gives no position, the label stays where it is until a later tick. A
// position is in twips, relative to the top of Picture1, so a negative one moves the credits up.
void frmAbout::Timer1_Timer() {
    if (auto top = AboutScrollTick(m_ticks)) rtx->move(0, TwipsToPixels(*top));
}

void frmAbout::StartSysInfo() {
    MsgBox(QStringLiteral("System Information Is Unavailable At This Time"), vbOKOnly);
}
