#include "submission/submission_session.h"

#include "config/setting_values.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "submission/drop_empty_fields.h"
#include "submission/record_transfer_stat.h"
#include "submission/source_fields.h"

#include <QDir>
#include <QFile>
#include <QHash>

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
    const field* f = nullptr;
    for (int i = 1; i <= record.count() && !f; ++i)
        if (record.Item(i).id == QLatin1String("099")) f = &record.Item(i);
    if (!f || !f->subfields) return own;
    QString a;
    bool hasN = false, hasU = false;
    for (int s = 1; s <= f->subfields->count(); ++s) {
        const subfield& sf = f->subfields->Item(s);
        if (sf.subid == QLatin1String("|a")) a += QStringLiteral("|a") + sf.subcontent;
        if (sf.subid == QLatin1String("|b") && sf.subcontent == QLatin1String("n")) hasN = true;
        if (sf.subid == QLatin1String("|b") && sf.subcontent == QLatin1String("u")) hasU = true;
    }
    QString c = hasN ? own : a.trimmed();
    if (!hasU || !c.toLower().contains(QLatin1String("|avsk "))) return own;
    const qsizetype cut = c.toLower().indexOf(QLatin1String("|avsks"));
    if (cut >= 0) {
        const qsizetype next = c.indexOf(QLatin1Char('|'), cut + 2);
        c = (c.left(cut).trimmed() + (next >= 0 ? c.mid(next).trimmed() : QString())).trimmed();
    }
    return c;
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

SubmissionSession::SubmissionSession(SubmissionHost& host, SubmissionVars vars, const SubmissionLinks& links,
                                     QObject* parent)
    : QObject(parent), m_host(host), v(vars) {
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
    connect(Timer1, &QTimer::timeout, this, &SubmissionSession::OnTimer1);
    connect(Timer2, &QTimer::timeout, this, &SubmissionSession::OnTimer2);
    connect(&timepic, &QTimer::timeout, this, &SubmissionSession::OnIconTick);
    ConnectLinks();
}

SubmissionSession::~SubmissionSession() {
    // The pending account of the union host goes with the window.
    if (!m_link1Host.isEmpty()) ForgetPendingUploadAccount(m_link1Host);
}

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
    return *v.flag_session1 != 0 || *v.flag_session2 != 0 || Timer1->isActive() || Timer2->isActive();
}

void SubmissionSession::ConnectLinks() {
    ZClient1->disconnect(this);
    ZClient2->disconnect(this);
    connect(ZClient1, &ZClient::ConnectDone, this, [this](int code, const QString&) { InitUploadSession(*ZClient1, 1, code); });
    connect(ZClient2, &ZClient::ConnectDone, this, [this](int code, const QString&) {
        if (*v.flag_notifycheck != 0) {
            Timer2->stop();
            if (code != 0) {
                *v.flag_notifycheck = 0;
                MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
                m_host.FocusGrid();
                return;
            }
            ZClient2->Init(ZClient2->UserName(), ZClient2->Password(), QString(), true, 2);
            StartLinkTimer(2);
            return;
        }
        InitUploadSession(*ZClient2, 2, code);
    });
    connect(ZClient1, &ZClient::InitResponse, this,
            [this](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                   const QString& info, int accepted, int, const QString& message) { OnInitResponse1(info, accepted, message); });
    connect(ZClient2, &ZClient::InitResponse, this,
            [this](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                   const QString& info, int accepted, int, const QString& message) { OnInitResponse2(info, accepted, message); });
    connect(ZClient1, &ZClient::UpdateResponse, this,
            [this](int op, const QString& t1, int us, const QString& t2, int, const QString& t3) { OnUpdateResponse1(op, t1, us, t2, t3); });
    connect(ZClient2, &ZClient::UpdateResponse, this,
            [this](int op, const QString& t1, int us, const QString& t2, int, const QString& t3) { OnUpdateResponse2(op, t1, us, t2, t3); });
    connect(ZClient1, &ZClient::AssociationState, this, [this](const QString&, int state) { OnAssociationState(1, state); });
    connect(ZClient2, &ZClient::AssociationState, this, [this](const QString&, int state) { OnAssociationState(2, state); });
    connect(ZClient1, &ZClient::SearchResponse, this,
            [this](const QString&, int hits, int, int, int, const QString&, const QString&) { OnSearchResponse1(hits); });
    connect(ZClient1, &ZClient::PresentResponse, this,
            [this](const QString&, int count, int, int, const QString&) { OnPresentResponse1(count); });
}

// ---- timers and icon

void SubmissionSession::StartLinkTimer(int link) {
    QTimer* t = link == 1 ? Timer1 : Timer2;
    (link == 1 ? *v.n_timer1ticks : *v.n_timer2ticks) = 0;
    t->start();
}

void SubmissionSession::StopLinkTimer(int link) { (link == 1 ? Timer1 : Timer2)->stop(); }

void SubmissionSession::StartIcon() {
    timepic.start();
    Image2Tag = QStringLiteral("1");
}

void SubmissionSession::StopIconIfIdle() {
    if (Busy()) return;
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

// Ends a link's wait: disarmed, then the controls and the icon come back
// once no link is busy.
void SubmissionSession::EndLink(int link, bool giveControlsBack) {
    StopLinkTimer(link);
    (link == 1 ? *v.flag_session1 : *v.flag_session2) = 0;
    StopIconIfIdle();
    if (giveControlsBack && !Busy()) {
        SetControls(true);
        m_host.SetStatusText(1, kBrowsing);
    }
}

void SubmissionSession::OnTimer1() {
    const bool shortWait =
        *v.str_submitmode == QLatin1String("r1") || *v.str_submitmode == QLatin1String("m2");
    if (!((shortWait && *v.n_timer1ticks == 4) || *v.n_timer1ticks >= 10)) {
        ++*v.n_timer1ticks;
        return;
    }
    // Disarmed before the box, so a second time-out cannot come while it is open.
    ZClient1->setTag(QStringLiteral("0"));
    ZClient1->Drop();
    *v.flag_loginonly = 0;
    EndLink(1, true);
    MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
    SetControls(!Busy());
    m_host.FocusGrid();
}

void SubmissionSession::OnTimer2() {
    if (*v.n_timer2ticks < 10) {
        ++*v.n_timer2ticks;
        return;
    }
    ZClient2->setTag(QStringLiteral("0"));
    ZClient2->Drop();
    *v.flag_notifycheck = 0;
    EndLink(2, true);
    MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
    m_host.FocusGrid();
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
        const auto typed = m_host.AskRemoteLogin(QStringLiteral("请输入") + hostName + QStringLiteral("的用户名和口令:"),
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
    if (*v.str_hostcharset != QLatin1String("GBK") && *v.str_hostcharset != c) {
        SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), c);
        *v.str_hostcharset = c;
    }
    bool versionOk = false;
    const int version = HostValue(hostName, QStringLiteral("version")).trimmed().toInt(&versionOk);
    if (!versionOk) {
        ShowErrorMessage(13);  // type mismatch: the host's version is no number
        return 0;
    }
    *v.n_hostversion = version;
    m_link1Host = hostName;
    const bool anonymous = SettingReadsTrue(HostValue(hostName, QStringLiteral("checkuser")));
    const bool remembered = SettingReadsTrue(HostValue(hostName, QStringLiteral("checkpasswd")));
    const QString caption = QStringLiteral("请输入") + hostName + QStringLiteral("的用户名和口令:");

    if (*v.flag_loginonly != 0) {
        const auto typed = m_host.AskRemoteLogin(caption, HostValue(hostName, QStringLiteral("username")));
        if (!typed) {
            z.setTag(QStringLiteral("3"));
            *v.flag_loginonly = 0;
            return 0;
        }
        if (!anonymous && remembered && typed->first == HostValue(hostName, QStringLiteral("username")) &&
            typed->second == HostValue(hostName, QStringLiteral("passwd"))) {
            ForgetPendingUploadAccount(hostName);
            *v.flag_loginonly = 0;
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
    *v.flag_session1 = -1;
    m_host.SetStatusText(1, QStringLiteral("正在上载"));
    StartIcon();
    return -1;
}

int SubmissionSession::ConfigureLocalClient(const QString& hostName) {
    ZClient& z = *ZClient2;
    if (!PointAtHost(z, hostName)) return 0;
    // The local link sends the bytes encoded for the union host, so it takes
    // the upload only when its own charset is that one ("unicode" = "ucs-2").
    if (!HostTakesCharset(HostValue(hostName, QStringLiteral("language")), *v.str_hostcharset)) {
        MsgBox(QStringLiteral("主机不支持当前语言"), vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return 0;
    }
    *v.str_localcharset = *v.str_hostcharset;
    bool versionOk = false;
    const int version = HostValue(hostName, QStringLiteral("version")).trimmed().toInt(&versionOk);
    if (!versionOk) {
        ShowErrorMessage(13);
        return 0;
    }
    *v.n_localversion = version;
    m_link2Host = hostName;
    if (!SetHostAccount(z, hostName)) return 0;
    StartLinkTimer(2);
    *v.flag_session2 = -1;
    m_host.SetStatusText(1, QStringLiteral("正在上载"));
    StartIcon();
    return -1;
}

// ---- sending

bool SubmissionSession::SendPreparedRecord(colfield uploadCopy) {
    const auto& targets = *v.flag_uploadtarget;
    QString host;
    if (targets[0] != 0) {
        host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
        if (targets[1] == 0 && *v.n_language == 2) {
            const QString jp = GetSetting(kAppMain, QStringLiteral("defaulthost1\\jpdatabase"), QStringLiteral("hostname"));
            if (!jp.isEmpty()) host = jp;
        }
    } else if (targets[1] != 0) {
        host = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
        if (*v.n_language == 2) {
            const QString jp = GetSetting(kAppMain, QStringLiteral("localehost\\jpdatabase"), QStringLiteral("hostname"));
            if (!jp.isEmpty()) host = jp;
        }
    } else {
        return false;
    }
    DropEmptyFields(uploadCopy);
    if (host.isEmpty()) {
        MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
        return false;
    }
    const QString c = GetCodecCharset(HostValue(host, QStringLiteral("language")));
    if (c != *v.str_hostcharset && *v.str_hostcharset != QLatin1String("GBK")) {
        SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), c);
        *v.str_hostcharset = c;
    }
    // A record the writer cannot encode has been reported by the writer; nothing goes out.
    const QByteArray bytes = EncodeUploadRecord(*v.str_hostcharset, m_host.MarcFormat(), uploadCopy);
    if (bytes.isEmpty()) return false;
    *v.buf_upload = bytes;
    *v.n_uploadlen = static_cast<int>(bytes.size());

    auto sameHost = [](const ZClient& z, const QString& h) {
        return z.HostAddress() == HostValue(h, QStringLiteral("URL")) &&
               QString::number(z.Port()) == HostValue(h, QStringLiteral("port")).trimmed();
    };
    auto connectOrFail = [this](ZClient& z, int link) {
        if (z.Connect()) return true;
        z.setTag(QStringLiteral("0"));
        EndLink(link, true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return false;
    };

    if (!sameHost(*ZClient1, host)) ZClient1->setTag(QStringLiteral("0"));
    *v.flag_holdingsupdate = 0;
    if (ZClient1->Tag() != QLatin1String("2")) {
        if (ConfigureUploadClient(host) != -1) return false;
        if (!connectOrFail(*ZClient1, 1)) return false;
    } else {
        // The open association is reused; the link is armed as for a new one.
        *v.flag_session1 = -1;
        m_host.SetStatusText(1, QStringLiteral("正在上载"));
        SetControls(false);
        SendUploadRecord(*ZClient1, 1);
    }

    if (targets[0] != 0 && targets[1] != 0) {
        const QString local = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
        if (local.isEmpty()) {
            MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
            return false;
        }
        if (!sameHost(*ZClient2, local)) ZClient2->setTag(QStringLiteral("0"));
        if (ZClient2->Tag() != QLatin1String("2")) {
            if (ConfigureLocalClient(local) != -1) return false;
            if (!connectOrFail(*ZClient2, 2)) return false;
        } else {
            *v.flag_session2 = -1;
            SendUploadRecord(*ZClient2, 2);
        }
    }
    m_host.FocusGrid();
    return true;
}

void SubmissionSession::InitUploadSession(ZClient& control, int link, int errorCode) {
    StopLinkTimer(link);
    const QString charset = link == 1 ? *v.str_hostcharset : *v.str_localcharset;
    const int version = link == 1 ? *v.n_hostversion : *v.n_localversion;
    if (errorCode != 0) {
        EndLink(link, true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return;
    }
    SetControls(false);
    m_host.SetStatusText(2, control.HostAddress() + QStringLiteral("连接成功"));
    const bool announced = charset == QLatin1String("utf-8") || IsUnicodeCharset(charset);
    if (!control.Init(control.UserName(), control.Password(), announced ? charset : QString(), version != 2, 2)) {
        control.setTag(QStringLiteral("0"));
        EndLink(link, true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return;
    }
    StartLinkTimer(link);
    StartIcon();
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

void SubmissionSession::OnInitResponse1(const QString& infoText, int accepted, const QString& message) {
    if (accepted == 0) {
        ZClient1->Close(QStringLiteral("aa"), 0);
        EndLink(1, true);
        MsgBox(message.isEmpty() ? QStringLiteral("登录失败或没有权限") : message, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return;
    }
    const QString host = m_link1Host;
    if (*v.flag_loginonly != 0) {
        PendingAccounts().insert(host.toLower(), HostLogin{ZClient1->UserName(), ZClient1->Password()});
        ZClient1->Close(QStringLiteral("aa"), 0);
        *v.flag_loginonly = 0;
        EndLink(1, true);
        SetControls(!Busy());
        return;
    }
    RememberAccount(*ZClient1, host);
    const auto pending = PendingAccounts().constFind(host.toLower());
    if (pending != PendingAccounts().constEnd() && !host.isEmpty() && pending->user == ZClient1->UserName() &&
        pending->password == ZClient1->Password())
        ForgetPendingUploadAccount(host);
    SendUploadRecord(*ZClient1, 1);
    if (!infoText.isEmpty()) {
        m_host.CheckNotifications(*ZClient1, infoText, false);
        m_host.SetViewNotifyEnabled(!GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    }
}

void SubmissionSession::OnInitResponse2(const QString& infoText, int accepted, const QString& message) {
    if (*v.flag_notifycheck != 0) {
        if (accepted != 0) {
            if (!infoText.isEmpty()) m_host.CheckNotifications(*ZClient2, infoText, true);
            ZClient2->setTag(QStringLiteral("1"));
        } else {
            MsgBox(message.isEmpty() ? QStringLiteral("登录失败或没有权限") : message, vbOKOnly, ProductTitle());
            m_host.FocusGrid();
        }
        *v.flag_notifycheck = 0;
        Timer2->stop();
        ZClient2->Close(QStringLiteral("aa"), 0);
        return;
    }
    if (accepted == 0) {
        ZClient2->Close(QStringLiteral("aa"), 0);
        EndLink(2, true);
        MsgBox(message.isEmpty() ? QStringLiteral("登录失败或没有权限") : message, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
        return;
    }
    RememberAccount(*ZClient2, m_link2Host);
    if (!infoText.isEmpty()) {
        m_host.CheckNotifications(*ZClient2, infoText, false);
        m_host.SetViewNotifyEnabled(!GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    }
    SendUploadRecord(*ZClient2, 2);
}

void SubmissionSession::SendUploadRecord(ZClient& control, int link) {
    control.setTag(QStringLiteral("1"));
    m_host.SetStatusText(2, control.HostAddress() + QStringLiteral("初始化成功"));
    control.setTag(QStringLiteral("2"));
    const QString format = m_host.MarcFormat();
    const QString rights = control.UserInformation();
    if (!rights.isEmpty() && rights.contains(LanguageDigit(*v.n_language))) *v.flag_holdingsupdate = -1;

    auto fail = [&](const QString& text) {
        EndLink(link, true);
        MsgBox(text, vbOKOnly, ProductTitle());
        m_host.FocusGrid();
    };

    if (*v.flag_holdingsupdate != 0) {
        const QString charset = *v.str_hostcharset;
        QByteArray bytes = v.buf_upload->left(*v.n_uploadlen);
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
        *v.buf_upload = rebuilt;
        *v.n_uploadlen = static_cast<int>(rebuilt.size());
    }
    // A record of ten bytes or less is no record: said at once.
    if (*v.n_uploadlen <= 10) {
        fail(kConnectFailed);
        return;
    }
    const bool searchMode = link == 1 && (*v.str_submitmode == QLatin1String("r1") ||
                                          *v.str_submitmode == QLatin1String("m2"));
    if (!(link == 1 && *v.str_submitmode == QLatin1String("m2"))) {
        control.SetRecordLength(*v.n_uploadlen);
        if (format == QLatin1String("usmarc")) control.setRecordSyntax(QStringLiteral("1.2.840.10003.5.10"));
        else if (format == QLatin1String("cnmarc")) control.setRecordSyntax(QStringLiteral("1.2.840.10003.5.1"));
        for (int i = 0; i < *v.n_uploadlen; ++i)
            control.setRecordByte(i, static_cast<unsigned char>(v.buf_upload->at(i)));
    }
    const QString database =
        GetSetting(kAppMain, UploadDatabaseSection(link, format, *v.n_language), QStringLiteral("databasename")).trimmed();
    control.setDatabaseName(database);
    if (database.isEmpty()) {
        fail(QStringLiteral("没找到数据库名"));
        return;
    }
    StartLinkTimer(link);
    StartIcon();
    bool sent = false;
    if (searchMode) {
        const QString charset = *v.str_hostcharset;
        const bool unicode = charset == QLatin1String("utf-8") || IsUnicodeCharset(charset);
        const QString query = unicode ? EncodeQueryTerms(*v.str_dupnumber + QStringLiteral("/12////100/"), QStringLiteral("unicode"))
                                      : QuoteTerm(*v.str_dupnumber) + QStringLiteral("/12////100/");
        // The link reads the term as it was written: hex of UTF-8 on a
        // Unicode host, quoted GBK text otherwise.
        control.SetConnectionCharset(unicode ? QStringLiteral("utf-8") : QStringLiteral("GBK"));
        sent = control.Search(QStringLiteral("upload"), QStringLiteral("upload"), database, query);
    } else {
        control.setUserInformation(UploadInfoText(*v.n_material, *v.n_language));
        sent = control.Update(database, *v.n_updateaction);
    }
    if (!sent) {
        control.setTag(QStringLiteral("0"));
        fail(kConnectFailed);
    }
}

void SubmissionSession::OnAssociationState(int link, int state) {
    if (state == 7) return;
    ZClient& z = link == 1 ? *ZClient1 : *ZClient2;
    z.Drop();
    z.setTag(QStringLiteral("0"));
    const bool wasBusy = (link == 1 ? *v.flag_session1 : *v.flag_session2) != 0;
    if (link == 2) *v.flag_notifycheck = 0;
    EndLink(link, true);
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
    if (IsUnicodeCharset(*v.str_hostcharset)) {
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
    const QString charset = *v.str_hostcharset;
    z.NextRecord();
    m_host.SetStatusText(1, kBrowsing);
    if (bytes.isEmpty()) return;  // nothing came back: no file to ask for
    QString filter;
    if (IsUnicodeCharset(charset)) filter = QStringLiteral("unicode(UCS-2) Text (*.opu)");
    else if (charset == QLatin1String("utf-8")) filter = QStringLiteral("unicode(UTF-8) Text (*.opf)");
    else filter = QStringLiteral("GBK Text (*.opl)");
    const auto name = Prompts().SaveFileName(QStringLiteral("上载"), filter, AppState().str_apppath + QStringLiteral("/submit"));
    if (!name) return;  // cancelling skips only the file
    QFile f(*name);
    if (!f.open(QIODevice::ReadWrite)) {
        ShowErrorMessage(75, *name);
        return;
    }
    QByteArray out;
    if (f.size() == 0 && name->endsWith(QLatin1Char('u'))) out = QByteArray("\xFF\xFE", 2);
    out += bytes;
    f.seek(f.size());
    if (f.write(out) != out.size()) ShowErrorMessage(61, *name);
}

void SubmissionSession::OnUpdateResponse1(int operationStatus, const QString& resultText, int updateStatus,
                                          const QString& text2, const QString& text3) {
    Timer1->stop();
    *v.flag_session1 = 0;
    StopIconIfIdle();
    SetControls(!Busy());
    const QString server = ZClient1->HostAddress() + QStringLiteral(":") + ZClient1->DatabaseName();
    const QString answer = resultText + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
    const auto& targets = *v.flag_uploadtarget;
    if (operationStatus == 1 && updateStatus == 1) {
        if (*v.n_updateaction != 2 && targets[3] != 0) SaveReturnedRecord();
        bool reconnect = false;
        if (answer == QLatin1String("||")) {
            MsgBox(QStringLiteral("提交完成"), vbOKOnly, ProductTitle());
        } else {
            const UpdateAnswerParts parts = SplitUpdateAnswer(resultText);
            const QString r = resultText.mid(1);
            const bool bookLanguage = *v.n_material == 0 &&
                                      (*v.n_language == 0 || *v.n_language == 1 || *v.n_language == 3);
            const bool duplicate = r.contains(QStringLiteral("下载和维护库中的相同记录")) && bookLanguage;
            if (parts.status == QLatin1String("1")) {
                const QString text = parts.message + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
                MsgBox(text + QStringLiteral(" 记录控制号") + parts.controlNumber, vbOKOnly, ProductTitle());
                colfield& record = m_host.WorkingRecord();
                if (text.contains(QStringLiteral("更新"))) {
                    for (int i = 1; i <= record.count(); ++i) {
                        field& f = record.Item(i);
                        if (f.id != QLatin1String("099")) continue;
                        if (!f.subfields) break;
                        for (int s = f.subfields->count(); s >= 1; --s)
                            if (f.subfields->Item(s).subid.compare(QLatin1String("|b"), Qt::CaseInsensitive) == 0)
                                f.subfields->Delete(s, true);
                        f.subfields->append(QStringLiteral("|b"), QStringLiteral("u"));
                        f.content = f.contentrefresh();
                        break;
                    }
                }
                if (*v.str_submitmode != QLatin1String("m1") && r.contains(QStringLiteral("成功")) &&
                    *v.flag_holdingsupdate == 0)
                    AddSourceFields(record, true,
                                    parts.controlNumber.startsWith(QLatin1String("VSK ")) ? QStringLiteral("X") : QString(),
                                    m_host.SourceWindow());
                if (!parts.controlNumber.trimmed().isEmpty()) m_host.SetControlNumber(parts.controlNumber);
                *v.flag_editing = 0;
                if (targets[4] != 0) m_host.SaveToLocalDb();
                colfield& server = m_host.ServerRecord();
                colfield copy;
                SetRecordFormat(copy, m_host.MarcFormat(), 31, 1, -1);
                for (int i = 1; i <= m_host.WorkingRecord().count(); ++i) {
                    const field& f = m_host.WorkingRecord().Item(i);
                    copy.append(f.id, f.indicator, f.content, m_host.MarcFormat(), QStringLiteral("nothing"));
                }
                server = copy;
            } else if (!duplicate) {
                MsgBox(r + QStringLiteral("|") + text2 + QStringLiteral("|") + text3, vbOKOnly, ProductTitle());
            }
            if (*v.str_submitmode == QLatin1String("m1")) {
                *v.str_submitmode = QStringLiteral("m2");
                reconnect = true;
            } else if (duplicate) {
                const qsizetype open = r.indexOf(QStringLiteral("［"));
                const qsizetype close = open >= 0 ? r.indexOf(QStringLiteral("］"), open) : -1;
                if (close > open) {
                    m_duplicateAnswer = r + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
                    *v.str_dupnumber = r.mid(open + 1, close - open - 1).trimmed();
                    *v.str_submitmode = QStringLiteral("r1");
                    reconnect = true;
                }
            }
        }
        RecordTransferStat(QString(), QStringLiteral("up_success"), server);
        m_host.SetStatusText(1, kBrowsing);
        if (reconnect) {
            SetControls(false);
            ZClient1->Drop();
            *v.flag_session1 = -1;
            if (!ZClient1->Connect()) {
                ZClient1->setTag(QStringLiteral("0"));
                EndLink(1, true);
                MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
            } else {
                StartLinkTimer(1);
                StartIcon();
            }
        } else if (targets[3] != 0) {
            MsgBox(QStringLiteral("上载本地服务器"), vbOKOnly, ProductTitle());
            const QString local = GetSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"));
            if (local.isEmpty()) {
                MsgBox(QStringLiteral("没找到缺省主机名"), vbOKOnly, ProductTitle());
            } else if (ConfigureLocalClient(local) == -1) {
                SetControls(false);
                if (!ZClient2->Connect()) {
                    ZClient2->setTag(QStringLiteral("0"));
                    EndLink(2, true);
                    MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
                }
            }
        }
    } else {
        // Every failure is said: the server's text, or "上载失败" when it sent none.
        MsgBox(answer == QLatin1String("||") ? QStringLiteral("上载失败") : answer, vbOKOnly, ProductTitle());
        m_host.SetStatusText(1, kBrowsing);
        RecordTransferStat(QString(), QStringLiteral("up_failed"), server);
    }
    m_host.FocusGrid();
}

void SubmissionSession::OnUpdateResponse2(int operationStatus, const QString& resultText, int updateStatus,
                                          const QString& text2, const QString& text3) {
    Timer2->stop();
    *v.flag_session2 = 0;
    StopIconIfIdle();
    const QString answer = resultText + QStringLiteral("|") + text2 + QStringLiteral("|") + text3;
    if (operationStatus == 1 && updateStatus == 1) {
        MsgBox(answer == QLatin1String("||") ? QStringLiteral("提交完成") : answer, vbOKOnly, ProductTitle());
        RecordTransferStat(QString(), QStringLiteral("up_success"),
                           ZClient2->HostAddress() + QStringLiteral(":") + ZClient2->DatabaseName());
    } else {
        if (updateStatus == 2) {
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
