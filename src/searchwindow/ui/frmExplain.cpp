/*
 * Shows what an ExplainBrowser currently holds and passes the user's paging clicks on to it. The
 * browser does the work and keeps the state; the window only redraws itself from it whenever
 * Changed is signalled, and opens the login dialog when LoginRequested is. ExplainOpenerWith wraps
 * the window in a function that other code can call without knowing this class.
 */
#include "searchwindow/ui/frmExplain.h"

#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "shell/ui/frmLogin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

frmExplain::frmExplain(const QString& host, QWidget* parent, int watchdogMs, ExplainLinks links) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExplain"));
    setWindowTitle(QStringLiteral("explain"));
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameShape(QFrame::Box);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps the label from guessing that a description is rich text, so markup characters in it
    // appear as they are.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1->setMinimumSize(TwipsToPixels(6600), TwipsToPixels(3600));

    cmdup = new QPushButton(QStringLiteral("上一条信息"), this);
    cmdup->setObjectName(QStringLiteral("cmdup"));
    cmdnext = new QPushButton(QStringLiteral("下一条信息"), this);
    cmdnext->setObjectName(QStringLiteral("cmdnext"));
    cmdback = new QPushButton(QStringLiteral("返回"), this);
    cmdback->setObjectName(QStringLiteral("cmdback"));
    staexplain = new QStatusBar(this);
    staexplain->setObjectName(QStringLiteral("staexplain"));
    staexplain->setSizeGripEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdup);
    buttons->addWidget(cmdnext);
    buttons->addStretch(1);
    buttons->addWidget(cmdback);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(Label1, 1);
    layout->addLayout(buttons);
    layout->addWidget(staexplain);

    // Parented to the window, so the browser is deleted with it.
    m_browser = new ExplainBrowser(std::move(links), this);
    m_browser->SetWatchdogInterval(watchdogMs);
    connect(m_browser, &ExplainBrowser::Changed, this, &frmExplain::Refresh);
    connect(m_browser, &ExplainBrowser::LoginRequested, this, &frmExplain::ShowLogin);
    connect(cmdnext, &QPushButton::clicked, m_browser, &ExplainBrowser::cmdnext_Click);
    connect(cmdup, &QPushButton::clicked, m_browser, &ExplainBrowser::cmdup_Click);
    // 返回 unloads the window; its component goes with it.
    connect(cmdback, &QPushButton::clicked, this, &QDialog::reject);

    // Load comes after the watchdog interval and the connections are set, so a signal raised while
    // loading already reaches Refresh or ShowLogin. The Refresh that follows fills the label and
    // buttons even if Load signalled nothing.
    m_browser->Load(host);
    Refresh();
}

frmExplain::~frmExplain() = default;

// Reads everything afresh from the browser, so it can be called at any time; both paging buttons
// follow the one flag.
void frmExplain::Refresh() {
    ShowPlainText(Label1, m_browser->descriptionText());
    ShowStatusLine(staexplain, m_browser->statusText());
    cmdnext->setEnabled(m_browser->pagingEnabled());
    cmdup->setEnabled(m_browser->pagingEnabled());
}

void frmExplain::ShowLogin() { frmLogin::Instance().ShowModal(LoginMode::Remote); }

// The links are captured by value, so the opener stays usable after this call returns, and each
// opening gives its own copy to a new dialog. The dialog lives on the stack: exec holds the call
// until it closes, then window and browser go together. The watchdog period is spelled out only
// because links follows it in the parameter list.
frmconnect::ExplainOpener ExplainOpenerWith(ExplainLinks links) {
    return [links](QWidget* parent, const QString& host) {
        frmExplain dlg(host, parent, 60000, links);
        dlg.exec();
    };
}
