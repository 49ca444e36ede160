#pragma once
// The upload side of a bibliographic editor window: its two Z39.50 links
// (ZClient1 to the union catalogue host, ZClient2 to the local Z39.50 host),
// their time-out timers and the blinking connection icon, the preparation
// and encoding of the record that is sent, the conversation on each link
// (connect, init, update) and the handling of the server's answer with its
// control number.
//
// The session lives in core and reaches its window only through
// SubmissionHost, so a whole upload runs against a real server without
// widgets.  The window's submission variables stay in the window's form
// state; the session binds them by reference (SubmissionVars::Of).
#include "records/record_model.h"
#include "records/upload_wire.h"
#include "submission/duplicate_answer.h"
#include "submission/source_fields.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class ZClient;
class ValidationRows;

// The template chooser's answer in submission mode.
struct ChooserAnswer {
    int Trans_lan = 0;
    int trans_material = 0;
    int trans_subm = 0;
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
    // Saves the working record into the local temporary database.
    virtual void SaveToLocalDb() = 0;
    // The log-in dialog for a remote host: the typed (user, password), or
    // nullopt when cancelled.
    virtual std::optional<std::pair<QString, QString>> AskRemoteLogin(const QString& caption,
                                                                      const QString& user) = 0;
    // Hands a notification text of an init answer to the notification check.
    virtual void CheckNotifications(ZClient& client, const QString& infoText, bool showList) = 0;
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

// The window's submission variables, bound by reference.
struct SubmissionVars {
    QString* str_submitmode = nullptr;
    QString* str_dupnumber = nullptr;
    int* n_updateaction = nullptr;
    std::array<int, 5>* flag_uploadtarget = nullptr;
    QString* str_hostcharset = nullptr;
    QString* str_localcharset = nullptr;
    int* n_hostversion = nullptr;
    int* n_localversion = nullptr;
    int* flag_session1 = nullptr;
    int* flag_session2 = nullptr;
    int* n_timer1ticks = nullptr;
    int* n_timer2ticks = nullptr;
    int* flag_loginonly = nullptr;
    int* flag_notifycheck = nullptr;
    int* flag_holdingsupdate = nullptr;  // the record went out as a holdings update
    QByteArray* buf_upload = nullptr;
    int* n_uploadlen = nullptr;
    int* n_language = nullptr;
    int* n_material = nullptr;
    int* flag_editing = nullptr;
    int* n_subm = nullptr;
    int* flag_overwritten = nullptr;
    QString* str_checkreport = nullptr;

    // Binds the members of a window's form state by their names.  The form
    // state keeps the holdings-update flag as flag_languageright.
    template <class S>
    static SubmissionVars Of(S& s) {
        SubmissionVars v;
        v.str_submitmode = &s.str_submitmode;
        v.str_dupnumber = &s.str_dupnumber;
        v.n_updateaction = &s.n_updateaction;
        v.flag_uploadtarget = &s.flag_uploadtarget;
        v.str_hostcharset = &s.str_hostcharset;
        v.str_localcharset = &s.str_localcharset;
        v.n_hostversion = &s.n_hostversion;
        v.n_localversion = &s.n_localversion;
        v.flag_session1 = &s.flag_session1;
        v.flag_session2 = &s.flag_session2;
        v.n_timer1ticks = &s.n_timer1ticks;
        v.n_timer2ticks = &s.n_timer2ticks;
        v.flag_loginonly = &s.flag_loginonly;
        v.flag_notifycheck = &s.flag_notifycheck;
        v.flag_holdingsupdate = &s.flag_languageright;
        v.buf_upload = &s.buf_upload;
        v.n_uploadlen = &s.n_uploadlen;
        v.n_language = &s.n_language;
        v.n_material = &s.n_material;
        v.flag_editing = &s.flag_editing;
        v.n_subm = &s.n_subm;
        v.flag_overwritten = &s.flag_overwritten;
        v.str_checkreport = &s.str_checkreport;
        return v;
    }
};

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
    SubmissionSession(SubmissionHost& host, SubmissionVars vars, const SubmissionLinks& links = {},
                      QObject* parent = nullptr);
    ~SubmissionSession() override;

    ZClient* ZClient1 = nullptr;  // the union catalogue link
    ZClient* ZClient2 = nullptr;  // the local host link (or the notification check)
    QTimer* Timer1 = nullptr;     // the union link's time-out, one tick a minute
    QTimer* Timer2 = nullptr;     // the local link's time-out
    QTimer timepic;               // the connection icon's blink, every 500 ms
    QString Image2Tag;            // the icon's phase "1" to "4"; anything else stands still

    // Tick intervals (tests run the minute ticks in milliseconds).
    void SetIntervals(int linkTickMs, int iconTickMs);

    // Sends the prepared upload copy: encodes it into buf_upload in the
    // host's charset and hands it to the links the targets name.  The
    // checks before it (numbers, operation, level, duplicate search) are the
    // caller's.  Returns false when it stopped (the reason has been shown).
    bool SendPreparedRecord(colfield uploadCopy);

    // The submission command (提交): checks the numbers, chooses the
    // operation from 099, classifies the record, checks it, prepares the
    // upload copy and sends it.  Acts only while the submission controls are
    // shown (not during a conversation).  True when the record went to a
    // link or was only saved locally.
    bool Submit();

    // Link set-up: -1 when the control is ready and is to be connected, 0
    // otherwise (the reason has been shown).
    int ConfigureUploadClient(const QString& hostName);
    int ConfigureLocalClient(const QString& hostName);
    // Connects both links' event handlers to the controls.
    void ConnectLinks();

    // Whether either link is busy with an upload.
    bool Busy() const;

    // The last answer of the duplicate dialog: -1 none (cancelled or
    // closed), 1 download and maintain the server's record, 0 submit the
    // own record anyway; with 0 the e-mail address typed, trimmed.
    int n_repanswer = -1;
    QString str_repemail;

    // The conversation (public for the window's own buttons and the tests).
    void InitUploadSession(ZClient& control, int link, int errorCode);
    void SendUploadRecord(ZClient& control, int link);

private:
    // Points `z` at the host's URL and port with the proxy settings; false
    // (after its message) when the host names no URL or no port.
    bool PointAtHost(ZClient& z, const QString& hostName);
    // Gives `z` the host's account: none for an anonymous host, the
    // remembered one, this run's log-in, or one the user types; false (link
    // marked "3") when the user cancels the log-in.
    bool SetHostAccount(ZClient& z, const QString& hostName);
    void OnInitResponse1(const QString& infoText, int accepted, const QString& message);
    void OnInitResponse2(const QString& infoText, int accepted, const QString& message);
    void OnUpdateResponse1(int operationStatus, const QString& resultText, int updateStatus, const QString& text2,
                           const QString& text3);
    void OnUpdateResponse2(int operationStatus, const QString& resultText, int updateStatus, const QString& text2,
                           const QString& text3);
    void OnAssociationState(int link, int state);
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
    void OnTimer1();
    void OnTimer2();
    void OnIconTick();
    void StartLinkTimer(int link);
    void StopLinkTimer(int link);
    void StartIcon();
    void StopIconIfIdle();
    void EndLink(int link, bool giveControlsBack);
    void SaveReturnedRecord();
    void SetControls(bool shown);
    bool m_controlsShown = true;
    void RememberAccount(ZClient& control, const QString& hostName);

    SubmissionHost& m_host;
    SubmissionVars v;
    QString m_link1Host;  // the host name link 1 was set up for
    QString m_duplicateAnswer;  // the server's duplicate answer, shown when its record cannot be had
    QString m_link2Host;
};
