#pragma once
// The transport of ZClient: the socket (through YAZ's comstack, watched by
// QSocketNotifiers), the HTTP CONNECT tunnel through a proxy, partial
// writes, and framing of the incoming byte stream into whole BER messages.
// It knows nothing of what the messages mean.
//
// Outcomes reach the owner through the handler's callbacks, called from the
// event loop's socket notifications (and, for an immediate outcome, from
// open()).  Before a callback that ends the connection (failed, ended,
// broken, garbage) the transport has already closed itself.  A callback may
// call close(), send() or open() again.
#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>

struct comstack;
class QObject;
class QSocketNotifier;

// Reads the BER identifier and length at `p` of the `size` bytes at `d`.
// 1: read (`*content` the content's offset, `*length` its length or -1 for
// indefinite; `*tag`, when given, the identifier's first byte); 0: the
// bytes end first; -1: not BER.  `*examined`, when given, grows by the
// header bytes looked at.
int ReadBerHeader(const unsigned char* d, qint64 size, qint64 p, qint64* content, qint64* length,
                  qint64* examined = nullptr, unsigned char* tag = nullptr);

// Finds where a BER message ends in a stream that arrives in pieces.  The
// state is kept between calls, so each byte of a message is looked at once
// however it is cut: a message of definite length is known from its header,
// one of indefinite length is walked element by element up to its
// end-of-contents, resuming where the last call stopped.
class BerFrameFinder {
public:
    // The length of the message that starts at `data` (the same start on
    // every call until reset, with `size` growing): > 0 once it is complete,
    // 0 while bytes are missing, -1 when the bytes cannot be BER.
    qint64 find(const char* data, qint64 size);
    // Starts over for the next message.
    void reset();
    // The whole length of a message of definite length whose header has
    // been read, else 0.
    qint64 knownLength() const { return m_started && m_depth == 0 ? m_scan : 0; }

    // Nesting of indefinite-length elements taken at most.
    static constexpr int kMaxDepth = 256;

    // Bytes looked at by every call so far (each header byte once, a
    // header cut by the end of the bytes again when the rest has come).
    qint64 examined() const { return m_examined; }

private:
    qint64 m_scan = 0;              // where the next element header starts
    int m_depth = 0;                // elements of indefinite length entered and not ended
    bool m_started = false;         // the outermost header has been read
    qint64 m_examined = 0;
};

class ZTransport {
public:
    enum class Failure { Connect, HostNotFound, Proxy };

    struct Target {
        QString host;
        int port = 0;
        bool proxy = false;
        QString proxyHost;
        int proxyPort = 0;
        QString proxyUser, proxyPassword;
    };

    struct Handler {
        std::function<void()> opened;                                 // ready for messages
        std::function<void(Failure, const QString&)> failed;          // connecting failed
        std::function<void(QByteArray& message)> message;             // one whole message (the handler may take it)
        std::function<void()> ended;                                  // the peer hung up
        std::function<void(const QString&)> broken;                  // a read or write failed
        std::function<void(const QString&)> garbage;                 // bytes that are no Z39.50 message
    };

    // The largest message taken; a longer one is garbage.
    static constexpr int kMaxMessage = 64 * 1024 * 1024;

    ZTransport(QObject* owner, Handler handler);
    ~ZTransport();
    ZTransport(const ZTransport&) = delete;
    ZTransport& operator=(const ZTransport&) = delete;

    // Starts connecting (closing any earlier connection first).  False when
    // the target cannot be used; nothing is started then.
    bool open(const Target& target);
    // Ends the connection and discards what was not sent or not handled.
    void close();

    bool active() const { return m_cs != nullptr; }  // connecting or open
    bool isOpen() const { return m_phase == Phase::Open; }

    // Queues a message; it goes out as fast as the socket takes it (once
    // the connection is open).
    void send(QByteArray message);
    // Writes a message at once as far as the socket takes it, without
    // waiting or queueing (a last word before closing).
    void sendNow(const QByteArray& message);
    // Bytes queued and not yet taken by the socket.
    qint64 pendingBytes() const { return m_pendingBytes; }

    // What the reading has done so far, in counts: the socket notifications
    // that read (turns of the event loop), the most bytes read in one and
    // the most the framing looked at in one, the bytes read and looked at
    // in all, and the messages handed on.
    struct ReadCounts {
        int turns = 0;
        qint64 mostReadInTurn = 0;
        qint64 mostExaminedInTurn = 0;
        qint64 read = 0;
        qint64 examined = 0;
        int messages = 0;
    };
    const ReadCounts& readCounts() const { return m_counts; }
    // The most bytes read in one turn.
    static constexpr qsizetype kReadPerTurn = 1024 * 1024;

private:
    enum class Phase { Idle, Connecting, ProxySend, ProxyReceive, Open };

    void watch(bool wantRead, bool wantWrite);
    void watchPending();
    void dropNotifiers();
    void onSocket(bool writable);
    void fail(Failure failure, const QString& text);
    void continueConnect();
    void connected();
    void opened();
    void proxySend();
    void proxyReceive();
    void flush();
    void readAvailable();
    bool frameInput();
    void broken(const QString& text);
    void garbage(const QString& text);
    QString connectHost() const;
    QString connectText(const QString& why) const;

    QObject* m_owner;
    Handler m_handler;
    Target m_target;
    Phase m_phase = Phase::Idle;
    comstack* m_cs = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    int m_notifierFd = -1;
    QByteArray m_proxyOut;
    qsizetype m_proxyOutPos = 0;
    QByteArray m_proxyIn;
    std::deque<QByteArray> m_out;
    qint64 m_pendingBytes = 0;
    QByteArray m_input;  // received bytes not yet handed on
    BerFrameFinder m_frame;  // where the message at the start of m_input ends
    qint64 m_examinedBefore = 0;  // of the frame finders of messages already handed on
    ReadCounts m_counts;
};
