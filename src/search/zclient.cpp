// ZClient, the facade: properties, one request at a time, events posted to
// the event loop.  The socket work is ZTransport's (z_transport.h), the
// APDUs are the codec's (z_codec.h).
#include "search/zclient.h"

#include "platform/shown_text.h"
#include "search/rpn_query.h"
#include "search/z_charset.h"
#include "search/z_codec.h"
#include "search/z_transport.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

#include <yaz/diagbib1.h>
#include <yaz/odr.h>
#include <yaz/proto.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

using zcodec::DeleteOp;
using zcodec::InitOp;
using zcodec::PresentOp;
using zcodec::RecordList;
using zcodec::ScanOp;
using zcodec::SearchOp;
using zcodec::UpdateOp;
using zcodec::ZOp;

namespace {

// What one association may hold for its peer: events raised and not yet
// delivered, and bytes of answers to the server's own requests (access and
// resource control) that the server has not read.  A legitimate server
// answers one request at a time and stays far below both; past either the
// association is dropped, so a server that floods or never reads cannot
// make the program's memory grow.
constexpr size_t kMaxQueuedEvents = 1024;
constexpr qint64 kMaxQueuedOutput = 1024 * 1024;
// Records of Segment APDUs that no open present asked for, dropped on one
// association before the association itself is dropped.
constexpr qint64 kMaxUnsolicitedRecords = 1000;

}  // namespace

// Holds the state of one association at a time and is used again for the next. Public calls turn
// into ZOps that go through waiting and inFlight to the transport. Whole messages come back
// through handleMessage(), handleWhole() and dispatch() to an on...() method, which reads the
// answer and posts an event. Signals leave from deliverOne(), in a later turn of the event loop
// than the call that raised them.
struct ZClient::Impl {
    // The handler's callbacks are given by position, so their order must match
    // ZTransport::Handler: opened, failed, message, ended, broken, garbage. The last three go
    // through afterSlices(), because the peer may hang up while an answer it sent earlier is still
    // being read in slices.
    explicit Impl(ZClient* owner)
        : q(owner),
          transport(owner, ZTransport::Handler{
                               [this] { post([this] { emit q->ConnectDone(ErrNone, QString()); }); },
                               [this](ZTransport::Failure f, const QString& text) { failConnect(f, text); },
                               [this](QByteArray& message) { handleMessage(message); },
                               [this] { afterSlices([this] { endOfStream(); }); },
                               [this](const QString& text) { afterSlices([this, text] { connectionBroke(text); }); },
                               [this](const QString& text) { afterSlices([this, text] { protocolError(text); }); },
                           }) {
        // Encoding and decoding have a stream each, and sliced records have one of their own. A
        // decoded APDU lives in the memory of its stream until that stream is reset, so a handler
        // must have finished with the APDU before odr_reset(dec) runs.
        enc = odr_createmem(ODR_ENCODE);
        dec = odr_createmem(ODR_DECODE);
        sliceDec = odr_createmem(ODR_DECODE);
        closeTimer = new QTimer(q);
        closeTimer->setSingleShot(true);
        // Gives the server a limited time to answer our Close. The timer is a child of q, which
        // deletes its children only after d is gone, so teardown() in the destructor can still
        // stop it.
        QObject::connect(closeTimer, &QTimer::timeout, q, [this] { finishOrderlyClose(); });
    }
    ~Impl() {
        teardown();
        odr_destroy(enc);
        odr_destroy(dec);
        odr_destroy(sliceDec);
    }

    ZClient* q;
    ZTransport transport;
    ODR enc = nullptr;
    ODR dec = nullptr;
    ODR sliceDec = nullptr;  // one record of a sliced answer at a time
    QTimer* closeTimer = nullptr;

    // A large answer whose records are being read a slice per turn, the
    // messages that came after it (handled in order once it is done), and
    // what the transport reported meanwhile (the peer gone, garbage after
    // it): the answer is handled first, as if it had been read in one turn.
    // The messages wait one after another in one buffer, as they came, and
    // are framed again when their turn comes: a buffer each would cost many
    // times the bytes of a small message.
    struct Slicing {
        // Hands out the records step by step and afterwards keeps the remaining APDU, its shell,
        // for one ordinary decode.
        zcodec::SlicedAnswer answer;
        zcodec::RecordList records;
        // Taken once when slicing starts, so that every slice is read with the same code page even
        // if a property is changed between two turns.
        zcodec::ReadContext context;
        // Size of the whole message as it came; dispatch() reports this rather than the size of
        // the shell.
        int length = 0;
    };
    // Non-null while an answer is being read in slices. This switches handleMessage() to holding
    // messages and afterSlices() to holding reports.
    std::unique_ptr<Slicing> slicing;
    int slicingRound = 0;  // a new round for every answer sliced and every teardown
    QByteArray held;
    qsizetype heldFrom = 0;  // where the first message not yet handled starts
    std::deque<std::function<void()>> heldEnds;
    // Not reset by teardown(), so the counts run on across connections.
    ZClient::SliceCounts sliceCounts;

    qint64 unsolicitedRecords = 0;  // records of Segment APDUs dropped on this association
    bool initAccepted = false;
    // Set by a refused Init, so that the hang-up expected after it raises no second event. Init()
    // clears it for another try.
    bool initRefused = false;
    // Once set, no further request starts, incoming APDUs other than Close are ignored, and a
    // hang-up or a broken connection counts as the orderly end.
    bool closeSent = false;
    QString negotiatedCharset;
    // Kept after the Init because onAccessControl() answers the server's challenge with them.
    QString account, accountPassword;  // what the last Init sent
    // The one request whose answer is awaited; those behind it stay in waiting, in order. For a
    // present it also gathers state between APDUs: the records read, the range reached and the
    // records already delivered from segments.
    std::optional<ZOp> inFlight;
    std::deque<ZOp> waiting;

    // A signal together with the results it speaks of. The lists travel with the event and replace
    // the visible ones only on delivery, so a slot still reading an earlier answer's records does
    // not see them change because a new answer has arrived.
    struct Event {
        std::function<void()> fire;
        std::shared_ptr<RecordList> records;
        std::shared_ptr<QStringList> scan;
        bool unasked = false;  // raised by an APDU of the server's own, not by an answer to a request
    };
    std::deque<Event> events;

    // Never null: it starts as an empty list and deliverOne() replaces it only with a list that
    // exists. The Record...() getters rely on this and test just the index.
    std::shared_ptr<RecordList> current = std::make_shared<RecordList>();
    // Ranges from 0 to the size of the list; at the size there is no current record and the
    // getters return 0 or empty.
    size_t currentIndex = 0;
    QStringList scanEntries;
    // The record being built by SetRecordLength() and setRecordByte(); Update() copies it into its
    // request.
    QByteArray outgoing;

    // ---- events --------------------------------------------------------

    void post(std::function<void()> fire, std::shared_ptr<RecordList> records = nullptr,
              std::shared_ptr<QStringList> scan = nullptr) {
        // Each event gets its own queued call of deliverOne(), so there are at least as many calls
        // pending as events. When Drop() or flooded() removes events, the surplus calls find the
        // queue empty and do nothing.
        events.push_back(Event{std::move(fire), std::move(records), std::move(scan)});
        QMetaObject::invokeMethod(q, [this] { deliverOne(); }, Qt::QueuedConnection);
    }
    // An event of an APDU no request asked for (an unexpected answer, an
    // access-control request): a flood discards these.
    void postUnasked(std::function<void()> fire) {
        post(std::move(fire));
        // The event just posted is still the last one here, since its delivery is queued and
        // cannot run before this method returns.
        events.back().unasked = true;
    }

    // Delivers one event per call. The event leaves the queue and its lists are installed before
    // the signal fires, so a slot can read the first record at once and may itself post events or
    // call Drop(). An event without a list leaves the visible records or scan entries as they
    // were.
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

    // ---- the association's end -----------------------------------------

    void teardown() {
        // Resets everything tied to the connection but leaves the posted events alone, so answers
        // already read are still delivered. Callers therefore post the closing event after this
        // call. It may run when the transport has already closed itself.
        transport.close();
        slicing.reset();
        // Makes a slice call that is still queued worthless: it carries the old number, say 3,
        // finds 4 and returns, even if a new connection is slicing an answer by then.
        ++slicingRound;
        held.clear();
        heldFrom = 0;
        heldEnds.clear();
        unsolicitedRecords = 0;
        inFlight.reset();
        waiting.clear();
        initAccepted = false;
        initRefused = false;
        closeSent = false;
        // A timeout left over from an earlier Close would otherwise end the next connection.
        if (closeTimer) closeTimer->stop();
    }

    // ConnectDone is the only event of a failed connection; the failure kind selects its code, so
    // a tunnel refused by the proxy gives ErrProxyFailed and not ErrConnectFailed.
    void failConnect(ZTransport::Failure failure, const QString& text) {
        teardown();
        const int code = failure == ZTransport::Failure::HostNotFound ? ErrHostNotFound
                         : failure == ZTransport::Failure::Proxy      ? ErrProxyFailed
                                                                      : ErrConnectFailed;
        post([this, code, text] { emit q->ConnectDone(code, text); });
    }

    // The server hung up.
    void endOfStream() {
        // A server may answer our Close simply by hanging up; that ends the association as asked
        // and is no loss.
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        if (initRefused) {  // a refused association ends here; the init answer said all
            teardown();
            return;
        }
        // Has to be worked out before teardown() clears the fields it looks at. A hang-up counts
        // as the server's close when an accepted association has nothing in flight or waiting;
        // with an Init still unanswered, for example, the state is AssocLost.
        const bool idle = initAccepted && !inFlight && waiting.empty();
        const QString reason = idle ? QStringLiteral("the server %1 closed the connection").arg(IsolatedText(q->m_hostAddress))
                                    : QStringLiteral("the connection to %1 was lost while a request was open").arg(IsolatedText(q->m_hostAddress));
        teardown();
        const int state = idle ? AssocClosedByServer : AssocLost;
        post([this, reason, state] { emit q->AssociationState(reason, state); });
    }

    // Unlike a hang-up, a failed read or write is reported as AssocLost even when no request was
    // open.
    void connectionBroke(const QString& reason) {
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        teardown();
        post([this, reason] { emit q->AssociationState(reason, AssocLost); });
    }

    // Posts two events in a fixed order: first the error with its code, then the state that says
    // the association is gone. The text is copied into both, as the caller's string may not
    // outlive this turn.
    void protocolError(const QString& text, int code = ErrProtocol) {
        teardown();
        post([this, text, code] { emit q->ErrorNotice(code, text); });
        post([this, text] { emit q->AssociationState(text, AssocProtocolError); });
    }

    // The peer made the association hold more than it may: the events of
    // what it sent unasked are discarded with the association.  Answers to
    // requests already posted (a search answer read in the same turn as the
    // flood) are still delivered, before the notice of the drop.
    void flooded(const QString& what) {
        // Has to come before protocolError(), which posts the notice of the drop; answers posted
        // earlier keep their place ahead of that notice.
        std::erase_if(events, [](const Event& e) { return e.unasked; });
        protocolError(QStringLiteral("the server %1 %2; the connection was dropped").arg(IsolatedText(q->m_hostAddress), what), ErrFlooded);
    }

    // Several ways lead here: the server's Close, a hang-up, a broken connection and the timer.
    // The transport may already have closed itself, so closeSent alone is enough to go on; after
    // teardown() both tests are false and a second call does nothing.
    void finishOrderlyClose() {
        if (!transport.active() && !closeSent) return;
        teardown();
        post([this] { emit q->AssociationState(QStringLiteral("closed"), AssocOrderlyClose); });
    }

    // ---- requests ------------------------------------------------------

    QString codePage() const { return q->m_termCharset.isEmpty() ? QStringLiteral("GBK") : q->m_termCharset; }

    // Built anew for every request encoded, so a request that waited uses the options and record
    // syntax in force when it is sent, not when it was queued.
    zcodec::WireContext wireContext() const {
        zcodec::WireContext ctx;
        ctx.codePage = codePage();
        ctx.namedResultSets = q->NamedResultSets();
        ctx.recordSyntax = q->m_recordSyntax;
        return ctx;
    }

    zcodec::ReadContext readContext() const {
        zcodec::ReadContext ctx;
        ctx.codePage = codePage();
        ctx.ucs2Records = zcodec::RecordsAreUcs2(negotiatedCharset, q->m_encodingCode);
        ctx.hexScanEntries = q->m_hexTerms && zwire::IsUtf8Charset(ctx.codePage);
        ctx.updateDatabase = q->m_databaseName;
        return ctx;
    }

    // Guards the public requests other than Init. startNext() does not test initAccepted, because
    // the Init itself has to pass through it first.
    bool canRequest() const { return transport.isOpen() && initAccepted && !closeSent; }

    void enqueue(ZOp op) {
        waiting.push_back(std::move(op));
        startNext();
    }

    void startNext() {
        // Sends at most one request: once a message is handed to the transport, inFlight stays set
        // and the loop ends. It goes round again only when a request could not be encoded, so that
        // those behind it are not held up. Whoever clears inFlight after an answer must call this
        // again.
        while (!inFlight && !waiting.empty() && transport.isOpen() && !closeSent) {
            inFlight = std::move(waiting.front());
            waiting.pop_front();
            QByteArray pdu;
            if (!zcodec::EncodeRequest(enc, *inFlight, wireContext(), &pdu)) {
                // Nothing the component builds should fail to encode; say so
                // instead of leaving the caller without an answer.
                const QString text = QStringLiteral("cannot encode the request");
                inFlight.reset();
                post([this, text] { emit q->ErrorNotice(ErrProtocol, text); });
                continue;
            }
            transport.send(std::move(pdu));
        }
    }

    // An answer to a request of the server's own.
    void reply(QByteArray pdu) {
        // Counts what is still unsent plus the new answer. With 1,048,000 bytes pending, an answer
        // of 576 bytes just fits the limit of 1,048,576 and one of 577 drops the association.
        if (transport.pendingBytes() + pdu.size() > kMaxQueuedOutput) {
            flooded(QStringLiteral("does not read the answers to its own requests"));
            return;
        }
        transport.send(std::move(pdu));
    }

    // ---- incoming ------------------------------------------------------

    void handleMessage(QByteArray& message) {
        if (slicing) {
            // Bounded as the events are: a peer that sends more than one
            // largest message behind the answer is flooding.
            held.append(message);
            // Bytes before heldFrom belong to messages already handled and do not count towards
            // the limit. Exactly kMaxMessage bytes are still accepted.
            const qint64 heldBytes = held.size() - heldFrom;
            sliceCounts.mostHeldBytes = std::max(sliceCounts.mostHeldBytes, heldBytes);
            sliceCounts.mostHeldMemory = std::max(sliceCounts.mostHeldMemory, qint64(held.capacity()));
            if (heldBytes > ZTransport::kMaxMessage)
                flooded(QStringLiteral("sent more than %1 bytes while an answer was being read").arg(ZTransport::kMaxMessage));
            return;
        }
        handleWhole(message);
    }

    // What the transport reports after a message: at once, or after the
    // answer being sliced and the messages held behind it.
    void afterSlices(std::function<void()> report) {
        if (slicing) heldEnds.push_back(std::move(report));
        else report();
    }

    // A search or present answer to the request out, too long to read in
    // one turn: its records are read a slice per turn.
    bool startSlicing(QByteArray& message) {
        // False means that the caller must decode the message whole. The size test also guarantees
        // that there is a first byte to look at. inFlight stays set while slicing, so no further
        // request goes out until the answer is complete.
        if (message.size() <= kSlicedAnswerBytes || closeSent || !inFlight) return false;
        const auto first = static_cast<unsigned char>(message.at(0));
        // The first byte alone tells the APDU: 0xA0 marks a context-specific constructed element
        // and the tag is added to it, so 0xB7 is tag 23, a search response, and 0xB9 is tag 25, a
        // present response.
        const int type = first == 0xB7 ? Z_APDU_searchResponse : first == 0xB9 ? Z_APDU_presentResponse : 0;
        // An answer of a kind that the open request does not expect takes the ordinary way, where
        // dispatch() reports it as unexpected.
        if (type == 0 || zcodec::AnswerType(*inFlight) != type) return false;
        auto s = std::make_unique<Slicing>();
        const int length = int(message.size());
        if (!s->answer.start(message)) return false;
        s->context = readContext();
        s->length = length;
        slicing = std::move(s);
        ++sliceCounts.answers;
        nextSlice();
        return true;
    }

    void nextSlice() {
        // Queued rather than called directly, so that the event loop can deliver events and serve
        // the socket between two slices. The round taken now is compared later, because teardown()
        // may have ended this answer in the meantime.
        QMetaObject::invokeMethod(q, [this, round = slicingRound] {
            if (round == slicingRound && slicing) readSlice();
        }, Qt::QueuedConnection);
    }

    void readSlice() {
        QString why;
        // Reads about one slice of records into slicing->records. More queues another turn and Bad
        // ends the association; otherwise the records are complete and the rest of this method
        // finishes the answer and then works off what was held behind it.
        const auto step = slicing->answer.next(sliceDec, slicing->context, kSlicedAnswerBytes, &slicing->records, &why);
        ++sliceCounts.slices;
        sliceCounts.mostBytesInSlice = std::max(sliceCounts.mostBytesInSlice, slicing->answer.lastBytes());
        sliceCounts.mostRecordsInSlice = std::max(sliceCounts.mostRecordsInSlice, slicing->answer.lastRecords());
        sliceCounts.records += slicing->answer.lastRecords();
        if (step == zcodec::SlicedAnswer::Step::More) {
            nextSlice();
            return;
        }
        if (step == zcodec::SlicedAnswer::Step::Bad) {
            protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (%2)").arg(IsolatedText(q->m_hostAddress), why));
            return;
        }
        // The records are read: the rest of the answer is small.
        const std::unique_ptr<Slicing> done = std::move(slicing);
        QByteArray& shell = done->answer.shell();
        Z_APDU* apdu = zcodec::DecodeApdu(dec, shell.data(), int(shell.size()), &why);
        // The kind has to be checked before a member of the union apdu->u is used below; the type
        // noted when slicing began must be what the shell really decodes to.
        if (!apdu || apdu->which != done->answer.type()) {
            protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (%2)").arg(IsolatedText(q->m_hostAddress), why));
            return;
        }
        // Close() may have given the request up between two slices. dispatch() then ignores the
        // answer, and the records read for it go away with done.
        if (closeSent || !inFlight || zcodec::AnswerType(*inFlight) != apdu->which) dispatch(apdu, done->length);
        else if (apdu->which == Z_APDU_searchResponse) onSearch(apdu->u.searchResponse, std::move(done->records));
        else onPresent(apdu->u.presentResponse, std::move(done->records));
        odr_reset(dec);
        if (transport.active() && events.size() > kMaxQueuedEvents) {
            flooded(QStringLiteral("sent more than %1 answers without waiting for them to be taken").arg(kMaxQueuedEvents));
            return;
        }
        // What came after it, in order, until another answer is sliced.
        while (!slicing && heldFrom < held.size()) {
            BerFrameFinder frame;
            const qint64 length = frame.find(held.constData() + heldFrom, held.size() - heldFrom);
            if (length <= 0) break;  // none: each was framed whole when it came
            // A copy, because handling a message can tear the association down and clear held. For
            // the same reason heldFrom moves on before the call: teardown() sets it to 0, and
            // adding the length afterwards would leave it pointing past an empty buffer. With
            // messages of 120 and 180 bytes it goes from 0 to 120 to 300.
            QByteArray message(held.constData() + heldFrom, length);
            heldFrom += length;
            handleWhole(message);
        }
        // Reached with bytes left over when another long answer started slicing. The handled part
        // is removed once here and not after each message, as every removal moves the remaining
        // bytes.
        if (heldFrom >= held.size()) {
            held.clear();
            heldFrom = 0;
        } else if (heldFrom > 0) {
            held.remove(0, heldFrom);
            heldFrom = 0;
        }
        // The report is moved out and taken off the queue before it runs, since it usually ends in
        // teardown(), which clears heldEnds. If a held message has already ended the association,
        // the queue is empty here and the hang-up is not reported again.
        while (!slicing && !heldEnds.empty()) {
            const std::function<void()> report = std::move(heldEnds.front());
            heldEnds.pop_front();
            report();
        }
    }

    void handleWhole(QByteArray& message) {
        // When slicing starts, the message belongs to readSlice() and nothing more is done in this
        // turn. Otherwise the same bytes are decoded below in one go.
        if (startSlicing(message)) return;
        const int len = int(message.size());
        QString why;
        Z_APDU* apdu = zcodec::DecodeApdu(dec, message.data(), len, &why);
        if (!apdu) {
            protocolError(QStringLiteral("the server %1 sent data that is not a Z39.50 message (%2)").arg(IsolatedText(q->m_hostAddress), why));
            return;
        }
        dispatch(apdu, len);
        odr_reset(dec);
        // Tested after dispatch(), and only while the connection still stands, so an association
        // that this message ended is not reported twice. An unexpected APDU posts two events:
        // starting from an empty queue with none delivered, 512 of them make 1024 and pass, while
        // the 513th makes 1026 and drops the association.
        if (transport.active() && events.size() > kMaxQueuedEvents)
            flooded(QStringLiteral("sent more than %1 answers without waiting for them to be taken").arg(kMaxQueuedEvents));
    }

    void dispatch(Z_APDU* apdu, int len) {
        if (closeSent && apdu->which != Z_APDU_close) return;  // answers to requests given up by Close
        // The match of kinds is what allows the handlers below to use std::get on inFlight. An
        // answer of another kind falls through to the second switch and leaves the open request
        // waiting.
        if (inFlight && apdu->which == zcodec::AnswerType(*inFlight)) {
            switch (apdu->which) {
            case Z_APDU_initResponse: onInit(apdu->u.initResponse); return;
            case Z_APDU_searchResponse: onSearch(apdu->u.searchResponse); return;
            case Z_APDU_presentResponse: onPresent(apdu->u.presentResponse); return;
            case Z_APDU_scanResponse: onScan(apdu->u.scanResponse); return;
            case Z_APDU_extendedServicesResponse: onUpdate(apdu->u.extendedServicesResponse); return;
            // The answer to a deletion raises no event; it just frees the way for the next
            // request.
            case Z_APDU_deleteResultSetResponse: finishOp(); return;
            default: break;
            }
        }
        switch (apdu->which) {
        case Z_APDU_close: onClose(apdu->u.close); break;
        case Z_APDU_accessControlRequest: onAccessControl(apdu->u.accessControlRequest); break;
        case Z_APDU_segmentRequest: onSegment(apdu->u.segmentRequest); break;
        case Z_APDU_resourceControlRequest: onResourceControl(apdu->u.resourceControlRequest); break;
        default: unexpected(apdu, len); break;
        }
    }

    void unexpected(Z_APDU* apdu, int len) {
        const int which = apdu->which;
        const QString name = QString::fromLatin1(zcodec::ApduName(which));
        // Name and reference are taken out now, because the APDU's memory is released before the
        // posted events run.
        const QString ref = zcodec::ApduReferenceId(apdu);
        const QString text = QStringLiteral("the server %1 sent a %2 that no request asked for").arg(IsolatedText(q->m_hostAddress), name);
        postUnasked([this, which, name, ref, len, text] { emit q->UnhandledResponse(which, name, ref, len, text); });
        postUnasked([this, text] { emit q->ErrorNotice(ErrUnexpectedApdu, text); });
    }

    void finishOp() {
        inFlight.reset();
        startNext();
    }

    void onInit(Z_InitResponse* r) {
        // A copy, as the reset on the next line destroys the original.
        const InitOp op = std::get<InitOp>(*inFlight);
        inFlight.reset();
        const zcodec::InitResult res = zcodec::ReadInitResponse(r, op.refId, codePage());
        q->m_options = res.options;
        // Close() relies on this: with a version below 3 it ends the connection without sending a
        // Close APDU.
        q->m_version = res.accepted ? res.version : 0;
        negotiatedCharset = res.accepted ? res.charsetText : QString();
        int errorCode = 0;
        if (res.accepted) {
            initAccepted = true;
            // Kept because Update() sends this text back with each record. A text that is not
            // blank also marks the server as a union catalogue.
            q->m_userInformation = res.rights;
            q->m_unionCatalogServer = !res.rights.trimmed().isEmpty();
        } else {
            // The connection is left open, so the caller may try Init() again; if the server hangs
            // up first, endOfStream() ends quietly.
            initRefused = true;
            initAccepted = false;
            q->m_userInformation.clear();
            q->m_unionCatalogServer = false;
            // The server's own diagnostic code is preferred; ErrInitRefused stands in when it gave
            // none.
            errorCode = res.diagnostic ? res.errorCode : int(ErrInitRefused);
        }
        const QString versionText = QString::number(res.version);
        // Acceptance is passed to the signal as -1 and refusal as 0, so a slot must test for
        // non-zero and not for 1.
        const int acceptedFlag = res.accepted ? -1 : 0;
        post([=, this] {
            emit q->InitResponse(res.refId, res.implementationId, res.implementationName, res.implementationVersion,
                                 versionText, res.charsetText, res.infoText, acceptedFlag, errorCode, res.message);
        });
        startNext();
    }

    void onSearch(Z_SearchResponse* r, RecordList&& readBefore = {}) {
        const SearchOp op = std::move(std::get<SearchOp>(*inFlight));
        inFlight.reset();
        zcodec::SearchResult res = zcodec::ReadSearchResponse(r, op, readContext(), std::move(readBefore));
        // The records must be taken out of res before res itself is moved into the event below. A
        // search answer gives up to two events: SearchResponse with an empty list, which clears
        // the previous records, then RecordsDelivered with the new ones if any came along.
        auto records = std::make_shared<RecordList>(std::move(res.records));
        post([this, res = std::move(res)] {
            emit q->SearchResponse(res.refId, res.hits, res.returned, res.status, res.errorCode, res.errorMessage,
                                   res.databaseHits);
        }, std::make_shared<RecordList>());
        if (!records->empty()) {
            const int n = static_cast<int>(records->size());
            post([this, n] { emit q->RecordsDelivered(n, 0, QString()); }, records);
        }
        startNext();
    }

    void onPresent(Z_PresentResponse* r, RecordList&& readBefore = {}) {
        // A reference, not a copy: the records of each answer are added to the request in flight
        // until its last range is done.
        PresentOp& op = std::get<PresentOp>(*inFlight);
        zcodec::ReadPresentResponse(r, &op, readContext(), std::move(readBefore));
        // Several ranges are fetched one after another as a single present. With ranges (1,5) and
        // (11,5), the first answer moves rangeIndex from 0 to 1 and sends the second request
        // straight away, ahead of anything in waiting; one PresentResponse then covers both. An
        // error stops the remaining ranges.
        if (op.errorCode == 0 && op.rangeIndex + 1 < op.ranges.size()) {
            ++op.rangeIndex;
            QByteArray pdu;
            if (zcodec::EncodeRequest(enc, *inFlight, wireContext(), &pdu)) {
                transport.send(std::move(pdu));
                return;
            }
        }
        // op refers into inFlight, so its contents must be moved out before the reset.
        PresentOp done = std::move(op);
        inFlight.reset();
        auto records = std::make_shared<RecordList>(std::move(done.records));
        const int count = static_cast<int>(records->size());
        const QString ref = done.refId;
        const int status = done.presentStatus;
        const int errorCode = done.errorCode;
        const QString errorMessage = done.errorMessage;
        post([=, this] { emit q->PresentResponse(ref, count, status, errorCode, errorMessage); }, records);
        // reportedCount is a difference, not a total: with 8 records here and a difference of 2
        // the notice says that 10 were reported and 8 sent. It follows the PresentResponse, so the
        // records are already in place.
        if (done.reportedCount != 0) {
            const QString text = QStringLiteral("the server %1 reported %2 records and sent %3")
                                     .arg(IsolatedText(q->m_hostAddress)).arg(qint64(count) + done.reportedCount).arg(count);
            post([this, text] { emit q->ErrorNotice(ErrRecordCount, text); });
        }
        startNext();
    }

    void onScan(Z_ScanResponse* r) {
        inFlight.reset();
        zcodec::ScanResult res = zcodec::ReadScanResponse(r, readContext());
        auto entries = std::make_shared<QStringList>(std::move(res.entries));
        const int count = static_cast<int>(entries->size());
        const int status = res.status, errorCode = res.errorCode;
        const QString errorMessage = res.errorMessage;
        // Passes no record list, so a scan leaves the current records readable; only the scan
        // entries are replaced.
        post([=, this] { emit q->ScanResponse(status, count, errorCode, errorMessage); }, nullptr, entries);
        startNext();
    }

    void onUpdate(Z_ExtendedServicesResponse* r) {
        inFlight.reset();
        zcodec::UpdateResult res = zcodec::ReadUpdateResponse(r, readContext());
        auto records = std::make_shared<RecordList>(std::move(res.records));
        post([this, res = std::move(res)] {
            emit q->UpdateResponse(res.operationStatus, res.resultText, res.updateStatus, res.text2, res.taskStatus,
                                   res.text3);
        }, records);
        startNext();
    }

    void onClose(Z_Close* c) {
        if (closeSent) {
            finishOrderlyClose();
            return;
        }
        const zcodec::CloseInfo info = zcodec::ReadClose(c, codePage());
        QString text = QStringLiteral("the server %1 closed the association (%2)").arg(IsolatedText(q->m_hostAddress), IsolatedText(info.reasonText));
        if (!info.diagnostic.isEmpty()) text += QStringLiteral(": ") + info.diagnostic;
        // Answer with a Close of our own, as far as the socket takes it at once.
        QByteArray pdu;
        // Must come before teardown(), which discards whatever is still queued. sendNow() does not
        // wait, so a server that has stopped reading cannot hold up the program here.
        if (zcodec::EncodeClose(enc, QString(), Z_Close_finished, &pdu)) transport.sendNow(pdu);
        teardown();
        post([this, text] { emit q->AssociationState(text, AssocClosedByServer); });
    }

    void onAccessControl(Z_AccessControlRequest* r) {
        const QString challenge = zcodec::ReadAccessChallenge(r, codePage());
        // Only tells the caller about the challenge. The answer goes out in this same turn with
        // the account of the last Init, before any slot has run.
        postUnasked([this, challenge] { emit q->CredentialsRequested(challenge); });
        QByteArray pdu;
        if (zcodec::EncodeAccessControlAnswer(enc, r, account, accountPassword, codePage(), &pdu)) reply(std::move(pdu));
    }

    // Segment APDUs carry the records of a present that is being answered
    // in pieces: they are delivered up to the count the present asked for.
    // Records beyond it, or with no present open, nobody asked for: they are
    // dropped, and a server that sends more than kMaxUnsolicitedRecords of
    // them gets the association dropped.
    void onSegment(Z_Segment* s) {
        RecordList got = zcodec::ReadSegment(s, readContext());
        size_t room = 0;
        if (inFlight && std::holds_alternative<zcodec::PresentOp>(*inFlight)) {
            zcodec::PresentOp& op = std::get<zcodec::PresentOp>(*inFlight);
            qint64 asked = 0;
            for (const auto& [start, count] : op.ranges) asked += std::max(0, count);
            // Counts records from answers and from earlier segments. If a present asked for 10 and
            // 7 came in segments, a segment of 5 has room for 3: these are delivered,
            // segmentRecords becomes 10, and the other 2 count as unsolicited. With no present
            // open the room is 0 and the whole segment is dropped.
            const qint64 had = qint64(op.records.size()) + op.segmentRecords;
            room = size_t(std::max<qint64>(0, asked - had));
            const size_t take = std::min(room, got.size());
            op.segmentRecords += int(take);
            room = take;
        }
        if (got.size() > room) {
            unsolicitedRecords += qint64(got.size() - room);
            got.resize(room);
            if (unsolicitedRecords > kMaxUnsolicitedRecords) {
                flooded(QStringLiteral("sent %1 records nobody asked for").arg(unsolicitedRecords));
                return;
            }
        }
        if (got.empty()) return;
        auto records = std::make_shared<RecordList>(std::move(got));
        const int n = static_cast<int>(records->size());
        post([this, n] { emit q->RecordsDelivered(n, 0, QString()); }, records);
    }

    void onResourceControl(Z_ResourceControlRequest* r) {
        QByteArray pdu;
        // Goes through reply(), so a server that keeps asking without reading the answers runs
        // into the same output limit as with access control.
        if (zcodec::EncodeResourceControlAnswer(enc, r, &pdu)) reply(std::move(pdu));
    }
};

// ---------------------------------------------------------------------------

ZClient::ZClient(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

// Defined here and not in the class, because unique_ptr can delete Impl only where its full
// definition is known.
ZClient::~ZClient() = default;

// The options are a string with one character per option number, 'y' where the server agreed. The
// length test covers the string being empty, as it is between Connect() and the Init answer.
bool ZClient::NamedResultSets() const { return m_options.size() > Z_Options_namedResultSets && m_options[Z_Options_namedResultSets] == QLatin1Char('y'); }

void ZClient::SetConnectionCharset(const QString& charset) {
    const QString c = charset.trimmed().toLower();
    m_termCharset = zwire::WireCharset(charset);
    // Hexadecimal terms are used for any charset except an empty one, "gbk" and "default",
    // compared without case or outer spaces: " GBK " gives false, "utf-8" gives true.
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

// Returns 0 to 255; the cast keeps a byte such as 0xE9 at 233 instead of a negative number. A 0
// may be a real byte or an index out of range, so callers need RecordLength() to tell them apart.
int ZClient::RecordByte(int index) const {
    if (d->currentIndex >= d->current->size()) return 0;
    const QByteArray& b = (*d->current)[d->currentIndex].bytes;
    if (index < 0 || index >= b.size()) return 0;
    return static_cast<unsigned char>(b[index]);
}

QByteArray ZClient::RecordBytes() const {
    if (d->currentIndex >= d->current->size()) return {};
    return (*d->current)[d->currentIndex].bytes;
}

// The first record is current as soon as the list is delivered, so read it before calling this.
// With 3 records the calls return true, true, false; after that no record is current and further
// calls stay false.
bool ZClient::NextRecord() {
    if (d->currentIndex >= d->current->size()) return false;
    ++d->currentIndex;
    return d->currentIndex < d->current->size();
}

void ZClient::SetRecordLength(int length) {
    // Starts a new record filled with zero bytes; whatever was set before is lost, and a negative
    // length gives an empty record.
    d->outgoing = QByteArray(std::max(0, length), '\0');
}

void ZClient::setRecordByte(int index, int value) {
    if (index < 0 || index >= d->outgoing.size()) return;
    // Just the low eight bits are kept, so 300 is stored as 44. An index outside the length set
    // before is ignored; the record does not grow.
    d->outgoing[index] = static_cast<char>(value & 0xFF);
}

QString ZClient::ScanEntry(int index) const {
    if (index < 0 || index >= d->scanEntries.size()) return {};
    return d->scanEntries[index];
}

// Drops the old connection with its undelivered events first, so no signal of the old one shows up
// after this call. The server's properties are cleared before open(), which may call back at once.
// False means that the target was unusable and no ConnectDone follows.
bool ZClient::Connect() {
    Drop();
    m_options.clear();
    m_userInformation.clear();
    m_unionCatalogServer = false;
    m_version = 0;
    ZTransport::Target target;
    target.host = m_hostAddress;
    target.port = m_port;
    target.proxy = m_proxyEnabled;
    target.proxyHost = m_proxyServer;
    target.proxyPort = m_proxyPort;
    target.proxyUser = m_proxyUserName;
    target.proxyPassword = m_proxyPassword;
    return d->transport.open(target);
}

bool ZClient::Init(const QString& UserName, const QString& Password, const QString& Charset, bool Version3,
                   int Purpose) {
    if (!d->transport.isOpen() || d->closeSent) return false;
    // One Init at a time, in flight or waiting. A repeated Init after an answer is allowed, also
    // after a refusal.
    if (d->inFlight && std::holds_alternative<InitOp>(*d->inFlight)) return false;
    for (const ZOp& w : d->waiting)
        if (std::holds_alternative<InitOp>(w)) return false;
    InitOp op;
    op.user = UserName;
    op.password = Password;
    op.charset = Charset;
    op.version3 = Version3;
    op.purpose = Purpose;
    // Without this, a hang-up during a second attempt would be taken for the end of the refused
    // one and pass without an event.
    d->initRefused = false;
    d->account = UserName;
    d->accountPassword = Password;
    d->enqueue(std::move(op));
    return true;
}

namespace {
// Empty parts are skipped and spaces trimmed: "a, ,b" gives a and b, and "," gives an empty list,
// which the callers refuse.
QStringList SplitDatabases(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// The diagnostic text of a query that cannot be put into RPN form, answered
// by the client itself.
QString MalformedQueryMessage(const QString& error) {
    return QString::fromUtf8(diagbib1_str(YAZ_BIB1_MALFORMED_QUERY)) + QStringLiteral(": ") + error;
}
}  // namespace

// False means that nothing was started and no SearchResponse will come. A query that cannot be
// parsed still returns true and is answered by a posted event, so the caller handles it like a
// diagnostic from the server.
bool ZClient::Search(const QString& ReferenceId, const QString& ResultSetName, const QString& Databases,
                     const QString& Query) {
    if (!d->canRequest()) return false;
    const QStringList dbs = SplitDatabases(Databases);
    if (dbs.isEmpty() || ResultSetName.trimmed().isEmpty()) return false;
    m_databaseName = Databases;
    RpnTermRules rules;
    rules.hexTerms = m_hexTerms;
    rules.charset = d->codePage();
    RpnQuery query = ParseRpnQuery(Query, rules);
    if (!query.ok) {
        // Answered here: the query cannot be put into RPN form.
        const QString message = MalformedQueryMessage(query.error);
        d->post([this, ReferenceId, message] {
            emit SearchResponse(ReferenceId, 0, 0, 0, YAZ_BIB1_MALFORMED_QUERY, message, QString());
        }, std::make_shared<RecordList>());
        return true;
    }
    SearchOp op;
    op.refId = ReferenceId;
    op.setName = ResultSetName.trimmed();
    op.databases = dbs;
    op.query = std::move(query);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::ExplainSearch(const QString& ResultSetName, const QString& Query) {
    if (!d->canRequest()) return false;
    if (ResultSetName.trimmed().isEmpty()) return false;
    RpnTermRules rules;
    // Terms are taken as plain text whatever the connection's charset setting says. Unlike
    // Search(), this leaves m_databaseName alone.
    rules.hexTerms = false;
    rules.plainTerms = true;
    rules.charset = d->codePage();
    RpnQuery query = ParseRpnQuery(Query, rules);
    if (!query.ok) {
        const QString message = MalformedQueryMessage(query.error);
        d->post([this, message] { emit SearchResponse(QString(), 0, 0, 0, YAZ_BIB1_MALFORMED_QUERY, message, QString()); },
                std::make_shared<RecordList>());
        return true;
    }
    SearchOp op;
    op.explain = true;
    op.setName = ResultSetName.trimmed();
    op.databases = QStringList{QStringLiteral("IR-Explain-1")};
    op.query = std::move(query);
    d->enqueue(std::move(op));
    return true;
}

// Fetches Start and Count plus any pairs written as "(start,count)" in Ranges. With 1, 10 and
// "(21,5) (0,3) (40,0)" the ranges are (1,10) and (21,5): pairs with a start below 1 or no records
// are skipped. A Count of 0 is allowed, for a call that uses only Ranges.
bool ZClient::Present(const QString& ReferenceId, const QString& ResultSetName, int Start, int Count,
                      const QString& Ranges) {
    if (!d->canRequest()) return false;
    if (ResultSetName.trimmed().isEmpty() || Start < 1 || Count < 0) return false;
    PresentOp op;
    op.refId = ReferenceId;
    op.setName = ResultSetName.trimmed();
    if (Count > 0) op.ranges.emplace_back(Start, Count);
    static const QRegularExpression range(QStringLiteral("\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"));
    for (auto it = range.globalMatch(Ranges); it.hasNext();) {
        const auto m = it.next();
        // A number too large for int converts to 0, so such a pair fails the test below and is
        // skipped as well.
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
    if (!d->canRequest()) return false;
    if (ResultSetName.trimmed().isEmpty() || Start < 1 || Count < 1) return false;
    PresentOp op;
    op.explain = true;
    op.setName = ResultSetName.trimmed();
    op.ranges.emplace_back(Start, Count);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Scan(const QString& Databases, const QString& Term, int StepSize, int Count, int Position) {
    if (!d->canRequest()) return false;
    const QStringList dbs = SplitDatabases(Databases);
    if (dbs.isEmpty() || Count < 1) return false;
    m_databaseName = Databases;
    RpnTermRules rules;
    rules.hexTerms = m_hexTerms;
    rules.charset = d->codePage();
    RpnQuery term = ParseScanTerm(Term, rules);
    if (!term.ok) {
        const QString message = MalformedQueryMessage(term.error);
        // A term that cannot be parsed is answered like a failed scan; the empty list makes sure
        // that no entries of an earlier scan remain readable.
        d->post([this, message] { emit ScanResponse(Z_Scan_failure, 0, YAZ_BIB1_MALFORMED_QUERY, message); }, nullptr,
                std::make_shared<QStringList>());
        return true;
    }
    ScanOp op;
    op.databases = dbs;
    op.term = std::move(term);
    // Out-of-range values are raised to the nearest usable one instead of refused: a step of -2
    // becomes 0 and a position of 0 becomes 1.
    op.stepSize = std::max(0, StepSize);
    op.count = Count;
    op.position = std::max(1, Position);
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::Update(const QString& Database, int Action) {
    if (!d->canRequest()) return false;
    if (Database.trimmed().isEmpty()) return false;
    m_databaseName = Database;
    UpdateOp op;
    op.database = Database.trimmed();
    op.action = Action;
    // The record, its syntax and the rights text are copied now, so the caller may start building
    // the next record while this one still waits.
    op.record = d->outgoing;
    op.syntax = m_recordSyntax;
    op.info = m_userInformation;
    d->enqueue(std::move(op));
    return true;
}

bool ZClient::DeleteResultSet(const QString& ResultSetName) {
    if (!d->canRequest()) return false;
    if (ResultSetName.trimmed().isEmpty()) return false;
    DeleteOp op;
    op.setName = ResultSetName.trimmed();
    // The return value is all the caller gets when the deletion goes well, as its answer posts no
    // event.
    d->enqueue(std::move(op));
    return true;
}

// Ends the association in an orderly way; the "closed" state arrives later as an event on either
// path. False means that there was nothing to close, a Close is already out, or it could not be
// encoded.
bool ZClient::Close(const QString& ReferenceId, int Reason) {
    if (!d->transport.active() || d->closeSent) return false;
    if (!d->transport.isOpen() || !d->initAccepted || m_version < 3) {
        // No association in version 3 to close: the connection just ends.
        d->teardown();
        d->post([this] { emit AssociationState(QStringLiteral("closed"), AssocOrderlyClose); });
        return true;
    }
    QByteArray pdu;
    // Encoded before any state changes, so a failure leaves the association and its requests as
    // they were.
    if (!zcodec::EncodeClose(d->enc, ReferenceId, Reason, &pdu)) return false;
    // Requests given up here get no response event, and dispatch() ignores answers that still come
    // in for them.
    d->waiting.clear();
    d->inFlight.reset();
    d->closeSent = true;
    d->transport.send(std::move(pdu));
    // The server's Close, a hang-up, a broken connection or this timeout ends the wait, whichever
    // comes first. A timeout of 0 or less ends it in the next turn of the event loop.
    d->closeTimer->start(std::max(0, m_closeTimeoutMs));
    return true;
}

// Ends everything without a signal: besides the connection, the events not yet delivered are
// discarded, which teardown() alone does not do.
void ZClient::Drop() {
    d->teardown();
    d->events.clear();
}

int ZClient::QueuedEvents() const { return static_cast<int>(d->events.size()); }

bool ZClient::RequestOpen() const {
    // Only searches and presents bring records; a deletion of a result set
    // or an update is answered without any.
    auto brings = [](const ZOp& op) {
        return std::holds_alternative<zcodec::SearchOp>(op) || std::holds_alternative<zcodec::PresentOp>(op);
    };
    if (d->inFlight && brings(*d->inFlight)) return true;
    for (const ZOp& w : d->waiting)
        if (brings(w)) return true;
    // An undelivered event may still carry records, so any event counts here, whatever raised it.
    return !d->events.empty();
}

qint64 ZClient::QueuedOutputBytes() const { return d->transport.pendingBytes(); }

ZClient::SliceCounts ZClient::AnswerSliceCounts() const { return d->sliceCounts; }

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_zclient.cpp"
