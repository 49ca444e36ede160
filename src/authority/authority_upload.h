#pragma once
// The upload of an authority record: the record of one authority window goes
// to the authority database "cnmarc-authority" of the authority host as a
// Z39.50 record update, on the window's own link ZClient1.
//
// Submit asks for confirmation and the upload options, serialises the
// record, reads the authority host and connects; the rest is the upload
// conversation (UploadConversation): the Init goes with the built-in upload
// account, the accepted Init sends the record, the update answer shows the
// outcome.  Timer1 guards each step: it counts from the request to its
// answer, and the eleventh tick without an answer drops the link with
// "连接失败".  It does not count while the notification list of an init
// answer is open, and restarts when the record is sent.
//
// The object lives in core and reaches its window only through
// AuthorityUploadWindow, so a whole upload runs against a real server
// without widgets.
#include "records/record_model.h"
#include "submission/upload_conversation.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class AuthorityEditor;
class NotificationService;
class QTimer;
class ZClient;

// What the upload options dialog answered.
struct AuthorityUploadChoice {
    bool ok = false;       // confirmed; cancelling ends the upload
    int editStatus = 0;    // 0 "新增记录", 1 "修改记录"
    // 0 the dialog's first choice ("GBK"): the host's own character set; 1
    // UCS-2; 2 UTF-8.
    int languageFlag = 0;
};

// What the upload needs of its window.
struct AuthorityUploadWindow {
    // The upload options dialog, shown modally.
    std::function<AuthorityUploadChoice()> askUploadOptions;
    // Panel 1 (state) or 2 (link) of the status bar.
    std::function<void(int panel, const QString& text)> setStatusText;
    // The notification check of the init answer; null: the texts are not
    // looked at.
    NotificationService* notifications = nullptr;
};

// The built-in upload account: settings "D3950Urodir\normhost\upload"
// "username" and "password", "gfadmin" and "000" when not set.  It goes to
// the init request only.
std::pair<QString, QString> AuthorityUploadAccount();

// The character set a record goes in for an upload option and the authority
// host's "language" setting: option 0, the dialog's first choice and the one
// it opens with, is the host's own character set (GetCodecCharset of its
// language: GBK for "GBK" or an empty language, UTF-8 for "unicode(UTF-8)",
// UCS-2 for "unicode"), so accepting the dialog as it opens sends what the
// host takes; 1 is "ucs-2" and 2 "utf-8" whatever the host says.
QString AuthorityUploadCharset(int languageFlag, const QString& hostLanguage);

// Whether the authority host takes a record in the character set of an
// upload option: option 0 always (it is the host's own), any option when
// the host names no language, else the host's character set must be the
// option's.
bool AuthorityHostTakesOption(int languageFlag, const QString& hostLanguage);

// Whether an authority record has a heading: a field of the heading block
// (1XX for "usmarc", 2XX for any other type) with data in a subfield.
// Submit refuses a record without one ("记录没有标目，不能提交").
bool HasAuthorityHeading(const colfield& record, const QString& marcType);

// Gives the working record its control number placeholder "||||" through
// the editor, so record, grid and tree agree: a record without 001 gets a
// field 001 (its node and row placed where the record placed it), an empty
// 001 takes the text.  Returns false when the record had a 001 with content
// (nothing changes).
bool SetControlNumberPlaceholder(AuthorityEditor& editor);

class AuthorityUpload : public QObject, private UploadConversationHost {
    Q_OBJECT
public:
    // The link and its watchdog are the window's when it gives them; else
    // the object makes its own.  The watchdog ticks every 5000 ms.
    AuthorityUpload(AuthorityEditor& editor, AuthorityUploadWindow window, ZClient* client = nullptr,
                    QTimer* timer = nullptr, QObject* parent = nullptr);
    ~AuthorityUpload() override;

    ZClient* ZClient1 = nullptr;
    QTimer* Timer1 = nullptr;

    int n_updateaction = 1;   // 1 new record, 2 modified record
    QByteArray buf_upload;    // the record as sent
    qsizetype n_uploadlen = 0;
    QString str_uploadcharset;  // the character set of buf_upload

    // The conversation on ZClient1; its tick count is the watchdog's n_timer1ticks.
    UploadConversation& Conversation() { return *m_conversation; }

    // The command 提交.  True when the link was asked to connect.  A record
    // whose MARC type is not the window's kind (the kind chooses the record
    // syntax, and so the database the server stores it in) is refused with a
    // message before anything is asked or sent.
    bool Submit();

    // Whether a conversation is under way (the watchdog armed or the
    // notification list of its init answer open).
    bool Busy() const;

private:
    // The conversation's steps.
    void Connected() override;
    UploadInitRequest InitRequest() override;
    void InitAccepted(const QString& infoText) override;
    void UpdateAnswered(const UploadAnswer& answer) override;
    void Failed(UploadFailure failure, const QString& serverMessage) override;

    // Ends the conversation: the link dropped when asked, the window back to browsing.
    void EndConversation(bool drop);
    void SetStatus(int panel, const QString& text);

    AuthorityEditor& m_editor;
    AuthorityUploadWindow m_window;
    UploadConversation* m_conversation = nullptr;
};
