#pragma once
// The APDU codec of ZClient: pure functions between the component's requests
// and Z39.50 APDUs, and between decoded answers and the values that its
// events carry.  Nothing here touches a socket, a timer or the event loop,
// so every wire mapping described in zclient.h is tested on encoded bytes.
//
// Requests: each operation is its own type, and an operation is one of them
// (`ZOp`).  Encode* builds the APDU in the given encode stream and returns
// its bytes.  Answers: DecodeApdu turns bytes into an APDU in the decode
// stream's memory; Read* turns an answer into plain values.
#include "search/rpn_query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <yaz/odr.h>
#include <yaz/z-core.h>

#include <utility>
#include <variant>
#include <vector>

namespace zcodec {

// A record as the component hands it out.
struct DeliveredRecord {
    QByteArray bytes;
    QString database;
    int recordClass = 0;
};
using RecordList = std::vector<DeliveredRecord>;

// ---- operations ------------------------------------------------------------

struct InitOp {
    QString refId;
    QString user, password, charset;
    bool version3 = true;
    int purpose = 1;
};

struct SearchOp {
    QString refId;
    QString setName;
    QStringList databases;
    RpnQuery query;
    bool explain = false;  // Explain attribute set
};

// A present of one or more ranges, sent one after the other; the answers
// are gathered here until the last.
struct PresentOp {
    QString refId;
    QString setName;
    std::vector<std::pair<int, int>> ranges;  // (start, count)
    size_t rangeIndex = 0;                    // the range of the request on the wire
    bool explain = false;                     // Explain record syntax, no element set
    RecordList records;
    int presentStatus = 0;
    int errorCode = 0;
    QString errorMessage;
    int reportedCount = 0;  // records claimed beyond (or short of) those sent
    int segmentRecords = 0; // records that came in Segment APDUs during the present
};

struct ScanOp {
    QStringList databases;
    RpnQuery term;
    int stepSize = 0, count = 0, position = 1;
};

struct UpdateOp {
    QString database;
    int action = 1;
    QByteArray record;
    QString syntax;  // dotted OID; empty: USMARC
    QString info;    // user information sent with the request
};

struct DeleteOp {
    QString setName;
};

using ZOp = std::variant<InitOp, SearchOp, PresentOp, ScanOp, UpdateOp, DeleteOp>;

// The APDU type (Z_APDU_...) that answers an operation.
int AnswerType(const ZOp& op);

// ---- encoding --------------------------------------------------------------

// What requests take from the component's properties.
struct WireContext {
    QString codePage = QStringLiteral("GBK");  // of names, user, password, texts
    bool namedResultSets = false;               // else every set is "default" on the wire
    QString recordSyntax;                       // preferred syntax of presents (dotted OID)
};

// The preferred message size and maximum record size of the init request.
constexpr int kMessageSize = 8 * 1024 * 1024;

// Encodes the request of `op` (a present: its current range).  False when
// the APDU cannot be encoded.
bool EncodeRequest(ODR enc, const ZOp& op, const WireContext& ctx, QByteArray* pdu);
bool EncodeClose(ODR enc, const QString& refId, int reason, QByteArray* pdu);
// The answer to an access-control request: "user/password" in simple form.
bool EncodeAccessControlAnswer(ODR enc, const Z_AccessControlRequest* request, const QString& user,
                               const QString& password, const QString& codePage, QByteArray* pdu);
// The answer to a resource-control request that wants one (continue); false
// when none is wanted.
bool EncodeResourceControlAnswer(ODR enc, const Z_ResourceControlRequest* request, QByteArray* pdu);

// ---- decoding --------------------------------------------------------------

// Decodes one complete APDU held in `buf` (which must outlive its use).
// Null with the reason in `error` when the bytes are no APDU.
Z_APDU* DecodeApdu(ODR dec, char* buf, int len, QString* error);

const char* ApduName(int which);
// The reference id of an init, search or present answer (empty otherwise).
QString ApduReferenceId(const Z_APDU* apdu);
QString CloseReasonText(int reason);

// What answers are read with.
struct ReadContext {
    QString codePage = QStringLiteral("GBK");
    bool ucs2Records = false;     // hand records out as FE FF + UTF-16BE
    bool hexScanEntries = false;  // scan entries as hex of their UTF-8
    QString updateDatabase;       // the database named by records of an update answer
};

struct InitResult {
    QString refId, implementationId, implementationName, implementationVersion;
    int version = 2;
    bool accepted = false;
    QString options;      // "y"/"n" per option bit
    QString charsetText;  // the character set the server agreed to
    QString infoText;     // notification texts joined by 0x1E (accepted only)
    QString rights;       // the rights text (accepted only)
    bool diagnostic = false;  // refused with a diagnostic
    int errorCode = 0;        // refused: the diagnostic's condition
    QString message;          // refused: the diagnostic's text, or the text sent
};
InitResult ReadInitResponse(const Z_InitResponse* r, const QString& fallbackRefId, const QString& codePage);

struct SearchResult {
    QString refId;
    int hits = 0, returned = 0;
    int status = 0;  // -1 success, 0 failure
    int errorCode = 0;
    QString errorMessage;
    QString databaseHits;
    RecordList records;  // piggy-backed
};
SearchResult ReadSearchResponse(const Z_SearchResponse* r, const SearchOp& op, const ReadContext& ctx);

// Adds one present answer to the operation's gathered records and status.
void ReadPresentResponse(const Z_PresentResponse* r, PresentOp* op, const ReadContext& ctx);

struct ScanResult {
    int status = 0;
    QStringList entries;
    int errorCode = 0;
    QString errorMessage;
};
ScanResult ReadScanResponse(const Z_ScanResponse* r, const ReadContext& ctx);

struct UpdateResult {
    int operationStatus = 0, updateStatus = 0, taskStatus = -1;
    QString resultText, text2, text3;
    RecordList records;  // a record returned in the task package
};
UpdateResult ReadUpdateResponse(const Z_ExtendedServicesResponse* r, const ReadContext& ctx);

struct CloseInfo {
    int reason = 0;
    QString reasonText;
    QString diagnostic;  // the server's diagnostic information, if any
};
CloseInfo ReadClose(const Z_Close* c, const QString& codePage);

// The challenge text of an access-control request.
QString ReadAccessChallenge(const Z_AccessControlRequest* r, const QString& codePage);

// The records of a segment APDU.
RecordList ReadSegment(const Z_Segment* s, const ReadContext& ctx);

// ---- large answers, a slice at a time ---------------------------------------

// The records of a search or present answer read a slice at a time, so that
// a large answer does not hold the event loop while all of it is decoded.
// The answer is split on its BER: the records element (responseRecords, a
// SEQUENCE OF NamePlusRecord) is walked one record at a time, each checked
// and decoded on its own; what remains (the answer without its records) is
// decoded as usual once the records are read, and Read*Response add the
// records read here to it.
class SlicedAnswer {
public:
    // Takes a whole APDU (moved out of `apdu`).  False (and `apdu` left as
    // it is) when it is not a search
    // or present answer with a records element of records: such an answer
    // is decoded whole.
    bool start(QByteArray& apdu);

    enum class Step { More, Done, Bad };
    // Reads records until at least `budget` bytes of them are read or none
    // are left: More while records remain, Done when the records are read
    // (shell() is then the answer without them), Bad with the reason in
    // `why` when the bytes are not a record.  One record is read whatever
    // its length.
    Step next(ODR dec, const ReadContext& ctx, qint64 budget, RecordList* into, QString* why);

    // Z_APDU_searchResponse or Z_APDU_presentResponse.
    int type() const { return m_type; }
    // After Done: the answer without its records element, whole BER.
    QByteArray& shell() { return m_shell; }
    // Bytes of the answer looked at and records read by the last next().
    qint64 lastBytes() const { return m_lastBytes; }
    int lastRecords() const { return m_lastRecords; }

private:
    QByteArray m_apdu;
    QByteArray m_shell;
    int m_type = 0;
    qint64 m_at = 0;        // the next record's first byte
    qint64 m_end = -1;      // the end of the records' contents; -1: indefinite, ends with end-of-contents
    qint64 m_after = 0;     // the first byte after the records element (known at Done)
    qint64 m_lastBytes = 0;
    int m_lastRecords = 0;
};

// The answers to a search and a present, with records read beforehand (by a
// SlicedAnswer) taken as the answer's own, before any it holds itself.
SearchResult ReadSearchResponse(const Z_SearchResponse* r, const SearchOp& op, const ReadContext& ctx,
                                RecordList&& readBefore);
void ReadPresentResponse(const Z_PresentResponse* r, PresentOp* op, const ReadContext& ctx, RecordList&& readBefore);

// Whether a record of a connection with this negotiated character set (or,
// without one, this EncodingCode) is handed out as UCS-2.
bool RecordsAreUcs2(const QString& negotiatedCharset, int encodingCode);

}  // namespace zcodec
