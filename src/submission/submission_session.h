#pragma once
// The upload side of a bibliographic editor window: its two Z39.50 links
// (ZClient1 to the union catalogue host, ZClient2 to the local Z39.50 host or
// the notification server), their watchdogs and the blinking connection
// icon, the submission command, the preparation and encoding of the record
// that is sent, the conversation on each link (UploadConversation: connect,
// init, update) and the handling of the server's answer with its control
// number.
//
// The session lives in core and reaches its window only through
// SubmissionHost, so a whole upload runs against a real server without
// widgets.  It owns the submission's state (SubmissionState); what it reads
// of the window's own variables (the record's language, material and
// subtype, the check report) it asks the host for.
#include "records/record_model.h"
#include "records/upload_wire.h"
#include "submission/duplicate_answer.h"
#include "submission/source_fields.h"
#include "submission/upload_conversation.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class NotificationService;
class ZClient;
class ValidationRows;

// The template chooser's answer in submission mode.
struct ChooserAnswer {
    int Trans_lan = 0;
    int trans_material = 0;
    int trans_subm = 0;
};

// The upload options the local save's dialog was confirmed with.
struct UploadOptionsAnswer {
    int n_updateaction = 1;  // 1 new record, 2 modified record
    QString str_hostcharset;  // "GBK", "ucs-2" or "utf-8"
};

// The submission's state of one editor window; a new window's starts empty
// and zero.  Flags follow the program's convention: -1 true, 0 false.
struct SubmissionState {
    QString str_submitmode;                  // "", "m1", "m2", "r1", "r2", "r3": phase of the submission
    QString str_dupnumber;                   // control number of the reported duplicate or the record to merge
    int n_updateaction = 0;                  // update action: 1 new record, 2 modified record
    std::array<int, 5> flag_uploadtarget{};  // upload targets: union host, local host, local db, further server, file
    QString str_hostcharset;                 // charset of the upload host (ZClient1)
    QString str_localcharset;                // charset ZClient2 passes to Init for the local host
    int n_hostversion = 0;                   // protocol version of the upload host
    int n_localversion = 0;                  // protocol version of the local host
    int flag_session1 = 0;                   // -1 while ZClient1 holds a connection
    int flag_session2 = 0;                   // -1 while ZClient2 holds a connection
    int flag_loginonly = 0;                  // -1 when ZClient1 connects only to log in
    int flag_notifycheck = 0;                // -1 when ZClient2 serves the notification service
    int flag_languageright = 0;              // -1 when a link's rights text names the record's language
    int flag_holdingsupdate = 0;             // -1 when the record went out as a holdings update
    QByteArray buf_upload;                   // the serialised record to send
    int n_uploadlen = 0;                     // its length in bytes
};

// What the session needs of its editor window.
class SubmissionHost {
public:
    virtual ~SubmissionHost() = default;
    // The window's working record and the copy the server holds.
    virtual colfield& WorkingRecord() = 0;
    virtual colfield& ServerRecord() = 0;
    // The window's restore copy of the record.
    virtual colfield& OriginalRecord() = 0;
    // The record's MARC format: "usmarc", "cnmarc" or "mckmarc".
    virtual QString MarcFormat() const = 0;
    // The window's record kind, which the command settles and the
    // conversation reads: the cataloguing language (0 Chinese, 1 Western,
    // 2 Japanese, 3 Russian), the material type and its subtype.
    virtual int& Language() = 0;
    virtual int& Material() = 0;
    virtual int& Subtype() = 0;
    // The window's check report text (the material and data checks fill it).
    virtual QString& CheckReport() = 0;
    // Whether the overwrite command copied a union record's control fields
    // into the record.
    virtual bool Overwritten() = 0;
    // The record went to the union catalogue: no grid edit is under way.
    virtual void EndGridEditing() = 0;
    // A catalogue took the working record as it stands now: the window has
    // no edits to lose until the record changes again.
    virtual void NoteRecordSubmitted() = 0;
    // Enables (or disables) the toolbar buttons "submit" and "login" and
    // shows (or hides) the menu item mnuSubmit.
    virtual void SetSubmitControls(bool enabled) = 0;
    virtual void SetViewNotifyEnabled(bool enabled) = 0;
    // Panel 1 (state) or 2 (link) of the status bar.
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // Shows a picture of the program folder as the connection icon.
    virtual void ShowIcon(const QString& fileName) = 0;
    virtual void FocusGrid() = 0;
    // Writes the control number into 001 and 099 of the working record and
    // its grid and tree.
    virtual void SetControlNumber(const QString& number) = 0;
    // Saves the working record into the local temporary database; the
    // upload options its dialog was confirmed with, or nullopt when it was
    // not.
    virtual std::optional<UploadOptionsAnswer> SaveToLocalDb() = 0;
    // The log-in dialog for a remote host: the typed (user, password), or
    // nullopt when cancelled.
    virtual std::optional<std::pair<QString, QString>> AskRemoteLogin(const QString& caption,
                                                                      const QString& user) = 0;
    // The window's members that the source fields read (working record,
    // server copy, format, language, material, grid).
    virtual SourceFieldsWindow SourceWindow() = 0;

    // ---- what the submission command asks of the window
    // Commits or drops a pending cell edit.
    virtual void FinishCellEdit() = 0;
    // Moves an ISBN or ISSN that failed its check from $a to $z in the
    // occurrence-th field of the tag, in the record, grid and tree.
    virtual void MoveInvalidIsbnToZ(int occurrence, const QString& tag) = 0;
    // The template chooser in submission mode (operateflag "sel" + three
    // digits); nullopt when cancelled.
    virtual std::optional<ChooserAnswer> ChooseTemplate(int language, int material, int subtype,
                                                         const QString& operateflag) = 0;
    // The edit status last chosen in the upload options dialog (0 new, 1 modified).
    virtual int UploadEditStatus() = 0;
    // The grid rows the data check colours, and the report panel.
    virtual ValidationRows& CheckRows() = 0;
    virtual void ShowCheckReport(const QString& report) = 0;

    // ---- what the duplicate and merge answers ask of the window
    // The duplicate dialog over the server's record (modal): the choice.
    virtual DuplicateChoice AskDuplicate(const QString& question, const QList<DuplicateDialogRow>& rows) = 0;
    // Opens a record downloaded for maintenance in a new editor window whose
    // source is that host and database, and counts the download.
    virtual void OpenDownloadedRecord(colfield record, const QString& hostAddress, const QString& database) = 0;
    // The window's three record copies were replaced: the editing state is
    // reset, the grid drawn again and the loaded-record steps run.
    virtual void RecordReplaced() = 0;
};

// Drops the account typed in the remote log-in for a host (kept in memory
// only, until an upload with it is accepted or the window goes).
void ForgetPendingUploadAccount(const QString& hostName);

// The parts of a union catalogue answer text ("1" + number + message).
struct UpdateAnswerParts {
    QString status;         // the first character
    QString controlNumber;  // up to and including the first "m" among the first 20 characters, else 16 characters
    QString message;        // the rest
};
UpdateAnswerParts SplitUpdateAnswer(const QString& resultText);

// The 099 content (subfields, "|a…") that a returned control number gives
// the record: "|a" + number for a record without 099 or with a $b "n";
// for an update ($b "u") of a union record (an $a "VSK …") its $a subfields
// stay, less one beginning "VSKS", and $b goes; otherwise "|a" + number.
QString ControlNumber099(const colfield& record, const QString& number);

// The language digit of a record for the rights text and the update's
// information text: 0 Chinese "1", 2 Japanese "3", 3 Russian "4", else "2".
QString LanguageDigit(int language);
// The two-character information text sent with an update: serial flag
// ("1" for material 1 or 11) and the language digit.
QString UploadInfoText(int material, int language);
// The settings key of a link's database for a format and language:
// "defaulthost1\cndatabase", "localehost\usdatabase", or the section itself.
QString UploadDatabaseSection(int link, const QString& marcFormat, int language);
// EncodeUploadRecord (records/upload_wire.h) encodes a record for the wire.

// Removes from an upload copy the fields and subfields the MARC rule tree of
// the format marks as not sent ("update" True, or not defined), and for a
// Russian record (language 3) those that are not Russian.  The leader stays.
// Without a rule tree for the format nothing can be judged: the record is
// left as it is, "注册表为空，请运行注册表生成程序" is shown, and the answer is false.
bool DropNonUpdatableFields(colfield& record, const QString& marcFormat, int language);

// The window's own links and watchdogs, when the window made them; a
// session given none makes its own.
struct SubmissionLinks {
    ZClient* ZClient1 = nullptr;
    ZClient* ZClient2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
};

class SubmissionSession : public QObject {
    Q_OBJECT
public:
    // `notifications` checks the notification texts of the links' Init
    // answers; null: they are not looked at.
    SubmissionSession(SubmissionHost& host, const SubmissionLinks& links = {},
                      NotificationService* notifications = nullptr, QObject* parent = nullptr);
    ~SubmissionSession() override;

    SubmissionState state;

    ZClient* ZClient1 = nullptr;  // the union catalogue link
    ZClient* ZClient2 = nullptr;  // the local host link (or the notification check)
    QTimer* Timer1 = nullptr;     // the union link's time-out, one tick a minute
    QTimer* Timer2 = nullptr;     // the local link's time-out
    QTimer timepic;               // the connection icon's blink, every 500 ms
    QString Image2Tag;            // the icon's phase "1" to "4"; anything else stands still

    // The conversation of link 1 (ZClient1, Timer1) or 2 (ZClient2, Timer2);
    // its tick count is the link's n_timer1ticks or n_timer2ticks.
    UploadConversation& Conversation(int link);

    // Tick intervals (tests run the minute ticks in milliseconds).
    void SetIntervals(int linkTickMs, int iconTickMs);

    // Sends the prepared upload copy: encodes it into buf_upload in the
    // host's charset and hands it to the links the targets name.  The
    // checks before it (numbers, operation, level, duplicate search) are the
    // caller's.  Returns false when it stopped (the reason has been shown).
    bool SendPreparedRecord(colfield uploadCopy);

    // The submission command (提交): the steps of SubmitSteps, then the
    // upload copy goes to the links.  Acts only while the submission
    // controls are shown (not during a conversation).  True when the record
    // went to a link or was only saved locally.
    bool Submit();

    // The remote log-in (登录远程服务器): the union link connects and
    // initialises with an account the user types, which is kept for the
    // uploads of this run.
    void LogInRemote();
    // The notification link (查看通知): ZClient2 connects to `server` with
    // `account` (user, password) and hands the notification text of its
    // Init answer to the check, which always shows the list.
    void OpenNotificationLink(const QString& url, int port, const std::pair<QString, QString>& account);

    // Link set-up: -1 when the control is ready and is to be connected, 0
    // otherwise (the reason has been shown).
    int ConfigureUploadClient(const QString& hostName);
    int ConfigureLocalClient(const QString& hostName);

    // Whether either link is busy with an upload.
    bool Busy() const;
    // Whether either link holds a connection (the window's closing question
    // then says an upload is under way).
    bool Uploading() const { return state.flag_session1 == -1 || state.flag_session2 == -1; }

    // The last answer of the duplicate dialog: -1 none (cancelled or
    // closed), 1 download and maintain the server's record, 0 submit the
    // own record anyway; with 0 the e-mail address typed, trimmed.
    int n_repanswer = -1;
    QString str_repemail;

    // Sends the record on a link whose Init was accepted (public for the tests).
    void SendUploadRecord(ZClient& control, int link);

private:
    // The submission command's steps, without its error trap.
    bool RunSubmit();
    // Runs a handler of a link's answer; an error it raises ends the
    // handling: the link is free again and the error is said.
    void TrapAnswerErrors(int link, const std::function<void()>& handle);
    // The record goes on to the local Z39.50 host (the "further server"
    // target) on ZClient2.
    void UploadToLocalHost();
    class LinkSide;
    friend class LinkSide;

    // Points `z` at the host's URL and port with the proxy settings; false
    // (after its message) when the host names no URL or no port.
    bool PointAtHost(ZClient& z, const QString& hostName);
    // Gives `z` the host's account: none for an anonymous host, the
    // remembered one, this run's log-in, or one the user types; false (link
    // marked "3") when the user cancels the log-in.
    bool SetHostAccount(ZClient& z, const QString& hostName);
    // The steps of the conversation on link 1 or 2 (UploadConversationHost).
    void OnConnected(int link);
    UploadInitRequest InitRequestOf(int link) const;
    void OnInitAccepted1(const QString& infoText);
    void OnInitAccepted2(const QString& infoText);
    void OnLinkFailed(int link, UploadFailure failure, const QString& serverMessage);
    void OnTimedOut(int link);
    int WatchdogLimit(int link) const;
    void OnUpdateResponse1(const UploadAnswer& answer);
    void OnUpdateResponse2(const UploadAnswer& answer);
    void OnAssociationLost(int link);
    void OnSearchResponse1(int hits);
    void OnPresentResponse1(int count);
    // The duplicate answer's record: dialog, then download or resubmission.
    void AnswerDuplicate(const colfield& duplicate);
    // The own record again, for manual handling, with 997 (into buf_upload).
    bool PrepareResubmission(const QString& email);
    // Ends the search-and-fetch conversation of link 1: disarmed, closed,
    // the controls back; `say` (when not empty) is shown after.
    void EndFetch(const QString& say = QString());
    // Whether link 1 still holds the conversation (a time-out or a lost
    // association ends it while a dialog is open).
    bool FetchLinkAlive() const;
    // The current delivered record of `z` in the host's charset (the UCS-2
    // form turned little-endian without its mark); empty when none.
    QByteArray DeliveredRecordBytes(ZClient& z) const;
    void OnIconTick();
    void StartLinkTimer(int link);
    void StopLinkTimer(int link);
    void StartIcon();
    void StopIcon();
    void EndLink(int link, bool giveControlsBack);
    void EndLinkAndGiveControlsBack(int link);
    void SaveReturnedRecord();
    void SetControls(bool shown);
    bool m_controlsShown = true;
    void RememberAccount(ZClient& control, const QString& hostName);

    SubmissionHost& m_host;
    std::unique_ptr<LinkSide> m_side1;
    std::unique_ptr<LinkSide> m_side2;
    UploadConversation* m_conversation1 = nullptr;
    UploadConversation* m_conversation2 = nullptr;
    QString m_link1Host;  // the host name link 1 was set up for
    QString m_duplicateAnswer;  // the server's duplicate answer, shown when its record cannot be had
    QString m_link2Host;
    // The rights text of each link's server, from the Init answer of its
    // current association.
    QString m_link1Rights;
    QString m_link2Rights;
};
