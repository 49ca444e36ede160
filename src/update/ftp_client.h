#pragma once
// One FTP connection to the version server, on libcurl: passive transfers,
// binary type, the login of VersionServer (never put in a URL or a message),
// and the proxy the environment names (ftp_proxy, all_proxy, no_proxy, as
// libcurl reads them).  Remote names are the listed paths with "/" for "\",
// sent in the system code page.  One connection serves every transfer of a
// run.  The calls block; run them off the user-interface thread.  A cancel
// flag, when given, is looked at every few milliseconds and ends a call.
#include "update/version_server.h"

#include <QString>
#include <atomic>
#include <memory>

class FtpClient {
public:
    enum class Result {
        Ok,
        Cancelled,        // the cancel flag was set
        Failed,           // the connection, the login or the transfer failed
        LocalFileFailed,  // the local file could not be written
        Incomplete,       // the file's length is not what the server says, or the server says none
    };

    explicit FtpClient(VersionServer server, const std::atomic<bool>* cancel = nullptr);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Initialises libcurl once for the process; false when it cannot be.
    // Call it on the main thread before the first client is made.
    static bool InitLibrary();

    // Whether the library could be opened for this client.
    bool IsOpen() const;
    // Connects to the server and logs in.
    Result Connect();
    // Downloads `remotePath` (a listed path) into `localFile`, replacing it.
    // A failed download leaves no local file.  The download counts only when
    // its length is the one the server gives: libcurl checks the length the
    // server announced (SIZE, or the transfer's reply); a server that
    // announced none is asked again (SIZE, then MLST), and one that still
    // says nothing gets Incomplete, as does a length that differs.
    Result Fetch(const QString& remotePath, const QString& localFile);

    // The server's last reply code (550 for a file it does not have), 0 when none.
    long ReplyCode() const;
    // libcurl's number and text of the last failure.
    int ErrorCode() const;
    QString ErrorText() const;

    // The URL path of a listed path: "/"-separated, each part in the system
    // code page, percent-encoded.
    static QByteArray RemoteUrlPath(const QString& listedPath);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
