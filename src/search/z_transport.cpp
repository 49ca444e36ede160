#include "search/z_transport.h"

#include "platform/shown_text.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <yaz/comstack.h>
#include <yaz/odr.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kMaxProxyHeader = 16 * 1024;

bool IsSocket(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

QString ErrnoText(int e) { return QString::fromLocal8Bit(strerror(e)); }

}  // namespace

namespace {

// Whether a host is written as an address (IPv4 in any form the C library
// reads, or IPv6 with or without a zone) rather than a name to resolve.
bool IsAddressLiteral(const QString& host) {
    QByteArray text = host.toLatin1();
    in_addr v4;
    if (inet_aton(text.constData(), &v4) != 0) return true;
    if (text.startsWith('[') && text.endsWith(']')) text = text.mid(1, text.size() - 2);
    const qsizetype zone = text.indexOf('%');
    if (zone > 0) text.truncate(zone);
    in6_addr v6;
    return inet_pton(AF_INET6, text.constData(), &v6) == 1;
}

}  // namespace

ZTransport::ZTransport(QObject* owner, Handler handler) : m_owner(owner), m_handler(std::move(handler)) {}

ZTransport::~ZTransport() { close(); }

bool ZTransport::open(const Target& target) {
    close();
    m_target = target;
    const QString host = (target.proxy ? target.proxyHost : target.host).trimmed();
    const int port = target.proxy ? target.proxyPort : target.port;
    if (host.isEmpty() || port <= 0 || port > 65535 || host.contains(QLatin1Char(' '))) return false;
    if (target.proxy && (target.host.trimmed().isEmpty() || target.port <= 0 || target.port > 65535)) return false;
    const QByteArray address = QStringLiteral("tcp:%1:%2").arg(host).arg(port).toUtf8();
    void* ap = nullptr;
    int proxyMode = 0;
    // A name is resolved on YAZ's resolver thread so that open() returns at
    // once; an address needs no resolving.
    const int flags = IsAddressLiteral(host) ? 0 : CS_FLAGS_DNS_NO_BLOCK;
    COMSTACK cs = cs_create_host2(address.constData(), flags, &ap, nullptr, &proxyMode);
    if (!cs || !ap) {
        if (cs) cs_close(cs);
        return false;
    }
    m_cs = cs;
    m_phase = Phase::Connecting;
    const int r = cs_connect(cs, ap);
    if (r < 0) fail(Failure::Connect, connectText(QString::fromUtf8(cs_strerror(cs))));
    else if (r == 1) watchPending();
    else connected();
    return true;
}

void ZTransport::close() {
    dropNotifiers();
    if (m_cs) {
        cs_close(m_cs);
        m_cs = nullptr;
    }
    m_phase = Phase::Idle;
    m_out.clear();
    m_pendingBytes = 0;
    m_proxyOut.clear();
    m_proxyIn.clear();
    m_proxyOutPos = 0;
    m_input.clear();
    m_examinedBefore += m_frame.examined();
    m_frame.reset();
}

// ---- socket plumbing -------------------------------------------------------

void ZTransport::watch(bool wantRead, bool wantWrite) {
    const int fd = m_cs ? cs_fileno(m_cs) : -1;
    if (fd != m_notifierFd) {
        dropNotifiers();
        m_notifierFd = fd;
        if (fd >= 0) {
            m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_owner);
            m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, m_owner);
            QObject::connect(m_readNotifier, &QSocketNotifier::activated, m_owner, [this] { onSocket(false); });
            QObject::connect(m_writeNotifier, &QSocketNotifier::activated, m_owner, [this] { onSocket(true); });
        }
    }
    if (m_readNotifier) m_readNotifier->setEnabled(wantRead);
    if (m_writeNotifier) m_writeNotifier->setEnabled(wantWrite);
}

void ZTransport::dropNotifiers() {
    for (QSocketNotifier* n : {m_readNotifier, m_writeNotifier}) {
        if (!n) continue;
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    m_notifierFd = -1;
}

void ZTransport::watchPending() {
    const int pending = m_cs ? m_cs->io_pending : 0;
    const bool r = pending & CS_WANT_READ;
    const bool w = (pending & CS_WANT_WRITE) || pending == 0;
    watch(r, w);
}

void ZTransport::onSocket(bool writable) {
    switch (m_phase) {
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

void ZTransport::fail(Failure failure, const QString& text) {
    close();
    if (m_handler.failed) m_handler.failed(failure, text);
}

void ZTransport::broken(const QString& text) {
    close();
    if (m_handler.broken) m_handler.broken(text);
}

void ZTransport::garbage(const QString& text) {
    close();
    if (m_handler.garbage) m_handler.garbage(text);
}

// ---- connecting ------------------------------------------------------------

void ZTransport::continueConnect() {
    const int fd = cs_fileno(m_cs);
    const bool resolving = !IsSocket(fd);
    if (!resolving) {
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
            fail(Failure::Connect, connectText(ErrnoText(soError)));
            return;
        }
    }
    const int r = cs_rcvconnect(m_cs);
    if (r < 0) {
        if (resolving) fail(Failure::HostNotFound, QStringLiteral("cannot resolve the host name %1").arg(IsolatedText(connectHost())));
        else fail(Failure::Connect, connectText(QString::fromUtf8(cs_strerror(m_cs))));
        return;
    }
    if (r == 1) {
        watchPending();
        return;
    }
    connected();
}

QString ZTransport::connectHost() const { return m_target.proxy ? m_target.proxyHost : m_target.host; }

QString ZTransport::connectText(const QString& why) const {
    if (m_target.proxy)
        return QStringLiteral("cannot connect to the proxy %1:%2: %3").arg(IsolatedText(m_target.proxyHost)).arg(m_target.proxyPort).arg(why);
    return QStringLiteral("cannot connect to %1:%2: %3").arg(IsolatedText(m_target.host)).arg(m_target.port).arg(why);
}

void ZTransport::connected() {
    if (m_target.proxy) {
        const QByteArray target = (m_target.host.trimmed() + QLatin1Char(':') + QString::number(m_target.port)).toUtf8();
        m_proxyOut = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
        if (!m_target.proxyUser.isEmpty()) {
            const QByteArray credentials = (m_target.proxyUser + QLatin1Char(':') + m_target.proxyPassword).toUtf8();
            m_proxyOut += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
        }
        m_proxyOut += "\r\n";
        m_proxyOutPos = 0;
        m_phase = Phase::ProxySend;
        proxySend();
        return;
    }
    opened();
}

void ZTransport::opened() {
    m_phase = Phase::Open;
    watch(true, !m_out.empty());
    if (m_handler.opened) m_handler.opened();
}

void ZTransport::proxySend() {
    const int fd = cs_fileno(m_cs);
    while (m_proxyOutPos < m_proxyOut.size()) {
        const ssize_t n = ::send(fd, m_proxyOut.constData() + m_proxyOutPos,
                                 static_cast<size_t>(m_proxyOut.size() - m_proxyOutPos), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                watch(false, true);
                return;
            }
            fail(Failure::Proxy, connectText(ErrnoText(errno)));
            return;
        }
        m_proxyOutPos += n;
    }
    m_phase = Phase::ProxyReceive;
    watch(true, false);
}

// Reads the proxy's answer a byte at a time, so that nothing after the
// header is taken from the stream.
void ZTransport::proxyReceive() {
    const int fd = cs_fileno(m_cs);
    for (;;) {
        char c = 0;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n == 0) {
            fail(Failure::Proxy, QStringLiteral("the proxy %1:%2 closed the connection").arg(IsolatedText(m_target.proxyHost)).arg(m_target.proxyPort));
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            fail(Failure::Proxy, connectText(ErrnoText(errno)));
            return;
        }
        m_proxyIn.append(c);
        if (m_proxyIn.endsWith("\r\n\r\n") || m_proxyIn.endsWith("\n\n")) break;
        if (m_proxyIn.size() > kMaxProxyHeader) {
            fail(Failure::Proxy, QStringLiteral("the proxy's answer is too long"));
            return;
        }
    }
    const QByteArray statusLine = m_proxyIn.left(m_proxyIn.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || parts[1] != "200") {
        fail(Failure::Proxy, QStringLiteral("the proxy refused the tunnel to %1:%2: %3")
                                 .arg(IsolatedText(m_target.host)).arg(m_target.port).arg(QString::fromLatin1(statusLine.left(200))));
        return;
    }
    m_proxyIn.clear();
    opened();
}

// ---- data transfer ---------------------------------------------------------

void ZTransport::send(QByteArray message) {
    m_pendingBytes += message.size();
    m_out.push_back(std::move(message));
    if (m_out.size() == 1 && m_phase == Phase::Open) flush();
}

void ZTransport::sendNow(const QByteArray& message) {
    if (!m_cs) return;
    ::send(cs_fileno(m_cs), message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void ZTransport::flush() {
    while (m_cs && !m_out.empty()) {
        QByteArray& b = m_out.front();
        const int r = cs_put(m_cs, b.data(), static_cast<int>(b.size()));
        if (r < 0) {
            broken(QStringLiteral("cannot send to %1: %2").arg(IsolatedText(m_target.host), QString::fromUtf8(cs_strerror(m_cs))));
            return;
        }
        if (r == 1) {  // the rest goes when the socket is writable again
            watch(true, true);
            return;
        }
        m_pendingBytes -= b.size();
        m_out.pop_front();
    }
    if (m_cs) watch(true, false);
}

// Reads what the socket has and hands every complete message on.  The
// transport frames the messages itself (rather than cs_get) so that it can
// tell a message cut short by a hang-up, and bytes that can never start a
// Z39.50 message, from a message that is still coming.
// At most kReadPerTurn bytes are read per socket notification, so that
// events are delivered while a fast peer keeps sending.
void ZTransport::readAvailable() {
    const int fd = cs_fileno(m_cs);
    char chunk[65536];
    qsizetype taken = 0;
    const qint64 examinedBefore = m_examinedBefore + m_frame.examined();
    ++m_counts.turns;
    // Counted however the turn ends (a message handed on, the peer gone).
    struct Count {
        ZTransport* t;
        const qsizetype& taken;
        qint64 before;
        ~Count() {
            const qint64 examined = t->m_examinedBefore + t->m_frame.examined() - before;
            t->m_counts.read += taken;
            t->m_counts.examined += examined;
            t->m_counts.mostReadInTurn = std::max<qint64>(t->m_counts.mostReadInTurn, taken);
            t->m_counts.mostExaminedInTurn = std::max(t->m_counts.mostExaminedInTurn, examined);
        }
    } count{this, taken, examinedBefore};
    while (taken < kReadPerTurn) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            taken += n;
            m_input.append(chunk, n);
            if (!frameInput()) return;
            // A long message gets its room at once, not by repeated growth
            // of the buffer (each growth copies all read so far in one
            // turn): one of definite length the room it needs, one of
            // indefinite length, once it is longer than a turn's read, the
            // room of the largest message taken (only what is written of it
            // is ever given memory).
            qint64 need = m_frame.knownLength();
            if (need == 0 && m_input.size() > kReadPerTurn) need = kMaxMessage + 2;
            if (need > m_input.capacity() && need <= kMaxMessage + 2) m_input.reserve(need);
            if (m_input.size() > kMaxMessage) {
                garbage(QStringLiteral("the server %1 sent a message larger than %2 bytes").arg(IsolatedText(m_target.host)).arg(kMaxMessage));
                return;
            }
            continue;
        }
        if (n == 0) {
            close();
            if (m_handler.ended) m_handler.ended();
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        broken(QStringLiteral("cannot read from %1: %2").arg(IsolatedText(m_target.host), ErrnoText(errno)));
        return;
    }
}

// Hands on the whole messages at the start of the input.  False when the
// connection ended meanwhile.
bool ZTransport::frameInput() {
    qsizetype pos = 0;
    while (pos < m_input.size()) {
        // Every APDU is a context-specific constructed element, tags 20 to 48.
        const auto first = static_cast<unsigned char>(m_input[pos]);
        if (first < 0xB4 || first > 0xBF) {
            garbage(QStringLiteral("the server %1 sent data that is not a Z39.50 message (first byte %2)")
                        .arg(IsolatedText(m_target.host)).arg(first, 2, 16, QLatin1Char('0')));
            return false;
        }
        const qint64 length = m_frame.find(m_input.constData() + pos, m_input.size() - pos);
        if (length < 0 || length > kMaxMessage) {
            garbage(QStringLiteral("the server %1 sent data that is not a Z39.50 message (bad encoding)").arg(IsolatedText(m_target.host)));
            return false;
        }
        if (length == 0) break;  // the rest has not come yet
        m_examinedBefore += m_frame.examined();
        m_frame.reset();
        QByteArray message;
        if (pos == 0 && length * 2 > m_input.size()) {
            // A large message at the start: the buffer itself is handed on
            // and only what follows it is copied (a message of many
            // megabytes is never copied whole).
            message = std::move(m_input);
            m_input = message.mid(length);
            message.truncate(length);
            pos = 0;
        } else {
            message = QByteArray(m_input.constData() + pos, length);
            pos += length;
        }
        ++m_counts.messages;
        if (m_handler.message) m_handler.message(message);
        if (!m_cs) return false;
    }
    if (pos > 0) m_input.remove(0, pos);
    return true;
}

// ---- framing ---------------------------------------------------------------

void BerFrameFinder::reset() {
    m_examined = 0;
    m_scan = 0;
    m_depth = 0;
    m_started = false;
}

int ReadBerHeader(const unsigned char* d, qint64 size, qint64 p, qint64* content, qint64* length, qint64* examined,
                  unsigned char* tag) {
    qint64 notCounted = 0;
    if (!examined) examined = &notCounted;
    if (p >= size) return 0;
    if (tag) *tag = d[p];
    // The header's bytes, up to where the available ones end.
    struct Looked {
        qint64* examined;
        qint64 from;
        const qint64& to;
        qint64 size;
        ~Looked() { *examined += std::min(to, size) - from; }
    };
    qint64 at = p + 1;
    const Looked looked{examined, p, at, size};
    const bool constructed = (d[p] & 0x20) != 0;
    if ((d[p] & 0x1F) == 0x1F) {
        for (int k = 0;; ++k) {
            if (at >= size) return 0;
            if (k == 4) return -1;  // a tag number beyond 28 bits
            if (!(d[at++] & 0x80)) break;
        }
    }
    if (at >= size) return 0;
    const unsigned char l = d[at++];
    if (l < 0x80) {
        *length = l;
    } else if (l == 0x80) {
        if (!constructed) return -1;
        *length = -1;
    } else {
        const int bytes = l & 0x7F;
        if (bytes > 4) return -1;
        if (at + bytes > size) {
            at = size;
            return 0;
        }
        qint64 v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | d[at++];
        *length = v;
    }
    *content = at;
    return 1;
}


qint64 BerFrameFinder::find(const char* data, qint64 size) {
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    if (!m_started) {
        qint64 content = 0, length = 0;
        const int r = ReadBerHeader(d, size, 0, &content, &length, &m_examined);
        if (r <= 0) return r;
        m_started = true;
        if (length >= 0) {
            m_scan = content + length;  // the whole message, known at once
        } else {
            m_depth = 1;
            m_scan = content;
        }
    }
    // Only elements of indefinite length are entered: any other is skipped
    // whole by its length, whatever it holds.
    while (m_depth > 0) {
        if (m_scan + 2 > size) return 0;  // inside an element whose bytes are still coming
        if (d[m_scan] == 0 && d[m_scan + 1] == 0) {
            m_examined += 2;
            m_scan += 2;
            --m_depth;
            continue;
        }
        qint64 content = 0, length = 0;
        const int r = ReadBerHeader(d, size, m_scan, &content, &length, &m_examined);
        if (r <= 0) return r;
        if (length >= 0) {
            m_scan = content + length;
        } else {
            if (m_depth >= kMaxDepth) return -1;
            ++m_depth;
            m_scan = content;
        }
    }
    return m_scan <= size ? m_scan : 0;
}
