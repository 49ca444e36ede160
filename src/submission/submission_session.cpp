#include "submission/submission_session.h"

#include "config/setting_values.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"
#include "records/charsets.h"
#include "records/file_type_choice.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_file_writer.h"
#include "records/marc_view.h"
#include "records/record_model.h"
#include "search/notification_service.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "submission/drop_empty_fields.h"
#include "submission/record_transfer_stat.h"
#include "submission/source_fields.h"
#include "submission/submit_steps.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

const QString kIdleIcon = QStringLiteral("ravozo.ico");
const QString kBusyIcon = QStringLiteral("dnet.ico");
const QString kConnectFailed = QStringLiteral("连接失败");
const QString kBrowsing = QStringLiteral("浏览状态");

QString HostSectionOf(const QString& host) { return QStringLiteral("Hosts\\") + host; }
QString HostValue(const QString& host, const QString& key) { return GetSetting(kAppMain, HostSectionOf(host), key); }

// An account typed in the remote log-in, kept in memory for this run of the
// program until an upload with it is accepted or the window goes.
QHash<QString, HostLogin>& PendingAccounts() {
    static QHash<QString, HostLogin> accounts;
    return accounts;
}

bool IsUnicodeCharset(const QString& c) { return IsUcs2Charset(c); }

// FE FF + big-endian UTF-16 from the writer's little-endian bytes, or back.
QByteArray SwapPairs(const QByteArray& in, qsizetype from) {
    QByteArray out;
    out.reserve(in.size() - from);
    for (qsizetype i = from; i + 1 < in.size(); i += 2) {
        out.append(in[i + 1]);
        out.append(in[i]);
    }
    return out;
}

}  // namespace

void ForgetPendingUploadAccount(const QString& hostName) { PendingAccounts().remove(hostName.toLower()); }

UpdateAnswerParts SplitUpdateAnswer(const QString& resultText) {
    UpdateAnswerParts p;
    p.status = resultText.left(1);
    const QString r = resultText.mid(1);
    const qsizetype m = r.left(20).indexOf(QLatin1Char('m'));
    const qsizetype cut = m >= 0 ? m + 1 : qMin<qsizetype>(16, r.size());
    p.controlNumber = r.left(cut);
    p.message = r.mid(cut);
    return p;
}

QString ControlNumber099(const colfield& record, const QString& number) {
    const QString own = QStringLiteral("|a") + number;
    const MarcFieldView f099 = MarcRecordView(record).field("099");
    // Only an update ($b "u") of a union record keeps its own numbers; a
    // new record ($b "n") takes the returned one.
    const QStringList operations = f099.subfields(u'b');
    if (!operations.contains(QLatin1String("u")) || operations.contains(QLatin1String("n"))) return own;
    QStringList numbers = f099.subfields(u'a');
    const auto unionNumber = [](const QString& a) { return a.startsWith(QLatin1String("VSK "), Qt::CaseInsensitive); };
    if (std::none_of(numbers.cbegin(), numbers.cend(), unionNumber)) return own;
    // The number of the second-level record ("VSKS…") goes, the blanks
    // before it too.
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        if (!numbers.at(k).startsWith(QLatin1String("VSKS"), Qt::CaseInsensitive)) continue;
        numbers.removeAt(k);
        if (k > 0) {
            QString& before = numbers[k - 1];
            while (!before.isEmpty() && before.back().isSpace()) before.chop(1);
        }
        break;
    }
    QString kept;
    for (const QString& a : numbers) kept += QStringLiteral("|a") + a;
    return kept.trimmed();
}

QString LanguageDigit(int language) {
    switch (language) {
    case 0: return QStringLiteral("1");
    case 2: return QStringLiteral("3");
    case 3: return QStringLiteral("4");
    default: return QStringLiteral("2");
    }
}

QString UploadInfoText(int material, int language) {
    return QString((material == 1 || material == 11) ? QStringLiteral("1") : QStringLiteral("0")) + LanguageDigit(language);
}

QString UploadDatabaseSection(int link, const QString& marcFormat, int language) {
    QString section = link == 2 ? QStringLiteral("localehost\\") : QStringLiteral("defaulthost1\\");
    if (marcFormat == QLatin1String("cnmarc"))
        section += language == 2 ? QStringLiteral("jpdatabase") : QStringLiteral("cndatabase");
    else if (marcFormat == QLatin1String("usmarc"))
        section += language == 3 ? QStringLiteral("rudatabase") : QStringLiteral("usdatabase");
    return section;
}

// One link's side of its conversation: the session's steps for that link.
class SubmissionSession::LinkSide : public UploadConversationHost {
public:
    LinkSide(SubmissionSession& session, int link) : m_session(session), m_link(link) {}
    void Connected() override { m_session.OnConnected(m_link); }
    UploadInitRequest InitRequest() override { return m_session.InitRequestOf(m_link); }
    void InitAccepted(const QString& infoText) override {
        if (m_link == 1) m_session.OnInitAccepted1(infoText);
        else m_session.OnInitAccepted2(infoText);
    }
    void UpdateAnswered(const UploadAnswer& answer) override {
        m_session.TrapAnswerErrors(m_link, [&] {
            if (m_link == 1) m_session.OnUpdateResponse1(answer);
            else m_session.OnUpdateResponse2(answer);
        });
    }
    void Failed(UploadFailure failure, const QString& serverMessage) override {
        m_session.OnLinkFailed(m_link, failure, serverMessage);
    }
    void LinkLost() override { m_session.OnAssociationLost(m_link); }
    int WatchdogLimit() const override { return m_session.WatchdogLimit(m_link); }

private:
    SubmissionSession& m_session;
    int m_link;
};

SubmissionSession::SubmissionSession(SubmissionHost& host, const SubmissionLinks& links,
                                     NotificationService* notifications, QObject* parent)
    : QObject(parent), m_host(host) {
    ZClient1 = links.ZClient1 ? links.ZClient1 : new ZClient(this);
    ZClient2 = links.ZClient2 ? links.ZClient2 : new ZClient(this);
    auto watchdog = [this](QTimer* given) {
        if (given) return given;
        auto* t = new QTimer(this);
        t->setInterval(60000);
        return t;
    };
    Timer1 = watchdog(links.Timer1);
    Timer2 = watchdog(links.Timer2);
    timepic.setInterval(500);
    connect(&timepic, &QTimer::timeout, this, &SubmissionSession::OnIconTick);
    m_side1 = std::make_unique<LinkSide>(*this, 1);
    m_side2 = std::make_unique<LinkSide>(*this, 2);
    m_conversation1 = new UploadConversation(*ZClient1, *Timer1, *m_side1, notifications, this);
    m_conversation2 = new UploadConversation(*ZClient2, *Timer2, *m_side2, notifications, this);
    // The search and fetch of a duplicate or merged record (mode "r1", "m2").
    connect(ZClient1, &ZClient::SearchResponse, this,
            [this](const QString&, int hits, int, int, int, const QString&, const QString&) {
                TrapAnswerErrors(1, [&] { OnSearchResponse1(hits); });
            });
    connect(ZClient1, &ZClient::PresentResponse, this, [this](const QString&, int count, int, int, const QString&) {
        TrapAnswerErrors(1, [&] { OnPresentResponse1(count); });
    });
}

SubmissionSession::~SubmissionSession() {
    // The conversations go before their link sides.
    delete m_conversation1;
    delete m_conversation2;
    // The pending account of the union host goes with the window.
    if (!m_link1Host.isEmpty()) ForgetPendingUploadAccount(m_link1Host);
}

UploadConversation& SubmissionSession::Conversation(int link) { return link == 1 ? *m_conversation1 : *m_conversation2; }

void SubmissionSession::SetIntervals(int linkTickMs, int iconTickMs) {
    Timer1->setInterval(linkTickMs);
    Timer2->setInterval(linkTickMs);
    timepic.setInterval(iconTickMs);
}

void SubmissionSession::SetControls(bool shown) {
    m_controlsShown = shown;
    m_host.SetSubmitControls(shown);
}

bool SubmissionSession::Busy() const {
    return state.flag_session1 != 0 || state.flag_session2 != 0 || Timer1->isActive() || Timer2->isActive();
}

// ---- timers and icon

void SubmissionSession::StartLinkTimer(int link) { Conversation(link).ArmWatchdog(); }

void SubmissionSession::StopLinkTimer(int link) { Conversation(link).DisarmWatchdog(); }

void SubmissionSession::StartIcon() {
    timepic.start();
    Image2Tag = QStringLiteral("1");
}

// The two links share the one icon: the first conversation to end stops
// the blinking, though the other link may still wait.
void SubmissionSession::StopIcon() {
    timepic.stop();
    m_host.ShowIcon(kIdleIcon);
}

void SubmissionSession::OnIconTick() {
    static const QString next[] = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1")};
    const int phase = Image2Tag.size() == 1 ? Image2Tag.at(0).unicode() - '1' : -1;
    if (phase < 0 || phase > 3) return;
    m_host.ShowIcon(phase % 2 == 0 ? kBusyIcon : kIdleIcon);
    Image2Tag = next[phase];
}

// Ends a link's wait: disarmed and the idle icon shown; the controls come
// back once no link is busy.
void SubmissionSession::EndLink(int link, bool giveControlsBack) {
    StopLinkTimer(link);
    (link == 1 ? state.flag_session1 : state.flag_session2) = 0;
    StopIcon();
    if (giveControlsBack && !Busy()) {
        SetControls(true);
        m_host.SetStatusText(1, kBrowsing);
    }
}

// Ends a link's wait and gives the controls back with the browsing state at
// once, whether or not the other link still waits.
void SubmissionSession::EndLinkAndGiveControlsBack(int link) {
    EndLink(link, false);
    SetControls(true);
    m_host.SetStatusText(1, kBrowsing);
}

// The union link waits four ticks for the search and fetch of a duplicate
// or merged record, ten for anything else.
int SubmissionSession::WatchdogLimit(int link) const {
    const bool shortWait = link == 1 && (state.str_submitmode == QLatin1String("r1") ||
                                         state.str_submitmode == QLatin1String("m2"));
    return shortWait ? 4 : 10;
}

// The watchdog gave up and dropped the link.
void SubmissionSession::OnTimedOut(int link) {
    ZClient& z = link == 1 ? *ZClient1 : *ZClient2;
    z.setTag(QStringLiteral("0"));
    if (link == 1) state.flag_loginonly = 0;
    else state.flag_notifycheck = 0;
    EndLink(link, true);
    MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
    if (link == 1) {
        // The union link's wait is over: the controls come back at once,
        // even while the local link still waits for its own answer (its
        // answer or time-out ends it alone).
        SetControls(true);
    }
    // Either time-out shows the browsing state, though the other link may
    // still wait (EndLink has shown the idle icon).  The local link's leaves
    // the controls to a union link that still waits: its answer or time-out
    // gives them back (EndLink gave them back when no link waits, else
    // nothing would).
    m_host.SetStatusText(1, kBrowsing);
    m_host.FocusGrid();
}

// ---- the remote log-in and the notification link

void SubmissionSession::LogInRemote() {
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    if (host.isEmpty()) {
        MsgBox(Message(39), vbOKOnly);
        m_host.FocusGrid();
        return;
    }
    state.flag_loginonly = -1;
    if (ConfigureUploadClient(host) != -1) return;
    ZClient1->setTag(QStringLiteral("0"));
    ZClient1->Connect();
    // The watchdog starts its interval again; its count goes on.
    Timer1->stop();
    Timer1->start();
}

void SubmissionSession::OpenNotificationLink(const QString& url, int port, const std::pair<QString, QString>& account) {
    ZClient2->setHostAddress(url);
    ZClient2->setPort(port);
    ZClient2->setUserName(account.first);
    ZClient2->setPassword(account.second);
    ApplyProxySettings(*ZClient2);
    state.flag_notifycheck = -1;
    StartLinkTimer(2);
    ZClient2->Connect();
}

// ---- link set-up

bool SubmissionSession::PointAtHost(ZClient& z, const QString& hostName) {
    const QString url = HostValue(hostName, QStringLiteral("URL"));
    if (url.isEmpty()) {
        MsgBox(QStringLiteral("没找到主机名"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return false;
    }
    z.setHostAddress(url);
    const QString port = HostValue(hostName, QStringLiteral("port"));
    if (port.isEmpty()) {
        MsgBox(QStringLiteral("没找到端口号"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return false;
    }
    z.setPort(port.toInt());
    ApplyProxySettings(z);
    return true;
}

bool SubmissionSession::SetHostAccount(ZClient& z, const QString& hostName) {
    const std::optional<HostLogin> runLogin = RunLoginFor(hostName);
    if (SettingReadsTrue(HostValue(hostName, QStringLiteral("checkuser")))) {
        z.setUserName(QString());
        z.setPassword(QString());
    } else if (SettingReadsTrue(HostValue(hostName, QStringLiteral("checkpasswd")))) {
        z.setUserName(HostValue(hostName, QStringLiteral("username")));
        z.setPassword(HostValue(hostName, QStringLiteral("passwd")));
    } else if (runLogin) {
        z.setUserName(runLogin->user);
        z.setPassword(runLogin->password);
    } else {
        z.setUserName(HostValue(hostName, QStringLiteral("username")));
        const auto typed = m_host.AskRemoteLogin(QStringLiteral("请输入") + IsolatedText(hostName) + QStringLiteral("的用户名和口令:"),
                                                 z.UserName());
        if (!typed) {
            z.setTag(QStringLiteral("3"));
            return false;
        }
        z.setUserName(typed->first);
        z.setPassword(typed->second);
    }
    return true;
}

int SubmissionSession::ConfigureUploadClient(const QString& hostName) {
    ZClient& z = *ZClient1;
    if (!PointAtHost(z, hostName)) return 0;
    const QString c = GetCodecCharset(HostValue(hostName, QStringLiteral("language")));
    if (state.str_hostcharset != QLatin1String("GBK") && state.str_hostcharset != c) {
        SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), c);
        state.str_hostcharset = c;
    }
    bool versionOk = false;
    const int version = HostValue(hostName, QStringLiteral("version")).trimmed().toInt(&versionOk);
    if (!versionOk) {
        ShowErrorMessage(13);  // type mismatch: the host's version is no number
        return 0;
    }
    state.n_hostversion = version;
    m_link1Host = hostName;
    const bool anonymous = SettingReadsTrue(HostValue(hostName, QStringLiteral("checkuser")));
    const bool remembered = SettingReadsTrue(HostValue(hostName, QStringLiteral("checkpasswd")));
    const QString caption = QStringLiteral("请输入") + IsolatedText(hostName) + QStringLiteral("的用户名和口令:");

    if (state.flag_loginonly != 0) {
        const auto typed = m_host.AskRemoteLogin(caption, HostValue(hostName, QStringLiteral("username")));
        if (!typed) {
            z.setTag(QStringLiteral("3"));
            state.flag_loginonly = 0;
            return 0;
        }
        if (!anonymous && remembered && typed->first == HostValue(hostName, QStringLiteral("username")) &&
            typed->second == HostValue(hostName, QStringLiteral("passwd"))) {
            ForgetPendingUploadAccount(hostName);
            state.flag_loginonly = 0;
            return 0;
        }
        z.setUserName(typed->first);
        z.setPassword(typed->second);
        return -1;
    }

    const auto pending = PendingAccounts().constFind(hostName.toLower());
    if (pending != PendingAccounts().constEnd() && !pending->user.isEmpty()) {
        z.setUserName(pending->user);
        z.setPassword(pending->password);
    } else if (!SetHostAccount(z, hostName)) {
        return 0;
    }
    StartLinkTimer(1);
    state.flag_session1 = -1;
    m_host.SetStatusText(1, QStringLiteral("正在上载"));
    StartIcon();
    return -1;
}

int SubmissionSession::ConfigureLocalClient(const QString& hostName) {
    ZClient& z = *ZClient2;
    if (!PointAtHost(z, hostName)) return 0;
    // The local link sends the bytes encoded for the union host, so it takes
    // the upload only when its own charset is that one ("unicode" = "ucs-2").
    if (!HostTakesCharset(HostValue(hostName, QStringLiteral("language")), state.str_hostcharset)) {
        MsgBox(QStringLiteral("主机不支持当前语言"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return 0;
    }
    state.str_localcharset = state.str_hostcharset;
    bool versionOk = false;
    const int version = HostValue(hostName, QStringLiteral("version")).trimmed().toInt(&versionOk);
    if (!versionOk) {
        ShowErrorMessage(13);
        return 0;
    }
    state.n_localversion = version;
    m_link2Host = hostName;
    if (!SetHostAccount(z, hostName)) return 0;
    StartLinkTimer(2);
    state.flag_session2 = -1;
    m_host.SetStatusText(1, QStringLiteral("正在上载"));
    StartIcon();
    return -1;
}

// ---- sending

bool SubmissionSession::SendPreparedRecord(colfield uploadCopy) {
    const auto& targets = state.flag_uploadtarget;
    QString host;
    if (targets[0] != 0) {
        host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
        if (targets[1] == 0 && m_host.Language() == 2) {
            const QString jp = GetSetting(kAppMain, QStringLiteral("defaulthost1\\jpdatabase"), QStringLiteral("hostname"));
            if (!jp.isEmpty()) host = jp;
        }
    } else if (targets[1] != 0) {
        host = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
        if (m_host.Language() == 2) {
            const QString jp = GetSetting(kAppMain, QStringLiteral("localehost\\jpdatabase"), QStringLiteral("hostname"));
            if (!jp.isEmpty()) host = jp;
        }
    } else {
        return false;
    }
    DropEmptyFields(uploadCopy);
    if (host.isEmpty()) {
        MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return false;
    }
    const QString c = GetCodecCharset(HostValue(host, QStringLiteral("language")));
    if (c != state.str_hostcharset && state.str_hostcharset != QLatin1String("GBK")) {
        SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), c);
        state.str_hostcharset = c;
    }
    // A record the writer cannot encode has been reported by the writer; nothing goes out.
    const QByteArray bytes = EncodeUploadRecord(state.str_hostcharset, m_host.MarcFormat(), uploadCopy);
    if (bytes.isEmpty()) return false;
    state.buf_upload = bytes;
    state.n_uploadlen = static_cast<int>(bytes.size());

    auto sameHost = [](const ZClient& z, const QString& h) {
        return z.HostAddress() == HostValue(h, QStringLiteral("URL")) &&
               QString::number(z.Port()) == HostValue(h, QStringLiteral("port")).trimmed();
    };
    auto connectOrFail = [this](ZClient& z, int link) {
        if (Conversation(link).Connect()) return true;
        z.setTag(QStringLiteral("0"));
        EndLink(link, true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return false;
    };

    if (!sameHost(*ZClient1, host)) ZClient1->setTag(QStringLiteral("0"));
    state.flag_holdingsupdate = 0;
    if (ZClient1->Tag() != QLatin1String("2")) {
        if (ConfigureUploadClient(host) != -1) return false;
        if (!connectOrFail(*ZClient1, 1)) return false;
    } else {
        // The open association is reused; the link is armed as for a new one.
        state.flag_session1 = -1;
        m_host.SetStatusText(1, QStringLiteral("正在上载"));
        SetControls(false);
        SendUploadRecord(*ZClient1, 1);
    }

    if (targets[0] != 0 && targets[1] != 0) {
        const QString local = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
        if (local.isEmpty()) {
            MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
            m_host.FocusGrid();
            return false;
        }
        if (!sameHost(*ZClient2, local)) ZClient2->setTag(QStringLiteral("0"));
        if (ZClient2->Tag() != QLatin1String("2")) {
            if (ConfigureLocalClient(local) != -1) return false;
            if (!connectOrFail(*ZClient2, 2)) return false;
        } else {
            state.flag_session2 = -1;
            SendUploadRecord(*ZClient2, 2);
        }
    }
    m_host.FocusGrid();
    return true;
}

// ---- the conversation on each link

void SubmissionSession::OnConnected(int link) {
    // The notification link only initialises.
    if (link == 2 && state.flag_notifycheck != 0) return;
    // The blinking starts again from the idle icon for the Init.
    timepic.stop();
    m_host.ShowIcon(kIdleIcon);
    SetControls(false);
    m_host.SetStatusText(2, IsolatedText(Conversation(link).Link().HostAddress()) + QStringLiteral("连接成功"));
    StartIcon();
}

UploadInitRequest SubmissionSession::InitRequestOf(int link) const {
    const ZClient& z = link == 1 ? *ZClient1 : *ZClient2;
    UploadInitRequest init;
    init.user = z.UserName();
    init.password = z.Password();
    if (link == 2 && state.flag_notifycheck != 0) return init;
    const QString charset = link == 1 ? state.str_hostcharset : state.str_localcharset;
    const int version = link == 1 ? state.n_hostversion : state.n_localversion;
    if (charset == QLatin1String("utf-8") || IsUnicodeCharset(charset)) init.announcedCharset = charset;
    init.version3 = version != 2;
    return init;
}

void SubmissionSession::OnLinkFailed(int link, UploadFailure failure, const QString& serverMessage) {
    ZClient& z = link == 1 ? *ZClient1 : *ZClient2;
    const QString refused = serverMessage.isEmpty() ? QStringLiteral("登录失败或没有权限") : serverMessage;
    if (failure == UploadFailure::TimedOut) {
        OnTimedOut(link);
        return;
    }
    if (link == 2 && state.flag_notifycheck != 0) {
        switch (failure) {
        case UploadFailure::NotConnected:
            state.flag_notifycheck = 0;
            MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
            m_host.FocusGrid();
            return;
        case UploadFailure::InitRefused:
            MsgBox(refused, vbOKOnly, ProductTitle());
            m_host.FocusGrid();
            state.flag_notifycheck = 0;
            z.Close(QStringLiteral("aa"), 0);
            return;
        default:
            // An Init that could not go is given up on by the watchdog.
            StartLinkTimer(2);
            return;
        }
    }
    switch (failure) {
    case UploadFailure::NotConnected: break;
    case UploadFailure::InitRefused: z.Close(QStringLiteral("aa"), 0); break;
    default: z.setTag(QStringLiteral("0")); break;
    }
    if (failure == UploadFailure::NotConnected) {
        // A link that could not connect gives 提交 back at once, though the
        // other link may still wait for its answer.
        EndLinkAndGiveControlsBack(link);
    } else if (failure == UploadFailure::InitRefused && link == 1) {
        // So does a union host that refuses the Init; a refusing local host
        // leaves the controls to the union link.
        EndLink(link, false);
        SetControls(true);
    } else {
        EndLink(link, true);
    }
    MsgBox(failure == UploadFailure::InitRefused ? refused : kConnectFailed, vbOKOnly, ProductTitle());
    m_host.FocusGrid();
}

// Keeps the account of an accepted init: in the host's settings when the user
// asked to remember passwords there, else in memory for this run.
void SubmissionSession::RememberAccount(ZClient& control, const QString& hostName) {
    if (hostName.isEmpty()) return;
    if (SettingReadsTrue(HostValue(hostName, QStringLiteral("checkuser")))) return;
    if (SettingReadsTrue(HostValue(hostName, QStringLiteral("checkpasswd")))) return;
    if (SettingReadsTrue(HostValue(hostName, QStringLiteral("mempasswd")))) {
        SaveSetting(kAppMain, HostSectionOf(hostName), QStringLiteral("checkpasswd"), QStringLiteral("True"));
        SaveSetting(kAppMain, HostSectionOf(hostName), QStringLiteral("username"), control.UserName());
        SaveSetting(kAppMain, HostSectionOf(hostName), QStringLiteral("passwd"), control.Password());
    } else {
        KeepRunLogin(hostName, HostLogin{control.UserName(), control.Password()});
    }
}

void SubmissionSession::OnInitAccepted1(const QString& infoText) {
    const QString host = m_link1Host;
    if (state.flag_loginonly != 0) {
        PendingAccounts().insert(host.toLower(), HostLogin{ZClient1->UserName(), ZClient1->Password()});
        ZClient1->Close(QStringLiteral("aa"), 0);
        state.flag_loginonly = 0;
        EndLink(1, true);
        SetControls(!Busy());
        return;
    }
    m_link1Rights = ZClient1->UserInformation();
    RememberAccount(*ZClient1, host);
    const auto pending = PendingAccounts().constFind(host.toLower());
    if (pending != PendingAccounts().constEnd() && !host.isEmpty() && pending->user == ZClient1->UserName() &&
        pending->password == ZClient1->Password())
        ForgetPendingUploadAccount(host);
    SendUploadRecord(*ZClient1, 1);
    if (!infoText.isEmpty()) {
        m_conversation1->CheckNotifications(infoText, NotificationPurpose::Ordinary);
        m_host.SetViewNotifyEnabled(!GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    }
}

void SubmissionSession::OnInitAccepted2(const QString& infoText) {
    if (state.flag_notifycheck != 0) {
        m_conversation2->CheckNotifications(infoText, NotificationPurpose::Requested);
        ZClient2->setTag(QStringLiteral("1"));
        state.flag_notifycheck = 0;
        StopLinkTimer(2);
        ZClient2->Close(QStringLiteral("aa"), 0);
        return;
    }
    m_link2Rights = ZClient2->UserInformation();
    RememberAccount(*ZClient2, m_link2Host);
    if (!infoText.isEmpty()) {
        m_conversation2->CheckNotifications(infoText, NotificationPurpose::Ordinary);
        m_host.SetViewNotifyEnabled(!GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    }
    SendUploadRecord(*ZClient2, 2);
}

void SubmissionSession::SendUploadRecord(ZClient& control, int link) {
    control.setTag(QStringLiteral("1"));
    m_host.SetStatusText(2, IsolatedText(control.HostAddress()) + QStringLiteral("初始化成功"));
    control.setTag(QStringLiteral("2"));
    const QString format = m_host.MarcFormat();
    // A link whose rights text names the database digit of the record's
    // language takes the record as a holdings update: the record is sent
    // again with the working copy's source fields.  The rights are the
    // server's, from the Init answer of the link's association: the link's
    // user information carries the information text of each update after it.
    const QString& rights = link == 1 ? m_link1Rights : m_link2Rights;
    state.flag_languageright = !rights.isEmpty() && rights.contains(LanguageDigit(m_host.Language())) ? -1 : 0;

    auto fail = [&](const QString& text) {
        EndLink(link, true);
        MsgBox(text, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
    };

    if (state.flag_languageright != 0) {
        state.flag_holdingsupdate = -1;
        const QString charset = state.str_hostcharset;
        QByteArray bytes = state.buf_upload.left(state.n_uploadlen);
        if (IsUnicodeCharset(charset)) bytes = SwapPairs(bytes, 2);
        const QString readAs = control.UnionCatalogServer() && format == QLatin1String("usmarc") &&
                                       charset == QLatin1String("utf-8")
                                   ? QStringLiteral("unicode(utf-8)")
                                   : charset;
        Iso2709ReadResult read;
        colfield record = ParseIso2709Record(readAs, format, -1, bytes, &read);
        // The rebuilt record goes out only when the sent one read back whole.
        if (read.status != Iso2709ReadResult::Ok) {
            control.setTag(QStringLiteral("0"));
            fail(QStringLiteral("marc记录出错"));
            return;
        }
        SourceFieldsWindow window = m_host.SourceWindow();
        RestoreSourceFields(record, window);
        const QByteArray rebuilt = EncodeUploadRecord(charset, format, record);
        if (rebuilt.isEmpty()) {
            control.setTag(QStringLiteral("0"));
            EndLink(link, true);
            m_host.FocusGrid();
            return;
        }
        state.buf_upload = rebuilt;
        state.n_uploadlen = static_cast<int>(rebuilt.size());
    }
    // A record of ten bytes or less is no record: said at once.
    if (state.n_uploadlen <= 10) {
        fail(kConnectFailed);
        return;
    }
    const QString database =
        GetSetting(kAppMain, UploadDatabaseSection(link, format, m_host.Language()), QStringLiteral("databasename")).trimmed();
    control.setDatabaseName(database);
    if (database.isEmpty()) {
        // Nothing goes out on this link: 提交 comes back at once.
        EndLinkAndGiveControlsBack(link);
        MsgBox(QStringLiteral("没找到数据库名"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return;
    }
    StartIcon();
    const bool searchMode = link == 1 && (state.str_submitmode == QLatin1String("r1") ||
                                          state.str_submitmode == QLatin1String("m2"));
    if (!searchMode) {
        // A failure to send ends in OnLinkFailed.
        Conversation(link).SendUpdate(UploadRecord{state.buf_upload.left(state.n_uploadlen), format, database,
                                                   state.n_updateaction,
                                                   UploadInfoText(m_host.Material(), m_host.Language())});
        return;
    }
    // The duplicate or the merged record is searched by its control number.
    StartLinkTimer(link);
    const QString charset = state.str_hostcharset;
    const bool unicode = charset == QLatin1String("utf-8") || IsUnicodeCharset(charset);
    const QString query = unicode ? EncodeQueryTerms(state.str_dupnumber + QStringLiteral("/12////100/"), QStringLiteral("unicode"))
                                  : QuoteTerm(state.str_dupnumber) + QStringLiteral("/12////100/");
    // The link reads the term as it was written: hex of UTF-8 on a
    // Unicode host, quoted GBK text otherwise.
    control.SetConnectionCharset(unicode ? QStringLiteral("utf-8") : QStringLiteral("GBK"));
    if (!control.Search(QStringLiteral("upload"), QStringLiteral("upload"), database, query)) {
        control.setTag(QStringLiteral("0"));
        fail(kConnectFailed);
    }
}

void SubmissionSession::OnAssociationLost(int link) {
    ZClient& z = link == 1 ? *ZClient1 : *ZClient2;
    z.Drop();
    z.setTag(QStringLiteral("0"));
    const bool wasBusy = (link == 1 ? state.flag_session1 : state.flag_session2) != 0;
    if (link == 2) state.flag_notifycheck = 0;
    // A lost union association gives 提交 back at once; a lost local one
    // leaves the controls to the union link.
    if (link == 1) EndLinkAndGiveControlsBack(link);
    else EndLink(link, true);
    m_host.SetStatusText(1, kBrowsing);
    if (wasBusy) {
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
    }
}

// ---- answers

QByteArray SubmissionSession::DeliveredRecordBytes(ZClient& z) const {
    const int n = z.RecordLength();
    QByteArray bytes;
    if (n <= 0) return bytes;
    if (IsUnicodeCharset(state.str_hostcharset)) {
        for (int k = 0; k <= n / 2 - 2; ++k) {
            bytes.append(static_cast<char>(z.RecordByte(2 * k + 3)));
            bytes.append(static_cast<char>(z.RecordByte(2 * k + 2)));
        }
    } else {
        for (int i = 0; i < n; ++i) bytes.append(static_cast<char>(z.RecordByte(i)));
    }
    return bytes;
}

void SubmissionSession::SaveReturnedRecord() {
    ZClient& z = *ZClient1;
    const QByteArray bytes = DeliveredRecordBytes(z);
    const QString charset = state.str_hostcharset;
    z.NextRecord();
    m_host.SetStatusText(1, kBrowsing);
    if (bytes.isEmpty()) return;  // nothing came back: no file to ask for
    QString filter;
    if (IsUnicodeCharset(charset)) filter = QStringLiteral("unicode(UCS-2) Text (*.opu)");
    else if (charset == QLatin1String("utf-8")) filter = QStringLiteral("unicode(UTF-8) Text (*.opf)");
    else filter = QStringLiteral("GBK Text (*.opl)");
    const auto chosen =
        ChooseFileToAppendTo(Prompts(), QStringLiteral("上载"), filter, AppState().str_apppath + QStringLiteral("/submit"));
    if (!chosen) return;  // cancelling skips only the file
    const QString& name = chosen->path;
    QFile f(name);
    const bool existed = f.exists();
    // Unbuffered: every failed write is seen at once, with no buffer left
    // to flush into the file after it has been cut back.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        ShowErrorMessage(75, name);
        return;
    }
    const qint64 oldEnd = f.size();
    QByteArray out;
    if (oldEnd == 0 && chosen->charset == QLatin1String("ucs-2")) out = QByteArray("\xFF\xFE", 2);
    out += bytes;
    if (f.write(out) == out.size() && f.flush()) {
        f.close();
        if (f.error() == QFileDevice::NoError) return;
    }
    // A torn record is worse than none: the file goes back to what it held.
    const QString why = f.errorString();
    f.close();
    if (existed) f.resize(oldEnd);
    else f.remove();
    MsgBox(WriteFailureMessage(name, why), vbOKOnly, ProductTitle());
}

void SubmissionSession::OnUpdateResponse1(const UploadAnswer& a) {
    const QString& resultText = a.resultText;
    const QString& text2 = a.text2;
    const QString& text3 = a.text3;
    state.flag_session1 = 0;
    StopIcon();
    SetControls(!Busy());
    // The upload lasts until its answer has been told: closing the window
    // while the answer's boxes are open still asks.
    state.flag_session1 = -1;
    bool reconnecting = false;  // the link connects again for the next phase
    const QString server = ZClient1->HostAddress() + QStringLiteral(":") + ZClient1->DatabaseName();
    const QString answer = a.Joined();
    const auto& targets = state.flag_uploadtarget;
    if (a.Succeeded()) {
        if (state.n_updateaction != 2 && targets[3] != 0) SaveReturnedRecord();
        bool reconnect = false;
        if (answer == QLatin1String("||")) {
            m_host.NoteRecordSubmitted();
            MsgBox(QStringLiteral("提交完成"), vbOKOnly, ProductTitle());
        } else {
            const UpdateAnswerParts parts = SplitUpdateAnswer(resultText);
            const QString r = resultText.mid(1);
            const bool bookLanguage = m_host.Material() == 0 &&
                                      (m_host.Language() == 0 || m_host.Language() == 1 || m_host.Language() == 3);
            // The record resubmitted after the duplicate dialog's 否 is not
            // asked about again: its answer, whatever it says, is shown.
            const bool duplicate = state.str_submitmode != QLatin1String("r3") &&
                                   r.contains(QStringLiteral("下载和维护库中的相同记录")) && bookLanguage;
            if (parts.status == QLatin1String("1")) {
                const QString text = parts.message + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
                MsgBox(IsolatedText(parts.message) + QStringLiteral("|") + IsolatedText(text2) + QStringLiteral("|") + IsolatedText(text3) +
                           QStringLiteral(" 记录控制号") + IsolatedText(parts.controlNumber),
                       vbOKOnly, ProductTitle());
                colfield& record = m_host.WorkingRecord();
                if (text.contains(QStringLiteral("更新"))) {
                    // The record is now the union catalogue's: its 099 asks for updates.
                    MarcFieldEdit f099 = MarcRecordEdit(record).field("099");
                    f099.removeSubfields(u'b', Qt::CaseInsensitive);
                    f099.addSubfield(u'b', QStringLiteral("u"));
                }
                if (state.str_submitmode != QLatin1String("m1") && r.contains(QStringLiteral("成功")) &&
                    state.flag_holdingsupdate == 0)
                    AddSourceFields(record, true,
                                    parts.controlNumber.startsWith(QLatin1String("VSK ")) ? QStringLiteral("X") : QString(),
                                    m_host.SourceWindow());
                if (!parts.controlNumber.trimmed().isEmpty()) m_host.SetControlNumber(parts.controlNumber);
                m_host.EndGridEditing();
                if (targets[4] != 0) SaveLocallyForUpload(m_host, state);
                colfield& server = m_host.ServerRecord();
                colfield copy;
                SetRecordFormat(copy, m_host.MarcFormat(), 31, 1, -1);
                for (int i = 1; i <= m_host.WorkingRecord().count(); ++i)
                    AppendFieldAsItStands(copy, std::as_const(m_host.WorkingRecord()).Item(i), m_host.MarcFormat());
                server = copy;
                m_host.NoteRecordSubmitted();
            } else if (!duplicate) {
                MsgBox(IsolatedText(r) + QStringLiteral("|") + IsolatedText(text2) + QStringLiteral("|") + IsolatedText(text3), vbOKOnly,
                       ProductTitle());
            }
            if (state.str_submitmode == QLatin1String("m1")) {
                state.str_submitmode = QStringLiteral("m2");
                reconnect = true;
            } else if (duplicate) {
                const qsizetype open = r.indexOf(QStringLiteral("［"));
                const qsizetype close = open >= 0 ? r.indexOf(QStringLiteral("］"), open) : -1;
                if (close > open) {
                    m_duplicateAnswer = r + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
                    state.str_dupnumber = r.mid(open + 1, close - open - 1).trimmed();
                    state.str_submitmode = QStringLiteral("r1");
                    reconnect = true;
                }
            }
        }
        RecordTransferStat(QString(), QStringLiteral("up_success"), server);
        m_host.SetStatusText(1, kBrowsing);
        if (reconnect) {
            // The merge's second phase or the duplicate's search runs on a
            // new association.
            reconnecting = true;
            SetControls(false);
            ZClient1->Drop();
            state.flag_session1 = -1;
            if (!ZClient1->Connect()) {
                ZClient1->setTag(QStringLiteral("0"));
                EndLink(1, true);
                MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
            } else {
                StartLinkTimer(1);
                StartIcon();
            }
        }
        // The local host gets the record right after the union answer, while
        // a merge or a duplicate goes on on the union link.
        if (targets[3] != 0) UploadToLocalHost();
    } else {
        // Every failure is said: the server's text, or "上载失败" when it sent none.
        MsgBox(answer == QLatin1String("||") ? QStringLiteral("上载失败") : answer, vbOKOnly, ProductTitle());
        m_host.SetStatusText(1, kBrowsing);
        RecordTransferStat(QString(), QStringLiteral("up_failed"), server);
    }
    // A reconnect for the merge's second phase or a duplicate keeps the link busy.
    if (!reconnecting) state.flag_session1 = 0;
    m_host.FocusGrid();
}

void SubmissionSession::UploadToLocalHost() {
    MsgBox(QStringLiteral("上载本地服务器"), vbOKOnly, ProductTitle());
    const QString local = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
    if (local.isEmpty()) {
        MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
        return;
    }
    if (ConfigureLocalClient(local) != -1) return;
    SetControls(false);
    if (!ZClient2->Connect()) {
        ZClient2->setTag(QStringLiteral("0"));
        EndLink(2, true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
    }
}

void SubmissionSession::TrapAnswerErrors(int link, const std::function<void()>& handle) {
    try {
        handle();
    } catch (const std::exception& e) {
        // The answer's handling stops there: the link is free again and the
        // error is said.
        EndLink(link, true);
        ShowErrorMessage(e);
        m_host.FocusGrid();
    }
}

void SubmissionSession::OnUpdateResponse2(const UploadAnswer& a) {
    state.flag_session2 = 0;
    StopIcon();
    const QString answer = a.Joined();
    if (a.Succeeded()) {
        m_host.NoteRecordSubmitted();
        MsgBox(answer == QLatin1String("||") ? QStringLiteral("提交完成") : answer, vbOKOnly, ProductTitle());
        RecordTransferStat(QString(), QStringLiteral("up_success"),
                           ZClient2->HostAddress() + QStringLiteral(":") + ZClient2->DatabaseName());
    } else {
        if (a.updateStatus == 2) {
            MsgBox(QStringLiteral("上载部分成功"), vbOKOnly, ProductTitle());
        } else {
            if (answer != QLatin1String("||")) MsgBox(answer, vbOKOnly, ProductTitle());
            MsgBox(QStringLiteral("上载失败"), vbOKOnly, ProductTitle());
        }
    }
    m_host.SetStatusText(1, kBrowsing);
    if (!Busy()) SetControls(true);
    m_host.FocusGrid();
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_submission_session.cpp"
