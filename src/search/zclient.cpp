#include "search/zclient.h"

#include "search/rpn_query.h"
#include "search/z_charset.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <yaz/charneg.h>
#include <yaz/comstack.h>
#include <yaz/diagbib1.h>
#include <yaz/odr.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/otherinfo.h>
#include <yaz/proto.h>
#include <yaz/wrbuf.h>
#include <yaz/z-accform1.h>
#include <yaz/z-diag1.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kMessageSize = 8 * 1024 * 1024;
constexpr int kMaxReceive = 64 * 1024 * 1024;
constexpr int kMaxProxyHeader = 16 * 1024;

struct DeliveredRecord {
    QByteArray bytes;
    QString database;
    int recordClass = 0;
};
using RecordList = std::vector<DeliveredRecord>;

enum class OpKind { Init, Search, Present, Scan, Update, Delete };

struct Op {
    OpKind kind = OpKind::Search;
    QString refId;
    // Init
    QString user, password, charset;
    bool version3 = true;
    int purpose = 1;
    // Search
    QString setName;
    QStringList databases;
    RpnQuery query;
    bool explain = false;
    // Present
    std::vector<std::pair<int, int>> ranges;
    size_t rangeIndex = 0;
    RecordList records;
    int presentStatus = 0;
    int errorCode = 0;
    QString errorMessage;
    int reportedCount = 0;
    // Scan
    RpnQuery scanTerm;
    int stepSize = 0, count = 0, position = 1;
    // Update
    QString database;
    int action = 1;
    QByteArray record;
    QString syntax;
    QString info;
};

QByteArray OctBytes(const Odr_oct* o) {
    if (!o || !o->buf || o->len <= 0) return {};
    return QByteArray(o->buf, o->len);
}

int ClampInt(Odr_int v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

const char* ApduName(int which) {
    switch (which) {
    case Z_APDU_initRequest: return "initRequest";
    case Z_APDU_initResponse: return "initResponse";
    case Z_APDU_searchRequest: return "searchRequest";
    case Z_APDU_searchResponse: return "searchResponse";
    case Z_APDU_presentRequest: return "presentRequest";
    case Z_APDU_presentResponse: return "presentResponse";
    case Z_APDU_deleteResultSetRequest: return "deleteResultSetRequest";
    case Z_APDU_deleteResultSetResponse: return "deleteResultSetResponse";
    case Z_APDU_accessControlRequest: return "accessControlRequest";
    case Z_APDU_accessControlResponse: return "accessControlResponse";
    case Z_APDU_resourceControlRequest: return "resourceControlRequest";
    case Z_APDU_resourceControlResponse: return "resourceControlResponse";
    case Z_APDU_triggerResourceControlRequest: return "triggerResourceControlRequest";
    case Z_APDU_resourceReportRequest: return "resourceReportRequest";
    case Z_APDU_resourceReportResponse: return "resourceReportResponse";
    case Z_APDU_scanRequest: return "scanRequest";
    case Z_APDU_scanResponse: return "scanResponse";
    case Z_APDU_sortRequest: return "sortRequest";
    case Z_APDU_sortResponse: return "sortResponse";
    case Z_APDU_segmentRequest: return "segmentRequest";
    case Z_APDU_extendedServicesRequest: return "extendedServicesRequest";
    case Z_APDU_extendedServicesResponse: return "extendedServicesResponse";
    case Z_APDU_close: return "close";
    case Z_APDU_duplicateDetectionRequest: return "duplicateDetectionRequest";
    case Z_APDU_duplicateDetectionResponse: return "duplicateDetectionResponse";
    default: return "unknown";
    }
}

QString CloseReasonText(int reason) {
    switch (reason) {
    case Z_Close_finished: return QStringLiteral("finished");
    case Z_Close_shutdown: return QStringLiteral("shutdown");
    case Z_Close_systemProblem: return QStringLiteral("system problem");
    case Z_Close_costLimit: return QStringLiteral("cost limit");
    case Z_Close_resources: return QStringLiteral("resources");
    case Z_Close_securityViolation: return QStringLiteral("security violation");
    case Z_Close_protocolError: return QStringLiteral("protocol error");
    case Z_Close_lackOfActivity: return QStringLiteral("lack of activity");
    case Z_Close_peerAbort: return QStringLiteral("peer abort");
    default: return QStringLiteral("unspecified");
    }
}

// Diagnostic texts: the Bib-1 text of the condition, then the additional
// information.
struct Diagnostic {
    int code = 0;
    QString addinfo;
    QString message() const {
        const char* text = code > 0 ? diagbib1_str(code) : nullptr;
        QString m = text ? QString::fromUtf8(text) : QStringLiteral("diagnostic %1").arg(code);
        if (!addinfo.isEmpty()) m += QStringLiteral(": ") + addinfo;
        return m;
    }
    // The text of a task-package diagnostic: its additional information, or
    // the Bib-1 text when it has none.
    QString text() const { return addinfo.isEmpty() ? message() : addinfo; }
};

QString DecodeString(const char* s, const QString& codePage) {
    if (!s) return {};
    return zwire::DecodeServerText(QByteArray(s), codePage);
}

Diagnostic FromDefault(const Z_DefaultDiagFormat* d, const QString& codePage) {
    Diagnostic r;
    if (!d) return r;
    r.code = d->condition ? ClampInt(*d->condition) : 0;
    if (d->which == Z_DefaultDiagFormat_v2Addinfo) r.addinfo = DecodeString(d->u.v2Addinfo, codePage);
    else if (d->which == Z_DefaultDiagFormat_v3Addinfo) r.addinfo = DecodeString(d->u.v3Addinfo, codePage);
    return r;
}

std::vector<Diagnostic> FromExternalDiag(const Z_External* e, const QString& codePage) {
    std::vector<Diagnostic> out;
    if (!e || e->which != Z_External_diag1 || !e->u.diag1) return out;
    const Z_DiagnosticFormat* f = e->u.diag1;
    for (int i = 0; i < f->num; ++i) {
        const Z_DiagnosticFormat_s* s = f->elements[i];
        if (!s) continue;
        Diagnostic d;
        if (s->which == Z_DiagnosticFormat_s_defaultDiagRec) d = FromDefault(s->u.defaultDiagRec, codePage);
        if (s->message && d.addinfo.isEmpty()) d.addinfo = DecodeString(s->message, codePage);
        out.push_back(d);
    }
    return out;
}

std::vector<Diagnostic> FromDiagRec(const Z_DiagRec* r, const QString& codePage) {
    if (!r) return {};
    if (r->which == Z_DiagRec_defaultFormat) return {FromDefault(r->u.defaultFormat, codePage)};
    if (r->which == Z_DiagRec_externallyDefined) return FromExternalDiag(r->u.externallyDefined, codePage);
    return {};
}

// Non-surrogate diagnostics of a record list.
bool RecordsDiagnostic(const Z_Records* r, const QString& codePage, Diagnostic* out) {
    if (!r) return false;
    if (r->which == Z_Records_NSD) {
        *out = FromDefault(r->u.nonSurrogateDiagnostic, codePage);
        return true;
    }
    if (r->which == Z_Records_multipleNSD && r->u.multipleNonSurDiagnostics &&
        r->u.multipleNonSurDiagnostics->num_diagRecs > 0) {
        const auto d = FromDiagRec(r->u.multipleNonSurDiagnostics->diagRecs[0], codePage);
        if (!d.empty()) {
            *out = d.front();
            return true;
        }
    }
    return false;
}

bool LooksUtf16Be(const QByteArray& b) { return b.size() >= 2 && b[0] == 0 && b[1] != 0; }
bool LooksUtf16Le(const QByteArray& b) { return b.size() >= 2 && b[0] != 0 && b[1] == 0; }

QByteArray SwapPairs(const QByteArray& b) {
    QByteArray r = b;
    for (qsizetype i = 0; i + 1 < r.size(); i += 2) std::swap(r[i], r[i + 1]);
    return r;
}

// A record of a UCS-2 connection as callers want it: FE FF and big-endian UTF-16.
QByteArray ToUcs2Delivery(const QByteArray& b) {
    static const QByteArray bomBe("\xFE\xFF", 2);
    static const QByteArray bomLe("\xFF\xFE", 2);
    if (b.isEmpty()) return b;
    if (b.startsWith(bomBe)) return b;
    if (b.startsWith(bomLe)) return bomBe + SwapPairs(b.mid(2));
    if (b.size() % 2 == 0 && LooksUtf16Be(b)) return bomBe + b;
    if (b.size() % 2 == 0 && LooksUtf16Le(b)) return bomBe + SwapPairs(b);
    const QString text = QString::fromUtf8(b);
    QByteArray out = bomBe;
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

// Appends a new unit to an other-information list (yaz_oi_update would
// reuse a unit of the same category, and units without one all match).
Z_OtherInformationUnit* AppendOtherInfo(ODR o, Z_OtherInformation** oi) {
    if (!*oi) {
        *oi = static_cast<Z_OtherInformation*>(odr_malloc(o, sizeof(Z_OtherInformation)));
        (*oi)->num_elements = 0;
        (*oi)->list = nullptr;
    }
    const int n = (*oi)->num_elements;
    auto** list = static_cast<Z_OtherInformationUnit**>(odr_malloc(o, sizeof(Z_OtherInformationUnit*) * (n + 1)));
    for (int i = 0; i < n; ++i) list[i] = (*oi)->list[i];
    auto* unit = static_cast<Z_OtherInformationUnit*>(odr_malloc(o, sizeof(Z_OtherInformationUnit)));
    memset(unit, 0, sizeof *unit);
    list[n] = unit;
    (*oi)->list = list;
    (*oi)->num_elements = n + 1;
    return unit;
}

// The text form of a structured record (Explain, GRS-1, OPAC): YAZ's printout.
QByteArray PrintedExternal(Z_External* e) {
    QByteArray out;
    ODR printer = odr_createmem(ODR_PRINT);
    odr_set_stream(
        printer, &out,
        [](ODR, void* handle, int, const char* buf, int len) {
            if (buf && len > 0) static_cast<QByteArray*>(handle)->append(buf, len);
        },
        nullptr);
    z_External(printer, &e, 0, nullptr);
    odr_destroy(printer);
    return out;
}

bool IsUcs2Name(const QString& charset) {
    const QString c = charset.toLower();
    return c.contains(QLatin1String("ucs-2")) || c.contains(QLatin1String("ucs2")) ||
           c.contains(QLatin1String("utf-16")) || c.contains(QLatin1String("utf16"));
}

}  // namespace

// ---------------------------------------------------------------------------

struct ZClient::Impl {
    explicit Impl(ZClient* owner) : q(owner) {
        enc = odr_createmem(ODR_ENCODE);
        dec = odr_createmem(ODR_DECODE);
        closeTimer = new QTimer(q);
        closeTimer->setSingleShot(true);
        QObject::connect(closeTimer, &QTimer::timeout, q, [this] { finishOrderlyClose(); });
    }
    ~Impl() {
        teardown();
        odr_destroy(enc);
        odr_destroy(dec);
    }

    enum class Phase { Idle, Connecting, ProxySend, ProxyReceive, Open };

    ZClient* q;
    Phase phase = Phase::Idle;
    COMSTACK cs = nullptr;
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    int notifierFd = -1;
    QByteArray proxyOut;
    qsizetype proxyOutPos = 0;
    QByteArray proxyIn;
    std::deque<QByteArray> out;
    QByteArray input;  // received bytes not yet handled
    ODR enc = nullptr;
    ODR dec = nullptr;
    QTimer* closeTimer = nullptr;

    bool initAccepted = false;
    bool initRefused = false;
    bool closeSent = false;
    QString negotiatedCharset;
    QString account, accountPassword;  // what the last Init sent
    std::optional<Op> inFlight;
    std::deque<Op> waiting;

    struct Event {
        std::function<void()> fire;
        std::shared_ptr<RecordList> records;
        std::shared_ptr<QStringList> scan;
    };
    std::deque<Event> events;

    std::shared_ptr<RecordList> current = std::make_shared<RecordList>();
    size_t currentIndex = 0;
    QStringList scanEntries;
    QByteArray outgoing;

    // ---- events --------------------------------------------------------

    void post(std::function<void()> fire, std::shared_ptr<RecordList> records = nullptr,
              std::shared_ptr<QStringList> scan = nullptr) {
        events.push_back(Event{std::move(fire), std::move(records), std::move(scan)});
        QMetaObject::invokeMethod(q, [this] { deliverOne(); }, Qt::QueuedConnection);
    }

    void deliverOne() {
        if (events.empty()) return;
        Event e = std::move(events.front());
        events.pop_front();
        if (e.records) {
            current = e.records;
            currentIndex = 0;
        }
        if (e.scan) scanEntries = *e.scan;
        e.fire();
    }

    // ---- socket plumbing -----------------------------------------------

    void watch(bool wantRead, bool wantWrite) {
        const int fd = cs ? cs_fileno(cs) : -1;
        if (fd != notifierFd) {
            dropNotifiers();
            notifierFd = fd;
            if (fd >= 0) {
                readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
                writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, q);
                QObject::connect(readNotifier, &QSocketNotifier::activated, q, [this] { onSocket(false); });
                QObject::connect(writeNotifier, &QSocketNotifier::activated, q, [this] { onSocket(true); });
            }
        }
        if (readNotifier) readNotifier->setEnabled(wantRead);
        if (writeNotifier) writeNotifier->setEnabled(wantWrite);
    }

    void dropNotifiers() {
        for (QSocketNotifier* n : {readNotifier, writeNotifier}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();
        }
        readNotifier = writeNotifier = nullptr;
        notifierFd = -1;
    }

    void watchPending() {
        const int pending = cs ? cs->io_pending : 0;
        const bool r = pending & CS_WANT_READ;
        const bool w = (pending & CS_WANT_WRITE) || pending == 0;
        watch(r, w);
    }

    void teardown() {
        dropNotifiers();
        if (cs) {
            cs_close(cs);
            cs = nullptr;
        }
        phase = Phase::Idle;
        out.clear();
        proxyOut.clear();
        proxyIn.clear();
        proxyOutPos = 0;
        input.clear();
        inFlight.reset();
        waiting.clear();
        initAccepted = false;
        initRefused = false;
        closeSent = false;
        if (closeTimer) closeTimer->stop();
    }

    void onSocket(bool writable) {
        switch (phase) {
        case Phase::Connecting: continueConnect(); break;
        case Phase::ProxySend: proxySend(); break;
        case Phase::ProxyReceive: proxyReceive(); break;
        case Phase::Open:
            if (writable) flush();
            else readAvailable();
            break;
        case Phase::Idle: break;
        }
    }

    // ---- connecting ----------------------------------------------------

    void failConnect(int code, const QString& text) {
        teardown();
        post([this, code, text] { emit q->ConnectDone(code, text); });
    }

    static bool IsSocket(int fd) {
        int type = 0;
        socklen_t len = sizeof type;
        return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
    }

    void continueConnect() {
        const int fd = cs_fileno(cs);
        const bool resolving = !IsSocket(fd);
        if (!resolving) {
            int soError = 0;
            socklen_t len = sizeof soError;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
                failConnect(ErrConnectFailed, connectText(QString::fromLocal8Bit(strerror(soError))));
                return;
            }
        }
        const int r = cs_rcvconnect(cs);
        if (r < 0) {
            if (resolving)
                failConnect(ErrHostNotFound, QStringLiteral("cannot resolve the host name %1").arg(connectHost()));
            else
                failConnect(ErrConnectFailed, connectText(QString::fromUtf8(cs_strerror(cs))));
            return;
        }
        if (r == 1) {
            watchPending();
            return;
        }
        connected();
    }

    QString connectHost() const { return q->m_proxyEnabled ? q->m_proxyServer : q->m_hostAddress; }

    QString connectText(const QString& why) const {
        if (q->m_proxyEnabled)
            return QStringLiteral("cannot connect to the proxy %1:%2: %3").arg(q->m_proxyServer).arg(q->m_proxyPort).arg(why);
        return QStringLiteral("cannot connect to %1:%2: %3").arg(q->m_hostAddress).arg(q->m_port).arg(why);
    }

    void connected() {
        if (q->m_proxyEnabled) {
            const QByteArray target = (q->m_hostAddress.trimmed() + QLatin1Char(':') + QString::number(q->m_port)).toUtf8();
            proxyOut = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
            if (!q->m_proxyUserName.isEmpty()) {
                const QByteArray credentials = (q->m_proxyUserName + QLatin1Char(':') + q->m_proxyPassword).toUtf8();
                proxyOut += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
            }
            proxyOut += "\r\n";
            proxyOutPos = 0;
            phase = Phase::ProxySend;
            proxySend();
            return;
        }
        opened();
    }

    void opened() {
        phase = Phase::Open;
        post([this] { emit q->ConnectDone(ErrNone, QString()); });
        watch(true, !out.empty());
    }

    void proxySend() {
        const int fd = cs_fileno(cs);
        while (proxyOutPos < proxyOut.size()) {
            const ssize_t n = ::send(fd, proxyOut.constData() + proxyOutPos,
                                     static_cast<size_t>(proxyOut.size() - proxyOutPos), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    watch(false, true);
                    return;
                }
                failConnect(ErrProxyFailed, connectText(QString::fromLocal8Bit(strerror(errno))));
                return;
            }
            proxyOutPos += n;
        }
        phase = Phase::ProxyReceive;
        watch(true, false);
    }

    // Reads the proxy's answer a byte at a time, so that nothing after the
    // header is taken from the stream.
    void proxyReceive() {
        const int fd = cs_fileno(cs);
        for (;;) {
            char c = 0;
            const ssize_t n = ::recv(fd, &c, 1, 0);
            if (n == 0) {
                failConnect(ErrProxyFailed, QStringLiteral("the proxy %1:%2 closed the connection")
                                                .arg(q->m_proxyServer).arg(q->m_proxyPort));
                return;
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
                failConnect(ErrProxyFailed, connectText(QString::fromLocal8Bit(strerror(errno))));
                return;
            }
            proxyIn.append(c);
            if (proxyIn.endsWith("\r\n\r\n") || proxyIn.endsWith("\n\n")) break;
            if (proxyIn.size() > kMaxProxyHeader) {
                failConnect(ErrProxyFailed, QStringLiteral("the proxy's answer is too long"));
                return;
            }
        }
        const QByteArray statusLine = proxyIn.left(proxyIn.indexOf('\n')).trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || parts[1] != "200") {
            failConnect(ErrProxyFailed, QStringLiteral("the proxy refused the tunnel to %1:%2: %3")
                                            .arg(q->m_hostAddress).arg(q->m_port)
                                            .arg(QString::fromLatin1(statusLine.left(200))));
            return;
        }
        proxyIn.clear();
        opened();
    }

    // ---- data transfer -------------------------------------------------

    void send(const QByteArray& pdu) {
        out.push_back(pdu);
        if (out.size() == 1 && phase == Phase::Open) flush();
    }

    void flush() {
        while (cs && !out.empty()) {
            QByteArray& b = out.front();
            const int r = cs_put(cs, b.data(), static_cast<int>(b.size()));
            if (r < 0) {
                connectionBroke(QStringLiteral("cannot send to %1: %2").arg(q->m_hostAddress, QString::fromUtf8(cs_strerror(cs))));
                return;
            }
            if (r == 1) {
                watch(true, true);
                return;
            }
            out.pop_front();
        }
        if (cs) watch(true, false);
    }

    // Reads what the socket has and hands every complete message on.  The
    // component frames the messages itself (rather than cs_get) so that it
    // can tell a message cut short by a hang-up, and bytes that can never
    // start a Z39.50 message, from a message that is still coming.
    void readAvailable() {
        const int fd = cs_fileno(cs);
        bool eof = false;
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                input.append(chunk, n);
                if (input.size() > kMaxReceive) {
                    protocolError(QStringLiteral("the server %1 sent a message larger than %2 bytes")
                                      .arg(q->m_hostAddress).arg(kMaxReceive));
                    return;
                }
                continue;
            }
            if (n == 0) {
                eof = true;
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            connectionBroke(QStringLiteral("cannot read from %1: %2").arg(q->m_hostAddress, QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        while (cs && !input.isEmpty()) {
            // Every APDU is a context-specific constructed element, tags 20 to 48.
            const auto first = static_cast<unsigned char>(input[0]);
            if (first < 0xB4 || first > 0xBF) {
                protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (first byte %2)")
                                  .arg(q->m_hostAddress).arg(first, 2, 16, QLatin1Char('0')));
                return;
            }
            const int length = completeBER(input.constData(), static_cast<int>(input.size()));
            if (length < 0) {
                protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (bad encoding)").arg(q->m_hostAddress));
                return;
            }
            if (length == 0) break;  // the rest has not come yet
            QByteArray pdu = input.left(length);
            input.remove(0, length);
            handlePdu(pdu.data(), length);
        }
        if (cs && eof) endOfStream();
    }

    // The server hung up.
    void endOfStream() {
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        if (initRefused) {  // a refused association ends here; the init answer said all
            teardown();
            return;
        }
        const bool idle = initAccepted && !inFlight && waiting.empty();
        const QString reason = idle ? QStringLiteral("the server %1 closed the connection").arg(q->m_hostAddress)
                                    : QStringLiteral("the connection to %1 was lost while a request was open").arg(q->m_hostAddress);
        teardown();
        const int state = idle ? AssocClosedByServer : AssocLost;
        post([this, reason, state] { emit q->AssociationState(reason, state); });
    }

    void connectionBroke(const QString& reason) {
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        teardown();
        post([this, reason] { emit q->AssociationState(reason, AssocLost); });
    }

    void protocolError(const QString& text) {
        teardown();
        post([this, text] { emit q->ErrorNotice(ErrProtocol, text); });
        post([this, text] { emit q->AssociationState(text, AssocProtocolError); });
    }

    void finishOrderlyClose() {
        if (!cs && !closeSent) return;
        teardown();
        post([this] { emit q->AssociationState(QStringLiteral("closed"), AssocOrderlyClose); });
    }

    // ---- encoding helpers ----------------------------------------------

    QString codePage() const { return q->m_termCharset.isEmpty() ? QStringLiteral("GBK") : q->m_termCharset; }

    char* odrText(const QString& text) {
        const QByteArray b = zwire::EncodeTextLossy(text, codePage());
        char* p = static_cast<char*>(odr_malloc(enc, static_cast<size_t>(b.size()) + 1));
        memcpy(p, b.constData(), static_cast<size_t>(b.size()));
        p[b.size()] = '\0';
        return p;
    }

    Z_ReferenceId* refId(const QString& id) {
        if (id.isEmpty()) return nullptr;
        const QByteArray b = id.toUtf8();
        return odr_create_Odr_oct(enc, b.constData(), static_cast<int>(b.size()));
    }

    QString refText(const Z_ReferenceId* r, const QString& fallback) const {
        const QByteArray b = OctBytes(r);
        return b.isEmpty() ? fallback : QString::fromUtf8(b);
    }

    char* wireSetName(const QString& name) {
        if (!q->NamedResultSets()) return odr_strdup(enc, "default");
        return odrText(name);
    }

    void addCharacterInfo(Z_OtherInformation** oi, const QString& text) {
        Z_OtherInformationUnit* unit = AppendOtherInfo(enc, oi);
        if (!unit) return;
        unit->which = Z_OtherInfo_characterInfo;
        unit->information.characterInfo = odrText(text);
    }

    void setDatabases(const QStringList& names, int* num, Z_DatabaseName*** list) {
        *num = static_cast<int>(names.size());
        *list = static_cast<Z_DatabaseName**>(odr_malloc(enc, sizeof(Z_DatabaseName*) * (names.size() + 1)));
        for (qsizetype i = 0; i < names.size(); ++i) (*list)[i] = odrText(names[i]);
    }

    Odr_oid* recordSyntaxOid(const QString& dotted) {
        if (dotted.trimmed().isEmpty()) return nullptr;
        Odr_oid buf[OID_SIZE];
        if (oid_dotstring_to_oid(dotted.trimmed().toLatin1().constData(), buf) != 0) return nullptr;
        return odr_oiddup(enc, buf);
    }

    bool encodeApdu(Z_APDU* apdu, QByteArray* outBytes) {
        if (!z_APDU(enc, &apdu, 0, 0)) {
            odr_reset(enc);
            return false;
        }
        int len = 0;
        char* buf = odr_getbuf(enc, &len, nullptr);
        *outBytes = QByteArray(buf, len);
        odr_reset(enc);
        return true;
    }

    // ---- operations ----------------------------------------------------

    void enqueue(Op op) {
        waiting.push_back(std::move(op));
        startNext();
    }

    void startNext() {
        while (!inFlight && !waiting.empty() && phase == Phase::Open && !closeSent) {
            inFlight = std::move(waiting.front());
            waiting.pop_front();
            QByteArray pdu;
            if (!encodeOp(*inFlight, &pdu)) {
                // Nothing the component builds should fail to encode; say so
                // instead of leaving the caller without an answer.
                const QString text = QStringLiteral("cannot encode the request");
                inFlight.reset();
                post([this, text] { emit q->ErrorNotice(ErrProtocol, text); });
                continue;
            }
            send(pdu);
        }
    }

    bool encodeOp(Op& op, QByteArray* pdu) {
        switch (op.kind) {
        case OpKind::Init: return encodeInit(op, pdu);
        case OpKind::Search: return encodeSearch(op, pdu);
        case OpKind::Present: return encodePresent(op, pdu);
        case OpKind::Scan: return encodeScan(op, pdu);
        case OpKind::Update: return encodeUpdate(op, pdu);
        case OpKind::Delete: return encodeDelete(op, pdu);
        }
        return false;
    }

    bool encodeInit(const Op& op, QByteArray* pdu) {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_initRequest);
        Z_InitRequest* req = apdu->u.initRequest;
        req->referenceId = refId(op.refId);
        ODR_MASK_ZERO(req->protocolVersion);
        ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_1);
        ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_2);
        if (op.version3) ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_3);
        ODR_MASK_ZERO(req->options);
        for (int bit : {Z_Options_search, Z_Options_present, Z_Options_delSet, Z_Options_accessCtrl, Z_Options_scan,
                        Z_Options_extendedServices, Z_Options_namedResultSets})
            ODR_MASK_SET(req->options, bit);
        *req->preferredMessageSize = kMessageSize;
        *req->maximumRecordSize = kMessageSize;
        if (!op.user.isEmpty() || !op.password.isEmpty()) {
            auto* auth = static_cast<Z_IdAuthentication*>(odr_malloc(enc, sizeof(Z_IdAuthentication)));
            auth->which = Z_IdAuthentication_idPass;
            auth->u.idPass = static_cast<Z_IdPass*>(odr_malloc(enc, sizeof(Z_IdPass)));
            auth->u.idPass->groupId = nullptr;
            auth->u.idPass->userId = odrText(op.user);
            auth->u.idPass->password = odrText(op.password);
            req->idAuthentication = auth;
        }
        req->implementationId = odr_strdup(enc, "Brelmio");
        req->implementationName = odr_strdup(enc, "Brelmio ZClient");
        req->implementationVersion = odr_strdup(enc, "1.0");
        const QString cs = op.charset.trimmed().toLower();
        if (!cs.isEmpty()) {
            const char* name = (cs == QLatin1String("ucs-2") || cs == QLatin1String("unicode")) ? "UCS-2" : "UTF-8";
            const char* charsets[] = {name};
            Z_OtherInformationUnit* unit = AppendOtherInfo(enc, &req->otherInfo);
            if (unit) {
                unit->which = Z_OtherInfo_externallyDefinedInfo;
                unit->information.externallyDefinedInfo = yaz_set_proposal_charneg(enc, charsets, 1, nullptr, 0, 1);
                ODR_MASK_SET(req->options, Z_Options_negotiationModel);
            }
        }
        addCharacterInfo(&req->otherInfo, QStringLiteral("purpose=%1").arg(op.purpose));
        return encodeApdu(apdu, pdu);
    }

    bool encodeSearch(const Op& op, QByteArray* pdu) {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_searchRequest);
        Z_SearchRequest* req = apdu->u.searchRequest;
        req->referenceId = refId(op.refId);
        *req->smallSetUpperBound = 0;
        *req->largeSetLowerBound = 1;
        *req->mediumSetPresentNumber = 0;
        *req->replaceIndicator = 1;
        req->resultSetName = wireSetName(op.setName);
        setDatabases(op.databases, &req->num_databaseNames, &req->databaseNames);
        auto* query = static_cast<Z_Query*>(odr_malloc(enc, sizeof(Z_Query)));
        query->which = Z_Query_type_1;
        query->u.type_1 = BuildZRpnQuery(enc, op.query, op.explain ? yaz_oid_attset_exp_1 : yaz_oid_attset_bib_1,
                                         [this](const QString& name) {
                                             return QByteArray(wireSetName(name));
                                         });
        if (!query->u.type_1) return false;
        req->query = query;
        return encodeApdu(apdu, pdu);
    }

    bool encodePresent(const Op& op, QByteArray* pdu) {
        const auto& range = op.ranges[op.rangeIndex];
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_presentRequest);
        Z_PresentRequest* req = apdu->u.presentRequest;
        req->referenceId = refId(op.refId);
        req->resultSetId = wireSetName(op.setName);
        *req->resultSetStartPoint = range.first;
        *req->numberOfRecordsRequested = range.second;
        if (op.explain) {
            req->preferredRecordSyntax = odr_oiddup(enc, yaz_oid_recsyn_explain);
        } else {
            req->preferredRecordSyntax = recordSyntaxOid(q->m_recordSyntax);
            auto* comp = static_cast<Z_RecordComposition*>(odr_malloc(enc, sizeof(Z_RecordComposition)));
            comp->which = Z_RecordComp_simple;
            comp->u.simple = static_cast<Z_ElementSetNames*>(odr_malloc(enc, sizeof(Z_ElementSetNames)));
            comp->u.simple->which = Z_ElementSetNames_generic;
            comp->u.simple->u.generic = odr_strdup(enc, "F");
            req->recordComposition = comp;
        }
        return encodeApdu(apdu, pdu);
    }

    bool encodeScan(const Op& op, QByteArray* pdu) {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_scanRequest);
        Z_ScanRequest* req = apdu->u.scanRequest;
        setDatabases(op.databases, &req->num_databaseNames, &req->databaseNames);
        req->attributeSet = odr_oiddup(enc, yaz_oid_attset_bib_1);
        req->termListAndStartPoint =
            BuildZAttributesPlusTerm(enc, op.scanTerm.nodes[static_cast<size_t>(op.scanTerm.root)].operand);
        req->stepSize = odr_intdup(enc, op.stepSize);
        *req->numberOfTermsRequested = op.count;
        req->preferredPositionInResponse = odr_intdup(enc, op.position);
        return encodeApdu(apdu, pdu);
    }

    bool encodeDelete(const Op& op, QByteArray* pdu) {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_deleteResultSetRequest);
        Z_DeleteResultSetRequest* req = apdu->u.deleteResultSetRequest;
        *req->deleteFunction = Z_DeleteResultSetRequest_list;
        req->num_resultSetList = 1;
        req->resultSetList = static_cast<Z_ResultSetId**>(odr_malloc(enc, sizeof(Z_ResultSetId*)));
        req->resultSetList[0] = wireSetName(op.setName);
        return encodeApdu(apdu, pdu);
    }

    bool encodeUpdate(const Op& op, QByteArray* pdu) {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_extendedServicesRequest);
        Z_ExtendedServicesRequest* req = apdu->u.extendedServicesRequest;
        *req->function = Z_ExtendedServicesRequest_create;
        req->packageType = odr_oiddup(enc, yaz_oid_extserv_database_update);
        *req->waitAction = Z_ExtendedServicesRequest_wait;

        auto* update = static_cast<Z_IUUpdate*>(odr_malloc(enc, sizeof(Z_IUUpdate)));
        update->which = Z_IUUpdate_esRequest;
        auto* esr = static_cast<Z_IUUpdateEsRequest*>(odr_malloc(enc, sizeof(Z_IUUpdateEsRequest)));
        update->u.esRequest = esr;
        auto* toKeep = static_cast<Z_IUOriginPartToKeep*>(odr_malloc(enc, sizeof(Z_IUOriginPartToKeep)));
        memset(toKeep, 0, sizeof *toKeep);
        toKeep->action = odr_intdup(enc, op.action);
        toKeep->databaseName = odrText(op.database);
        esr->toKeep = toKeep;
        auto* notToKeep = static_cast<Z_IUOriginPartNotToKeep*>(odr_malloc(enc, sizeof(Z_IUOriginPartNotToKeep)));
        notToKeep->num = 1;
        notToKeep->elements = static_cast<Z_IUSuppliedRecords_elem**>(odr_malloc(enc, sizeof(Z_IUSuppliedRecords_elem*)));
        auto* elem = static_cast<Z_IUSuppliedRecords_elem*>(odr_malloc(enc, sizeof(Z_IUSuppliedRecords_elem)));
        memset(elem, 0, sizeof *elem);
        elem->which = 0;
        Odr_oid* syntax = recordSyntaxOid(op.syntax);
        if (!syntax) syntax = odr_oiddup(enc, yaz_oid_recsyn_usmarc);
        elem->record = z_ext_record_oid(enc, syntax, op.record.constData(), static_cast<int>(op.record.size()));
        if (!elem->record) return false;
        notToKeep->elements[0] = elem;
        esr->notToKeep = notToKeep;

        auto* ext = static_cast<Z_External*>(odr_malloc(enc, sizeof(Z_External)));
        ext->direct_reference = odr_oiddup(enc, yaz_oid_extserv_database_update);
        ext->indirect_reference = nullptr;
        ext->descriptor = nullptr;
        ext->which = Z_External_update;
        ext->u.update = update;
        req->taskSpecificParameters = ext;
        if (!op.info.isEmpty()) addCharacterInfo(&req->otherInfo, op.info);
        return encodeApdu(apdu, pdu);
    }

    // ---- incoming ------------------------------------------------------

    void handlePdu(char* buf, int len) {
        odr_reset(dec);
        odr_setbuf(dec, buf, len, 0);
        Z_APDU* apdu = nullptr;
        if (!z_APDU(dec, &apdu, 0, 0) || !apdu) {
            const QString why = QString::fromUtf8(odr_errmsg(odr_geterror(dec)));
            protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (%2)").arg(q->m_hostAddress, why));
            return;
        }
        if (closeSent && apdu->which != Z_APDU_close) return;  // answers to requests given up by Close
        switch (apdu->which) {
        case Z_APDU_initResponse:
            if (expect(OpKind::Init, apdu, len)) onInit(apdu->u.initResponse);
            break;
        case Z_APDU_searchResponse:
            if (expect(OpKind::Search, apdu, len)) onSearch(apdu->u.searchResponse);
            break;
        case Z_APDU_presentResponse:
            if (expect(OpKind::Present, apdu, len)) onPresent(apdu->u.presentResponse);
            break;
        case Z_APDU_scanResponse:
            if (expect(OpKind::Scan, apdu, len)) onScan(apdu->u.scanResponse);
            break;
        case Z_APDU_extendedServicesResponse:
            if (expect(OpKind::Update, apdu, len)) onUpdate(apdu->u.extendedServicesResponse);
            break;
        case Z_APDU_deleteResultSetResponse:
            if (expect(OpKind::Delete, apdu, len)) finishOp();
            break;
        case Z_APDU_close: onClose(apdu->u.close); break;
        case Z_APDU_accessControlRequest: onAccessControl(apdu->u.accessControlRequest); break;
        case Z_APDU_segmentRequest: onSegment(apdu->u.segmentRequest); break;
        case Z_APDU_resourceControlRequest: onResourceControl(apdu->u.resourceControlRequest); break;
        default: unexpected(apdu, len); break;
        }
        odr_reset(dec);
    }

    bool expect(OpKind kind, Z_APDU* apdu, int len) {
        if (inFlight && inFlight->kind == kind) return true;
        unexpected(apdu, len);
        return false;
    }

    void unexpected(Z_APDU* apdu, int len) {
        const int which = apdu->which;
        const QString name = QString::fromLatin1(ApduName(which));
        QString ref;
        switch (which) {
        case Z_APDU_initResponse: ref = refText(apdu->u.initResponse->referenceId, {}); break;
        case Z_APDU_searchResponse: ref = refText(apdu->u.searchResponse->referenceId, {}); break;
        case Z_APDU_presentResponse: ref = refText(apdu->u.presentResponse->referenceId, {}); break;
        default: break;
        }
        const QString text = QStringLiteral("the server %1 sent a %2 that no request asked for").arg(q->m_hostAddress, name);
        post([this, which, name, ref, len, text] {
            emit q->UnhandledResponse(which, name, ref, len, text);
        });
        post([this, text] { emit q->ErrorNotice(ErrUnexpectedApdu, text); });
    }

    void finishOp() {
        inFlight.reset();
        startNext();
    }

    void onInit(Z_InitResponse* r) {
        const Op op = std::move(*inFlight);
        inFlight.reset();
        const QString cp = codePage();
        const QString ref = refText(r->referenceId, op.refId);
        const QString implId = DecodeString(r->implementationId, cp);
        const QString implName = DecodeString(r->implementationName, cp);
        const QString implVersion = DecodeString(r->implementationVersion, cp);
        int version = 2;
        if (r->protocolVersion && ODR_MASK_GET(r->protocolVersion, Z_ProtocolVersion_3)) version = 3;
        const bool accepted = r->result && *r->result;

        QString options;
        for (int bit = 0; bit < 22; ++bit)
            options += (r->options && ODR_MASK_GET(r->options, bit)) ? QLatin1Char('y') : QLatin1Char('n');

        // The charset the server agreed to.
        QString charsetText;
        if (Z_CharSetandLanguageNegotiation* neg = yaz_get_charneg_record(r->otherInfo)) {
            if (neg->which == Z_CharSetandLanguageNegotiation_response) {
                NMEM mem = nmem_create();
                char* charset = nullptr;
                char* lang = nullptr;
                int selected = 0;
                yaz_get_response_charneg(mem, neg, &charset, &lang, &selected);
                if (charset) charsetText = QString::fromUtf8(charset);
                nmem_destroy(mem);
            }
        }
        // Notification text: the characterInfo units of otherInfo.
        QStringList notices;
        if (r->otherInfo) {
            for (int i = 0; i < r->otherInfo->num_elements; ++i) {
                const Z_OtherInformationUnit* u = r->otherInfo->list[i];
                if (u && u->which == Z_OtherInfo_characterInfo && u->information.characterInfo)
                    notices << DecodeString(u->information.characterInfo, cp);
            }
        }
        // Rights text, or the reason for a refusal.
        QString rights;
        std::vector<Diagnostic> diags;
        if (const Z_External* uif = r->userInformationField) {
            if (uif->which == Z_External_userInfo1 && uif->u.userInfo1) {
                const Z_OtherInformation* oi = uif->u.userInfo1;
                for (int i = 0; i < oi->num_elements; ++i) {
                    const Z_OtherInformationUnit* u = oi->list[i];
                    if (!u) continue;
                    if (u->which == Z_OtherInfo_characterInfo && u->information.characterInfo) {
                        if (rights.isEmpty()) rights = DecodeString(u->information.characterInfo, cp);
                    } else if (u->which == Z_OtherInfo_externallyDefinedInfo) {
                        const Z_External* e = u->information.externallyDefinedInfo;
                        for (const Diagnostic& d : FromExternalDiag(e, cp)) diags.push_back(d);
                    }
                }
            } else if (uif->which == Z_External_octet) {
                rights = zwire::DecodeServerText(OctBytes(uif->u.octet_aligned), cp);
            } else if (uif->which == Z_External_diag1) {
                diags = FromExternalDiag(uif, cp);
            }
        }

        int errorCode = 0;
        QString message;
        q->m_options = options;
        q->m_version = accepted ? version : 0;
        negotiatedCharset = accepted ? charsetText : QString();
        if (accepted) {
            initAccepted = true;
            q->m_userInformation = rights;
            q->m_unionCatalogServer = !rights.trimmed().isEmpty();
        } else {
            initRefused = true;
            initAccepted = false;
            q->m_userInformation.clear();
            q->m_unionCatalogServer = false;
            if (!diags.empty()) {
                errorCode = diags.front().code;
                message = diags.front().addinfo.isEmpty() ? diags.front().message() : diags.front().addinfo;
            } else {
                errorCode = ErrInitRefused;
                message = rights;
            }
        }
        const QString info = accepted ? notices.join(QChar(0x1E)) : QString();
        const QString versionText = QString::number(version);
        const int acceptedFlag = accepted ? -1 : 0;
        post([=, this] {
            emit q->InitResponse(ref, implId, implName, implVersion, versionText, charsetText, info, acceptedFlag,
                                 errorCode, message);
        });
        startNext();
    }

    // Records of a response as callers read them.
    void collectRecords(const Z_Records* records, RecordList* into) {
        if (!records || records->which != Z_Records_DBOSD || !records->u.databaseOrSurDiagnostics) return;
        const Z_NamePlusRecordList* list = records->u.databaseOrSurDiagnostics;
        const QString cp = codePage();
        const bool ucs2 = recordsAreUcs2();
        for (int i = 0; i < list->num_records; ++i) {
            Z_NamePlusRecord* npr = list->records[i];
            if (!npr) continue;
            DeliveredRecord rec;
            rec.database = npr->databaseName ? zwire::DecodeText(QByteArray(npr->databaseName), cp) : QString();
            if (npr->which == Z_NamePlusRecord_databaseRecord && npr->u.databaseRecord) {
                const Z_External* e = npr->u.databaseRecord;
                if (e->indirect_reference) rec.recordClass = ClampInt(*e->indirect_reference);
                if (e->which == Z_External_octet) {
                    rec.bytes = OctBytes(e->u.octet_aligned);
                } else if (e->which == Z_External_sutrs) {
                    rec.bytes = OctBytes(e->u.sutrs);
                } else {
                    rec.bytes = PrintedExternal(npr->u.databaseRecord);
                }
                if (ucs2) rec.bytes = ToUcs2Delivery(rec.bytes);
            }
            into->push_back(std::move(rec));
        }
    }

    bool recordsAreUcs2() const {
        if (!negotiatedCharset.isEmpty()) return IsUcs2Name(negotiatedCharset);
        return q->m_encodingCode == 2;
    }

    void onSearch(Z_SearchResponse* r) {
        Op op = std::move(*inFlight);
        inFlight.reset();
        const QString cp = codePage();
        const QString ref = refText(r->referenceId, op.refId);
        const int hits = r->resultCount ? ClampInt(*r->resultCount) : 0;
        const int returned = r->numberOfRecordsReturned ? ClampInt(*r->numberOfRecordsReturned) : 0;
        const int status = (r->searchStatus && *r->searchStatus) ? -1 : 0;
        Diagnostic diag;
        const bool hasDiag = RecordsDiagnostic(r->records, cp, &diag);
        const int errorCode = hasDiag ? diag.code : 0;
        const QString errorMessage = hasDiag ? diag.message() : QString();

        // Per-database hits.
        std::vector<std::pair<QString, int>> perDb;
        if (r->additionalSearchInfo) {
            for (int i = 0; i < r->additionalSearchInfo->num_elements; ++i) {
                const Z_OtherInformationUnit* u = r->additionalSearchInfo->list[i];
                if (!u || u->which != Z_OtherInfo_externallyDefinedInfo) continue;
                const Z_External* e = u->information.externallyDefinedInfo;
                if (!e || e->which != Z_External_searchResult1 || !e->u.searchResult1) continue;
                const Z_SearchInfoReport* report = e->u.searchResult1;
                for (int j = 0; j < report->num; ++j) {
                    const Z_SearchInfoReport_s* s = report->elements[j];
                    if (!s) continue;
                    if (s->resultsByDB) {
                        for (int k = 0; k < s->resultsByDB->num; ++k) {
                            const Z_ResultsByDB_s* rb = s->resultsByDB->elements[k];
                            if (!rb || rb->which != Z_ResultsByDB_s_list || !rb->u.list) continue;
                            const int count = rb->count ? ClampInt(*rb->count) : 0;
                            for (int m = 0; m < rb->u.list->num; ++m)
                                perDb.emplace_back(DecodeString(rb->u.list->elements[m], cp), count);
                        }
                    } else if (s->subqueryId && s->subqueryCount) {
                        perDb.emplace_back(DecodeString(s->subqueryId, cp), ClampInt(*s->subqueryCount));
                    }
                }
            }
        }
        QString databaseHits;
        for (qsizetype i = 0; i < op.databases.size(); ++i) {
            const QString& db = op.databases[i];
            int count = 0;
            if (perDb.empty()) {
                count = i == 0 ? hits : 0;
            } else {
                for (const auto& [name, c] : perDb)
                    if (name.compare(db, Qt::CaseInsensitive) == 0) {
                        count = c;
                        break;
                    }
            }
            databaseHits += db + QLatin1Char(',') + QString::number(count) + QLatin1Char(',') + op.setName + QLatin1Char(';');
        }

        auto records = std::make_shared<RecordList>();
        collectRecords(r->records, records.get());
        post([=, this] { emit q->SearchResponse(ref, hits, returned, status, errorCode, errorMessage, databaseHits); },
             std::make_shared<RecordList>());
        if (!records->empty()) {
            const int n = static_cast<int>(records->size());
            post([this, n] { emit q->RecordsDelivered(n, 0, QString()); }, records);
        }
        startNext();
    }

    void onPresent(Z_PresentResponse* r) {
        Op& op = *inFlight;
        const QString cp = codePage();
        const size_t before = op.records.size();
        collectRecords(r->records, &op.records);
        const int got = static_cast<int>(op.records.size() - before);
        const int reported = r->numberOfRecordsReturned ? ClampInt(*r->numberOfRecordsReturned) : got;
        if (reported != got) op.reportedCount += reported - got;
        const int status = r->presentStatus ? ClampInt(*r->presentStatus) : 0;
        if (op.presentStatus == 0 && status != 0) op.presentStatus = status;
        Diagnostic diag;
        if (RecordsDiagnostic(r->records, cp, &diag) && op.errorCode == 0) {
            op.errorCode = diag.code;
            op.errorMessage = diag.message();
        }
        if (op.errorCode == 0 && op.rangeIndex + 1 < op.ranges.size()) {
            ++op.rangeIndex;
            QByteArray pdu;
            if (encodePresent(op, &pdu)) {
                send(pdu);
                return;
            }
        }
        finishPresent(std::move(op));
    }

    void finishPresent(Op op) {
        inFlight.reset();
        auto records = std::make_shared<RecordList>(std::move(op.records));
        const int count = static_cast<int>(records->size());
        const QString ref = op.refId;
        const int status = op.presentStatus;
        const int errorCode = op.errorCode;
        const QString errorMessage = op.errorMessage;
        post([=, this] { emit q->PresentResponse(ref, count, status, errorCode, errorMessage); }, records);
        if (op.reportedCount != 0) {
            const QString text = QStringLiteral("the server %1 reported %2 records and sent %3")
                                     .arg(q->m_hostAddress).arg(count + op.reportedCount).arg(count);
            post([this, text] { emit q->ErrorNotice(ErrRecordCount, text); });
        }
        startNext();
    }

    void onScan(Z_ScanResponse* r) {
        inFlight.reset();
        const QString cp = codePage();
        const bool hexEntries = q->m_hexTerms && zwire::IsUtf8Charset(cp);
        auto entries = std::make_shared<QStringList>();
        int errorCode = 0;
        QString errorMessage;
        if (const Z_ListEntries* le = r->entries) {
            for (int i = 0; i < le->num_entries; ++i) {
                const Z_Entry* e = le->entries[i];
                if (!e || e->which != Z_Entry_termInfo || !e->u.termInfo || !e->u.termInfo->term) continue;
                const Z_TermInfo* ti = e->u.termInfo;
                QByteArray termBytes;
                if (ti->term->which == Z_Term_general) termBytes = OctBytes(ti->term->u.general);
                else if (ti->term->which == Z_Term_characterString && ti->term->u.characterString)
                    termBytes = QByteArray(ti->term->u.characterString);
                const Odr_int occurrences = ti->globalOccurrences ? *ti->globalOccurrences : 0;
                const QString text = zwire::DecodeText(termBytes, cp) + QLatin1Char(' ') + QString::number(occurrences);
                *entries << (hexEntries ? zwire::EncodeHex(text.toUtf8()) : text);
            }
            if (le->num_nonsurrogateDiagnostics > 0) {
                const auto d = FromDiagRec(le->nonsurrogateDiagnostics[0], cp);
                if (!d.empty()) {
                    errorCode = d.front().code;
                    errorMessage = d.front().message();
                }
            }
        }
        const int status = r->scanStatus ? ClampInt(*r->scanStatus) : Z_Scan_failure;
        const int count = static_cast<int>(entries->size());
        post([=, this] { emit q->ScanResponse(status, count, errorCode, errorMessage); }, nullptr, entries);
        startNext();
    }

    void onUpdate(Z_ExtendedServicesResponse* r) {
        inFlight.reset();
        const QString cp = codePage();
        const int opStatus = r->operationStatus ? ClampInt(*r->operationStatus) : Z_ExtendedServicesResponse_failure;
        int updateStatus = opStatus == Z_ExtendedServicesResponse_done ? 1 : 3;
        int taskStatus = -1;
        QStringList texts;
        auto records = std::make_shared<RecordList>();
        std::vector<Diagnostic> global;
        const Z_External* tpExt = r->taskPackage;
        if (tpExt && tpExt->which == Z_External_extendedService && tpExt->u.extendedService) {
            const Z_TaskPackage* tp = tpExt->u.extendedService;
            if (tp->taskStatus) taskStatus = ClampInt(*tp->taskStatus);
            const Z_External* tsp = tp->taskSpecificParameters;
            if (tsp && tsp->which == Z_External_update && tsp->u.update &&
                tsp->u.update->which == Z_IUUpdate_taskPackage && tsp->u.update->u.taskPackage) {
                const Z_IUTargetPart* target = tsp->u.update->u.taskPackage->targetPart;
                if (target) {
                    if (target->updateStatus) updateStatus = ClampInt(*target->updateStatus);
                    for (int i = 0; i < target->num_taskPackageRecords; ++i) {
                        const Z_IUTaskPackageRecordStructure* rec = target->taskPackageRecords[i];
                        if (!rec) continue;
                        for (int j = 0; j < rec->num_supplementalDiagnostics; ++j)
                            for (const Diagnostic& d : FromDiagRec(rec->supplementalDiagnostics[j], cp)) texts << d.text();
                        if (rec->which == Z_IUTaskPackageRecordStructure_record && rec->u.record) {
                            const Z_External* e = rec->u.record;
                            DeliveredRecord dr;
                            if (e->which == Z_External_octet) dr.bytes = OctBytes(e->u.octet_aligned);
                            else if (e->which == Z_External_sutrs) dr.bytes = OctBytes(e->u.sutrs);
                            if (e->indirect_reference) dr.recordClass = ClampInt(*e->indirect_reference);
                            dr.database = q->m_databaseName;
                            if (recordsAreUcs2()) dr.bytes = ToUcs2Delivery(dr.bytes);
                            records->push_back(dr);
                        } else if (rec->which == Z_IUTaskPackageRecordStructure_surrogateDiagnostics &&
                                   rec->u.surrogateDiagnostics) {
                            for (int j = 0; j < rec->u.surrogateDiagnostics->num; ++j)
                                for (const Diagnostic& d : FromDiagRec(rec->u.surrogateDiagnostics->elements[j], cp))
                                    global.push_back(d);
                        }
                    }
                    for (int i = 0; i < target->num_globalDiagnostics; ++i)
                        for (const Diagnostic& d : FromDiagRec(target->globalDiagnostics[i], cp)) global.push_back(d);
                }
            }
            for (int i = 0; i < tp->num_packageDiagnostics; ++i)
                for (const Diagnostic& d : FromDiagRec(tp->packageDiagnostics[i], cp)) global.push_back(d);
        }
        for (const Diagnostic& d : global) texts << d.text();
        for (int i = 0; i < r->num_diagnostics; ++i)
            for (const Diagnostic& d : FromDiagRec(r->diagnostics[i], cp)) texts << d.text();
        while (texts.size() < 3) texts << QString();
        const QString resultText = texts[0], text2 = texts[1], text3 = texts[2];
        post([=, this] { emit q->UpdateResponse(opStatus, resultText, updateStatus, text2, taskStatus, text3); },
             records);
        startNext();
    }

    void onClose(Z_Close* c) {
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        const int reason = c->closeReason ? ClampInt(*c->closeReason) : Z_Close_unspecified;
        QString text = QStringLiteral("the server %1 closed the association (%2)").arg(q->m_hostAddress, CloseReasonText(reason));
        if (c->diagnosticInformation) text += QStringLiteral(": ") + DecodeString(c->diagnosticInformation, codePage());
        // Answer with a Close of our own, as far as the socket takes it at once.
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_close);
        *apdu->u.close->closeReason = Z_Close_finished;
        QByteArray pdu;
        if (cs && encodeApdu(apdu, &pdu)) ::send(cs_fileno(cs), pdu.constData(), static_cast<size_t>(pdu.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        teardown();
        post([this, text] { emit q->AssociationState(text, AssocClosedByServer); });
    }

    void onAccessControl(Z_AccessControlRequest* r) {
        const QString cp = codePage();
        QString challenge;
        if (r->which == Z_AccessControlRequest_simpleForm) {
            challenge = zwire::DecodeServerText(OctBytes(r->u.simpleForm), cp);
        } else if (r->which == Z_AccessControlRequest_externallyDefined && r->u.externallyDefined &&
                   r->u.externallyDefined->which == Z_External_promptObject1 && r->u.externallyDefined->u.promptObject1 &&
                   r->u.externallyDefined->u.promptObject1->which == Z_PromptObject1_challenge) {
            const Z_Challenge1* ch = r->u.externallyDefined->u.promptObject1->u.challenge;
            QStringList parts;
            for (int i = 0; ch && i < ch->num; ++i) {
                const Z_ChallengeUnit1* u = ch->elements[i];
                if (u && u->which == Z_ChallengeUnit1_character && u->u.character) parts << DecodeString(u->u.character, cp);
            }
            challenge = parts.join(QStringLiteral("; "));
        }
        post([this, challenge] { emit q->CredentialsRequested(challenge); });
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_accessControlResponse);
        Z_AccessControlResponse* resp = apdu->u.accessControlResponse;
        resp->referenceId = r->referenceId ? refId(QString::fromUtf8(OctBytes(r->referenceId))) : nullptr;
        const QByteArray answer = zwire::EncodeTextLossy(account + QLatin1Char('/') + accountPassword, cp);
        resp->which = Z_AccessControlResponse_simpleForm;
        resp->u.simpleForm = odr_create_Odr_oct(enc, answer.constData(), static_cast<int>(answer.size()));
        QByteArray pdu;
        if (encodeApdu(apdu, &pdu)) send(pdu);
    }

    void onSegment(Z_Segment* s) {
        auto records = std::make_shared<RecordList>();
        Z_Records recs;
        Z_NamePlusRecordList list;
        list.num_records = s->num_segmentRecords;
        list.records = s->segmentRecords;
        recs.which = Z_Records_DBOSD;
        recs.u.databaseOrSurDiagnostics = &list;
        collectRecords(&recs, records.get());
        const int n = static_cast<int>(records->size());
        post([this, n] { emit q->RecordsDelivered(n, 0, QString()); }, records);
    }

    void onResourceControl(Z_ResourceControlRequest* r) {
        if (!r->responseRequired || !*r->responseRequired) return;
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_resourceControlResponse);
        Z_ResourceControlResponse* resp = apdu->u.resourceControlResponse;
        resp->referenceId = r->referenceId ? refId(QString::fromUtf8(OctBytes(r->referenceId))) : nullptr;
        *resp->continueFlag = 1;
        QByteArray pdu;
        if (encodeApdu(apdu, &pdu)) send(pdu);
    }
};

// ---------------------------------------------------------------------------

ZClient::ZClient(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

ZClient::~ZClient() = default;

bool ZClient::NamedResultSets() const { return m_options.size() > Z_Options_namedResultSets && m_options[Z_Options_namedResultSets] == QLatin1Char('y'); }

void ZClient::SetConnectionCharset(const QString& charset) {
    const QString c = charset.trimmed().toLower();
    m_termCharset = zwire::WireCharset(charset);
    m_hexTerms = !(c.isEmpty() || c == QLatin1String("gbk") || c == QLatin1String("default"));
}

int ZClient::RecordLength() const {
    if (d->currentIndex >= d->current->size()) return 0;
    return static_cast<int>((*d->current)[d->currentIndex].bytes.size());
}

QString ZClient::RecordDatabase() const {
    if (d->currentIndex >= d->current->size()) return {};
    return (*d->current)[d->currentIndex].database;
}

int ZClient::RecordClass() const {
    if (d->currentIndex >= d->current->size()) return 0;
    return (*d->current)[d->currentIndex].recordClass;
}

int ZClient::RecordByte(int index) const {
    if (d->currentIndex >= d->current->size()) return 0;
    const QByteArray& b = (*d->current)[d->currentIndex].bytes;
    if (index < 0 || index >= b.size()) return 0;
    return static_cast<unsigned char>(b[index]);
}

bool ZClient::NextRecord() {
    if (d->currentIndex >= d->current->size()) return false;
    ++d->currentIndex;
    return d->currentIndex < d->current->size();
}

void ZClient::SetRecordLength(int length) {
    d->outgoing = QByteArray(std::max(0, length), '\0');
}

void ZClient::setRecordByte(int index, int value) {
    if (index < 0 || index >= d->outgoing.size()) return;
    d->outgoing[index] = static_cast<char>(value & 0xFF);
}

QString ZClient::ScanEntry(int index) const {
    if (index < 0 || index >= d->scanEntries.size()) return {};
    return d->scanEntries[index];
}

bool ZClient::Connect() {
    Drop();
    m_options.clear();
    m_userInformation.clear();
    m_unionCatalogServer = false;
    m_version = 0;
    const QString host = (m_proxyEnabled ? m_proxyServer : m_hostAddress).trimmed();
    const int port = m_proxyEnabled ? m_proxyPort : m_port;
    if (host.isEmpty() || port <= 0 || port > 65535 || host.contains(QLatin1Char(' '))) return false;
    if (m_proxyEnabled && (m_hostAddress.trimmed().isEmpty() || m_port <= 0 || m_port > 65535)) return false;
    const QByteArray address = QStringLiteral("tcp:%1:%2").arg(host).arg(port).toUtf8();
    void* ap = nullptr;
    int proxyMode = 0;
    // A name is resolved on YAZ's resolver thread so that Connect returns at
    // once; an address needs no resolving.
    const int flags = QHostAddress(host).isNull() ? CS_FLAGS_DNS_NO_BLOCK : 0;
    COMSTACK cs = cs_create_host2(address.constData(), flags, &ap, nullptr, &proxyMode);
    if (!cs || !ap) {
        if (cs) cs_close(cs);
        return false;
    }
    d->cs = cs;
    d->phase = Impl::Phase::Connecting;
    const int r = cs_connect(cs, ap);
    if (r < 0) {
        d->failConnect(ErrConnectFailed, d->connectText(QString::fromUtf8(cs_strerror(cs))));
        return true;
    }
    if (r == 1) {
        d->watchPending();
        return true;
    }
    d->connected();
    return true;
}

bool ZClient::Init(const QString& UserName, const QString& Password, const QString& Charset, bool Version3,
                   int Purpose) {
    if (d->phase != Impl::Phase::Open || d->closeSent) return false;
    if (d->inFlight && d->inFlight->kind == OpKind::Init) return false;
    for (const Op& w : d->waiting)
        if (w.kind == OpKind::Init) return false;
    Op op;
    op.kind = OpKind::Init;
    op.user = UserName;
    op.password = Password;
    op.charset = Charset;
    op.version3 = Version3;
    op.purpose = Purpose;
    d->initRefused = false;
    d->account = UserName;
    d->accountPassword = Password;
    d->enqueue(std::move(op));
    return true;
}

namespace {
QStringList SplitDatabases(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}
}  // namespace

bool ZClient::Search(const QString& ReferenceId, const QString& ResultSetName, const QString& Databases,
                     const QString& Query) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    const QStringList dbs = SplitDatabases(Databases);
    if (dbs.isEmpty() || ResultSetName.trimmed().isEmpty()) return false;
    m_databaseName = Databases;
    RpnTermRules rules;
    rules.hexTerms = m_hexTerms;
    rules.charset = d->codePage();
    RpnQuery query = ParseRpnQuery(Query, rules);
    if (!query.ok) {
        // Answered here: the query cannot be put into RPN form.
        const QString message = QString::fromUtf8(diagbib1_str(YAZ_BIB1_MALFORMED_QUERY)) + QStringLiteral(": ") + query.error;
        d->post([this, ReferenceId, message] {
            emit SearchResponse(ReferenceId, 0, 0, 0, YAZ_BIB1_MALFORMED_QUERY, message, QString());
        }, std::make_shared<RecordList>());
        return true;
    }
    Op op;
    op.kind = OpKind::Search;
    op.refId = ReferenceId;
    op.setName = ResultSetName.trimmed();
    op.databases = dbs;
    op.query = std::move(query);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::ExplainSearch(const QString& ResultSetName, const QString& Query) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    if (ResultSetName.trimmed().isEmpty()) return false;
    RpnTermRules rules;
    rules.hexTerms = false;
    rules.plainTerms = true;
    rules.charset = d->codePage();
    RpnQuery query = ParseRpnQuery(Query, rules);
    if (!query.ok) {
        const QString message = QString::fromUtf8(diagbib1_str(YAZ_BIB1_MALFORMED_QUERY)) + QStringLiteral(": ") + query.error;
        d->post([this, message] { emit SearchResponse(QString(), 0, 0, 0, YAZ_BIB1_MALFORMED_QUERY, message, QString()); },
                std::make_shared<RecordList>());
        return true;
    }
    Op op;
    op.kind = OpKind::Search;
    op.explain = true;
    op.setName = ResultSetName.trimmed();
    op.databases = QStringList{QStringLiteral("IR-Explain-1")};
    op.query = std::move(query);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Present(const QString& ReferenceId, const QString& ResultSetName, int Start, int Count,
                      const QString& Ranges) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    if (ResultSetName.trimmed().isEmpty() || Start < 1 || Count < 0) return false;
    Op op;
    op.kind = OpKind::Present;
    op.refId = ReferenceId;
    op.setName = ResultSetName.trimmed();
    if (Count > 0) op.ranges.emplace_back(Start, Count);
    static const QRegularExpression range(QStringLiteral("\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"));
    for (auto it = range.globalMatch(Ranges); it.hasNext();) {
        const auto m = it.next();
        const int s = m.captured(1).toInt();
        const int c = m.captured(2).toInt();
        if (s >= 1 && c > 0) op.ranges.emplace_back(s, c);
    }
    if (op.ranges.empty()) {  // nothing to fetch: the answer is an empty present
        d->post([this, ReferenceId] { emit PresentResponse(ReferenceId, 0, 0, 0, QString()); },
                std::make_shared<RecordList>());
        return true;
    }
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Fetch(const QString& ReferenceId, const QString& ResultSetName, int Start, int Count) {
    return Present(ReferenceId, ResultSetName, Start, Count, QString());
}

bool ZClient::ExplainPresent(const QString& ResultSetName, int Start, int Count) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    if (ResultSetName.trimmed().isEmpty() || Start < 1 || Count < 1) return false;
    Op op;
    op.kind = OpKind::Present;
    op.explain = true;
    op.setName = ResultSetName.trimmed();
    op.ranges.emplace_back(Start, Count);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Scan(const QString& Databases, const QString& Term, int StepSize, int Count, int Position) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    const QStringList dbs = SplitDatabases(Databases);
    if (dbs.isEmpty() || Count < 1) return false;
    m_databaseName = Databases;
    RpnTermRules rules;
    rules.hexTerms = m_hexTerms;
    rules.charset = d->codePage();
    RpnQuery term = ParseScanTerm(Term, rules);
    if (!term.ok) {
        const QString message = QString::fromUtf8(diagbib1_str(YAZ_BIB1_MALFORMED_QUERY)) + QStringLiteral(": ") + term.error;
        d->post([this, message] { emit ScanResponse(Z_Scan_failure, 0, YAZ_BIB1_MALFORMED_QUERY, message); }, nullptr,
                std::make_shared<QStringList>());
        return true;
    }
    Op op;
    op.kind = OpKind::Scan;
    op.databases = dbs;
    op.scanTerm = std::move(term);
    op.stepSize = std::max(0, StepSize);
    op.count = Count;
    op.position = std::max(1, Position);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Update(const QString& Database, int Action) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    if (Database.trimmed().isEmpty()) return false;
    m_databaseName = Database;
    Op op;
    op.kind = OpKind::Update;
    op.database = Database.trimmed();
    op.action = Action;
    op.record = d->outgoing;
    op.syntax = m_recordSyntax;
    op.info = m_userInformation;
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::DeleteResultSet(const QString& ResultSetName) {
    if (d->phase != Impl::Phase::Open || !d->initAccepted || d->closeSent) return false;
    if (ResultSetName.trimmed().isEmpty()) return false;
    Op op;
    op.kind = OpKind::Delete;
    op.setName = ResultSetName.trimmed();
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Close(const QString& ReferenceId, int Reason) {
    if (!d->cs || d->closeSent) return false;
    if (d->phase != Impl::Phase::Open || !d->initAccepted || m_version < 3) {
        // No association in version 3 to close: the connection just ends.
        d->teardown();
        d->post([this] { emit AssociationState(QStringLiteral("closed"), AssocOrderlyClose); });
        return true;
    }
    Z_APDU* apdu = zget_APDU(d->enc, Z_APDU_close);
    apdu->u.close->referenceId = d->refId(ReferenceId);
    *apdu->u.close->closeReason = Reason;
    QByteArray pdu;
    if (!d->encodeApdu(apdu, &pdu)) return false;
    d->waiting.clear();
    d->inFlight.reset();
    d->closeSent = true;
    d->send(pdu);
    d->closeTimer->start(std::max(0, m_closeTimeoutMs));
    return true;
}

void ZClient::Drop() {
    d->teardown();
    d->events.clear();
}
