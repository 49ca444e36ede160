#pragma once
// ZClient: the program's Z39.50 client component.  Every window or link that
// talks Z39.50 holds one instance per connection (search connections, the
// notification link, the upload links, the Explain window).
//
// Calling convention
//   Methods return at once: true when the request was taken (it goes out on
//   the association, or, for a query the component cannot encode, is answered
//   by the component itself), false when it cannot be sent (no connection, no
//   accepted init, bad arguments).  Outcomes arrive later as signals, on the
//   thread that owns the object, never inside the call that caused them, so a
//   caller sets its state and timers after the call.  Signals queued and not
//   yet delivered when Drop() or Connect() is called are discarded.  A
//   request made while another is answered waits and goes out after it (one
//   operation at a time on an association).
//
// Wire mappings (chosen here; read tolerantly, the test union catalogue
// server sends exactly these):
//   - UserInformation after an accepted init: the server's rights text
//     ("word blank digit"), taken from the init response's
//     userInformationField: a UserInfo-1 external (the first characterInfo
//     unit) or an octet-aligned external holding the text.
//   - InfoText of InitResponse (the notification text, records separated by
//     0x1E, name and address by 0x1F): the characterInfo units of the init
//     response's otherInfo, joined by 0x1E when there are several.
//   - UnionCatalogServer: true when the accepted init response carried a
//     rights text.
//   - Init purpose: a characterInfo unit "purpose=1" or "purpose=2" in the
//     init request's otherInfo.
//   - A refused init: Accepted 0; ErrorCode and Message from the diagnostic
//     in the userInformationField (UserInfo-1 with a diag-1 or default
//     diagnostic, as YAZ servers send it; a characterInfo text is the
//     message), else ErrorCode ZClient::ErrInitRefused and an empty Message.
//   - DatabaseHits of SearchResponse: one item "database,hits,resultset;" per
//     database of the search, in the order the search named them.  The hits
//     come from the SearchResult-1 report (resultsByDB, or subqueryId with
//     subqueryCount) in the response's additionalSearchInfo; without such a
//     report the first database is given all hits and the others 0.
//   - RecordClass of a delivered record: the indirect-reference integer of
//     the record's EXTERNAL (0 when absent).
//   - UserInformation before Update: a characterInfo unit in the extended
//     services request's otherInfo.
//   - Update: an Extended Services "database update" (1.2.840.10003.9.5.1)
//     with the action (1 insert, 2 replace, 3 delete, ...), the database and
//     the record as an octet external of RecordSyntax.  UpdateResponse gives
//     OperationStatus = operationStatus (1 done, 2 accepted, 3 failure);
//     UpdateStatus = the task package's updateStatus (1 success, 2 partial,
//     3 failure; without a task package 1 when done, else 3); the fifth
//     value = taskStatus (-1 without a task package); ResultText, Text2 and
//     Text3 = the first three diagnostic texts in the order: supplemental
//     diagnostics of the task-package records, the global diagnostics, the
//     diagnostics of the response (each the additional information, or the
//     Bib-1 text when it has none).  A record returned in the task package is
//     the current delivered record during UpdateResponse.
//   - Records delivered outside a present response (records piggy-backed on
//     a search response, segment APDUs) come as RecordsDelivered.  Segment
//     records are taken only while a present is open and up to the count it
//     asked for; others are dropped, and past 1,000 dropped records the
//     association is dropped (ErrorNotice(ErrFlooded, …), AssociationState(…, 4)).
//   - Present with range text "(position,count);(position,count)": one
//     present request per range, one after the other; one PresentResponse
//     covers them all (Count is the total, PresentStatus the first that was
//     not success, the first error ends the series).
//   - Result-set names: when the server did not agree to named result sets,
//     every request names "default" on the wire; the caller's names are kept
//     in the signals.
//   - AccessControlRequest from the server: CredentialsRequested with the
//     challenge text; the answer carries UserName and Password ("user/password"
//     for a simple-form challenge).
//   - Close: in version 3 a Close APDU with the reason; the association ends
//     when the server answers (or after the close timeout, 3 s), and
//     AssociationState(…, 7) tells so.  In version 2 the connection just ends.
//
// Term encoding (the query argument of Search, the term of Scan): see
// rpn_query.h.  HexTerms says that unquoted term fields are hex (true on
// Unicode connections, whose queries carry UTF-8 hex, and on locale code-page
// connections, whose queries pass through the term encoder); TermCharset is
// the character set that quoted (plain) text is sent in, in the settings'
// names: "GBK" by default, "utf-8" on Unicode connections, the locale id
// ("1041") on locale connections.  SetConnectionCharset(charset) sets both
// from a connection character set.  The same character set carries database
// names, user name and password, and decodes scan terms and database names
// from the server.  Messages of the server (rights and notification texts,
// diagnostics, update answers) are read as UTF-8 when they are valid UTF-8,
// else in that character set.
//
// Delivered records: the bytes as they came, except on a UCS-2 connection
// (the init negotiated UCS-2/UTF-16, or EncodingCode is 2 and nothing was
// negotiated), where every record is handed out as FE FF followed by UTF-16
// big-endian: a record sent in UTF-16 of either byte order (with or without
// a byte-order mark) is put in that order, a record sent in UTF-8 converted.
// Structured records (Explain, GRS-1, OPAC) are handed out as their text form.
//
// ScanEntry(i): "term count"; on a Unicode connection (HexTerms with the
// utf-8 character set) the whole entry as upper-case hex of its UTF-8 bytes.
//
// A hostile server: an association may hold at most 1,024 events raised and
// not yet delivered, and an answer to the server's own requests (access and
// resource control) is not queued behind more than 1 MB that the server has
// not read.  A server that goes past either (a flood of unexpected APDUs or
// of access-control requests, or one that never reads) gets the association
// dropped: the undelivered events of what the server sent unasked are
// discarded (answers to requests already read are still delivered), then
// ErrorNotice(ErrFlooded, …) and AssociationState(…, 4).  Incoming data is
// read at most 1 MB per turn of the event loop, so events are delivered
// while a server keeps sending.
//
// Proxy: with ProxyEnabled the component connects to ProxyServer:ProxyPort
// and opens an HTTP CONNECT tunnel to HostAddress:Port, sending
// "Proxy-Authorization: Basic" when ProxyUserName is set.  (YAZ's own tunnel
// cannot carry credentials, so the handshake is done here.)
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ZClient : public QObject {
    Q_OBJECT

public:
    // Codes of the component's own failures (ConnectDone, ErrorNotice,
    // InitResponse).  Server diagnostics keep their Bib-1 numbers.
    enum ErrorCode {
        ErrNone = 0,
        ErrConnectFailed = 10001,   // refused, unreachable, timed out
        ErrHostNotFound = 10002,    // the host name does not resolve
        ErrProxyFailed = 10003,     // the proxy refused the tunnel or answered nonsense
        ErrConnectionLost = 10004,  // the connection broke while a request was open
        ErrProtocol = 10005,        // the server sent data that is not a Z39.50 APDU
        ErrUnexpectedApdu = 10006,  // a well-formed APDU that no request asked for
        ErrRecordCount = 10007,     // the count of a present answer differs from its records
        ErrInitRefused = 10008,     // init refused without a diagnostic
        ErrFlooded = 10009,         // the server made the association hold more than it may
    };
    // Values of AssociationState's State.
    enum AssociationStateValue {
        AssocClosedByServer = 2,    // the server closed the association (Close APDU, or hung up while idle)
        AssocLost = 3,              // the connection broke while a request was open
        AssocProtocolError = 4,     // the component dropped the connection after undecodable data,
                                    // or because the server made it hold more than it may
        AssocOrderlyClose = 7,      // the association ended after this side's Close
    };

    explicit ZClient(QObject* parent = nullptr);
    ~ZClient() override;

    // ---- connection properties
    QString HostAddress() const { return m_hostAddress; }
    void setHostAddress(const QString& v) { m_hostAddress = v; }
    int Port() const { return m_port; }
    void setPort(int v) { m_port = v; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString& v) { m_userName = v; }
    QString Password() const { return m_password; }
    void setPassword(const QString& v) { m_password = v; }
    bool ProxyEnabled() const { return m_proxyEnabled; }
    void setProxyEnabled(bool v) { m_proxyEnabled = v; }
    QString ProxyServer() const { return m_proxyServer; }
    void setProxyServer(const QString& v) { m_proxyServer = v; }
    int ProxyPort() const { return m_proxyPort; }
    void setProxyPort(int v) { m_proxyPort = v; }
    QString ProxyUserName() const { return m_proxyUserName; }
    void setProxyUserName(const QString& v) { m_proxyUserName = v; }
    QString ProxyPassword() const { return m_proxyPassword; }
    void setProxyPassword(const QString& v) { m_proxyPassword = v; }
    // The connection state text that the window keeps on each instance.
    QString Tag() const { return m_tag; }
    void setTag(const QString& v) { m_tag = v; }

    // Databases (comma list) of the next request; Search, Scan and Update set
    // it to the databases they name, so it also names the databases of the
    // records delivered since.
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& v) { m_databaseName = v; }
    // After an init: the server's rights text; before Update: the text sent with it.
    QString UserInformation() const { return m_userInformation; }
    void setUserInformation(const QString& v) { m_userInformation = v; }
    // "y"/"n" per Init option of the accepted init, character n = option bit n-1.
    QString Options() const { return m_options; }
    bool NamedResultSets() const;
    bool UnionCatalogServer() const { return m_unionCatalogServer; }
    // 2 UCS-2, 8 UTF-8, 0 other: the record encoding when the init negotiated none.
    int EncodingCode() const { return m_encodingCode; }
    void setEncodingCode(int v) { m_encodingCode = v; }
    // OID of the outgoing record (Update) and the preferred syntax of presents;
    // empty: presents name no syntax and an update record goes as USMARC.
    QString RecordSyntax() const { return m_recordSyntax; }
    void setRecordSyntax(const QString& v) { m_recordSyntax = v; }
    // Negotiated protocol version (2 or 3) after an accepted init, else 0.
    int ProtocolVersion() const { return m_version; }

    // ---- term encoding (see the top of this file)
    bool HexTerms() const { return m_hexTerms; }
    void setHexTerms(bool v) { m_hexTerms = v; }
    QString TermCharset() const { return m_termCharset; }
    void setTermCharset(const QString& v) { m_termCharset = v; }
    // "GBK"/"default": plain GBK; "utf-8", "unicode(utf-8)", "unicode",
    // "ucs-2": hex terms, UTF-8; a locale id ("1041"): hex terms, its code page.
    void SetConnectionCharset(const QString& charset);

    // ---- the current delivered record
    int RecordLength() const;          // 0 when there is none
    QString RecordDatabase() const;
    int RecordClass() const;
    int RecordByte(int index) const;   // 0-255; 0 outside the record
    QByteArray RecordBytes() const;    // all its bytes at once; empty when there is none
    bool NextRecord();                 // false when no record is left
    // ---- the outgoing record (Update)
    void SetRecordLength(int length);
    void setRecordByte(int index, int value);

    QString ScanEntry(int index) const;  // empty past the last entry

    // How long Close waits for the server's answer before ending the association.
    void setCloseTimeout(int milliseconds) { m_closeTimeoutMs = milliseconds; }

    // What the association holds now: events raised and not yet delivered,
    // and bytes waiting to go out.  Both are bounded (see the top of this file).
    int QueuedEvents() const;
    qint64 QueuedOutputBytes() const;
    // Whether a request that brings records (a search or a present) is out:
    // sent and unanswered or waiting to go out; or events not yet delivered.
    bool RequestOpen() const;

    // How the records of large answers were read, in counts: a search or
    // present answer longer than kSlicedAnswerBytes has its records read a
    // slice of about that many bytes per turn of the event loop (the
    // answer's other events wait for the last slice).  Slices taken, the
    // most bytes and records read in one, and records read in all.  The
    // messages that come while an answer is sliced wait behind it: the most
    // bytes of them held at once, and the most memory holding them took.
    struct SliceCounts {
        int answers = 0;
        int slices = 0;
        qint64 mostBytesInSlice = 0;
        int mostRecordsInSlice = 0;
        qint64 records = 0;
        qint64 mostHeldBytes = 0;
        qint64 mostHeldMemory = 0;
    };
    static constexpr qint64 kSlicedAnswerBytes = 256 * 1024;
    SliceCounts AnswerSliceCounts() const;

    // ---- methods
    bool Connect();
    bool Init(const QString& UserName, const QString& Password, const QString& Charset, bool Version3,
              int Purpose);
    bool Search(const QString& ReferenceId, const QString& ResultSetName, const QString& Databases,
                const QString& Query);
    bool ExplainSearch(const QString& ResultSetName, const QString& Query);
    bool Present(const QString& ReferenceId, const QString& ResultSetName, int Start, int Count,
                 const QString& Ranges = QString());
    bool Fetch(const QString& ReferenceId, const QString& ResultSetName, int Start, int Count);
    bool ExplainPresent(const QString& ResultSetName, int Start, int Count);
    bool Scan(const QString& Databases, const QString& Term, int StepSize, int Count, int Position);
    bool Update(const QString& Database, int Action);
    bool DeleteResultSet(const QString& ResultSetName);
    bool Close(const QString& ReferenceId, int Reason);
    void Drop();

signals:
    void ConnectDone(int ErrorCode, const QString& ErrorText);
    // ReferenceId, ImplementationId, ImplementationName, ImplementationVersion
    // and Version ("2"/"3") are the five informative texts.
    void InitResponse(const QString& ReferenceId, const QString& ImplementationId,
                      const QString& ImplementationName, const QString& ImplementationVersion,
                      const QString& Version, const QString& CharsetText, const QString& InfoText,
                      int Accepted, int ErrorCode, const QString& Message);
    // RecordsReturned: records piggy-backed on the answer (they follow as RecordsDelivered).
    // SearchStatus: -1 success, 0 failure.
    void SearchResponse(const QString& ReferenceId, int Hits, int RecordsReturned, int SearchStatus,
                        int ErrorCode, const QString& ErrorMessage, const QString& DatabaseHits);
    void PresentResponse(const QString& ReferenceId, int Count, int PresentStatus, int ErrorCode,
                         const QString& ErrorMessage);
    void ScanResponse(int ScanStatus, int EntryCount, int ErrorCode, const QString& ErrorMessage);
    void UpdateResponse(int OperationStatus, const QString& ResultText, int UpdateStatus, const QString& Text2,
                        int TaskStatus, const QString& Text3);
    void AssociationState(const QString& Reason, int State);
    void ErrorNotice(int Code, const QString& Text);
    void RecordsDelivered(int Count, int ErrorCode, const QString& ErrorMessage);
    void CredentialsRequested(const QString& Text);
    // An APDU that no handler takes: its type number and name, reference id,
    // size in bytes and a short description.
    void UnhandledResponse(int ApduType, const QString& ApduName, const QString& ReferenceId, int Size,
                           const QString& Detail);

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    QString m_hostAddress;
    int m_port = 210;
    QString m_userName, m_password;
    bool m_proxyEnabled = false;
    QString m_proxyServer;
    int m_proxyPort = 0;
    QString m_proxyUserName, m_proxyPassword;
    QString m_tag;
    QString m_databaseName;
    QString m_userInformation;
    QString m_options;
    bool m_unionCatalogServer = false;
    int m_encodingCode = 0;
    QString m_recordSyntax;
    int m_version = 0;
    bool m_hexTerms = false;
    QString m_termCharset = QStringLiteral("GBK");
    int m_closeTimeoutMs = 3000;

    friend struct Impl;
};
