#include "authority/authority_upload.h"

#include "authority/authority_editor.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/leader_field.h"
#include "records/upload_wire.h"
#include "search/notification_service.h"
#include "search/zclient.h"

#include <QTimer>

#include <tuple>

namespace {

const QString kBrowsing = QStringLiteral("浏览状态");
const QString kConnectFailed = QStringLiteral("连接失败");
const QString kControlPlaceholder = QStringLiteral("||||");
// Both authority kinds go to this one database of the authority host.
const QString kAuthorityDatabase = QStringLiteral("cnmarc-authority");
constexpr int kWatchdogMs = 5000;

QString HostValue(const QString& host, const QString& key) {
    return GetSetting(kAppMain, QStringLiteral("Hosts\\") + host, key);
}

bool IsWholeNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

// The field 001 of a record, or nullptr.
field* ControlField(colfield& record) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == QLatin1String("001")) return &record.Item(i);
    return nullptr;
}

// The placeholder in a record alone (the copy that is serialised).
void PutPlaceholder(colfield& record, const QString& marcType) {
    if (field* f = ControlField(record)) {
        if (f->content.isEmpty()) f->content = kControlPlaceholder;
        return;
    }
    record.append(QStringLiteral("001"), QString(), kControlPlaceholder, marcType, QStringLiteral("nothing"));
}

}  // namespace

std::pair<QString, QString> AuthorityUploadAccount() {
    const QString section = QStringLiteral("normhost\\upload");
    return {GetSetting(kAppMain, section, QStringLiteral("username"), QStringLiteral("gfadmin")),
            GetSetting(kAppMain, section, QStringLiteral("password"), QStringLiteral("000"))};
}

QString AuthorityUploadCharset(int languageFlag) {
    switch (languageFlag) {
    case 1: return QStringLiteral("ucs-2");
    case 2: return QStringLiteral("utf-8");
    default: return QStringLiteral("GBK");
    }
}

bool SetControlNumberPlaceholder(AuthorityEditor& editor) {
    colfield& record = editor.col_record;
    RecordGrid& grid = editor.grid();
    if (field* f = ControlField(record)) {
        if (!f->content.isEmpty()) return false;
        // Its row reads it.
        f->content = kControlPlaceholder;
        return true;
    }
    field* added = record.append(QStringLiteral("001"), QString(), kControlPlaceholder, editor.str_marctype,
                                 QStringLiteral("nothing"));
    if (!added) return false;
    // The node and row go before those of the field that follows 001 in the
    // record, or last when nothing follows.
    const int index = grid.RecordIndexOf(added);
    GridNode* root = grid.Root();
    GridNode* next = nullptr;
    if (index > 0 && index < record.count()) {
        const field* following = &record.Item(index + 1);
        for (GridNode* child : root->children)
            if (child->boundField == following) {
                next = child;
                break;
            }
    }
    const int nodeIndex = next ? next->IndexInParent() : -1;
    const int row = next ? grid.FindNodeRow(next->Key()) : -1;
    GridNode* node = grid.AddNode(root, nodeIndex, added->id, added->id, QStringLiteral("closed"));
    grid.BindNode(node, added);
    // The row reads the field.
    const int at = grid.AddItem(GridRowKind::Field, grid.Caption(added->id), row);
    grid.SetRowData(at, node->number);
    return true;
}

AuthorityUpload::AuthorityUpload(AuthorityEditor& editor, AuthorityUploadWindow window, ZClient* client,
                                 QTimer* timer, QObject* parent)
    : QObject(parent), m_editor(editor), m_window(std::move(window)) {
    ZClient1 = client ? client : new ZClient(this);
    Timer1 = timer ? timer : new QTimer(this);
    if (!timer) Timer1->setInterval(kWatchdogMs);
    Timer1->stop();
    m_conversation = new UploadConversation(*ZClient1, *Timer1, *this, m_window.notifications, this);
}

AuthorityUpload::~AuthorityUpload() { delete m_conversation; }

bool AuthorityUpload::Busy() const { return m_conversation->Busy(); }

void AuthorityUpload::SetStatus(int panel, const QString& text) {
    if (m_window.setStatusText) m_window.setStatusText(panel, text);
}

void AuthorityUpload::EndConversation(bool drop) {
    m_conversation->DisarmWatchdog();
    if (drop) ZClient1->Drop();
    SetStatus(1, kBrowsing);
}

bool HasAuthorityHeading(const colfield& record, const QString& marcType) {
    // The heading block: 1XX in a MARC 21 authority record, 2XX in a CNMARC one.
    const QChar block = marcType == QLatin1String("usmarc") ? QLatin1Char('1') : QLatin1Char('2');
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id.size() != 3 || f.id[0] != block) continue;
        // Data in any subfield: the text after each "|" and its code.
        for (const QString& part : f.content.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!part.mid(1).trimmed().isEmpty()) return true;
    }
    return false;
}

bool AuthorityUpload::Submit() {
    // The record syntax follows the window's kind: a record of the other
    // format would be stored in the other format's database and read by its
    // rules (a CNMARC 100 taken for a MARC 21 heading).
    const QString recordType = m_editor.col_record.marctype;
    if (!recordType.isEmpty() && recordType != m_editor.str_marctype) {
        MsgBox(QStringLiteral("记录是%1格式，规范库是%2格式，不能提交").arg(recordType, m_editor.str_marctype), vbOKOnly,
               ProductTitle());
        return false;
    }
    // A record of nothing but its leader (every field cut) has nothing to
    // submit, and no directory could be written for it.
    if (HoldsNothingButItsLeader(m_editor.col_record)) {
        MsgBox(kIso2709NothingButLeader + QStringLiteral("，没有提交。"), vbOKOnly | vbExclamation, ProductTitle());
        return false;
    }
    // A record without a heading would be stored as an authority record of
    // nothing: it is refused before anything is asked or sent.
    if (!HasAuthorityHeading(m_editor.col_record, m_editor.str_marctype)) {
        MsgBox(QStringLiteral("记录没有标目，不能提交"), vbOKOnly, ProductTitle());
        return false;
    }
    if (MsgBox(QStringLiteral("是否提交记录?"), vbYesNo, ProductTitle()) != vbYes) return false;
    const AuthorityUploadChoice choice =
        m_window.askUploadOptions ? m_window.askUploadOptions() : AuthorityUploadChoice{};
    if (!choice.ok) return false;
    const QString charset = AuthorityUploadCharset(choice.languageFlag);

    // The authority host, read and checked before the record changes.
    const QString host = GetSetting(kAppMain, QStringLiteral("normhost"), QStringLiteral("hostname"));
    if (host.isEmpty()) {
        MsgBox(QStringLiteral("没找到规范主机名"), vbOKOnly, ProductTitle());
        return false;
    }
    const QString url = HostValue(host, QStringLiteral("URL"));
    if (url.isEmpty()) {
        MsgBox(QStringLiteral("没找到主机名"), vbOKOnly, ProductTitle());
        return false;
    }
    const QString port = HostValue(host, QStringLiteral("port"));
    if (port.trimmed().isEmpty() || !IsWholeNumber(port)) {
        MsgBox(QStringLiteral("没找到端口号"), vbOKOnly, ProductTitle());
        return false;
    }
    if (!HostTakesCharset(HostValue(host, QStringLiteral("language")), charset)) {
        MsgBox(QStringLiteral("主机不支持当前语言"), vbOKOnly, ProductTitle());
        return false;
    }

    // The record as it will be sent, with its control number placeholder.
    // The writer is given the record's MARC type, so a CNMARC authority
    // record gets the CNMARC leader, and its kind, so a data bar in a 4xx
    // tracing goes out as data.  A record the writer refuses has been
    // reported by the writer and stays as it is.
    colfield copy = m_editor.col_record;
    PutPlaceholder(copy, m_editor.str_marctype);
    const QByteArray bytes =
        EncodeUploadRecord(charset, m_editor.str_marctype, copy, nullptr, MarcRecordKind::Authority);
    if (bytes.isEmpty()) return false;
    SetControlNumberPlaceholder(m_editor);
    n_updateaction = choice.editStatus + 1;
    str_uploadcharset = charset;
    buf_upload = bytes;
    n_uploadlen = bytes.size();

    ZClient1->setHostAddress(url);
    ZClient1->setPort(port.trimmed().toInt());
    SetStatus(1, QStringLiteral("正在上载"));
    if (!m_conversation->Connect()) {
        EndConversation(false);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        return false;
    }
    return true;
}

void AuthorityUpload::Connected() { SetStatus(2, IsolatedText(ZClient1->HostAddress()) + QStringLiteral("连接成功")); }

// The built-in account goes to the init request and nowhere else.  A
// Unicode record is announced, as the union catalogue upload does, so that
// the server reads its bytes in the character set they are in.
UploadInitRequest AuthorityUpload::InitRequest() {
    UploadInitRequest init;
    std::tie(init.user, init.password) = AuthorityUploadAccount();
    if (IsUcs2Charset(str_uploadcharset) || str_uploadcharset == QLatin1String("utf-8"))
        init.announcedCharset = str_uploadcharset;
    init.version3 = true;
    init.purpose = 1;
    return init;
}

void AuthorityUpload::InitAccepted(const QString& infoText) {
    SetStatus(2, IsolatedText(ZClient1->HostAddress()) + QStringLiteral("初始化成功"));
    m_conversation->CheckNotifications(infoText, NotificationPurpose::Ordinary);
    ZClient1->setTag(QStringLiteral("1"));
    // Both authority kinds go to the one authority database.
    const QString syntax = m_editor.str_gfmarc == QLatin1String("gfusmarc")   ? QStringLiteral("usmarc")
                           : m_editor.str_gfmarc == QLatin1String("gfcnmarc") ? QStringLiteral("cnmarc")
                                                                              : QString();
    m_conversation->SendUpdate(UploadRecord{buf_upload.left(n_uploadlen), syntax, kAuthorityDatabase, n_updateaction, {}});
}

void AuthorityUpload::UpdateAnswered(const UploadAnswer& answer) {
    if (answer.Succeeded()) {
        SetStatus(1, kBrowsing);
        MsgBox(QStringLiteral("提交完成"), vbOKOnly, ProductTitle());
        return;
    }
    if (answer.updateStatus == 3) MsgBox(QStringLiteral("上载失败"), vbOKOnly, ProductTitle());
    else if (answer.updateStatus == 2) MsgBox(QStringLiteral("上载部分成功"), vbOKOnly, ProductTitle());
    SetStatus(1, kBrowsing);
}

void AuthorityUpload::Failed(UploadFailure failure, const QString&) {
    switch (failure) {
    case UploadFailure::NotConnected:
    case UploadFailure::TimedOut:
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        SetStatus(1, kBrowsing);
        return;
    case UploadFailure::InitRefused:
        // A refused init ends the conversation at once, said once.
        EndConversation(true);
        MsgBox(QStringLiteral("连接中断"), vbOKOnly, ProductTitle());
        return;
    case UploadFailure::InitNotSent:
    case UploadFailure::NotSent:
        EndConversation(true);
        MsgBox(kConnectFailed, vbOKOnly, ProductTitle());
        return;
    }
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_authority_upload.cpp"
