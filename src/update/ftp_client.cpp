/*
 * Downloads files over FTP by driving one libcurl easy handle through a multi handle, which keeps
 * the logged-in connection for the next transfer and lets the waiting loop look at a cancel flag.
 * The constructor sets the lasting options; Connect, Fetch and AskLength then set the address and
 * the kind of request and leave the rest to Perform. Data and reply lines come back through two
 * static callbacks that find the Impl by pointer. Perform's results stay in the Impl for the
 * getters until the next call.
 */
#include "update/ftp_client.h"

#include "records/charsets.h"
#include "update/version_list.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl 7.88, having read the server's passive-mode reply, moves on to
// the data connection only at its next call, yet waits for no event that
// would bring that call: its own poll would sit out a full second.  So each
// round calls it twice before waiting, and never waits longer than a few
// milliseconds, which also lets a cancel end a call at once.
constexpr int kLookAgainMs = 5;

std::once_flag g_initOnce;
bool g_initOk = false;

}  // namespace

struct FtpClient::Impl {
    VersionServer server;
    // Not owned: the flag must outlive the client. Null means that nothing can cancel.
    const std::atomic<bool>* cancel = nullptr;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    QByteArray baseUrl;
    QByteArray userName;
    QByteArray password;
    // Points at Fetch's local QFile and only while its transfer runs; null makes WriteBody drop
    // the data.
    QFile* out = nullptr;
    qint64 received = 0;  // bytes of the current download
    bool writeFailed = false;
    QList<QByteArray>* replies = nullptr;  // when set, the server's reply lines are gathered here
    long reply = 0;
    int error = 0;
    QString errorText;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Returning less than the given length makes libcurl abort the transfer; writeFailed then
    // tells Perform that the local file, not the network, was the cause.
    static size_t WriteBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const qint64 length = qint64(size * count);
        if (!self->out) return size_t(length);
        if (self->out->write(data, length) != length) {
            self->writeFailed = true;
            return 0;
        }
        self->received += length;
        return size_t(length);
    }

    // Every reply line of the server comes here (libcurl hands FTP replies
    // to the header function).
    static size_t ReplyLine(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        // At most 64 lines are kept, but the full length is returned for dropped ones too, as a
        // shorter count would abort the transfer.
        if (self->replies && self->replies->size() < 64) self->replies->append(QByteArray(data, qsizetype(size * count)));
        return size * count;
    }

    // The length of `remote` as the server gives it when asked once more:
    // a second SIZE (libcurl's, for a request without body), else the
    // "size" fact of an MLST answer.  -1 when it gives none.
    qint64 AskLength(const QByteArray& url, const QByteArray& remote) {
        QList<QByteArray> lines;
        curl_slist* quote = nullptr;
        // A line break in the name would split the command in two, so such a name is asked for by
        // SIZE alone.
        if (!remote.contains('\r') && !remote.contains('\n'))
            quote = curl_slist_append(nullptr, "*MLST " + remote);  // "*": a refusal is no failure
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        replies = &lines;
        out = nullptr;
        const Result r = Perform();
        replies = nullptr;
        // libcurl keeps the pointer to the list without copying it, so the option is cleared
        // before the list is freed.
        curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
        curl_slist_free_all(quote);
        if (r != Result::Ok) return -1;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            return qint64(length);
        return MlstSize(lines);
    }

    // The "size" fact of an MLST answer: its fact line begins with a blank
    // and holds "fact=value;" pairs, names in any case.
    static qint64 MlstSize(const QList<QByteArray>& lines) {
        // For the line " type=file;size=1234; a.exe" the facts are "type=file;size=1234;" and the
        // result is 1234. Reply lines that start with a code, such as "250-", are passed over.
        for (const QByteArray& line : lines) {
            if (!line.startsWith(' ')) continue;
            const QByteArray facts = line.mid(1).split(' ').first();
            for (const QByteArray& fact : facts.split(';')) {
                const qsizetype eq = fact.indexOf('=');
                if (eq < 0 || fact.left(eq).toLower() != "size") continue;
                bool ok = false;
                const qint64 n = fact.mid(eq + 1).toLongLong(&ok);
                if (ok && n >= 0) return n;
            }
        }
        return -1;
    }

    bool Cancelled() const { return cancel && cancel->load(); }

    // Runs the request set up on `easy` and turns its outcome into a Result. Each exit after the
    // handle was added also removes it, without which the next call could not add it again.
    Result Perform() {
        writeFailed = false;
        error = 0;
        errorText.clear();
        errorBuffer[0] = 0;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            error = CURLE_FAILED_INIT;
            errorText = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
            return Result::Failed;
        }
        CURLcode code = CURLE_OK;
        bool done = false;
        for (;;) {
            if (Cancelled()) {
                curl_multi_remove_handle(multi, easy);
                return Result::Cancelled;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK ||
                (running && curl_multi_perform(multi, &running) != CURLM_OK)) {
                code = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    code = msg->data.result;
                    done = true;
                }
            }
            if (done || running == 0) break;
            long timeout = -1;
            curl_multi_timeout(multi, &timeout);
            // A libcurl timeout of 200 or -1 becomes 5 ms, while one of 2 stays 2.
            if (timeout < 0 || timeout > kLookAgainMs) timeout = kLookAgainMs;
            curl_multi_poll(multi, nullptr, 0, int(timeout), nullptr);
        }
        curl_multi_remove_handle(multi, easy);
        reply = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
        // Tested before the code, because libcurl reports the aborted write as an error of its
        // own, which would come out as Failed.
        if (writeFailed) return Result::LocalFileFailed;
        if (code == CURLE_OK) return Result::Ok;
        error = int(code);
        errorText = QString::fromUtf8(curl_easy_strerror(code));
        if (errorBuffer[0]) errorText += QStringLiteral("（") + QString::fromUtf8(errorBuffer).trimmed() + QStringLiteral("）");
        return Result::Failed;
    }
};

bool FtpClient::InitLibrary() {
    std::call_once(g_initOnce, [] { g_initOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return g_initOk;
}

// On an early return one or both handles stay null; IsOpen then reports false, and Connect and
// Fetch fail without touching libcurl.
FtpClient::FtpClient(VersionServer server, const std::atomic<bool>* cancel) : d(std::make_unique<Impl>()) {
    d->server = std::move(server);
    d->cancel = cancel;
    if (!InitLibrary()) return;
    d->easy = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->easy || !d->multi) return;
    const QString host = d->server.address;
    QByteArray hostPart;
    if (host.contains(QLatin1Char(':'))) {  // an IPv6 address
        QString bare = host;
        bare.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        hostPart = '[' + QUrl::toPercentEncoding(bare, ":") + ']';
    } else {
        // toAce gives nothing for a name it cannot convert; the name then goes in percent-encoded.
        hostPart = QUrl::toAce(host);
        if (hostPart.isEmpty()) hostPart = QUrl::toPercentEncoding(host);
    }
    d->baseUrl = "ftp://" + hostPart + ':' + QByteArray::number(d->server.port) + '/';
    d->userName = d->server.userName.toUtf8();
    d->password = d->server.password.toUtf8();

    CURL* e = d->easy;
    // Keeps libcurl from using signals for timeouts, which are process-wide and do not suit calls
    // off the main thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, d->userName.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, d->password.constData());
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    // The data connection goes to the host of the control connection, whatever address the passive
    // reply names; behind address translation that one is often unreachable.
    curl_easy_setopt(e, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // Below 1 byte per second for 60 seconds the transfer fails, so a stalled server cannot block
    // a call for ever.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::ReplyLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, d.get());
}

FtpClient::~FtpClient() {
    if (d->multi) curl_multi_cleanup(d->multi);
    if (d->easy) curl_easy_cleanup(d->easy);
}

bool FtpClient::IsOpen() const { return d->easy && d->multi; }

FtpClient::Result FtpClient::Connect() {
    if (!IsOpen()) return Result::Failed;
    curl_easy_setopt(d->easy, CURLOPT_URL, d->baseUrl.constData());
    // Without a body the request only logs in and fetches nothing; the option is reset below
    // because it lasts on the handle and would leave Fetch without data.
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 1L);
    d->out = nullptr;
    const Result r = d->Perform();
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 0L);
    return r;
}

QByteArray FtpClient::RemoteUrlPath(const QString& listedPath) {
    const Charset charset = ResolveCharset(QStringLiteral("default"), CharsetUse::Write);
    QList<QByteArray> parts;
    // Split before encoding, so the separators stay while "a b#1.exe" becomes "a%20b%231.exe". A
    // part for which EncodeText returns 0 or more goes out as UTF-8.
    for (const QString& part : EntryRelativePath(listedPath).split(QLatin1Char('/'))) {
        QByteArray bytes;
        if (EncodeText(charset, part, bytes) >= 0) bytes = part.toUtf8();
        parts << bytes.toPercentEncoding();
    }
    return parts.join('/');
}

FtpClient::Result FtpClient::Fetch(const QString& remotePath, const QString& localFile) {
    if (!IsOpen()) return Result::Failed;
    QFile out(localFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        d->error = 0;
        d->errorText = out.errorString();
        return Result::LocalFileFailed;
    }
    const QByteArray path = RemoteUrlPath(remotePath);
    const QByteArray url = d->baseUrl + path;
    curl_easy_setopt(d->easy, CURLOPT_URL, url.constData());
    d->out = &out;
    d->received = 0;
    Result r = d->Perform();
    d->out = nullptr;
    if (r == Result::LocalFileFailed) d->errorText = out.errorString();
    // Forces out buffered bytes, so that a full disk shows up here as a failure and not unnoticed
    // at close.
    if (r == Result::Ok && !out.flush()) {
        d->errorText = out.errorString();
        r = Result::LocalFileFailed;
    }
    out.close();
    curl_off_t announced = -1;
    if (r == Result::Ok && (curl_easy_getinfo(d->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
                            announced < 0)) {
        // Nothing said how long the file is, so a connection that ended
        // early looks like a whole file: the length is asked for again.
        const qint64 received = d->received;
        const qint64 listed = d->AskLength(url, QByteArray::fromPercentEncoding(path));
        d->error = 0;
        if (listed < 0) {
            d->errorText = QStringLiteral("服务器没有告知文件的长度，无法确认收到了整个文件（收到 %1 字节）").arg(received);
            r = Result::Incomplete;
        } else if (listed != received) {
            d->errorText = QStringLiteral("收到 %1 字节，服务器上的文件有 %2 字节").arg(received).arg(listed);
            r = Result::Incomplete;
        }
    }
    if (r != Result::Ok) out.remove();
    return r;
}

long FtpClient::ReplyCode() const { return d->reply; }
int FtpClient::ErrorCode() const { return d->error; }
QString FtpClient::ErrorText() const { return d->errorText; }
