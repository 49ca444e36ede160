#pragma once
// The version server's address and login: settings of section
// "ConOnline\Server" (application "D3950Urodir"), values "Address", "Port",
// "UserName" and "Password".  A missing or empty value reads as its default;
// the defaults live here and nowhere else (the seed writes no password).
#include <QString>

inline const QString kVersionServerSection = QStringLiteral("ConOnline\\Server");
inline const QString kDefaultVersionServerAddress = QStringLiteral("127.0.0.1");
inline constexpr int kDefaultVersionServerPort = 10021;
inline const QString kDefaultVersionServerUser = QStringLiteral("qomb");
inline const QString kDefaultVersionServerPassword = QStringLiteral("qomb");

struct VersionServer {
    QString address = kDefaultVersionServerAddress;
    int port = kDefaultVersionServerPort;
    QString userName = kDefaultVersionServerUser;
    QString password = kDefaultVersionServerPassword;  // never shown, logged or put in a status text
};

// Reads the settings; a port that is not 1 to 65535 reads as the default.
VersionServer ReadVersionServer();
