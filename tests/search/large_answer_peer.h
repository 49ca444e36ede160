#pragma once
// A Z39.50 peer on loopback that answers an init, and every search with one
// large search answer: `records` records of `recordBytes` bytes each,
// carried with the answer.  It runs on a thread of its own with blocking
// sockets, so that its encoding and writing take no turn of the event loop
// of the client under test.  Each record begins with its number, eight
// digits from 00000001, so that their order can be checked.  With
// `hangUpAfterAnswer` it closes the connection right after the answer.
// `trailingBytes` of the smallest messages there are, two bytes each
// ("B5 00", an empty init response), follow the answer at once, as a
// server that floods the client with tiny messages sends them.
#include "search/z_transport.h"

#include <QByteArray>

#include <yaz/odr.h>
#include <yaz/oid_db.h>
#include <yaz/proto.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

class LargeAnswerPeer {
public:
    LargeAnswerPeer(int records, int recordBytes, bool hangUpAfterAnswer = false, qint64 trailingBytes = 0)
        : m_hangUp(hangUpAfterAnswer) {
        for (qint64 i = 0; i + 1 < trailingBytes; i += 2) m_trailing.append("\xB5\x00", 2);
        m_init = Encode([](ODR o) {
            Z_APDU* apdu = zget_APDU(o, Z_APDU_initResponse);
            Z_InitResponse* r = apdu->u.initResponse;
            *r->result = 1;
            ODR_MASK_SET(r->protocolVersion, Z_ProtocolVersion_3);
            ODR_MASK_SET(r->options, Z_Options_search);
            ODR_MASK_SET(r->options, Z_Options_present);
            return apdu;
        });
        m_answer = Encode([records, recordBytes](ODR o) {
            Z_APDU* apdu = zget_APDU(o, Z_APDU_searchResponse);
            Z_SearchResponse* r = apdu->u.searchResponse;
            *r->resultCount = records;
            *r->numberOfRecordsReturned = records;
            *r->searchStatus = 1;
            auto* list = static_cast<Z_NamePlusRecordList*>(odr_malloc(o, sizeof(Z_NamePlusRecordList)));
            list->num_records = records;
            list->records = static_cast<Z_NamePlusRecord**>(odr_malloc(o, sizeof(Z_NamePlusRecord*) * size_t(records)));
            QByteArray body(recordBytes, 'x');
            for (int i = 0; i < records; ++i) {
                char number[16];
                std::snprintf(number, sizeof number, "%08d", i + 1);
                std::memcpy(body.data(), number, 8);
                auto* npr = static_cast<Z_NamePlusRecord*>(odr_malloc(o, sizeof(Z_NamePlusRecord)));
                npr->databaseName = odr_strdup(o, "demo");
                npr->which = Z_NamePlusRecord_databaseRecord;
                npr->u.databaseRecord = z_ext_record_oid(o, yaz_oid_recsyn_usmarc, body.constData(), int(body.size()));
                list->records[i] = npr;
            }
            r->records = static_cast<Z_Records*>(odr_malloc(o, sizeof(Z_Records)));
            r->records->which = Z_Records_DBOSD;
            r->records->u.databaseOrSurDiagnostics = list;
            return apdu;
        });
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LargeAnswerPeer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }
    LargeAnswerPeer(const LargeAnswerPeer&) = delete;
    LargeAnswerPeer& operator=(const LargeAnswerPeer&) = delete;

    int port() const { return m_port; }
    qint64 answerBytes() const { return m_answer.size(); }
    qint64 trailingBytes() const { return m_trailing.size(); }
    // Search answers sent in full.
    int answersSent() const { return m_sent; }

private:
    template <class Build>
    static QByteArray Encode(Build build) {
        ODR o = odr_createmem(ODR_ENCODE);
        Z_APDU* apdu = build(o);
        QByteArray out;
        if (z_APDU(o, &apdu, 0, nullptr)) {
            int len = 0;
            const char* buf = odr_getbuf(o, &len, nullptr);
            out = QByteArray(buf, len);
        }
        odr_destroy(o);
        return out;
    }

    // Waits up to 100 ms for `fd` to be readable; false when it is not.
    bool Readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }

    bool SendAll(int fd, const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size() && !m_stop) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return done == bytes.size();
    }

    void Run() {
        int fd = -1;
        while (!m_stop && fd < 0)
            if (Readable(m_listen)) fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        QByteArray input;
        BerFrameFinder frame;
        while (!m_stop && fd >= 0) {
            if (!Readable(fd)) continue;
            char chunk[65536];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            input.append(chunk, n);
            for (;;) {
                const qint64 length = input.isEmpty() ? 0 : frame.find(input.constData(), input.size());
                if (length <= 0) break;
                const auto type = static_cast<unsigned char>(input.at(0));
                input.remove(0, length);
                frame.reset();
                if (type == 0xB4) {  // initRequest
                    SendAll(fd, m_init);
                } else if (type == 0xB6) {  // searchRequest
                    if (SendAll(fd, m_answer)) ++m_sent;
                    if (!m_trailing.isEmpty()) SendAll(fd, m_trailing);
                    if (m_hangUp) {
                        ::close(fd);
                        fd = -1;
                        break;
                    }
                }
            }
        }
        if (fd >= 0) ::close(fd);
    }

    bool m_hangUp;
    QByteArray m_init, m_answer, m_trailing;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};
