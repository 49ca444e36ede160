/*
 * Drives one Explain exchange as a chain of client signals, each handler sending the next request.
 * Load configures the client and connects; the connect answer triggers the init, the init answer
 * the search, the search answer the present, and the present answer fills the list of texts. The
 * single-shot timer started in Load spans the whole chain and is stopped by a delivery or by the
 * notice that Explain is not supported. Each change of status or page emits Changed, and the
 * window then reads the state back through the accessors.
 */
#include "searchwindow/explain_browser.h"

#include "config/host_records.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "search/notification_service.h"
#include "search/zclient.h"
#include "searchwindow/presented_records.h"

#include <QTimer>

namespace {

constexpr int kDefaultPort = 2100;
constexpr int kWatchdogMs = 60000;
// The result-set name of the Explain search and present.
const QString kExplainSet = QStringLiteral("aaa");

// A Boolean host setting: true only for the text "True" (in any letter case);
// a missing or other value counts as false.
bool SettingIsTrue(const QString& section, const QString& key) {
    return GetSetting(kAppMain, section, key).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void Notice(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

}  // namespace

// The client and the timer are children of this object, so they go with it and the destructor has
// nothing to release. The lambdas pass on just the signal arguments the handlers use.
ExplainBrowser::ExplainBrowser(ExplainLinks links, QObject* parent) : QObject(parent), m_links(std::move(links)) {
    m_client = new ZClient(this);
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(kWatchdogMs);
    connect(m_watchdog, &QTimer::timeout, this, &ExplainBrowser::OnWatchdog);
    connect(m_client, &ZClient::ConnectDone, this, [this](int, const QString&) { OnConnectDone(); });
    connect(m_client, &ZClient::InitResponse, this,
            [this](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                   const QString& infoText, int, int, const QString&) { OnInitResponse(infoText); });
    connect(m_client, &ZClient::SearchResponse, this,
            [this](const QString&, int hits, int, int status, int, const QString&, const QString&) {
                OnSearchResponse(hits, status);
            });
    connect(m_client, &ZClient::PresentResponse, this,
            [this](const QString&, int count, int, int, const QString&) { OnPresentResponse(count); });
    connect(m_client, &ZClient::CredentialsRequested, this, [this](const QString&) { OnCredentialsRequested(); });
}

ExplainBrowser::~ExplainBrowser() = default;

void ExplainBrowser::SetWatchdogInterval(int ms) { m_watchdog->setInterval(ms); }

bool ExplainBrowser::watchdogActive() const { return m_watchdog->isActive(); }

QString ExplainBrowser::descriptionText() const {
    // The page index is 0 even while no description has arrived, so the range check is what turns
    // an empty list into an empty text.
    return n_explainpage >= 0 && n_explainpage < str_explainrecords.size() ? str_explainrecords.at(n_explainpage)
                                                                            : QString();
}

// Changed goes out at once, so a caller must bring the other state, such as the paging flag, up to
// date before calling this.
void ExplainBrowser::SetStatus(const QString& text) {
    m_status = text;
    emit Changed();
}

void ExplainBrowser::Load(const QString& host) {
    n_explainpage = 0;
    str_explainhost = host;
    const QString section = HostSection(host);
    const QString port = GetSetting(kAppMain, section, QStringLiteral("port"));
    // The port falls back to 2100 when the setting is not a port number, for example when it is
    // missing.
    n_explainport = IsPortDigits(port) ? port.toInt() : kDefaultPort;
    // A missing or unreadable version reads as 0: version 3.
    n_explainversion = GetSetting(kAppMain, section, QStringLiteral("version")).trimmed().toInt();
    m_client->setHostAddress(GetSetting(kAppMain, section, QStringLiteral("url")));
    m_client->setPort(n_explainport);

    // A user name goes out only with a remembered password.
    QString user;
    QString password;
    // A "checkuser" of "True" holds back both name and password. A missing "checkuser" does not,
    // but a missing "checkpasswd" does.
    if (!SettingIsTrue(section, QStringLiteral("checkuser")) &&
        SettingIsTrue(section, QStringLiteral("checkpasswd"))) {
        user = GetSetting(kAppMain, section, QStringLiteral("username"));
        password = GetSetting(kAppMain, section, QStringLiteral("passwd"));
    }
    // Set even when empty: the client is reused by every Load, and the login of the host loaded
    // before would otherwise go to this one.
    m_client->setUserName(user);
    m_client->setPassword(password);

    // Each Load allows one new login request.
    flag_loginasked = 0;
    if (m_links.applyProxy) m_links.applyProxy(*m_client);
    m_client->Connect();
    m_paging = false;
    // Started once for the whole exchange. No later step restarts it, so a slow connect leaves
    // less time for the search and the present.
    m_watchdog->start();
    SetStatus(QStringLiteral("正在返回数据,请等侯....."));
}

// Sends the login that Load stored on the client. The version argument is false only for a setting
// of 2.
void ExplainBrowser::OnConnectDone() {
    // A failed connect is not examined: the init fails in turn and the
    // watchdog ends the wait.
    m_client->Init(m_client->UserName(), m_client->Password(), QString(), n_explainversion != 2, 1);
}

void ExplainBrowser::OnCredentialsRequested() {
    // Further requests in the same Load are ignored, and the watchdog keeps running while the
    // window shows its dialog.
    if (flag_loginasked != 0) return;
    flag_loginasked = -1;
    emit LoginRequested();
}

// The search is sent whether or not there was a notification text to check.
void ExplainBrowser::OnInitResponse(const QString& infoText) {
    if (!infoText.isEmpty() && m_links.notifications)
        m_links.notifications->CheckInitAnswer(*m_client, infoText, NotificationPurpose::Ordinary);
    m_client->ExplainSearch(kExplainSet, QStringLiteral("DatabaseInfo/1"));
}

void ExplainBrowser::OnSearchResponse(int hits, int searchStatus) {
    // Status -1 alone is no refusal: with 7 hits the present is still sent, with 0 hits the
    // exchange ends here. Status 0 ends it whatever the hits. The timer is stopped first so that
    // it cannot fire while the message is open.
    if (searchStatus == 0 || (searchStatus == -1 && hits == 0)) {
        m_watchdog->stop();
        Notice(QStringLiteral("本服务器不支持Explain"));
        return;
    }
    m_client->ExplainPresent(kExplainSet, 1, hits);
}

void ExplainBrowser::OnPresentResponse(int count) {
    // An empty answer changes nothing and leaves the watchdog running, which then ends the wait.
    if (count < 1) return;
    const Charset system = ResolveCharset(QStringLiteral("default"), CharsetUse::Read);
    str_explainrecords.clear();
    str_explainrecords.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The client already stands on the first record, so it is read before moving on. Calling
        // NextRecord first would lose that record.
        const QByteArray bytes = CurrentRecordBytes(*m_client);
        str_explainrecords << DecodeBytes(system, bytes.constData(), bytes.size());
        m_client->NextRecord();
    }
    n_explainpage = 0;
    m_watchdog->stop();
    // Set before SetStatus, whose Changed signal makes the window read the paging flag.
    m_paging = true;
    SetStatus(QString());
}

void ExplainBrowser::cmdnext_Click() {
    // With 3 descriptions the last index is 2, and a step from there gives the message. An empty
    // list compares 0 with -1 and gives it too.
    if (n_explainpage >= str_explainrecords.size() - 1) {
        Notice(QStringLiteral("无下一条记录"));
        return;
    }
    ++n_explainpage;
    emit Changed();
}

void ExplainBrowser::cmdup_Click() {
    if (n_explainpage <= 0) {
        Notice(QStringLiteral("无上一条记录"));
        return;
    }
    --n_explainpage;
    emit Changed();
}

// Paging is switched off before SetStatus announces the change.
void ExplainBrowser::OnWatchdog() {
    m_client->Drop();
    m_watchdog->stop();
    m_paging = false;
    SetStatus(QStringLiteral("连接中断"));
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_explain_browser.cpp"
